/*
 * text.cpp -- legacy bitmap-font text.
 */
#include "source/csource/world/text.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

#include "formats/worldservices.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/world/material.h"
#include "source/csource/world/menu.h"
#include "source/csource/world/scene.h"
#include "source/csource/world/worldguard.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/math/matrix23.h"
#include "vorlex/core/math/matrix34.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmfile.h"

TextObject *TextList;

static const int kPageSize = 128;    /* pixels, and the width of one piece */
static const int kStripHeight = 32;  /* rows of one piece in its page */
static const int kMinWidth = 32;
static const int kMaxWidth = 0xFFFF - 127; /* keeps the quad count within the model */
static const float kU0 = 0.0046888115f, kU1 = 0.9953112f;
static const float kVTop = 0.0046888115f, kVBottom = 0.0046886923f;
static const float kInset = 1.1920929e-07f; /* 2^-23 */
static const float kTextDepth = 0.001f;

/* The glyphs of the font in use, kept from one text to the next. */
static struct {
    char file[32];
    vx_pixelmap *glyphs[TEXT_MAX_GLYPHS];
    int count;
    vx_pixelmap *japanese[TEXT_MAX_GLYPHS];
    int japaneseCount;
    int japaneseTried;
} s_font;

void TEXT_Reset(void)
{
    /* The records are the process heap's; actors and glyphs are the library's. */
    while (TextList) {
        TextObject *next = TextList->next;
        free(TextList);
        TextList = next;
    }
    memset(&s_font, 0, sizeof s_font);
}

void TEXT_FontName(int letter_set, char *name, size_t size)
{
    const char *kind = IsLowResolutionWindow() ? "low" : "ters";
    if (letter_set == 0)
        snprintf(name, size, "let%s.pix", kind);
    else
        snprintf(name, size, "let%s%d.pix", kind, letter_set);
}

struct GlyphLoad {
    const char *file;
    vx_pixelmap **into;
    int count;
};

static void load_glyphs(void *arg)
{
    GlyphLoad *g = (GlyphLoad *)arg;
    g->count = (int)VxPixelmapLoadMany(g->file, g->into, TEXT_MAX_GLYPHS);
}

/* Loads up to 256 glyphs of file from the fonts archive (WAD 33 stays selected). */
static int load_font_file(const char *file, vx_pixelmap **into)
{
    GlyphLoad load = {file, into, 0};
    WorldFsScope fs;
    WORLD_EnterWad(&fs, TEXT_WAD_FONTS);
    WORLD_GuardedLoad(TEXT_CATEGORY, file, load_glyphs, &load);
    WORLD_LeaveFs(&fs);
    return load.count;
}

int TEXT_LoadFont(int letter_set, vx_pixelmap ***glyphs)
{
    char file[32];
    TEXT_FontName(letter_set, file, sizeof file);
    if (s_font.count == 0 || strcasecmp(file, s_font.file) != 0) {
        for (int i = 0; i < s_font.count; i++)
            VxPixelmapFree(s_font.glyphs[i]);
        memset(s_font.glyphs, 0, sizeof s_font.glyphs);
        s_font.count = load_font_file(file, s_font.glyphs);
        snprintf(s_font.file, sizeof s_font.file, "%s", file);
    }
    if (glyphs)
        *glyphs = s_font.glyphs;
    return s_font.count;
}

/* A font that cannot be opened: the log line first (every line of the log is written
 * and closed at once, so it is on disk), then the quit. */
static void font_missing(const char *file)
{
    if (file)
        VxLogError(TEXT_CATEGORY, "Unable to open font '%s'", file);
    else
        VxLogError(TEXT_CATEGORY, "Unable to open Japanese font");
    RequestQuit();
}

