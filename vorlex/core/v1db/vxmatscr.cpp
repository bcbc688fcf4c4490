/*
 * vxmatscr.cpp -- the material-script reader.
 */
#include "vorlex/core/v1db/vxmatscr.h"

#include <string.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxlexer.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/math/vxmath.h"
#include "vorlex/core/v1db/vxv1db.h"

/* Token kinds of the keyword table, in its order. */
enum {
    K_MATERIAL = VX_LEXER_KEYWORD_BASE,
    /* members */
    K_IDENTIFIER, K_NAME, K_FLAGS, K_COLOUR, K_OPACITY, K_AMBIENT, K_KA, K_DIFFUSE, K_KD, K_SPECULAR, K_KS,
    K_POWER, K_MAP_TRANSFORM, K_INDEX_BASE, K_INDEX_RANGE, K_COLOUR_MAP, K_SCREEN_DOOR, K_INDEX_SHADE,
    K_INDEX_BLEND, K_INDEX_FOG, K_FOG_MIN, K_FOG_MAX, K_FOG_COLOUR, K_SUBDIVIDE_TOLERANCE, K_DEPTH_TEST,
    K_BLEND_MODE, K_MAP_WIDTH_LIMIT, K_MAP_HEIGHT_LIMIT,
    /* flags */
    K_LIGHT, K_PRELIT, K_SMOOTH, K_GOURAUD, K_ENVIRONMENT, K_ENVIRONMENT_I, K_ENVIRONMENT_LOCAL, K_ENVIRONMENT_L,
    K_PERSPECTIVE, K_DECAL, K_ALWAYS_VISIBLE, K_TWO_SIDED, K_FORCE_Z_0, K_FORCE_FRONT, K_FORCE_BACK, K_DITHER,
    K_EXTRA_SURFACE, K_EXTRA_PRIMITIVE, K_MAP_ANTIALIASING, K_MAP_INTERPOLATION, K_MIP_INTERPOLATION,
    K_FOG_LOCAL, K_SUBDIVIDE, K_QUAD_MAPPING, K_INHIBIT_DEPTH_WRITE,
    /* depth tests */
    K_GT, K_GREATER, K_GE, K_GREATER_OR_EQUAL, K_EQ, K_EQUAL, K_NE, K_NOT_EQUAL, K_LE, K_LESS_OR_EQUAL, K_LT,
    K_LESS, K_NV, K_NEVER, K_AL, K_ALWAYS,
    /* blend modes */
    K_STANDARD, K_SUMMED, K_DIMMED, K_PREMULTIPLIED,
    /* limits */
    K_WRAP, K_CLAMP, K_MIRROR,
    K_END
};

#define KW(name, kind) {name, kind}
static const vx_lexer_keyword keywords[] = {
    KW("material", K_MATERIAL),
    KW("identifier", K_IDENTIFIER), KW("name", K_NAME), KW("flags", K_FLAGS), KW("colour", K_COLOUR),
    KW("opacity", K_OPACITY), KW("ambient", K_AMBIENT), KW("ka", K_KA), KW("diffuse", K_DIFFUSE), KW("kd", K_KD),
    KW("specular", K_SPECULAR), KW("ks", K_KS), KW("power", K_POWER), KW("map_transform", K_MAP_TRANSFORM),
    KW("index_base", K_INDEX_BASE), KW("index_range", K_INDEX_RANGE), KW("colour_map", K_COLOUR_MAP),
    KW("screen_door", K_SCREEN_DOOR), KW("index_shade", K_INDEX_SHADE), KW("index_blend", K_INDEX_BLEND),
    KW("index_fog", K_INDEX_FOG), KW("fog_min", K_FOG_MIN), KW("fog_max", K_FOG_MAX),
    KW("fog_colour", K_FOG_COLOUR), KW("subdivide_tolerance", K_SUBDIVIDE_TOLERANCE),
    KW("depth_test", K_DEPTH_TEST), KW("blend_mode", K_BLEND_MODE), KW("map_width_limit", K_MAP_WIDTH_LIMIT),
    KW("map_height_limit", K_MAP_HEIGHT_LIMIT),
    KW("light", K_LIGHT), KW("prelit", K_PRELIT), KW("smooth", K_SMOOTH), KW("gouraud", K_GOURAUD),
    KW("environment", K_ENVIRONMENT), KW("environment_i", K_ENVIRONMENT_I),
    KW("environment_local", K_ENVIRONMENT_LOCAL), KW("environment_l", K_ENVIRONMENT_L),
    KW("perspective", K_PERSPECTIVE), KW("decal", K_DECAL), KW("always_visible", K_ALWAYS_VISIBLE),
    KW("two_sided", K_TWO_SIDED), KW("force_z_0", K_FORCE_Z_0), KW("force_front", K_FORCE_FRONT),
    KW("force_back", K_FORCE_BACK), KW("dither", K_DITHER), KW("extra_surface", K_EXTRA_SURFACE),
    KW("extra_primitive", K_EXTRA_PRIMITIVE), KW("map_antialiasing", K_MAP_ANTIALIASING),
    KW("map_interpolation", K_MAP_INTERPOLATION), KW("mip_interpolation", K_MIP_INTERPOLATION),
    KW("fog_local", K_FOG_LOCAL), KW("subdivide", K_SUBDIVIDE), KW("quad_mapping", K_QUAD_MAPPING),
    KW("inhibit_depth_write", K_INHIBIT_DEPTH_WRITE),
    KW("gt", K_GT), KW("greater", K_GREATER), KW("ge", K_GE), KW("greater_or_equal", K_GREATER_OR_EQUAL),
    KW("eq", K_EQ), KW("equal", K_EQUAL), KW("ne", K_NE), KW("not_equal", K_NOT_EQUAL), KW("le", K_LE),
    KW("less_or_equal", K_LESS_OR_EQUAL), KW("lt", K_LT), KW("less", K_LESS), KW("nv", K_NV),
    KW("never", K_NEVER), KW("al", K_AL), KW("always", K_ALWAYS),
    KW("standard", K_STANDARD), KW("summed", K_SUMMED), KW("dimmed", K_DIMMED),
    KW("premultiplied", K_PREMULTIPLIED),
    KW("wrap", K_WRAP), KW("clamp", K_CLAMP), KW("mirror", K_MIRROR),
};
#undef KW

