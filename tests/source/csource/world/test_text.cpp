/*
 * Bitmap-font text from the sample fonts: the width its glyph metrics give, pieces and
 * pages, alignment, texture coordinates, database tokens and "~" texts, the Japanese
 * glyphs, the glyph table kept between texts of one font, scale easing, the missing
 * font (logged before the quit), and a look at a text's page, and at the back and
 * screen pixelmaps with two texts drawn, written as PNG.
 */
#include <math.h>
#include <stdlib.h>

#include <stb/stb_image.h>

#include <string>
#include <vector>

#include "tests/source/csource/world/scene_test_support.h"

namespace {

using namespace scenetest;

class TextTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SCENE_CreateRoot();
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        SceneTest::TearDown();
        SDL_Quit();
    }
    /* The sample font's glyphs as the game finds them (letter set 0). */
    std::vector<vx_pixelmap *> Glyphs()
    {
        std::vector<vx_pixelmap *> g(256);
        g.resize(VxPixelmapLoadMany((FontsDir() + "/letters.pix").c_str(), g.data(), 256));
        return g;
    }
    static int WidthOf(const std::vector<vx_pixelmap *> &glyphs, const std::string &text)
    {
        int w = 0;
        for (char c : text) {
            vx_pixelmap *found = glyphs[0];
            for (vx_pixelmap *g : glyphs)
                if (toupper((unsigned char)g->identifier[0]) == toupper((unsigned char)c)) {
                    found = g;
                    break;
                }
            w += found->width;
        }
        return w;
    }
    static int Quads(const TextObject *t) { return t->actor->model->nfaces / 2; }
    static float RightEdge(const TextObject *t)
    {
        const vx_model *m = t->actor->model;
        return m->vertices[m->nvertices - 1].p.x;
    }
};

TEST_F(TextTest, WidthFromTheGlyphMetrics)
{
    std::vector<vx_pixelmap *> glyphs = Glyphs();
    ASSERT_GT(glyphs.size(), 40u) << "build the font_data target";
    struct {
        const char *text;
        int style;
    } cases[] = {{"~HIT A KEY", TEXT_CENTRE}, {"~tarq!", TEXT_LEFT}, {"~MIREWOOD 123", TEXT_RIGHT}, {"~I", TEXT_CENTRE}};
    for (auto &c : cases) {
        int width = WidthOf(glyphs, c.text + 1);
        if (width < 32)
            width = 32;
        TextObject *t = TEXT_Create(c.text, 0, 0, 1.0f, c.style, 0);
        ASSERT_NE(t, nullptr) << c.text;
        EXPECT_EQ(Quads(t), (width + 127) / 128) << c.text;
        vx_pixelmap *page = TEXT_Page(t, 0);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->width, 128);
        EXPECT_EQ(page->type, VX_PMT_RGB_565);
        /* Where the pixels start and end by the style: 128 pixels are 0.0208 units. */
        const vx_model *m = t->actor->model;
        float left = m->vertices[0].p.x;
        float expectLeft = c.style == TEXT_LEFT ? 0.0f
                         : c.style == TEXT_RIGHT ? -width * 0.0208f / 128.0f
                                                 : -width * 0.0208f / 256.0f;
        EXPECT_FLOAT_EQ(left, expectLeft) << c.text;
        EXPECT_GE(RightEdge(t), left + width * 0.0208f / 128.0f - 1e-6f) << c.text;
    }
    EXPECT_EQ(TextList->next->next->next->prev->prev->prev, TextList) << "four texts, newest first";
    for (vx_pixelmap *g : glyphs)
        VxPixelmapFree(g);
}

