/*
 * scenecmd.cpp -- vxdata's model, material and actor commands.
 *
 * Each reads a JSON description and writes the file through the library's own savers,
 * so what it writes is what the game reads. Names of materials, maps, tables and models
 * are written as names; the reader finds them through the registries at load time.
 */
#include "tools/vxdata/scenecmd.h"
#include "tools/jsonread/jsonread.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>


#include "vorlex/core/fw/vxdatafile.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/math/vxmath.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/v1db/vxv1db.h"

const char *const SceneUsage =
    "  model OUT DESC.json [--text]\n"
    "      Write a model file from a JSON description: {\"models\": [MODEL...]} or one MODEL.\n"
    "      MODEL: {\"name\", \"flags\": [\"updateable\", \"dont_weld\", \"crease\", \"custom_normals\",\n"
    "      \"custom_bounds\", \"custom_equations\", ...], \"crease_angle\" (degrees), \"pivot\": [x,y,z],\n"
    "      \"vertices\": [[x,y,z] or {\"p\": [x,y,z], \"uv\": [u,v], \"colour\": [r,g,b], \"index\": i,\n"
    "      \"n\": [x,y,z]}...], \"faces\": [[a,b,c] or {\"v\": [a,b,c], \"material\": NAME,\n"
    "      \"smoothing\": bits, \"flags\": bits, \"colour\": [r,g,b]}...], \"quads\": [[a,b,c,d] or\n"
    "      {\"v\": [a,b,c,d], ...}...] (two triangles each, the diagonal marked internal)}.\n"
    "      Bounds and radius are measured unless \"custom_bounds\" gives \"radius\" and \"bounds\".\n"
    "  material OUT DESC.json [--text]\n"
    "      Write a material file: {\"materials\": [MATERIAL...]} or one MATERIAL, with the\n"
    "      members of a material script: \"name\", \"flags\": [\"light\", \"smooth\", ...],\n"
    "      \"colour\": [r,g,b], \"opacity\", \"ka\", \"kd\", \"ks\", \"power\", \"map_transform\":\n"
    "      [[a,b],[c,d],[e,f]], \"index_base\", \"index_range\", \"colour_map\", \"screen_door\",\n"
    "      \"index_shade\", \"index_blend\", \"index_fog\" (names), \"fog_min\", \"fog_max\",\n"
    "      \"fog_colour\", \"subdivide_tolerance\", \"depth_test\", \"blend_mode\",\n"
    "      \"map_width_limit\", \"map_height_limit\" (keywords). Defaults as in scripts.\n"
    "  actor OUT DESC.json [--text]\n"
    "      Write an actor file: {\"actors\": [ACTOR...]} or one ACTOR, a tree:\n"
    "      {\"name\", \"type\": none|model|light|camera|bounds|bounds_correct|clip_plane|\n"
    "      horizon_plane, \"render_style\": default|none|..., \"model\": NAME, \"material\": NAME,\n"
    "      \"transform\": {\"translation\": [x,y,z]} | {\"matrix\": [[..]x4]} | {\"euler\": [a,b,c]\n"
    "      (degrees), \"order\": \"ZYX_S\", \"t\": [x,y,z]} | {\"quat\": [x,y,z,w], \"t\"} |\n"
    "      {\"look\", \"up\", \"t\"}, \"light\": {\"kind\": point|direct|spot|ambient, \"view\",\n"
    "      \"linear_falloff\", \"colour\", \"attenuation\": [c,l,q], \"cone\": [outer, inner]\n"
    "      (degrees), \"radius\": [outer, inner], \"falloff_distance\", \"regions\": [[[a,b,c,d]...]...]},\n"
    "      \"camera\": {\"type\": perspective|parallel, \"fov\" (degrees), \"hither\", \"yon\",\n"
    "      \"aspect\"}, \"bounds\": {\"min\", \"max\"}, \"plane\": [a,b,c,d], \"children\": [ACTOR...]}\n"
    "      (children in list order, the first child first).\n";

