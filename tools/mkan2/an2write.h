/*
 * an2write.h -- in-engine cut-scene frame files (".an2"): frames back to back, no header,
 * little-endian. A frame: u32 tag (0 marks the last frame of a run), the camera (i32 x,
 * y, z, w; i16 pitch, yaw, roll in 12-bit angles, i16 lens), u32 object count and the
 * 36-byte objects {u32 model, 9 x i16 rotation column by column, 2 pad bytes, i32 x, y,
 * z}, u32 block count and the blocks (an object, u32 vertex count, 8-byte vertices
 * {i16 x, y, z, pad}).
 *
 * A frame script has one command per line ('#' starts a comment):
 *   camera X Y Z PITCH YAW ROLL LENS   the camera of the frames that follow (w is 0)
 *   object MODEL X Y Z                 an object (identity rotation) in the next frame
 *   block MODEL X Y Z VERTICES         a block with that many vertices in the next frame
 *   place MODEL X Y Z                  an object in every frame that follows, standing
 *                                      still in the world: X Y Z are world units like the
 *                                      camera's, and each frame stores them less its camera
 *   placeblock MODEL X Y Z VERTICES    a block in every frame that follows, standing
 *                                      still in the world as a placed object does
 *   unplace                            no more placed objects or blocks
 *   frame [TAG]                        one frame (the running tag by default); objects
 *                                      and blocks are used up by it
 *   tag TAG                            the tag of the frames that follow (1 at first)
 *   pan COUNT DPITCH DYAW DROLL [DX DY DZ]
 *                                      COUNT frames, the camera turned (and moved) by
 *                                      the steps before each; a negative step reverses
 *   end                                the last frame of a run: tag 0
 *   badtag                             a frame with tag 4097, which readers refuse
 * Used by the mkan2 tool and the tests.
 *
 * Platform services: the host's C library (write, rename).
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#define AN2_MAX_TAG 4096
#define AN2_OBJECT_BYTES 36
#define AN2_CAMERA_BYTES 24

struct An2Camera {
    int32_t x = 0, y = 0, z = 0, w = 0;
    int16_t pitch = 0, yaw = 0, roll = 0, lens = 256;
};

struct An2Object {
    uint32_t model = 0;
    int16_t rotation[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}; /* column by column */
    int32_t x = 0, y = 0, z = 0;
};

struct An2Block {
    An2Object object;
    std::vector<int16_t> vertices; /* x, y, z per vertex */
};

struct An2Frame {
    uint32_t tag = 1;
    An2Camera camera;
    std::vector<An2Object> objects;
    std::vector<An2Block> blocks;
};

/* The frames of a script; false with the line and cause on a bad line. */
bool AN2WRITE_Parse(const std::string &script, std::vector<An2Frame> *frames, std::string *error);
/* The file bytes of the frames. */
std::vector<uint8_t> AN2WRITE_Bytes(const std::vector<An2Frame> &frames);
/* Writes bytes through a temporary file; false with the cause. */
bool AN2WRITE_WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error);