TEST_F(TextTest, PiecesPagesAndMapping)
{
    /* 13 "W" of 22 pixels: 286 pixels, three pieces on one page. */
    TextObject *t = TEXT_Create("~WWWWWWWWWWWWW", 0, 2, 0.5f, TEXT_CENTRE, 4);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Quads(t), 3);
    EXPECT_EQ(TEXT_Page(t, 0), TEXT_Page(t, 2)) << "one page holds four pieces";
    const vx_model *m = t->actor->model;
    /* Piece 1 is strip 1 of its page: v from 0.25 + 0.0047 down to (32 + 30) / 128. */
    EXPECT_FLOAT_EQ(m->vertices[4].map.y, 0.25f + 0.0046888115f);
    EXPECT_FLOAT_EQ(m->vertices[5].map.y, (32.0f + 30.0f) / 128.0f - 1.1920929e-07f - 0.0046886923f);
    EXPECT_FLOAT_EQ(m->vertices[6].map.x, 0.9953112f);
    EXPECT_FLOAT_EQ(m->vertices[4].p.y, 0.0026f);
    EXPECT_EQ(m->faces[2].vertices[0], 4);
    EXPECT_EQ(m->faces[3].vertices[1], 6);
    /* The actor: scale in m00 and m11, x in 0.0052 steps, y in lines of 1.5 heights. */
    const vx_matrix34 &a = t->actor->t.t.mat;
    EXPECT_FLOAT_EQ(a.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(a.m[3][0], 4 * 0.0052f);
    EXPECT_FLOAT_EQ(a.m[3][1], 2 * 0.0052f * 1.5f * 0.5f);
    EXPECT_FLOAT_EQ(a.m[3][2], -(0.1f + 0.001f));
    EXPECT_EQ(t->actor->parent, OverlayRoot);
    EXPECT_EQ(t->actor->material, nullptr);

    /* 24 "W": 528 pixels, five pieces: the fifth on strip 0 of a second page. */
    TextObject *five = TEXT_Create("~WWWWWWWWWWWWWWWWWWWWWWWW", 0, 0, 1.0f, TEXT_LEFT, 0);
    ASSERT_EQ(Quads(five), 5);
    EXPECT_NE(TEXT_Page(five, 4), TEXT_Page(five, 3));
    EXPECT_FLOAT_EQ(five->actor->model->vertices[16].map.y, 0.0046888115f);
    vx_uint32 maps = VxMapCount("TextPage"), mats = VxMaterialCount("TextMaterial");
    TEXT_Destroy(five);
    EXPECT_EQ(VxMapCount("TextPage"), maps - 2) << "both pages go";
    EXPECT_EQ(VxMaterialCount("TextMaterial"), mats - 2);
}

TEST_F(TextTest, TokensTildesAndJapaneseGlyphs)
{
    /* No database: a token stands for itself. */
    TextObject *token = TEXT_Create("HitAKey", 0, -30, 0.2f, TEXT_CENTRE, 0);
    TextObject *tilde = TEXT_Create("~HitAKey", 0, -30, 0.2f, TEXT_CENTRE, 0);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(Quads(token), Quads(tilde));

    /* "\05" is the Japanese glyph named KAT4.bmp. */
    vx_pixelmap *kat4 = TEXT_OpenJapaneseFont(4);
    ASSERT_NE(kat4, nullptr);
    EXPECT_STREQ(kat4->identifier, "KAT4.bmp");
    EXPECT_STREQ(TEXT_OpenJapaneseFont(99)->identifier, "KAT1.bmp") << "the first one for a missing name";
    TextObject *jp = TEXT_Create("~\\05\\05", 0, 0, 1.0f, TEXT_LEFT, 0);
    ASSERT_NE(jp, nullptr);
    float width = 2 * kat4->width < 32 ? 32 : 2 * kat4->width;
    EXPECT_FLOAT_EQ(jp->actor->model->vertices[3].p.x - jp->actor->model->vertices[0].p.x, 0.0208f);
    EXPECT_EQ(Quads(jp), ((int)width + 127) / 128);
}

TEST_F(TextTest, GlyphsStayLoadedForTheSameFont)
{
    vx_pixelmap **glyphs = nullptr;
    int n = TEXT_LoadFont(0, &glyphs);
    ASSERT_GT(n, 0);
    vx_pixelmap *first = glyphs[0];
    size_t selections = Wad().selections.size();
    TEXT_Create("~ONE", 0, 0, 1.0f, TEXT_CENTRE, 0);
    TEXT_Create("~TWO", 0, 1, 1.0f, TEXT_CENTRE, 0);
    EXPECT_EQ(glyphs[0], first) << "no reload for the same font";
    EXPECT_EQ(Wad().selections.size(), selections) << "the archive was not read again";
    TEXT_Create("~THREE", 1, 2, 1.0f, TEXT_CENTRE, 0);
    EXPECT_EQ(Wad().selections.size(), selections + 1) << "letter set 1 is another file";
    EXPECT_EQ(Wad().selections.back(), TEXT_WAD_FONTS);
    char name[32];
    TEXT_FontName(1, name, sizeof name);
    EXPECT_STREQ(name, "letters1.pix");
    g_GameConfig.windowedX = 400;
    TEXT_FontName(0, name, sizeof name);
    EXPECT_STREQ(name, "letlow.pix") << "windows below 480 pixels wide";
    TEXT_FontName(2, name, sizeof name);
    EXPECT_STREQ(name, "letlow2.pix");
}