namespace {

using jsonread::At;
using jsonread::Error;
using jsonread::Find;
using jsonread::Integer;
using jsonread::IntegerOr;
using jsonread::Number;
using jsonread::NumberOr;
using jsonread::Text;
using jsonread::Value;

std::vector<double> numbers(const Value &v, const std::string &path, size_t n)
{
    if (!v.IsArray() || v.Size() != n)
        throw Error(path + ": " + std::to_string(n) + " numbers are expected");
    std::vector<double> out;
    for (rapidjson::SizeType i = 0; i < v.Size(); i++)
        out.push_back(Number(v[i], At(path, i)));
    return out;
}

void vector3(const Value &v, const std::string &path, vx_vector3 *out)
{
    std::vector<double> n = numbers(v, path, 3);
    for (int i = 0; i < 3; i++)
        out->v[i] = (float)n[i];
}

vx_colour colour(const Value &v, const std::string &path)
{
    if (!v.IsArray() || v.Size() != 3)
        throw Error(path + ": [r, g, b] is expected");
    vx_colour c = 0;
    for (rapidjson::SizeType i = 0; i < 3; i++)
        c = c << 8 | (vx_colour)Integer(v[i], At(path, i), 0, 255);
    return c;
}

vx_angle degrees(double d)
{
    return (vx_angle)(vx_int32)lrint(d * 65536.0 / 360.0);
}

/* A keyword of a table, by name. */
template <size_t N>
long long keyword(const Value &v, const std::string &path, const std::pair<const char *, long long> (&table)[N])
{
    std::string s = Text(v, path);
    for (auto &row : table)
        if (s == row.first)
            return row.second;
    std::string known;
    for (auto &row : table)
        known += std::string(known.empty() ? "" : ", ") + row.first;
    throw Error(path + ": \"" + s + "\" is none of " + known);
}

/* The list of objects under key, or the document itself as the one object. */
std::vector<const Value *> objects(const Value &doc, const char *key)
{
    std::vector<const Value *> out;
    const Value *list = Find(doc, key);
    if (list) {
        if (!list->IsArray())
            throw Error(std::string(key) + ": an array is expected");
        for (rapidjson::SizeType i = 0; i < list->Size(); i++)
            out.push_back(&(*list)[i]);
    } else if (doc.IsObject()) {
        out.push_back(&doc);
    } else {
        throw Error(std::string("an object, or one with \"") + key + "\", is expected");
    }
    return out;
}

/* ---- Names that the files refer to ---- */

/* Placeholders that carry only a name: the savers write names, nothing else of them. */
struct Names {
    std::map<std::string, vx_material *> materials;
    std::map<std::string, vx_pixelmap *> pixelmaps;
    std::map<std::string, vx_model *> models;

    vx_material *material(const std::string &name)
    {
        auto &m = materials[name];
        if (!m)
            m = VxMaterialAllocate(name.c_str());
        return m;
    }
    vx_pixelmap *pixelmap(const std::string &name)
    {
        auto &p = pixelmaps[name];
        if (!p) {
            p = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 1, 1, NULL, VX_PMAF_NO_PIXELS);
            p->identifier = VxResStrDup(p, name.c_str());
        }
        return p;
    }
    vx_model *model(const std::string &name)
    {
        auto &m = models[name];
        if (!m)
            m = VxModelAllocate(name.c_str(), 0, 0);
        return m;
    }
};

/* ---- Models ---- */

const std::pair<const char *, long long> model_flag_names[] = {
    {"dont_weld", VX_MODF_DONT_WELD},
    {"generate_tags", VX_MODF_GENERATE_TAGS},
    {"keep_original", VX_MODF_KEEP_ORIGINAL},
    {"inhibit_update", VX_MODF_INHIBIT_UPDATE},
    {"updateable", VX_MODF_UPDATEABLE},
    {"crease", VX_MODF_CREASE},
    {"custom_normals", VX_MODF_CUSTOM_NORMALS},
    {"custom_bounds", VX_MODF_CUSTOM_BOUNDS},
    {"renderer_hint", VX_MODF_RENDERER_HINT},
    {"always_prepare", VX_MODF_ALWAYS_PREPARE},
    {"custom_equations", VX_MODF_CUSTOM_EQUATIONS},
};

template <size_t N>
long long flags(const Value &obj, const std::string &path, const std::pair<const char *, long long> (&table)[N])
{
    const Value *v = Find(obj, "flags");
    if (!v)
        return -1;
    if (v->IsArray()) {
        long long bits = 0;
        for (rapidjson::SizeType i = 0; i < v->Size(); i++)
            bits |= keyword((*v)[i], At(At(path, "flags"), i), table);
        return bits;
    }
    return Integer(*v, At(path, "flags"), 0, 0xFFFFFFFFll);
}

struct FaceDesc {
    vx_uint16 v[4];
    int corners;
    vx_face proto;
};

FaceDesc face_desc(const Value &f, const std::string &path, int corners, int nvertices, Names &names)
{
    FaceDesc d = {};
    d.corners = corners;
    d.proto.smoothing = 1;
    const Value *v = f.IsArray() ? &f : Find(f, "v");
    if (!v)
        throw Error(path + ": \"v\" is missing");
    if (!v->IsArray() || v->Size() != (rapidjson::SizeType)corners)
        throw Error(path + ": " + std::to_string(corners) + " vertex numbers are expected");
    for (int c = 0; c < corners; c++)
        d.v[c] = (vx_uint16)Integer((*v)[c], At(path, (size_t)c), 0, nvertices - 1);
    if (f.IsObject()) {
        if (const Value *m = Find(f, "material"))
            d.proto.material = names.material(Text(*m, At(path, "material")));
        d.proto.smoothing = (vx_uint16)IntegerOr(f, "smoothing", path, 0, 0xFFFF, 1);
        d.proto.flags = (vx_uint8)IntegerOr(f, "flags", path, 0, 7, 0);
        if (const Value *c = Find(f, "colour")) {
            vx_colour rgb = colour(*c, At(path, "colour"));
            d.proto.red = (vx_uint8)(rgb >> 16), d.proto.grn = (vx_uint8)(rgb >> 8), d.proto.blu = (vx_uint8)rgb;
        }
        d.proto.index = (vx_uint8)IntegerOr(f, "index", path, 0, 255, 0);
    }
    return d;
}

