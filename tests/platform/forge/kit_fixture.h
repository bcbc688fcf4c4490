/*
 * kit_fixture.h -- a kit renderer per test on the Vulkan device, with validation on, a
 * private XDG_RUNTIME_DIR, the default SDL host, and the kit's log captured. Tear-down
 * checks that nothing leaked and that the validation layer reported no error.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forge/kit.h"
#include "tests/support/test_support.h"

/* The kit environment every GPU test needs; safe to call repeatedly. */
void KitTestEnvironment();

/* Messages the kit logged at warning or error level since the last clear (from any
 * thread; read them once the kit's threads are quiet). */
std::vector<std::string> &KitTestLog();
/* Lines containing `text`. */
int KitTestLogCount(const std::string &text);

/* The program of a vertex and a fragment shader from the kit's shader folder (either may
 * be null), or null when the kit refused it (the reason is in the kit's log). */
Shader *KitLoadShader(Renderer *renderer, const char *vert, const char *frag);

/* Runs in a fresh temporary folder (TempDirTest). */
class KitTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        StartKit(false);
    }
    void TearDown() override
    {
        StopKit();
        TempDirTest::TearDown();
    }
    void StartKit(bool threadless);
    void StopKit();

    Renderer *renderer = nullptr;
    Queue *queue = nullptr;
    uint32_t errorsBefore = 0;
};