TEST_F(TextTest, ScaleEasing)
{
    g_frameTime = 1.0f / 30.0f;
    TextObject *t = TEXT_Create("~SCALE", 0, 0, 0.2f, TEXT_CENTRE, 0);
    TEXT_SetTargetScale(t, 0.5f);
    EXPECT_FALSE(TEXT_IsSettled(t));
    TEXT_UpdateAll();
    EXPECT_FLOAT_EQ(t->scale, 0.3f);
    EXPECT_FLOAT_EQ(t->actor->t.t.mat.m[1][1], 0.3f);
    float y = t->actor->t.t.mat.m[3][1];
    while (!TEXT_IsSettled(t))
        TEXT_UpdateAll();
    EXPECT_EQ(t->scale, 0.5f);
    EXPECT_EQ(t->actor->t.t.mat.m[3][1], y) << "the place does not change";
    TEXT_SetScale(t, 2.0f);
    EXPECT_TRUE(TEXT_IsSettled(t));
    TEXT_Hide(t);
    EXPECT_EQ(t->actor->render_style, VX_RSTYLE_NONE);
    TEXT_Show(t);
    TEXT_SetForceFront(t);
    EXPECT_NE(t->actor->model->faces[0].material->flags & VX_MATF_FORCE_FRONT, 0u);
    vx_actor *parent = VxActorAdd(CameraActor, VxActorAllocate(VX_ACTOR_NONE, NULL));
    TEXT_AttachTo(t, parent);
    EXPECT_EQ(t->actor->parent, parent);
}

TEST_F(TextTest, MissingFontIsLoggedThenQuits)
{
    TextObject *t = TEXT_Create("~NO FONT", 7, 0, 1.0f, TEXT_CENTRE, 0);
    EXPECT_EQ(t, nullptr);
    auto errors = ErrorsOf(TEXT_CATEGORY);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Unable to open font 'letters7.pix'");
    SDL_Event e;
    ASSERT_EQ(SDL_PollEvent(&e), 1) << "the quit was asked for";
    EXPECT_EQ(e.type, SDL_QUIT);

    /* A corrupt font: its load's failure is logged, then the same message and quit. */
    std::string good = ReadBytes(FontsDir() + "/letters.pix");
    Own(TEXT_WAD_FONTS, "general");
    WriteBytes(dir_ + "/general/letters.pix", good.substr(0, 100));
    TEXT_Reset();
    EXPECT_EQ(TEXT_Create("~BAD", 0, 0, 1.0f, TEXT_CENTRE, 0), nullptr);
    EXPECT_GE(ErrorsOf(TEXT_CATEGORY).size(), 2u);
    EXPECT_EQ(OpenCount(VX_MEMORY_DATAFILE), 0);
}

TEST_F(TextTest, PageAsPng)
{
    std::string dir = LookDir(dir_);
    TextObject *t = TEXT_Create("~HIT A KEY - TARQ!", 0, 0, 1.0f, TEXT_CENTRE, 0);
    ASSERT_NE(t, nullptr);
    vx_pixelmap *page = TEXT_Page(t, 0);
    ASSERT_EQ(VxPixelmapSave((dir + "/text_page.pix").c_str(), page), 1u);
    ASSERT_EQ(RunVxdata("png " + dir + "/text_page.pix " + dir + "/text_page.png"), 0);
    int w, h, n;
    unsigned char *px = stbi_load((dir + "/text_page.png").c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    int lit = 0;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 128; x++)
            lit += px[(y * w + x) * 4] > 100;
    EXPECT_GT(lit, 200) << "strip 0 holds the letters";
    stbi_image_free(px);
}