vx_model *model_from(const Value &m, const std::string &path, Names &names)
{
    const Value *verts = Find(m, "vertices");
    if (!verts || !verts->IsArray() || verts->Size() == 0)
        throw Error(At(path, "vertices") + ": a list of vertices is expected");
    if (verts->Size() > 0xFFFF)
        throw Error(At(path, "vertices") + ": more than 65535");
    int nv = (int)verts->Size();

    std::vector<FaceDesc> faces;
    for (const char *key : {"faces", "quads"}) {
        const Value *list = Find(m, key);
        if (!list)
            continue;
        if (!list->IsArray())
            throw Error(At(path, key) + ": an array is expected");
        for (rapidjson::SizeType i = 0; i < list->Size(); i++)
            faces.push_back(face_desc((*list)[i], At(At(path, key), i), key[0] == 'q' ? 4 : 3, nv, names));
    }
    size_t nf = 0;
    for (auto &f : faces)
        nf += f.corners == 4 ? 2 : 1;
    if (nf == 0)
        throw Error(path + ": no faces or quads");
    if (nf > 0xFFFF)
        throw Error(path + ": more than 65535 triangles");

    std::string name = Find(m, "name") ? Text(*Find(m, "name"), At(path, "name")) : std::string();
    vx_model *model = VxModelAllocate(name.empty() ? NULL : name.c_str(), nv, (int)nf);
    for (int i = 0; i < nv; i++) {
        const Value &v = (*verts)[i];
        std::string vp = At(At(path, "vertices"), (size_t)i);
        vx_vertex *x = &model->vertices[i];
        if (v.IsArray()) {
            vector3(v, vp, &x->p);
            continue;
        }
        const Value *p = Find(v, "p");
        if (!p)
            throw Error(vp + ": \"p\" is missing");
        vector3(*p, At(vp, "p"), &x->p);
        if (const Value *uv = Find(v, "uv")) {
            std::vector<double> n = numbers(*uv, At(vp, "uv"), 2);
            x->map.x = (float)n[0], x->map.y = (float)n[1];
        }
        if (const Value *c = Find(v, "colour")) {
            vx_colour rgb = colour(*c, At(vp, "colour"));
            x->red = (vx_uint8)(rgb >> 16), x->grn = (vx_uint8)(rgb >> 8), x->blu = (vx_uint8)rgb;
        }
        x->index = (vx_uint8)IntegerOr(v, "index", vp, 0, 255, 0);
        if (const Value *n = Find(v, "n"))
            vector3(*n, At(vp, "n"), &x->n);
    }
    size_t k = 0;
    for (auto &f : faces) {
        vx_face *t = &model->faces[k++];
        *t = f.proto;
        t->vertices[0] = f.v[0], t->vertices[1] = f.v[1], t->vertices[2] = f.v[2];
        if (f.corners == 4) {
            /* a-b-c and a-c-d, each with the diagonal a-c marked inside the quad */
            t->flags |= VX_FACEF_COPLANAR_2;
            vx_face *u = &model->faces[k++];
            *u = f.proto;
            u->vertices[0] = f.v[0], u->vertices[1] = f.v[2], u->vertices[2] = f.v[3];
            u->flags |= VX_FACEF_COPLANAR_0;
        }
    }

    long long bits = flags(m, path, model_flag_names);
    model->flags = (vx_uint16)(bits < 0 ? VX_MODF_UPDATEABLE : bits);
    model->crease_angle = degrees(NumberOr(m, "crease_angle", path, 0.0));
    if (const Value *p = Find(m, "pivot"))
        vector3(*p, At(path, "pivot"), &model->pivot);
    if (model->flags & VX_MODF_CUSTOM_BOUNDS) {
        model->radius = (float)NumberOr(m, "radius", path, 0.0);
        if (const Value *b = Find(m, "bounds")) {
            const Value *mn = Find(*b, "min"), *mx = Find(*b, "max");
            if (!mn || !mx)
                throw Error(At(path, "bounds") + ": \"min\" and \"max\" are expected");
            vector3(*mn, At(At(path, "bounds"), "min"), &model->bounds.min);
            vector3(*mx, At(At(path, "bounds"), "max"), &model->bounds.max);
        }
    } else {
        float best = 0.0f;
        model->bounds.min = model->bounds.max = model->vertices[0].p;
        for (int i = 0; i < nv; i++) {
            const vx_vector3 &p = model->vertices[i].p;
            for (int a = 0; a < 3; a++) {
                model->bounds.min.v[a] = fminf(model->bounds.min.v[a], p.v[a]);
                model->bounds.max.v[a] = fmaxf(model->bounds.max.v[a], p.v[a]);
            }
            best = fmaxf(best, p.x * p.x + p.y * p.y + p.z * p.z);
        }
        model->radius = sqrtf(best);
    }
    if (model->flags & VX_MODF_CUSTOM_EQUATIONS)
        for (size_t i = 0; i < nf; i++) {
            vx_face *t = &model->faces[i];
            vx_vector4 eqn;
            VxPlaneEquation(&eqn, &model->vertices[t->vertices[0]].p, &model->vertices[t->vertices[1]].p,
                            &model->vertices[t->vertices[2]].p);
            t->n.x = eqn.x, t->n.y = eqn.y, t->n.z = eqn.z, t->d = eqn.w;
        }
    return model;
}