vx_pixelmap *TEXT_OpenJapaneseFont(int n)
{
    if (!s_font.japaneseTried) {
        s_font.japaneseTried = 1;
        s_font.japaneseCount = load_font_file("japan.pix", s_font.japanese);
    }
    if (s_font.japaneseCount == 0) {
        font_missing(NULL);
        return NULL;
    }
    char name[24];
    snprintf(name, sizeof name, "KAT%d.bmp", n);
    for (int i = 0; i < s_font.japaneseCount; i++)
        if (s_font.japanese[i]->identifier && strcasecmp(s_font.japanese[i]->identifier, name) == 0)
            return s_font.japanese[i];
    return s_font.japanese[0];
}

static vx_pixelmap *glyph_for(char c)
{
    int upper = toupper((unsigned char)c);
    for (int i = 0; i < s_font.count; i++) {
        const char *id = s_font.glyphs[i]->identifier;
        if (id && toupper((unsigned char)id[0]) == upper)
            return s_font.glyphs[i];
    }
    return s_font.glyphs[0];
}

/* The line's glyphs, left to right. */
static std::vector<vx_pixelmap *> glyphs_of(const char *text)
{
    std::vector<vx_pixelmap *> out;
    for (const char *p = text; *p;) {
        if (p[0] == '\\' && isdigit((unsigned char)p[1]) && isdigit((unsigned char)p[2])) {
            int nn = (p[1] - '0') * 10 + (p[2] - '0');
            vx_pixelmap *g = TEXT_OpenJapaneseFont(nn - 1);
            out.push_back(g ? g : s_font.glyphs[0]); /* without the font: glyph 0 */
            p += 3;
        } else {
            out.push_back(glyph_for(*p));
            p++;
        }
    }
    return out;
}

static float hither(void)
{
    const vx_camera *c = CameraActor ? (const vx_camera *)CameraActor->type_data : NULL;
    return c ? c->hither_z : SCENE_HITHER;
}

static vx_material *page_material(vx_pixelmap *page)
{
    vx_material *m = VxMaterialAllocate("TextMaterial");
    m->flags = VX_MATF_SMOOTH;
    m->colour_map = page;
    VxMatrix23Identity(&m->map_transform);
    MaterialUser *user = (MaterialUser *)VxResAllocate(m, sizeof(MaterialUser), VX_MEMORY_APPLICATION);
    if (user)
        user->game = MATERIAL_GAME_BLENDED;
    m->user = user;
    return m;
}