/* Two texts over a back pixelmap of 1280 x 720 as the camera shows them, written as PNG:
 * each one's letters lie inside the rectangle its glyph metrics, style, line and scale
 * give on that screen (128 pixels of text are 0.0208 units, a line 0.0052 units high, at
 * the camera's near distance and field of view), and fill most of its width. */
TEST_F(TextTest, BackAndScreenAsPng)
{
    std::string dir = LookDir(dir_);
    std::vector<vx_pixelmap *> glyphs = Glyphs();
    ASSERT_GT(glyphs.size(), 40u);
    const int W = 1280, H = 720;
    const vx_uint32 kBack = 0xFF203040;
    vx_pixelmap *back = VxPixelmapAllocate(VX_PMT_RGBA_8888, W, H, NULL, 0);
    VxPixelmapFill(back, kBack);
    struct Case {
        const char *text;
        int y, style;
        float scale;
    } cases[] = {{"~HIT A KEY", 0, TEXT_CENTRE, 1.0f}, {"~TARQ! 42", -3, TEXT_LEFT, 0.75f}};
    vx_pixelmap *screen = Compose(back, {0, 0, 0, 0}); /* no fade over it */
    for (const Case &c : cases) {
        TextObject *t = TEXT_Create(c.text, 0, c.y, c.scale, c.style, 0);
        ASSERT_NE(t, nullptr) << c.text;
        DrawOverlayModel(screen, t->actor);
    }
    ASSERT_EQ(VxPixelmapSave((dir + "/text_back.pix").c_str(), back), 1u);
    ASSERT_EQ(VxPixelmapSave((dir + "/text_screen.pix").c_str(), screen), 1u);
    for (const char *name : {"text_back", "text_screen"})
        ASSERT_EQ(RunVxdata("png " + dir + "/" + name + ".pix " + dir + "/" + name + ".png"), 0) << name;

    int w, h, n;
    unsigned char *px = stbi_load((dir + "/text_screen.png").c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
    auto ink = [&](int x, int y) {
        const unsigned char *p = &px[(y * w + x) * 4];
        return p[0] != ((kBack >> 16) & 0xFF) || p[1] != ((kBack >> 8) & 0xFF) || p[2] != (kBack & 0xFF);
    };
    /* Screen pixels per unit at the text's depth (just beyond the near plane). */
    const vx_camera *cam = (const vx_camera *)CameraActor->type_data;
    float depth = cam->hither_z + 0.001f;
    float tanHalf = tanf(cam->field_of_view / 65536.0f * 3.14159265f);
    float perUnit = H / (2.0f * depth * tanHalf);
    int inkTotal = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        float width = WidthOf(glyphs, c.text + 1) * 0.0208f / 128.0f * c.scale * perUnit;
        float left = W / 2.0f - (c.style == TEXT_LEFT ? 0.0f : width / 2.0f);
        float midY = H / 2.0f - c.y * 0.0052f * 1.5f * c.scale * perUnit;
        float halfLine = 0.0026f * c.scale * perUnit;
        /* The ink of this line: the rows of its band (one pixel of rounding about it). */
        int minX = W, maxX = -1, minY = H, maxY = -1;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (ink(x, y) && fabsf(y + 0.5f - midY) <= halfLine + 1.0f) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                    inkTotal++;
                }
        ASSERT_GE(maxX, 0) << "no letters drawn";
        EXPECT_GE(minX, (int)floorf(left) - 1);
        EXPECT_LE(maxX, (int)ceilf(left + width) + 1);
        EXPECT_GT(maxX - minX, 0.8f * width) << "the letters span the line";
        EXPECT_GT(maxY - minY, halfLine) << "the letters are a line high";
    }
    int everywhere = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            everywhere += ink(x, y);
    EXPECT_EQ(everywhere, inkTotal) << "nothing is drawn outside the two lines";
    stbi_image_free(px);
    px = stbi_load((dir + "/text_back.png").c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    int backInk = 0;
    for (int y = 0; y < H; y += 7)
        for (int x = 0; x < W; x += 7)
            backInk += ink(x, y);
    EXPECT_EQ(backInk, 0) << "the back pixelmap holds no text";
    stbi_image_free(px);
    VxPixelmapFree(screen);
    VxPixelmapFree(back);
    for (vx_pixelmap *g : glyphs)
        VxPixelmapFree(g);
}

} // namespace