/* ---- Materials ---- */

const std::pair<const char *, long long> material_flag_names[] = {
    {"light", VX_MATF_LIGHT},
    {"prelit", VX_MATF_PRELIT},
    {"smooth", VX_MATF_SMOOTH},
    {"gouraud", VX_MATF_SMOOTH},
    {"environment", VX_MATF_ENVIRONMENT_I},
    {"environment_i", VX_MATF_ENVIRONMENT_I},
    {"environment_local", VX_MATF_ENVIRONMENT_L},
    {"environment_l", VX_MATF_ENVIRONMENT_L},
    {"perspective", VX_MATF_PERSPECTIVE},
    {"decal", VX_MATF_DECAL},
    {"always_visible", VX_MATF_ALWAYS_VISIBLE},
    {"two_sided", VX_MATF_TWO_SIDED},
    {"force_z_0", VX_MATF_FORCE_FRONT},
    {"force_front", VX_MATF_FORCE_FRONT},
    {"force_back", VX_MATF_FORCE_BACK},
    {"dither", VX_MATF_DITHER},
    {"map_antialiasing", VX_MATF_MAP_ANTIALIASING},
    {"map_interpolation", VX_MATF_MAP_INTERPOLATION},
    {"mip_interpolation", VX_MATF_MIP_INTERPOLATION},
    {"fog_local", VX_MATF_FOG_LOCAL},
    {"subdivide", VX_MATF_SUBDIVIDE},
    {"quad_mapping", VX_MATF_QUAD_MAPPING},
    {"inhibit_depth_write", VX_MATF_INHIBIT_DEPTH_WRITE},
    {"vertex_opacity", VX_MATF_VERTEX_OPACITY},
    {"separate_specular", VX_MATF_SEPARATE_SPECULAR},
    {"modulate_alpha", VX_MATF_MODULATE_ALPHA},
    {"colour_key_off", VX_MATF_COLOUR_KEY_OFF},
    {"smooth_opacity", VX_MATF_SMOOTH_OPACITY},
};

const std::pair<const char *, long long> depth_test_names[] = {
    {"gt", 0}, {"greater", 0}, {"ge", 1}, {"greater_or_equal", 1}, {"eq", 2}, {"equal", 2},
    {"ne", 3}, {"not_equal", 3}, {"le", 4}, {"less_or_equal", 4}, {"lt", 5}, {"less", 5},
    {"nv", 6}, {"never", 6}, {"al", 7}, {"always", 7},
};
const std::pair<const char *, long long> blend_names[] = {
    {"standard", 0}, {"summed", 1}, {"dimmed", 2}, {"premultiplied", 3}};
const std::pair<const char *, long long> limit_names[] = {{"wrap", 0}, {"clamp", 1}, {"mirror", 2}};