static_assert(sizeof keywords / sizeof keywords[0] == 77, "the script language has 77 keywords");
static_assert(K_END - K_MATERIAL == 77, "one kind per keyword");

/* The flag bits, by kind from K_LIGHT (0 for the two keywords the flag list refuses). */
static const vx_uint32 flag_bits[K_GT - K_LIGHT] = {
    VX_MATF_LIGHT,           VX_MATF_PRELIT,          VX_MATF_SMOOTH,           VX_MATF_SMOOTH,
    VX_MATF_ENVIRONMENT_I,   VX_MATF_ENVIRONMENT_I,   VX_MATF_ENVIRONMENT_L,    VX_MATF_ENVIRONMENT_L,
    VX_MATF_PERSPECTIVE,     VX_MATF_DECAL,           VX_MATF_ALWAYS_VISIBLE,   VX_MATF_TWO_SIDED,
    VX_MATF_FORCE_FRONT,     VX_MATF_FORCE_FRONT,     VX_MATF_FORCE_BACK,       VX_MATF_DITHER,
    0,                       0,                       VX_MATF_MAP_ANTIALIASING, VX_MATF_MAP_INTERPOLATION,
    VX_MATF_MIP_INTERPOLATION, VX_MATF_FOG_LOCAL,     VX_MATF_SUBDIVIDE,        VX_MATF_QUAD_MAPPING,
    VX_MATF_INHIBIT_DEPTH_WRITE,
};

/* Errors inside values: the position and the message, as a failure. */
static void script_error(vx_lexer *lexer, const char *message)
{
    char position[256];
    position[0] = '\0';
    VxLexerPosition(lexer, position, sizeof position);
    VxFailure("%s%s", position, message);
}

/* The current token as the script spelt it, for the unknown-member warning. */
static const char *token_text(vx_lexer *l, char *buffer, size_t size)
{
    const vx_lexer_token *t = &l->current;
    switch (t->kind) {
    case VX_LEXER_EOF: return "";
    case VX_LEXER_ERROR: return t->v.error;
    case VX_LEXER_IDENT:
    case VX_LEXER_STRING: return t->v.string;
    case VX_LEXER_INTEGER: VxSprintfN(buffer, size, "%lld", (long long)t->v.integer); return buffer;
    case VX_LEXER_REAL: VxSprintfN(buffer, size, "%g", (double)t->v.real); return buffer;
    default:
        if (t->kind >= VX_LEXER_KEYWORD_BASE)
            return t->v.string;
        VxSprintfN(buffer, size, "%c", (char)t->kind);
        return buffer;
    }
}

/* Consumes kind, or reports it missing (and the lexer skips to it). */
static void expect(vx_lexer *l, vx_int32 kind)
{
    if (l->current.kind != kind)
        VxLexerTokenError(l, kind);
    if (l->current.kind == kind)
        VxLexerAdvance(l);
}

