/*
 * mkan2.cpp -- writes an in-engine cut-scene frame file (".an2") from a frame script.
 */
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>

#include "tools/mkan2/an2write.h"

static void usage(FILE *to)
{
    fprintf(to,
            "usage: mkan2 SCRIPT OUT.an2\n"
            "\n"
            "Writes the frames of an in-engine cut-scene, one command per script line\n"
            "('#' starts a comment):\n"
            "  camera X Y Z PITCH YAW ROLL LENS   camera of the frames that follow\n"
            "                                     (world units, 12-bit angles)\n"
            "  object MODEL X Y Z                 an object in the next frame\n"
            "  block MODEL X Y Z VERTICES         a block with that many vertices\n"
            "  place MODEL X Y Z                  an object in every frame that follows, standing\n"
            "                                     still in the world (world units like the camera's)\n"
            "  placeblock MODEL X Y Z VERTICES    a block in every frame that follows, standing still\n"
            "                                     in the world as a placed object does\n"
            "  unplace                            no more placed objects or blocks\n"
            "  frame [TAG]                        one frame (the running tag by default)\n"
            "  tag TAG                            tag of the frames that follow (1 at first)\n"
            "  pan COUNT DPITCH DYAW DROLL [DX DY DZ]\n"
            "                                     COUNT frames, the camera stepped before each\n"
            "  end                                the last frame of a run (tag 0)\n"
            "  badtag                             a frame with tag 4097 (for tests)\n");
}

int main(int argc, char **argv)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    if (argc != 3) {
        usage(stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "mkan2: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<An2Frame> frames;
    std::string error;
    if (!AN2WRITE_Parse(text.str(), &frames, &error) ||
        !AN2WRITE_WriteBytes(argv[2], AN2WRITE_Bytes(frames), &error)) {
        fprintf(stderr, "mkan2: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