vx_material *material_from(const Value &m, const std::string &path, Names &names)
{
    if (!m.IsObject())
        throw Error(path + ": an object is expected");
    std::string name = Find(m, "name") ? Text(*Find(m, "name"), At(path, "name")) : std::string();
    vx_material *mat = VxMaterialAllocate(name.empty() ? NULL : name.c_str());
    /* The defaults of material scripts. */
    mat->index_base = (vx_uint8)IntegerOr(m, "index_base", path, 0, 255, 0);
    mat->index_range = (vx_uint8)IntegerOr(m, "index_range", path, 0, 255, 63);
    long long bits = flags(m, path, material_flag_names);
    mat->flags = bits < 0 ? VX_MATF_LIGHT : (vx_uint32)bits;
    if (const Value *c = Find(m, "colour"))
        mat->colour = colour(*c, At(path, "colour"));
    mat->opacity = (vx_uint8)IntegerOr(m, "opacity", path, 0, 255, 255);
    mat->ka = (float)NumberOr(m, "ka", path, mat->ka);
    mat->kd = (float)NumberOr(m, "kd", path, mat->kd);
    mat->ks = (float)NumberOr(m, "ks", path, mat->ks);
    mat->power = (float)NumberOr(m, "power", path, mat->power);
    if (const Value *t = Find(m, "map_transform")) {
        if (!t->IsArray() || t->Size() != 3)
            throw Error(At(path, "map_transform") + ": three rows of two numbers are expected");
        for (rapidjson::SizeType r = 0; r < 3; r++) {
            std::vector<double> row = numbers((*t)[r], At(At(path, "map_transform"), r), 2);
            mat->map_transform.m[r][0] = (float)row[0];
            mat->map_transform.m[r][1] = (float)row[1];
        }
    }
    mat->fog_min = (float)NumberOr(m, "fog_min", path, 0.0);
    mat->fog_max = (float)NumberOr(m, "fog_max", path, 0.0);
    if (const Value *c = Find(m, "fog_colour"))
        mat->fog_colour = colour(*c, At(path, "fog_colour"));
    mat->subdivide_tolerance = (vx_int32)IntegerOr(m, "subdivide_tolerance", path, INT32_MIN, INT32_MAX, 0);
    struct {
        const char *key;
        vx_uint16 mask;
        int shift;
    } modes[] = {{"depth_test", VX_MATM_DEPTH_TEST_MASK, VX_MATM_DEPTH_TEST_SHIFT},
                 {"blend_mode", VX_MATM_BLEND_MASK, VX_MATM_BLEND_SHIFT},
                 {"map_width_limit", VX_MATM_WIDTH_LIMIT_MASK, VX_MATM_WIDTH_LIMIT_SHIFT},
                 {"map_height_limit", VX_MATM_HEIGHT_LIMIT_MASK, VX_MATM_HEIGHT_LIMIT_SHIFT}};
    mat->mode = VX_MATM_DEPTH_TEST_LE;
    for (auto &md : modes) {
        const Value *v = Find(m, md.key);
        if (!v)
            continue;
        long long value = md.key[0] == 'd'   ? keyword(*v, At(path, md.key), depth_test_names)
                          : md.key[0] == 'b' ? keyword(*v, At(path, md.key), blend_names)
                                             : keyword(*v, At(path, md.key), limit_names);
        mat->mode = (vx_uint16)((mat->mode & ~md.mask) | ((value << md.shift) & md.mask));
    }
    struct {
        const char *key;
        vx_pixelmap **field;
    } refs[] = {{"colour_map", &mat->colour_map},   {"screen_door", &mat->screen_door},
                {"index_shade", &mat->index_shade}, {"index_blend", &mat->index_blend},
                {"index_fog", &mat->index_fog}};
    for (auto &r : refs)
        if (const Value *v = Find(m, r.key))
            *r.field = names.pixelmap(Text(*v, At(path, r.key)));
    return mat;
}

/* ---- Actors ---- */

const std::pair<const char *, long long> actor_type_names[] = {
    {"none", VX_ACTOR_NONE},     {"model", VX_ACTOR_MODEL},   {"light", VX_ACTOR_LIGHT},
    {"camera", VX_ACTOR_CAMERA}, {"bounds", VX_ACTOR_BOUNDS}, {"bounds_correct", VX_ACTOR_BOUNDS_CORRECT},
    {"clip_plane", VX_ACTOR_CLIP_PLANE}, {"horizon_plane", VX_ACTOR_HORIZON_PLANE},
};
const std::pair<const char *, long long> render_style_names[] = {
    {"default", 0}, {"none", 1}, {"points", 2}, {"edges", 3}, {"faces", 4},
    {"bounding_points", 5}, {"bounding_edges", 6}, {"bounding_faces", 7},
};
const std::pair<const char *, long long> light_kind_names[] = {
    {"point", VX_LIGHT_POINT}, {"direct", VX_LIGHT_DIRECT}, {"spot", VX_LIGHT_SPOT}, {"ambient", VX_LIGHT_AMBIENT}};
const std::pair<const char *, long long> camera_type_names[] = {
    {"parallel", VX_CAMERA_PARALLEL}, {"perspective", VX_CAMERA_PERSPECTIVE}};

long long euler_order(const Value &v, const std::string &path)
{
    std::string s = Text(v, path);
    for (vx_uint32 i = 0; i < VxEulerOrdersEnum.nmembers; i++)
        if (s == VxEulerOrdersEnum.members[i].name + strlen("VX_EULER_"))
            return VxEulerOrdersEnum.members[i].value;
    throw Error(path + ": \"" + s + "\" is no Euler order (XYZ_S, ZYX_R, ...)");
}