/* A quoted string; null (after an error) when there is none. */
static const char *parse_string(vx_lexer *l, char *buffer, size_t size)
{
    if (l->current.kind == VX_LEXER_ERROR) {
        l->error(l, l->current.v.error);
        VxLexerAdvance(l);
        return NULL;
    }
    if (l->current.kind != VX_LEXER_STRING) {
        VxLexerTokenError(l, VX_LEXER_STRING);
        if (l->current.kind != VX_LEXER_STRING)
            return NULL;
    }
    VxSprintfN(buffer, size, "%s", l->current.v.string);
    VxLexerAdvance(l);
    return buffer;
}

/* A component of a colour (0 to 255 meant), as an integer without overflowing. */
static vx_int32 colour_component(vx_float c)
{
    if (!(c > -2147483648.0f))
        return c != c ? 0 : (vx_int32)0x80000000u;
    if (c >= 2147483648.0f)
        return 0x7FFFFFFF;
    return (vx_int32)c;
}

/* A bracketed vector of three numbers packed as 0x00RRGGBB; the error text when fewer. */
static vx_colour parse_colour(vx_lexer *l, vx_colour keep, const char *too_few)
{
    vx_float v[3] = {0, 0, 0};
    if (VxParseVectorFloat(l, v, 3) < 3) {
        l->error(l, too_few);
        return keep;
    }
    return (vx_colour)(((vx_uint32)colour_component(v[0]) << 16) + ((vx_uint32)colour_component(v[1]) << 8) +
                       (vx_uint32)colour_component(v[2]));
}

static vx_uint32 parse_flags(vx_lexer *l)
{
    vx_uint32 flags = 0;
    expect(l, '[');
    if (l->current.kind == ']') {
        VxLexerAdvance(l);
        return 0;
    }
    while (l->current.kind != VX_LEXER_EOF) {
        vx_int32 k = l->current.kind;
        if (k >= K_LIGHT && k < K_GT && flag_bits[k - K_LIGHT])
            flags |= flag_bits[k - K_LIGHT];
        else
            l->error(l, "Unknown material flag");
        VxLexerAdvance(l);
        if (l->current.kind == ',') {
            VxLexerAdvance(l);
            continue;
        }
        if (l->current.kind == ']') {
            VxLexerAdvance(l);
            break;
        }
        VxLexerTokenError(l, ',');
        if (l->current.kind == ',')
            VxLexerAdvance(l);
    }
    return flags;
}

/* A mode keyword of the range [first, first + count), as its value (pairs of spellings
 * when paired); -1 after an error. */
static vx_int32 parse_mode(vx_lexer *l, vx_int32 first, vx_int32 count, vx_boolean paired, const char *unknown)
{
    vx_int32 k = l->current.kind;
    vx_int32 value = -1;
    if (k >= first && k < first + count)
        value = paired ? (k - first) / 2 : k - first;
    else
        l->error(l, unknown);
    VxLexerAdvance(l);
    return value;
}

static void mode_set(vx_material *m, vx_int32 value, vx_uint16 mask, int shift)
{
    if (value >= 0)
        m->mode = (vx_uint16)((m->mode & ~mask) | ((value << shift) & mask));
}

static void defaults(vx_material *m)
{
    m->identifier = NULL;
    m->colour = 0xFFFFFF;
    m->opacity = 255;
    m->ka = 0.1f;
    m->kd = 0.7f;
    m->ks = 0.0f;
    m->power = 20.0f;
    m->flags = VX_MATF_LIGHT;
    VxMatrix23Identity(&m->map_transform);
    m->mode = VX_MATM_DEPTH_TEST_LE;
    m->index_base = 0;
    m->index_range = 63;
    m->colour_map = m->screen_door = m->index_shade = m->index_blend = m->index_fog = NULL;
    m->fog_min = m->fog_max = 0.0f;
    m->fog_colour = 0;
    m->subdivide_tolerance = 0;
}

