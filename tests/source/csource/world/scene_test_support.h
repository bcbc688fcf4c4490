/*
 * scene_test_support.h -- what the tests of the scene, the fades, the sky atlas, the
 * prelighting, the sprites, the texts and the menus share: the material tests' fixture
 * (every module of the game reset around each test), the sample game's folders served
 * (the game folder, the game-data folder, the fonts archive), the frame time and the
 * level under the test's control, and the fade colour the null renderer keeps.
 */
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "render/renderer.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/app/config.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/options.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/world/fade.h"
#include "source/csource/world/menu.h"
#include "source/csource/world/prelight.h"
#include "source/csource/world/scene.h"
#include "source/csource/world/sprite.h"
#include "source/csource/world/text.h"
#include "tests/source/csource/world/material_test_support.h"
#include "vorlex/core/math/matrix34.h"
#include "vorlex/core/math/transfrm.h"
#include "vorlex/core/pixelmap/vxpmfile.h"

namespace scenetest {

using namespace mattest;

inline const char *gamePath(const char *name)
{
    static std::string path;
    path = GameDir() + "/" + name;
    return path.c_str();
}

inline const char *gameDataPath(const char *name)
{
    static std::string path;
    path = GameDir() + "/gdata/" + name;
    return path.c_str();
}

inline std::string FontsDir()
{
    return BuildDir() + "/fonts";
}

inline std::string SkyDir()
{
    return BuildDir() + "/sky";
}

inline std::vector<float> Fade()
{
    float c[4];
    RendererGetFadeColour(c);
    return {c[0], c[1], c[2], c[3]};
}

/* The material tests' fixture, the scene modules reset, the sample game served. */
class SceneTest : public MaterialTest {
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        WorldServices s = *WORLD_GetServices();
        s.gamePath = gamePath;
        s.dataPath = gameDataPath;
        WORLD_SetServices(&s);
        Wad().overrides[TEXT_WAD_FONTS] = FontsDir();
        g_frameTime = 1.0f / 30.0f;
        g_levelNumber = 10;
        g_subLevel = 0;
        g_GameConfig.windowedX = 1280;
        g_GameConfig.windowedY = 720;
    }
    void TearDown() override
    {
        /* What the scene made goes while the library is up; the reset forgets the rest. */
        TEXT_DestroyAll();
        SPRITE_DestroyAll();
        FADE_Free();
        if (BackPixelmap)
            VxPixelmapFree(BackPixelmap);
        BackPixelmap = NULL;
        MaterialTest::TearDown();
    }
};

} // namespace scenetest