void transform_from(const Value &t, const std::string &path, vx_transform *out)
{
    if (t.IsString() && Text(t, path) == "identity") {
        out->type = VX_TRANSFORM_IDENTITY;
        return;
    }
    if (!t.IsObject())
        throw Error(path + ": an object or \"identity\" is expected");
    vx_vector3 tr = {{{0, 0, 0}}};
    if (const Value *v = Find(t, "t"))
        vector3(*v, At(path, "t"), &tr);
    if (const Value *v = Find(t, "translation")) {
        out->type = VX_TRANSFORM_TRANSLATION;
        VxMatrix34Identity(&out->t.mat);
        vector3(*v, At(path, "translation"), &out->t.translate.t);
    } else if (const Value *m = Find(t, "matrix")) {
        out->type = VX_TRANSFORM_MATRIX34;
        if (!m->IsArray() || m->Size() != 4)
            throw Error(At(path, "matrix") + ": four rows of three numbers are expected");
        for (rapidjson::SizeType r = 0; r < 4; r++) {
            vx_vector3 row;
            vector3((*m)[r], At(At(path, "matrix"), r), &row);
            for (int c = 0; c < 3; c++)
                out->t.mat.m[r][c] = row.v[c];
        }
    } else if (const Value *e = Find(t, "euler")) {
        out->type = VX_TRANSFORM_EULER;
        std::vector<double> a = numbers(*e, At(path, "euler"), 3);
        out->t.euler.e.a = degrees(a[0]), out->t.euler.e.b = degrees(a[1]), out->t.euler.e.c = degrees(a[2]);
        const Value *o = Find(t, "order");
        out->t.euler.e.order = (vx_uint8)(o ? euler_order(*o, At(path, "order")) : (long long)VX_EULER_XYZ_S);
        out->t.euler.t = tr;
    } else if (const Value *q = Find(t, "quat")) {
        out->type = VX_TRANSFORM_QUAT;
        std::vector<double> v = numbers(*q, At(path, "quat"), 4);
        out->t.quat.q.x = (float)v[0], out->t.quat.q.y = (float)v[1], out->t.quat.q.z = (float)v[2],
        out->t.quat.q.w = (float)v[3];
        out->t.quat.t = tr;
    } else if (const Value *l = Find(t, "look")) {
        out->type = VX_TRANSFORM_LOOK_UP;
        vector3(*l, At(path, "look"), &out->t.look_up.look);
        const Value *u = Find(t, "up");
        if (!u)
            throw Error(path + ": \"up\" goes with \"look\"");
        vector3(*u, At(path, "up"), &out->t.look_up.up);
        out->t.look_up.t = tr;
    } else {
        throw Error(path + ": translation, matrix, euler, quat or look is expected");
    }
}