TextObject *TEXT_Create(const char *text, int letter_set, int y, float scale, int style, int x)
{
    if (!text)
        text = "";
    const char *shown = text[0] == '~' ? text + 1 : GetDbText(text);
    if (!shown)
        shown = text;
    /* The database's text is only good until its next query: keep a copy. */
    std::string line = shown;

    if (TEXT_LoadFont(letter_set, NULL) == 0) {
        font_missing(s_font.file);
        return NULL;
    }
    if (!OverlayRoot)
        return NULL;

    std::vector<vx_pixelmap *> glyphs = glyphs_of(line.c_str());
    int width = 0, height = 0;
    size_t used = 0;
    for (; used < glyphs.size(); used++) {
        if (width + glyphs[used]->width > kMaxWidth) {
            VxLogWarning(TEXT_CATEGORY, "A text of %zu characters is cut to %zu.", glyphs.size(), used);
            break;
        }
        width += glyphs[used]->width;
        if (glyphs[used]->height > height)
            height = glyphs[used]->height;
    }
    if (width < kMinWidth)
        width = kMinWidth;
    if (height > kStripHeight)
        height = kStripHeight;
    if (height < 1)
        height = 1;

    vx_pixelmap *strip = VxPixelmapAllocate(VX_PMT_RGB_565, (vx_uint16)width, (vx_uint16)height, NULL, 0);
    if (!strip) {
        VxLogError(TEXT_CATEGORY, "No room for a text %d pixels wide.", width);
        return NULL;
    }
    VxPixelmapFill(strip, 0);
    int at = 0;
    for (size_t i = 0; i < used; i++) {
        vx_pixelmap *g = glyphs[i];
        if (g->type == strip->type)
            VxPixelmapRectangleCopy(strip, at - strip->origin_x, -strip->origin_y, g, -g->origin_x, -g->origin_y,
                                    g->width, g->height < height ? g->height : height);
        at += g->width;
    }

    int quads = (width + kPageSize - 1) / kPageSize;
    int pages = (quads + 3) / 4;
    vx_model *model = VxModelAllocate("Text", 4 * quads, 2 * quads);
    model->flags |= VX_MODF_UPDATEABLE;
    std::vector<vx_material *> materials((size_t)pages);
    for (int p = 0; p < pages; p++) {
        vx_pixelmap *page = VxPixelmapAllocate(strip->type, kPageSize, kPageSize, NULL, 0);
        VxPixelmapFill(page, 0);
        page->identifier = VxResStrDup(page, "TextPage");
        for (int s = 0; s < 4; s++) {
            int j = p * 4 + s;
            if (j >= quads)
                break;
            VxPixelmapRectangleCopy(page, -page->origin_x, kStripHeight * s - page->origin_y, strip,
                                    kPageSize * j - strip->origin_x, -strip->origin_y, kPageSize, height);
        }
        VxMapAdd(page);
        materials[(size_t)p] = VxMaterialAdd(page_material(page));
    }
    VxPixelmapFree(strip);

    float offset = style == TEXT_LEFT    ? 0.0f
                   : style == TEXT_RIGHT ? width * TEXT_QUAD_WIDTH / 128.0f
                                         : width * TEXT_QUAD_WIDTH / 256.0f;
    for (int j = 0; j < quads; j++) {
        int s = j % 4;
        float x0 = TEXT_QUAD_WIDTH * j - offset, x1 = x0 + TEXT_QUAD_WIDTH;
        float t = 0.25f * s + kVTop;
        float b = (float)(kStripHeight * s + height) / 128.0f - kInset - kVBottom;
        const float corners[4][4] = {{x0, TEXT_HALF_HEIGHT, kU0, t},
                                     {x0, -TEXT_HALF_HEIGHT, kU0, b},
                                     {x1, -TEXT_HALF_HEIGHT, kU1, b},
                                     {x1, TEXT_HALF_HEIGHT, kU1, t}};
        for (int k = 0; k < 4; k++) {
            vx_vertex &v = model->vertices[4 * j + k];
            v.p.x = corners[k][0];
            v.p.y = corners[k][1];
            v.p.z = 0.0f;
            v.map.x = corners[k][2];
            v.map.y = corners[k][3];
        }
        vx_face *f = &model->faces[2 * j];
        const vx_uint16 a[3] = {(vx_uint16)(4 * j), (vx_uint16)(4 * j + 1), (vx_uint16)(4 * j + 3)};
        const vx_uint16 c[3] = {(vx_uint16)(4 * j + 1), (vx_uint16)(4 * j + 2), (vx_uint16)(4 * j + 3)};
        memcpy(f[0].vertices, a, sizeof a);
        memcpy(f[1].vertices, c, sizeof c);
        f[0].material = f[1].material = materials[(size_t)(j / 4)];
    }
    VxModelAdd(model);

    vx_actor *actor = VxActorAllocate(VX_ACTOR_MODEL, NULL);
    actor->model = model;
    actor->render_style = VX_RSTYLE_DEFAULT;
    actor->t.type = VX_TRANSFORM_MATRIX34;
    VxMatrix34Identity(&actor->t.t.mat);
    actor->t.t.mat.m[0][0] = scale;
    actor->t.t.mat.m[1][1] = scale;
    actor->t.t.mat.m[3][0] = x * TEXT_LINE_HEIGHT;
    actor->t.t.mat.m[3][1] = y * TEXT_LINE_HEIGHT * 1.5f * scale;
    actor->t.t.mat.m[3][2] = -(hither() + kTextDepth);
    VxActorAdd(OverlayRoot, actor);

    TextObject *record = (TextObject *)calloc(1, sizeof(TextObject));
    if (!record) {
        VxLogError(TEXT_CATEGORY, "No room for a text record.");
        return NULL;
    }
    record->actor = actor;
    record->scale = record->target_scale = scale;
    record->next = TextList;
    if (TextList)
        TextList->prev = record;
    TextList = record;
    return record;
}