/* One member after its keyword and "=". */
static void member(vx_lexer *l, vx_material *m, vx_int32 k)
{
    char text[VX_LEXER_BUFFER_SIZE];
    const char *s;
    switch (k) {
    case K_IDENTIFIER:
    case K_NAME:
        if ((s = parse_string(l, text, sizeof text)) != NULL) {
            if (m->identifier)
                VxResFree(m->identifier);
            m->identifier = VxResStrDup(m, s);
        }
        break;
    case K_FLAGS: m->flags = parse_flags(l); break;
    case K_COLOUR: m->colour = parse_colour(l, m->colour, "Colour has too few entries"); break;
    case K_OPACITY: m->opacity = (vx_uint8)VxParseInteger(l); break;
    case K_AMBIENT:
    case K_KA: m->ka = VxParseFloat(l); break;
    case K_DIFFUSE:
    case K_KD: m->kd = VxParseFloat(l); break;
    case K_SPECULAR:
    case K_KS: m->ks = VxParseFloat(l); break;
    case K_POWER: m->power = VxParseFloat(l); break;
    case K_MAP_TRANSFORM: VxParseMatrixFloat(l, &m->map_transform.m[0][0], 2, 3); break;
    case K_INDEX_BASE: m->index_base = (vx_uint8)VxParseInteger(l); break;
    case K_INDEX_RANGE: m->index_range = (vx_uint8)VxParseInteger(l); break;
    case K_COLOUR_MAP:
        if ((s = parse_string(l, text, sizeof text)) != NULL)
            m->colour_map = VxMapFind(s);
        break;
    case K_SCREEN_DOOR:
        if ((s = parse_string(l, text, sizeof text)) != NULL)
            m->screen_door = VxTableFind(s);
        break;
    case K_INDEX_SHADE:
        if ((s = parse_string(l, text, sizeof text)) != NULL)
            m->index_shade = VxTableFind(s);
        break;
    case K_INDEX_BLEND:
        if ((s = parse_string(l, text, sizeof text)) != NULL)
            m->index_blend = VxTableFind(s);
        break;
    case K_INDEX_FOG:
        if ((s = parse_string(l, text, sizeof text)) != NULL)
            m->index_fog = VxTableFind(s);
        break;
    case K_FOG_MIN: m->fog_min = VxParseFloat(l); break;
    case K_FOG_MAX: m->fog_max = VxParseFloat(l); break;
    case K_FOG_COLOUR: m->fog_colour = parse_colour(l, m->fog_colour, "Fog colour has too few entries"); break;
    case K_SUBDIVIDE_TOLERANCE: m->subdivide_tolerance = VxParseInteger(l); break;
    case K_DEPTH_TEST:
        mode_set(m, parse_mode(l, K_GT, 16, 1, "Unknown depth test mode"), VX_MATM_DEPTH_TEST_MASK,
                 VX_MATM_DEPTH_TEST_SHIFT);
        break;
    case K_BLEND_MODE:
        mode_set(m, parse_mode(l, K_STANDARD, 4, 0, "Unknown blend mode"), VX_MATM_BLEND_MASK, VX_MATM_BLEND_SHIFT);
        break;
    case K_MAP_WIDTH_LIMIT:
        mode_set(m, parse_mode(l, K_WRAP, 3, 0, "Unknown width limit mode"), VX_MATM_WIDTH_LIMIT_MASK,
                 VX_MATM_WIDTH_LIMIT_SHIFT);
        break;
    case K_MAP_HEIGHT_LIMIT:
        mode_set(m, parse_mode(l, K_WRAP, 3, 0, "Unknown width limit mode"), VX_MATM_HEIGHT_LIMIT_MASK,
                 VX_MATM_HEIGHT_LIMIT_SHIFT);
        break;
    default: break;
    }
}

static vx_boolean is_member(vx_int32 k)
{
    return k >= K_IDENTIFIER && k <= K_MAP_HEIGHT_LIMIT;
}

vx_uint32 VxMaterialScriptLoadMany(const char *name, vx_material **materials, vx_uint32 n)
{
    VX_UASSERT(materials != NULL || n == 0);
    vx_lexer *l = VxLexerAllocate(keywords, (vx_int32)(sizeof keywords / sizeof keywords[0]));
    if (!l)
        return 0;
    VxLexerCommentSet(l, '#');
    VxLexerErrorSet(l, script_error);
    if (VxLexerPushFile(l, name) != 0) {
        VxLexerFree(l);
        return 0;
    }
    VxLexerAdvance(l);

    vx_uint32 count = 0;
    while (l->current.kind != VX_LEXER_EOF && count < n) {
        vx_material *m = VxMaterialAllocate(NULL);
        if (!m)
            break;
        defaults(m);
        expect(l, K_MATERIAL);
        expect(l, '=');
        expect(l, '[');
        while (l->current.kind != ']' && l->current.kind != VX_LEXER_EOF) {
            vx_int32 k = l->current.kind;
            if (!is_member(k)) {
                char position[256], text[64];
                position[0] = '\0';
                VxLexerPosition(l, position, sizeof position);
                VxWarning("In file %s", position);
                VxWarning("Incorrect material member '%s' ignored", token_text(l, text, sizeof text));
                while (l->current.kind != ';' && l->current.kind != VX_LEXER_EOF)
                    VxLexerAdvance(l);
                if (l->current.kind == ';')
                    VxLexerAdvance(l);
                continue;
            }
            VxLexerAdvance(l);
            expect(l, '=');
            member(l, m, k);
            expect(l, ';');
        }
        expect(l, ']');
        expect(l, ';');
        materials[count++] = m;
    }
    VxLexerFree(l);
    return count;
}

vx_material *VxMaterialScriptLoad(const char *name)
{
    vx_material *m = NULL;
    return VxMaterialScriptLoadMany(name, &m, 1) == 1 ? m : NULL;
}