vx_actor *actor_from(const Value &a, const std::string &path, Names &names, std::vector<vx_actor *> &made)
{
    if (!a.IsObject())
        throw Error(path + ": an object is expected");
    vx_uint8 type = (vx_uint8)(Find(a, "type") ? keyword(*Find(a, "type"), At(path, "type"), actor_type_names) : 0);
    vx_actor *actor = VxActorAllocate(type, NULL);
    made.push_back(actor);
    actor->t.type = VX_TRANSFORM_IDENTITY; /* no transform chunk unless one is given */
    if (const Value *n = Find(a, "name"))
        actor->identifier = VxResStrDup(actor, Text(*n, At(path, "name")).c_str());
    if (const Value *s = Find(a, "render_style"))
        actor->render_style = (vx_uint8)keyword(*s, At(path, "render_style"), render_style_names);
    if (const Value *m = Find(a, "model"))
        actor->model = names.model(Text(*m, At(path, "model")));
    if (const Value *m = Find(a, "material"))
        actor->material = names.material(Text(*m, At(path, "material")));
    if (const Value *t = Find(a, "transform"))
        transform_from(*t, At(path, "transform"), &actor->t);

    if (const Value *l = Find(a, "light")) {
        std::string lp = At(path, "light");
        if (type != VX_ACTOR_LIGHT)
            throw Error(lp + ": only a light actor has one");
        vx_light *ld = (vx_light *)actor->type_data;
        if (const Value *k = Find(*l, "kind"))
            ld->type = (vx_uint8)keyword(*k, At(lp, "kind"), light_kind_names);
        if (Find(*l, "view") && Find(*l, "view")->IsTrue())
            ld->type |= VX_LIGHT_VIEW;
        if (Find(*l, "linear_falloff") && Find(*l, "linear_falloff")->IsTrue())
            ld->type |= VX_LIGHT_LINEAR_FALLOFF;
        if (const Value *c = Find(*l, "colour"))
            ld->colour = colour(*c, At(lp, "colour"));
        if (const Value *v = Find(*l, "attenuation")) {
            std::vector<double> n = numbers(*v, At(lp, "attenuation"), 3);
            ld->attenuation_c = (float)n[0], ld->attenuation_l = (float)n[1], ld->attenuation_q = (float)n[2];
        }
        if (const Value *v = Find(*l, "cone")) {
            std::vector<double> n = numbers(*v, At(lp, "cone"), 2);
            ld->cone_outer = degrees(n[0]), ld->cone_inner = degrees(n[1]);
        }
        if (const Value *v = Find(*l, "radius")) {
            std::vector<double> n = numbers(*v, At(lp, "radius"), 2);
            ld->radius_outer = (float)n[0], ld->radius_inner = (float)n[1];
        }
        ld->volume.falloff_distance = (float)NumberOr(*l, "falloff_distance", lp, 0.0);
        if (const Value *rs = Find(*l, "regions")) {
            std::string rp = At(lp, "regions");
            if (!rs->IsArray())
                throw Error(rp + ": a list of regions is expected");
            ld->volume.nregions = rs->Size();
            ld->volume.regions = (vx_convex_region *)VxResAllocate(actor, sizeof(vx_convex_region) * (rs->Size() + 1),
                                                                    VX_MEMORY_LIGHT);
            for (rapidjson::SizeType r = 0; r < rs->Size(); r++) {
                const Value &planes = (*rs)[r];
                if (!planes.IsArray())
                    throw Error(At(rp, r) + ": a list of planes is expected");
                vx_convex_region *region = &ld->volume.regions[r];
                region->nplanes = planes.Size();
                region->planes =
                    (vx_vector4 *)VxResAllocate(actor, sizeof(vx_vector4) * (planes.Size() + 1), VX_MEMORY_CLIP_PLANE);
                for (rapidjson::SizeType p = 0; p < planes.Size(); p++) {
                    std::vector<double> e = numbers(planes[p], At(At(rp, r), p), 4);
                    for (int c = 0; c < 4; c++)
                        region->planes[p].v[c] = (float)e[c];
                }
            }
        }
    }
    if (const Value *c = Find(a, "camera")) {
        std::string cp = At(path, "camera");
        if (type != VX_ACTOR_CAMERA)
            throw Error(cp + ": only a camera actor has one");
        vx_camera *cd = (vx_camera *)actor->type_data;
        if (const Value *t = Find(*c, "type"))
            cd->type = (vx_uint8)keyword(*t, At(cp, "type"), camera_type_names);
        if (const Value *f = Find(*c, "fov"))
            cd->field_of_view = degrees(Number(*f, At(cp, "fov")));
        cd->hither_z = (float)NumberOr(*c, "hither", cp, cd->hither_z);
        cd->yon_z = (float)NumberOr(*c, "yon", cp, cd->yon_z);
        cd->aspect = (float)NumberOr(*c, "aspect", cp, cd->aspect);
    }
    if (const Value *b = Find(a, "bounds")) {
        std::string bp = At(path, "bounds");
        if (type != VX_ACTOR_BOUNDS && type != VX_ACTOR_BOUNDS_CORRECT)
            throw Error(bp + ": only a bounds actor has one");
        vx_bounds3 *bd = (vx_bounds3 *)actor->type_data;
        const Value *mn = Find(*b, "min"), *mx = Find(*b, "max");
        if (!mn || !mx)
            throw Error(bp + ": \"min\" and \"max\" are expected");
        vector3(*mn, At(bp, "min"), &bd->min);
        vector3(*mx, At(bp, "max"), &bd->max);
    }
    if (const Value *p = Find(a, "plane")) {
        if (type != VX_ACTOR_CLIP_PLANE)
            throw Error(At(path, "plane") + ": only a clip-plane actor has one");
        std::vector<double> e = numbers(*p, At(path, "plane"), 4);
        vx_vector4 *pd = (vx_vector4 *)actor->type_data;
        for (int c = 0; c < 4; c++)
            pd->v[c] = (float)e[c];
    }
    if (const Value *children = Find(a, "children")) {
        std::string cp = At(path, "children");
        if (!children->IsArray())
            throw Error(cp + ": a list of actors is expected");
        /* Each new child goes first, so the last is added first. */
        for (rapidjson::SizeType i = children->Size(); i-- > 0;)
            VxActorAdd(actor, actor_from((*children)[i], At(cp, i), names, made));
    }
    return actor;
}

/* ---- The commands ---- */