TextObject *TEXT_CreateSimple(const char *text, int letter_set, int y, float scale)
{
    return TEXT_Create(text, letter_set, y, scale, TEXT_CENTRE, 0);
}

TextObject *TEXT_CreateFormatted(int letter_set, int y, float scale, const char *format, ...)
{
    char buffer[TEXT_FORMAT_SIZE];
    buffer[0] = '~';
    va_list args;
    va_start(args, format);
    vsnprintf(buffer + 1, sizeof buffer - 1, format, args);
    va_end(args);
    return TEXT_Create(buffer, letter_set, y, scale, TEXT_CENTRE, 0);
}

vx_pixelmap *TEXT_Page(const TextObject *text, int quad)
{
    if (!text || !text->actor || !text->actor->model)
        return NULL;
    const vx_model *m = text->actor->model;
    if (quad < 0 || 2 * quad >= m->nfaces || !m->faces[2 * quad].material)
        return NULL;
    return m->faces[2 * quad].material->colour_map;
}

void TEXT_Destroy(TextObject *text)
{
    if (!text)
        return;
    if (text->prev)
        text->prev->next = text->next;
    else if (TextList == text)
        TextList = text->next;
    if (text->next)
        text->next->prev = text->prev;
    vx_actor *a = text->actor;
    if (a && a->model) {
        vx_model *m = a->model;
        for (int f = 0; f < m->nfaces; f += 8) {
            vx_material *mat = m->faces[f].material;
            if (!mat)
                continue;
            if (mat->colour_map) {
                VxMapRemove(mat->colour_map);
                VxPixelmapFree(mat->colour_map);
            }
            VxMaterialRemove(mat);
            VxMaterialFree(mat);
        }
        VxModelRemove(m);
        VxModelFree(m);
        a->model = NULL;
    }
    if (a) {
        VxActorRemove(a);
        VxActorFree(a);
    }
    free(text);
}

void TEXT_DestroyAll(void)
{
    MENU_DestroyAll();
    while (TextList)
        TEXT_Destroy(TextList);
}

static void write_scale(TextObject *t)
{
    if (!t->actor)
        return;
    t->actor->t.t.mat.m[0][0] = t->scale;
    t->actor->t.t.mat.m[1][1] = t->scale;
}

void TEXT_UpdateAll(void)
{
    float dt = g_frameTime;
    for (TextObject *t = TextList; t; t = t->next) {
        if (t->scale == t->target_scale)
            continue;
        float d = t->target_scale - t->scale;
        if (d * d < 0.01f)
            t->scale = t->target_scale;
        else
            t->scale += d / 3.0f * dt * 30.0f;
        write_scale(t);
    }
}

void TEXT_SetTargetScale(TextObject *text, float s)
{
    if (text)
        text->target_scale = s;
}

void TEXT_SetScale(TextObject *text, float s)
{
    if (!text)
        return;
    text->scale = text->target_scale = s;
    write_scale(text);
}

int TEXT_IsSettled(const TextObject *text)
{
    return text && text->scale == text->target_scale;
}

void TEXT_Hide(TextObject *text)
{
    if (text && text->actor)
        text->actor->render_style = VX_RSTYLE_NONE;
}

void TEXT_Show(TextObject *text)
{
    if (text && text->actor)
        text->actor->render_style = VX_RSTYLE_DEFAULT;
}

void TEXT_SetForceFront(TextObject *text)
{
    if (!text || !text->actor || !text->actor->model || !text->actor->model->nfaces)
        return;
    vx_material *m = text->actor->model->faces[0].material;
    if (!m)
        return;
    m->flags |= VX_MATF_FORCE_FRONT;
    VxMaterialUpdate(m, 0xFF);
}

void TEXT_AttachTo(TextObject *text, vx_actor *parent)
{
    if (text && text->actor && parent)
        VxActorRelink(parent, text->actor);
}
