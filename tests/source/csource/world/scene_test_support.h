/*
 * scene_test_support.h -- what the tests of the scene, the fades, the sky atlas, the
 * prelighting, the sprites, the texts and the menus share: the material tests' fixture
 * (every module of the game reset around each test), the sample game's folders served
 * (the game folder, the game-data folder, the fonts archive), the frame time and the
 * level under the test's control, and the fade colour the null renderer keeps.
 */
#pragma once

#include <SDL.h>
#include <math.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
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
#include "source/csource/world/material.h"
#include "source/csource/world/menu.h"
#include "source/csource/world/prelight.h"
#include "source/csource/world/scene.h"
#include "source/csource/world/sprite.h"
#include "source/csource/world/text.h"
#include "tests/source/csource/world/material_test_support.h"
#include "vorlex/core/math/fixed.h"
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

/* ---- A look at the pixelmaps: written as PNG by the data tool ---- */

inline int RunVxdata(const std::string &args)
{
    std::string command = std::string(VXDATA_EXE) + " " + args + " >/dev/null 2>&1";
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/* Where the look's files go: TARQ_LOOK_DIR when set (to keep them), else the test's folder. */
inline std::string LookDir(const std::string &fallback)
{
    const char *dir = getenv("TARQ_LOOK_DIR");
    return dir && *dir ? dir : fallback;
}

/* An RGBA_8888 copy of a 16-bit picture. */
inline vx_pixelmap *Widen(vx_pixelmap *pm)
{
    vx_pixelmap *out = VxPixelmapAllocate(VX_PMT_RGBA_8888, pm->width, pm->height, NULL, 0);
    for (int y = 0; y < pm->height; y++)
        for (int x = 0; x < pm->width; x++) {
            vx_uint32 p = VxPixelmapPixelQuery(pm, x - pm->origin_x, y - pm->origin_y);
            VxPixelmapPixelSet(out, x, y, 0xFF000000u | PIXEL_Expand565(p));
        }
    return out;
}

/* What a drawing renderer shows: the back pixelmap under the fade colour. */
inline vx_pixelmap *Compose(vx_pixelmap *back, const std::vector<float> &fade)
{
    vx_pixelmap *screen = VxPixelmapAllocate(VX_PMT_RGBA_8888, back->width, back->height, NULL, 0);
    for (int y = 0; y < back->height; y++)
        for (int x = 0; x < back->width; x++) {
            vx_uint32 p = VxPixelmapPixelQuery(back, x, y), out = 0xFF000000u;
            for (int c = 0; c < 3; c++) {
                float v = ((p >> (16 - 8 * c)) & 0xFF) * (1.0f - fade[3]) + fade[(size_t)c] * 255.0f * fade[3];
                out |= (vx_uint32)lroundf(v) << (16 - 8 * c);
            }
            VxPixelmapPixelSet(screen, x, y, out);
        }
    return screen;
}

/* Draws an overlay model actor (a text's quads) onto an RGBA_8888 screen as the scene
 * camera sees it: each quad's corners through the actor's matrix into camera space,
 * projected with the camera's vertical field of view and the screen's aspect; its page
 * sampled at the nearest texel, black texels left out (the letters' background). */
inline void DrawOverlayModel(vx_pixelmap *screen, vx_actor *actor)
{
    const vx_camera *cam = (const vx_camera *)CameraActor->type_data;
    const vx_model *m = actor->model;
    vx_matrix34 toCamera;
    VxActorToActorMatrix34(&toCamera, actor, CameraActor);
    float halfHeight = VxAngleSin(cam->field_of_view / 2) / VxAngleCos(cam->field_of_view / 2);
    float aspect = (float)screen->width / screen->height;
    for (int q = 0; q + 1 < m->nfaces; q += 2) {
        const vx_vertex *v = &m->vertices[m->faces[q].vertices[0]]; /* corners 4j .. 4j+3 */
        const vx_material *mat = m->faces[q].material;
        if (!mat || !mat->colour_map)
            continue;
        float sx[2], sy[2];
        for (int k = 0; k < 2; k++) {
            vx_vector3 c; /* corner 0 (top left) and corner 2 (bottom right) */
            VxMatrix34ApplyPoint(&c, &v[2 * k].p, &toCamera);
            float ndcX = c.x / (-c.z * halfHeight * aspect), ndcY = c.y / (-c.z * halfHeight);
            sx[k] = (ndcX + 1.0f) * 0.5f * screen->width;
            sy[k] = (1.0f - ndcY) * 0.5f * screen->height;
        }
        const vx_pixelmap *page = mat->colour_map;
        int x0 = std::max(0, (int)lroundf(sx[0])), x1 = std::min((int)screen->width, (int)lroundf(sx[1]));
        int y0 = std::max(0, (int)lroundf(sy[0])), y1 = std::min((int)screen->height, (int)lroundf(sy[1]));
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                float fu = (x + 0.5f - sx[0]) / (sx[1] - sx[0]), fv = (y + 0.5f - sy[0]) / (sy[1] - sy[0]);
                float u = v[0].map.x + fu * (v[2].map.x - v[0].map.x);
                float w = v[0].map.y + fv * (v[2].map.y - v[0].map.y);
                int tx = std::min((int)page->width - 1, (int)(u * page->width));
                int ty = std::min((int)page->height - 1, (int)(w * page->height));
                vx_uint32 p = VxPixelmapPixelQuery((vx_pixelmap *)page, tx - page->origin_x, ty - page->origin_y);
                if (p != 0)
                    VxPixelmapPixelSet(screen, x, y, 0xFF000000u | PIXEL_Expand565(p));
            }
    }
}

} // namespace scenetest