int write_scene(const std::string &command, const std::string &out, const std::string &desc, bool text_mode)
{
    if (VxV1dbBegin() != 0) {
        fprintf(stderr, "vxdata: cannot start the scene database\n");
        return 1;
    }
    int status = 0;
    try {
        rapidjson::Document doc = jsonread::ReadFile(desc);
        Names names;
        VxWriteModeSet(text_mode ? VX_FS_MODE_TEXT : VX_FS_MODE_BINARY);
        vx_uint32 written = 0, wanted = 0;
        if (command == "model") {
            std::vector<vx_model *> models;
            std::vector<const Value *> list = objects(doc, "models");
            for (size_t i = 0; i < list.size(); i++)
                models.push_back(model_from(*list[i], Find(doc, "models") ? At("models", i) : "", names));
            wanted = (vx_uint32)models.size();
            written = VxModelSaveMany(out.c_str(), models.data(), wanted);
        } else if (command == "material") {
            std::vector<vx_material *> materials;
            std::vector<const Value *> list = objects(doc, "materials");
            for (size_t i = 0; i < list.size(); i++)
                materials.push_back(
                    material_from(*list[i], Find(doc, "materials") ? At("materials", i) : "", names));
            wanted = (vx_uint32)materials.size();
            written = VxMaterialSaveMany(out.c_str(), materials.data(), wanted);
        } else {
            std::vector<vx_actor *> roots, made;
            std::vector<const Value *> list = objects(doc, "actors");
            for (size_t i = 0; i < list.size(); i++)
                roots.push_back(actor_from(*list[i], Find(doc, "actors") ? At("actors", i) : "", names, made));
            wanted = (vx_uint32)roots.size();
            written = VxActorSaveMany(out.c_str(), roots.data(), wanted);
        }
        if (written != wanted || wanted == 0) {
            fprintf(stderr, "vxdata: %s: %s\n", out.c_str(), wanted ? "cannot write it" : "nothing to write");
            status = 1;
        }
    } catch (const Error &e) {
        fprintf(stderr, "vxdata: %s: %s\n", desc.c_str(), e.what());
        status = 1;
    }
    VxV1dbEnd();
    return status;
}

} // namespace

int SceneCommand(const std::string &command, const std::vector<std::string> &args, bool *handled)
{
    *handled = command == "model" || command == "material" || command == "actor";
    if (!*handled)
        return 0;
    bool text_mode = false;
    std::vector<std::string> files;
    for (const std::string &a : args) {
        if (a == "--text")
            text_mode = true;
        else if (a == "--binary")
            text_mode = false;
        else if (a.rfind("--", 0) == 0) {
            fprintf(stderr, "vxdata: %s: unknown option %s\n(vxdata --help lists the commands)\n", command.c_str(),
                    a.c_str());
            return 2;
        } else
            files.push_back(a);
    }
    if (files.size() != 2) {
        fprintf(stderr, "vxdata: %s takes an output file and a JSON description\n(vxdata --help lists the commands)\n",
                command.c_str());
        return 2;
    }
    return write_scene(command, files[0], files[1], text_mode);
}

bool SceneConvert(unsigned file_type, const char *in, const char *out, int mode)
{
    if (file_type != DF_FILE_TYPE_MODEL && file_type != DF_FILE_TYPE_MATERIAL && file_type != DF_FILE_TYPE_ACTORS)
        return false;
    if (VxV1dbBegin() != 0)
        return false;
    /* Names in the file are written back as they were read: what the registries do not
     * hold is made on demand as a placeholder of that name. */
    VxMaterialFindHook([](const char *name) -> vx_material * { return VxMaterialAllocate(name); });
    VxMapFindHook([](const char *name) -> vx_pixelmap * {
        vx_pixelmap *p = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 1, 1, NULL, VX_PMAF_NO_PIXELS);
        p->identifier = VxResStrDup(p, name);
        return p;
    });
    VxTableFindHook([](const char *name) -> vx_pixelmap * {
        vx_pixelmap *p = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 1, 1, NULL, VX_PMAF_NO_PIXELS);
        p->identifier = VxResStrDup(p, name);
        return p;
    });
    VxModelFindHook([](const char *name) -> vx_model * { return VxModelAllocate(name, 0, 0); });
    VxWriteModeSet(mode);
    bool ok = false;
    std::vector<void *> objects(0xFFFF);
    if (file_type == DF_FILE_TYPE_MODEL) {
        vx_uint32 n = VxModelLoadMany(in, (vx_model **)objects.data(), 0xFFFF);
        ok = n > 0 && VxModelSaveMany(out, (vx_model **)objects.data(), n) == n;
    } else if (file_type == DF_FILE_TYPE_MATERIAL) {
        vx_uint32 n = VxMaterialLoadMany(in, (vx_material **)objects.data(), 0xFFFF);
        ok = n > 0 && VxMaterialSaveMany(out, (vx_material **)objects.data(), n) == n;
    } else {
        vx_uint32 n = VxActorLoadMany(in, (vx_actor **)objects.data(), 0xFFFF);
        ok = n > 0 && VxActorSaveMany(out, (vx_actor **)objects.data(), n) == n;
    }
    VxV1dbEnd();
    if (!ok) {
        fprintf(stderr, "vxdata: %s: nothing whole to convert, or %s cannot be written\n", in, out);
        exit(1);
    }
    return true;
}
