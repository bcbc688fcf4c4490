/* Text images to PNG: plain PPM and PGM with comments read back as the pixels they
 * describe, and each broken twin (short, long, out of range, bad size, wrong kind)
 * refused with exit status 1 and no image written. */
#include <stdlib.h>
#include <sys/wait.h>

#include <stb/stb_image.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

class PnmPng : public TempDirTest {
protected:
    /* Runs the program on a text image; its exit status. */
    int Run(const std::string &text, const std::string &in = "in.ppm")
    {
        writeFile(in, text);
        std::string command = std::string(PNMPNG_EXE) + " " + path(in) + " " + path("out.png") + " 2>/dev/null";
        int status = system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    /* The written PNG as RGBA bytes (empty when there is none). */
    std::string Pixels(int *w, int *h)
    {
        int n = 0;
        unsigned char *rgba = stbi_load(path("out.png").c_str(), w, h, &n, 4);
        if (!rgba)
            return "";
        std::string out((const char *)rgba, (size_t)*w * (size_t)*h * 4);
        stbi_image_free(rgba);
        return out;
    }
};

TEST_F(PnmPng, ColourAndGreyImagesWithComments)
{
    ASSERT_EQ(Run("P3 # a comment after the magic\n2 1\n# one before the maximum\n15\n15 0 0  0 15 7\n"), 0);
    int w = 0, h = 0;
    std::string px = Pixels(&w, &h);
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(px, std::string("\xFF\x00\x00\xFF\x00\xFF\x77\xFF", 8)) << "scaled from 15 to 255, opaque";

    ASSERT_EQ(Run("P2\n1 2 255\n0\n200\n", "in.pgm"), 0);
    px = Pixels(&w, &h);
    ASSERT_EQ(h, 2);
    EXPECT_EQ(px, std::string("\x00\x00\x00\xFF\xC8\xC8\xC8\xFF", 8));
}

TEST_F(PnmPng, BrokenTwinsAreRefused)
{
    const char *twins[] = {
        "P3\n2 1 255\n1 2 3 4 5\n",         /* a sample short */
        "P3\n1 1 255\n1 2 3 4\n",           /* one too many */
        "P3\n1 1 255\n1 2 300\n",           /* above the maximum */
        "P3\n1 1 255\n1 -2 3\n",            /* negative */
        "P3\n0 1 255\n",                    /* no pixels */
        "P3\n99999 1 255\n1 2 3\n",         /* too wide */
        "P3\n1 1 0\n0 0 0\n",               /* zero maximum */
        "P6\n1 1 255\nabc",                 /* binary, not text */
        "",                                 /* empty */
    };
    for (const char *text : twins) {
        remove(path("out.png").c_str());
        EXPECT_EQ(Run(text), 1) << text;
        int w = 0, h = 0;
        EXPECT_EQ(Pixels(&w, &h), "") << text;
    }
    EXPECT_EQ(system((std::string(PNMPNG_EXE) + " >/dev/null 2>&1").c_str()) >> 8, 2) << "bad arguments";
}

} // namespace
