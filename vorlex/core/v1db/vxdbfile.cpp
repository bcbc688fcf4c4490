/*
 * vxdbfile.cpp -- reading and writing model, material and actor files.
 */
#include "vorlex/core/v1db/vxdbfile.h"

#include <stddef.h>
#include <string.h>

#include <unordered_map>
#include <vector>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/math/vxmath.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/v1db/vxv1db.h"

/* ---- Enums ---- */

static const vx_file_enum_member actor_type_members[] = {
    {0, "VX_ACTOR_NONE"},          {1, "VX_ACTOR_MODEL"},          {2, "VX_ACTOR_LIGHT"},
    {3, "VX_ACTOR_CAMERA"},        {4, "_VX_ACTOR_RESERVED"},      {5, "VX_ACTOR_BOUNDS"},
    {6, "VX_ACTOR_BOUNDS_CORRECT"}, {7, "VX_ACTOR_CLIP_PLANE"},
};
const vx_file_enum VxActorTypesEnum = DF_ENUM(actor_type_members);

static const vx_file_enum_member render_style_members[] = {
    {0, "VX_RSTYLE_DEFAULT"},         {1, "VX_RSTYLE_NONE"},           {2, "VX_RSTYLE_POINTS"},
    {3, "VX_RSTYLE_EDGES"},           {4, "VX_RSTYLE_FACES"},          {5, "VX_RSTYLE_BOUNDING_POINTS"},
    {6, "VX_RSTYLE_BOUNDING_EDGES"},  {7, "VX_RSTYLE_BOUNDING_FACES"},
};
const vx_file_enum VxRenderStylesEnum = DF_ENUM(render_style_members);

static const vx_file_enum_member euler_order_members[] = {
    {0, "VX_EULER_XYZ_S"},  {8, "VX_EULER_XYX_S"},  {4, "VX_EULER_XZY_S"},  {12, "VX_EULER_XZX_S"},
    {1, "VX_EULER_YZX_S"},  {9, "VX_EULER_YZY_S"},  {5, "VX_EULER_YXZ_S"},  {13, "VX_EULER_YXY_S"},
    {2, "VX_EULER_ZXY_S"},  {10, "VX_EULER_ZXZ_S"}, {6, "VX_EULER_ZYX_S"},  {14, "VX_EULER_ZYZ_S"},
    {16, "VX_EULER_ZYX_R"}, {24, "VX_EULER_XYX_R"}, {20, "VX_EULER_YZX_R"}, {28, "VX_EULER_XZX_R"},
    {17, "VX_EULER_XZY_R"}, {25, "VX_EULER_YZY_R"}, {21, "VX_EULER_ZXY_R"}, {29, "VX_EULER_YXY_R"},
    {18, "VX_EULER_YXZ_R"}, {26, "VX_EULER_ZXZ_R"}, {22, "VX_EULER_XYZ_R"}, {30, "VX_EULER_ZYZ_R"},
};
const vx_file_enum VxEulerOrdersEnum = DF_ENUM(euler_order_members);

static const vx_file_enum_member light_type_members[] = {
    {0, "VX_LIGHT_POINT"},
    {1, "VX_LIGHT_DIRECT"},
    {2, "VX_LIGHT_SPOT"},
    {3, "VX_LIGHT_AMBIENT"},
    {4, "VX_LIGHT_VIEW | VX_LIGHT_POINT"},
    {5, "VX_LIGHT_VIEW | VX_LIGHT_DIRECT"},
    {6, "VX_LIGHT_VIEW | VX_LIGHT_SPOT"},
    {7, "VX_LIGHT_VIEW | VX_LIGHT_AMBIENT"},
    {8, "VX_LIGHT_LINEAR_FALLOFF | VX_LIGHT_POINT"},
    {9, "VX_LIGHT_LINEAR_FALLOFF | VX_LIGHT_DIRECT"},
    {10, "VX_LIGHT_LINEAR_FALLOFF | VX_LIGHT_SPOT"},
    {11, "VX_LIGHT_LINEAR_FALLOFF | VX_LIGHT_AMBIENT"},
    {12, "VX_LIGHT_LINEAR_FALLOFF | VX_LIGHT_VIEW | VX_LIGHT_POINT"},
    {13, "VX_LIGHT_LINEAR_FALLOFF | VX_LIGHT_VIEW | VX_LIGHT_DIRECT"},
    {14, "VX_LIGHT_LINEAR_FALLOFF | VX_LIGHT_VIEW | VX_LIGHT_SPOT"},
    {15, "VX_LIGHT_LINEAR_FALLOFF | VX_LIGHT_VIEW | VX_LIGHT_AMBIENT"},
};
const vx_file_enum VxLightTypesEnum = DF_ENUM(light_type_members);

static const vx_file_enum_member camera_type_members[] = {
    {0, "VX_CAMERA_PARALLEL"},
    {1, "VX_CAMERA_PERSPECTIVE"},
};
const vx_file_enum VxCameraTypesEnum = DF_ENUM(camera_type_members);

/* ---- Records read through intermediates ---- */

/* Obsolete faces: the material is a number into the material index. */
struct old_face {
    vx_uint16 vertices[3];
    vx_uint16 material;
    vx_uint32 smoothing;
};

struct old_face_1 {
    vx_uint16 vertices[3];
    vx_uint8 smoothing; /* a group number, 0 for all */
    vx_uint8 flags;
};

/* The oldest materials keep 16 bits of flags. */
struct material_oldest {
    vx_colour colour;
    vx_uint8 opacity;
    vx_ufraction ka, kd, ks;
    vx_scalar power;
    vx_uint16 flags;
    vx_matrix23 map_transform;
    vx_uint8 index_base, index_range;
    char *identifier;
};

/* ---- Templates ---- */

#define M(type, record, field) DF_MEMBER(type, record, field)
#define MN(type, record, field, name) DF_MEMBER_NAMED(type, record, field, name, NULL)
#define ME(type, record, field, extra) DF_MEMBER_EXTRA(type, record, field, extra)

static const vx_file_struct_member bounds_members[] = {
    M(DF_TYPE_VECTOR3, vx_bounds3, min),
    M(DF_TYPE_VECTOR3, vx_bounds3, max),
};
static const vx_file_struct bounds_struct = DF_STRUCT("vx_bounds3", vx_bounds3, bounds_members);

static const vx_file_struct_member vertex_members[] = {
    MN(DF_TYPE_SCALAR, vx_vertex, p.v[0], "p.v[X]"),
    MN(DF_TYPE_SCALAR, vx_vertex, p.v[1], "p.v[Y]"),
    MN(DF_TYPE_SCALAR, vx_vertex, p.v[2], "p.v[Z]"),
};
const vx_file_struct VxVertexFileStruct = DF_STRUCT("vx_vertex", vx_vertex, vertex_members);

static const vx_file_struct_member old_vertex_uv_members[] = {
    MN(DF_TYPE_SCALAR, vx_vertex, p.v[0], "p.v[X]"),   MN(DF_TYPE_SCALAR, vx_vertex, p.v[1], "p.v[Y]"),
    MN(DF_TYPE_SCALAR, vx_vertex, p.v[2], "p.v[Z]"),   MN(DF_TYPE_SCALAR, vx_vertex, map.v[0], "map.v[0]"),
    MN(DF_TYPE_SCALAR, vx_vertex, map.v[1], "map.v[1]"),
};
static const vx_file_struct old_vertex_uv_struct = DF_STRUCT("vx_old_vertex_uv", vx_vertex, old_vertex_uv_members);

static const vx_file_struct_member vertex_uv_members[] = {
    MN(DF_TYPE_SCALAR, vx_vertex, map.v[0], "map.v[0]"),
    MN(DF_TYPE_SCALAR, vx_vertex, map.v[1], "map.v[1]"),
};
static const vx_file_struct vertex_uv_struct = DF_STRUCT("vx_vertex_uv", vx_vertex, vertex_uv_members);

static const vx_file_struct_member vertex_colour_members[] = {
    M(DF_TYPE_UINT_8, vx_vertex, index),
    M(DF_TYPE_UINT_8, vx_vertex, red),
    M(DF_TYPE_UINT_8, vx_vertex, grn),
    M(DF_TYPE_UINT_8, vx_vertex, blu),
};
static const vx_file_struct vertex_colour_struct = DF_STRUCT("vx_vertex_colour", vx_vertex, vertex_colour_members);

static const vx_file_struct_member vertex_normal_members[] = {
    M(DF_TYPE_FVECTOR3, vx_vertex, n),
};
static const vx_file_struct vertex_normal_struct = DF_STRUCT("vx_vertex_normal", vx_vertex, vertex_normal_members);

static const vx_file_struct_member old_face_members[] = {
    MN(DF_TYPE_UINT_16, old_face, vertices[0], "vertices[0]"),
    MN(DF_TYPE_UINT_16, old_face, vertices[1], "vertices[1]"),
    MN(DF_TYPE_UINT_16, old_face, vertices[2], "vertices[2]"),
    M(DF_TYPE_UINT_16, old_face, material),
    M(DF_TYPE_UINT_32, old_face, smoothing),
};
static const vx_file_struct old_face_struct = DF_STRUCT("vx_old_face", old_face, old_face_members);

static const vx_file_struct_member old_face_1_members[] = {
    MN(DF_TYPE_UINT_16, old_face_1, vertices[0], "vertices[0]"),
    MN(DF_TYPE_UINT_16, old_face_1, vertices[1], "vertices[1]"),
    MN(DF_TYPE_UINT_16, old_face_1, vertices[2], "vertices[2]"),
    M(DF_TYPE_UINT_8, old_face_1, smoothing),
    M(DF_TYPE_UINT_8, old_face_1, flags),
};
static const vx_file_struct old_face_1_struct = DF_STRUCT("vx_old_face_1", old_face_1, old_face_1_members);

static const vx_file_struct_member face_members[] = {
    MN(DF_TYPE_UINT_16, vx_face, vertices[0], "vertices[0]"),
    MN(DF_TYPE_UINT_16, vx_face, vertices[1], "vertices[1]"),
    MN(DF_TYPE_UINT_16, vx_face, vertices[2], "vertices[2]"),
    M(DF_TYPE_UINT_16, vx_face, smoothing),
    M(DF_TYPE_UINT_8, vx_face, flags),
};
const vx_file_struct VxFaceFileStruct = DF_STRUCT("vx_face", vx_face, face_members);

static const vx_file_struct_member face_colour_members[] = {
    M(DF_TYPE_UINT_8, vx_face, index),
    M(DF_TYPE_UINT_8, vx_face, red),
    M(DF_TYPE_UINT_8, vx_face, grn),
    M(DF_TYPE_UINT_8, vx_face, blu),
};
static const vx_file_struct face_colour_struct = DF_STRUCT("vx_face_colour", vx_face, face_colour_members);

static const vx_file_struct_member face_equation_members[] = {
    M(DF_TYPE_FVECTOR3, vx_face, n),
    M(DF_TYPE_SCALAR, vx_face, d),
};
static const vx_file_struct face_equation_struct = DF_STRUCT("vx_face_equation", vx_face, face_equation_members);

static const vx_file_struct_member model_members[] = {
    M(DF_TYPE_UINT_16, vx_model, flags),
    M(DF_TYPE_VECTOR3, vx_model, pivot),
    M(DF_TYPE_ANGLE, vx_model, crease_angle),
    M(DF_TYPE_SCALAR, vx_model, radius),
    M(DF_TYPE_VECTOR3, vx_model, bounds.min),
    M(DF_TYPE_VECTOR3, vx_model, bounds.max),
    M(DF_TYPE_ASCIZ, vx_model, identifier),
};
const vx_file_struct VxModelFileStruct = DF_STRUCT("vx_model", vx_model, model_members);

static const vx_file_struct_member old_model_1_members[] = {
    M(DF_TYPE_ASCIZ, vx_model, identifier),
};
static const vx_file_struct old_model_1_struct = DF_STRUCT("vx_old_model_1", vx_model, old_model_1_members);

static const vx_file_struct_member old_model_2_members[] = {
    M(DF_TYPE_UINT_16, vx_model, flags),
    M(DF_TYPE_ASCIZ, vx_model, identifier),
};
static const vx_file_struct old_model_2_struct = DF_STRUCT("vx_old_model_2", vx_model, old_model_2_members);

static const vx_file_struct_member pivot_members[] = {
    MN(DF_TYPE_SCALAR, vx_model, pivot.v[0], "pivot.v[X]"),
    MN(DF_TYPE_SCALAR, vx_model, pivot.v[1], "pivot.v[Y]"),
    MN(DF_TYPE_SCALAR, vx_model, pivot.v[2], "pivot.v[Z]"),
};
static const vx_file_struct pivot_struct = DF_STRUCT("vx_pivot", vx_model, pivot_members);

static const vx_file_struct_member actor_members[] = {
    ME(DF_TYPE_ENUM_8, vx_actor, type, &VxActorTypesEnum),
    ME(DF_TYPE_ENUM_8, vx_actor, render_style, &VxRenderStylesEnum),
    M(DF_TYPE_ASCIZ, vx_actor, identifier),
};
const vx_file_struct VxActorFileStruct = DF_STRUCT("vx_actor", vx_actor, actor_members);

static const vx_file_struct_member transform_matrix34_members[] = {
    MN(DF_TYPE_VECTOR3, vx_transform, t.mat.m[0], "t.mat.m[0]"),
    MN(DF_TYPE_VECTOR3, vx_transform, t.mat.m[1], "t.mat.m[1]"),
    MN(DF_TYPE_VECTOR3, vx_transform, t.mat.m[2], "t.mat.m[2]"),
    MN(DF_TYPE_VECTOR3, vx_transform, t.mat.m[3], "t.mat.m[3]"),
};
static const vx_file_struct transform_matrix34_struct =
    DF_STRUCT("vx_transform_matrix34", vx_transform, transform_matrix34_members);

static const vx_file_struct_member transform_quat_members[] = {
    M(DF_TYPE_SCALAR, vx_transform, t.quat.q.x), M(DF_TYPE_SCALAR, vx_transform, t.quat.q.y),
    M(DF_TYPE_SCALAR, vx_transform, t.quat.q.z), M(DF_TYPE_SCALAR, vx_transform, t.quat.q.w),
    M(DF_TYPE_VECTOR3, vx_transform, t.quat.t),
};
static const vx_file_struct transform_quat_struct = DF_STRUCT("vx_transform_quat", vx_transform, transform_quat_members);

static const vx_file_struct_member transform_euler_members[] = {
    ME(DF_TYPE_ENUM_8, vx_transform, t.euler.e.order, &VxEulerOrdersEnum),
    M(DF_TYPE_ANGLE, vx_transform, t.euler.e.a),
    M(DF_TYPE_ANGLE, vx_transform, t.euler.e.b),
    M(DF_TYPE_ANGLE, vx_transform, t.euler.e.c),
    M(DF_TYPE_VECTOR3, vx_transform, t.euler.t),
};
static const vx_file_struct transform_euler_struct =
    DF_STRUCT("vx_transform_euler", vx_transform, transform_euler_members);

static const vx_file_struct_member transform_look_up_members[] = {
    M(DF_TYPE_VECTOR3, vx_transform, t.look_up.look),
    M(DF_TYPE_VECTOR3, vx_transform, t.look_up.up),
    M(DF_TYPE_VECTOR3, vx_transform, t.look_up.t),
};
static const vx_file_struct transform_look_up_struct =
    DF_STRUCT("vx_transform_look_up", vx_transform, transform_look_up_members);

static const vx_file_struct_member transform_translation_members[] = {
    M(DF_TYPE_VECTOR3, vx_transform, t.translate.t),
};
static const vx_file_struct transform_translation_struct =
    DF_STRUCT("vx_transform_translation", vx_transform, transform_translation_members);

/* By transform kind; null for the identity, which has no body. */
static const vx_file_struct *const transform_structs[VX_TRANSFORM_MAX + 1] = {
    &transform_matrix34_struct, &transform_matrix34_struct, &transform_quat_struct,       &transform_euler_struct,
    &transform_look_up_struct,  &transform_translation_struct, NULL,
};

static const vx_file_struct_member light_old_members[] = {
    ME(DF_TYPE_ENUM_8, vx_light, type, &VxLightTypesEnum),
    M(DF_TYPE_COLOUR, vx_light, colour),
    M(DF_TYPE_SCALAR, vx_light, attenuation_c),
    M(DF_TYPE_SCALAR, vx_light, attenuation_l),
    M(DF_TYPE_SCALAR, vx_light, attenuation_q),
    M(DF_TYPE_ANGLE, vx_light, cone_inner),
    M(DF_TYPE_ANGLE, vx_light, cone_outer),
    M(DF_TYPE_ASCIZ, vx_light, identifier),
};
static const vx_file_struct light_old_struct = DF_STRUCT("vx_light_old", vx_light, light_old_members);

static const vx_file_struct_member light_members[] = {
    ME(DF_TYPE_ENUM_8, vx_light, type, &VxLightTypesEnum),
    M(DF_TYPE_COLOUR, vx_light, colour),
    M(DF_TYPE_SCALAR, vx_light, attenuation_c),
    M(DF_TYPE_SCALAR, vx_light, attenuation_l),
    M(DF_TYPE_SCALAR, vx_light, attenuation_q),
    M(DF_TYPE_ANGLE, vx_light, cone_inner),
    M(DF_TYPE_ANGLE, vx_light, cone_outer),
    M(DF_TYPE_SCALAR, vx_light, radius_inner),
    M(DF_TYPE_SCALAR, vx_light, radius_outer),
    M(DF_TYPE_SCALAR, vx_light, volume.falloff_distance),
    M(DF_TYPE_UINT_32, vx_light, volume.nregions),
    M(DF_TYPE_ASCIZ, vx_light, identifier),
};
const vx_file_struct VxLightFileStruct = DF_STRUCT("vx_light", vx_light, light_members);

static const vx_file_struct_member convex_region_members[] = {
    M(DF_TYPE_UINT_32, vx_convex_region, nplanes),
};
static const vx_file_struct convex_region_struct =
    DF_STRUCT("vx_convex_region", vx_convex_region, convex_region_members);

static const vx_file_struct_member plane_members[] = {
    {DF_TYPE_VECTOR4, 0, "eqn", NULL},
};
static const vx_file_struct plane_struct = DF_STRUCT("vx_plane", vx_vector4, plane_members);

static const vx_file_struct_member camera_members[] = {
    ME(DF_TYPE_ENUM_8, vx_camera, type, &VxCameraTypesEnum),
    M(DF_TYPE_ANGLE, vx_camera, field_of_view),
    M(DF_TYPE_SCALAR, vx_camera, hither_z),
    M(DF_TYPE_SCALAR, vx_camera, yon_z),
    M(DF_TYPE_SCALAR, vx_camera, aspect),
    M(DF_TYPE_ASCIZ, vx_camera, identifier),
};
const vx_file_struct VxCameraFileStruct = DF_STRUCT("vx_camera", vx_camera, camera_members);

static const vx_file_struct_member material_oldest_members[] = {
    M(DF_TYPE_COLOUR, material_oldest, colour),
    M(DF_TYPE_UINT_8, material_oldest, opacity),
    M(DF_TYPE_UFRACTION, material_oldest, ka),
    M(DF_TYPE_UFRACTION, material_oldest, kd),
    M(DF_TYPE_UFRACTION, material_oldest, ks),
    M(DF_TYPE_SCALAR, material_oldest, power),
    M(DF_TYPE_UINT_16, material_oldest, flags),
    MN(DF_TYPE_VECTOR2, material_oldest, map_transform.m[0], "map_transform.m[0]"),
    MN(DF_TYPE_VECTOR2, material_oldest, map_transform.m[1], "map_transform.m[1]"),
    MN(DF_TYPE_VECTOR2, material_oldest, map_transform.m[2], "map_transform.m[2]"),
    M(DF_TYPE_UINT_8, material_oldest, index_base),
    M(DF_TYPE_UINT_8, material_oldest, index_range),
    M(DF_TYPE_ASCIZ, material_oldest, identifier),
};
static const vx_file_struct material_oldest_struct =
    DF_STRUCT("vx_material_oldest", material_oldest, material_oldest_members);

static const vx_file_struct_member material_old_members[] = {
    M(DF_TYPE_COLOUR, vx_material, colour),
    M(DF_TYPE_UINT_8, vx_material, opacity),
    M(DF_TYPE_UFRACTION, vx_material, ka),
    M(DF_TYPE_UFRACTION, vx_material, kd),
    M(DF_TYPE_UFRACTION, vx_material, ks),
    M(DF_TYPE_SCALAR, vx_material, power),
    M(DF_TYPE_UINT_32, vx_material, flags),
    MN(DF_TYPE_VECTOR2, vx_material, map_transform.m[0], "map_transform.m[0]"),
    MN(DF_TYPE_VECTOR2, vx_material, map_transform.m[1], "map_transform.m[1]"),
    MN(DF_TYPE_VECTOR2, vx_material, map_transform.m[2], "map_transform.m[2]"),
    M(DF_TYPE_UINT_8, vx_material, index_base),
    M(DF_TYPE_UINT_8, vx_material, index_range),
    M(DF_TYPE_SCALAR, vx_material, fog_min),
    M(DF_TYPE_SCALAR, vx_material, fog_max),
    M(DF_TYPE_COLOUR, vx_material, fog_colour),
    M(DF_TYPE_INT_32, vx_material, subdivide_tolerance),
    M(DF_TYPE_ASCIZ, vx_material, identifier),
};
static const vx_file_struct material_old_struct = DF_STRUCT("vx_material_old", vx_material, material_old_members);

static const vx_file_struct_member material_members[] = {
    M(DF_TYPE_COLOUR, vx_material, colour),
    M(DF_TYPE_UINT_8, vx_material, opacity),
    M(DF_TYPE_UFRACTION, vx_material, ka),
    M(DF_TYPE_UFRACTION, vx_material, kd),
    M(DF_TYPE_UFRACTION, vx_material, ks),
    M(DF_TYPE_SCALAR, vx_material, power),
    M(DF_TYPE_UINT_32, vx_material, flags),
    MN(DF_TYPE_VECTOR2, vx_material, map_transform.m[0], "map_transform.m[0]"),
    MN(DF_TYPE_VECTOR2, vx_material, map_transform.m[1], "map_transform.m[1]"),
    MN(DF_TYPE_VECTOR2, vx_material, map_transform.m[2], "map_transform.m[2]"),
    M(DF_TYPE_UINT_16, vx_material, mode),
    M(DF_TYPE_UINT_8, vx_material, index_base),
    M(DF_TYPE_UINT_8, vx_material, index_range),
    M(DF_TYPE_SCALAR, vx_material, fog_min),
    M(DF_TYPE_SCALAR, vx_material, fog_max),
    M(DF_TYPE_COLOUR, vx_material, fog_colour),
    M(DF_TYPE_INT_32, vx_material, subdivide_tolerance),
    M(DF_TYPE_ASCIZ, vx_material, identifier),
};
const vx_file_struct VxMaterialFileStruct = DF_STRUCT("vx_material", vx_material, material_members);

#undef M
#undef MN
#undef ME

/* ---- Shared helpers ---- */

/* Model flags that files carry (the new form, and the obsolete ones). */
#define MODEL_FILE_FLAGS 0x2797
#define OLD_MODEL_FILE_FLAGS 0x17

/* Reads a structure whose strings belong to owner. */
static void struct_read(vx_datafile *df, const vx_file_struct *str, void *record, void *owner)
{
    void *res = df->res;
    df->res = owner;
    df->prims->struct_read(df, str, record);
    df->res = res;
}

/* n records into consecutive memory; the file must hold them all. */
static void records_read(vx_datafile *df, const vx_file_struct *str, void *records, vx_uint32 n, void *owner)
{
    void *res = df->res;
    df->res = owner;
    vx_uint32 got = DfStructReadArray(df, str, records, n);
    df->res = res;
    if (got < n)
        VxFailure("Unexpected end of file in %s: %u of %u %s records", df->file->name, got, n, str->name);
}

static void *allocate_or_fail(vx_datafile *df, void *parent, size_t size, vx_uint8 res_class)
{
    void *p = VxResAllocate(parent, size ? size : 1, res_class);
    if (!p)
        VxFailure("Out of memory reading %s", df->file->name);
    return p;
}

static int chunk_end(vx_datafile *, vx_uint32, vx_uint32, vx_uint32)
{
    /* A finished model is checked before anyone reads through its faces. */
    if (DfTopType() == DFST_MODEL) {
        const vx_model *m = (const vx_model *)DfTop(DFST_MODEL, NULL);
        for (int f = 0; f < m->nfaces; f++)
            for (int c = 0; c < 3; c++)
                if (m->faces[f].vertices[c] >= m->nvertices)
                    VxFailure("face references invalid vertex f=%d v=%d", f, c);
    }
    return 1;
}

/* ---- Model chunks ---- */

static vx_model *model_new(vx_datafile *df)
{
    vx_model *m = VxModelAllocate(NULL, 0, 0);
    if (!m)
        VxFailure("Out of memory reading a model from %s", df->file->name);
    return m;
}

static int chunk_model(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32)
{
    vx_model *m = model_new(df);
    struct_read(df, &VxModelFileStruct, m, m);
    m->flags &= MODEL_FILE_FLAGS;
    DfPush(DFST_MODEL, m, 1);
    return 0;
}

/* Vertex and face counts are 16-bit in the model. */
static void count_check(vx_uint32 n, const char *what)
{
    if (n > 0xFFFF)
        VxFailure("%s: too many entries", what);
}

static int chunk_vertices(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32 count)
{
    vx_model *m = (vx_model *)DfTop(DFST_MODEL, NULL);
    count_check(count, "Vertices");
    vx_vertex *v = (vx_vertex *)allocate_or_fail(df, m, sizeof(vx_vertex) * count, VX_MEMORY_VERTICES);
    records_read(df, &VxVertexFileStruct, v, count, m);
    if (m->vertices)
        VxResFree(m->vertices);
    m->vertices = v;
    m->nvertices = (vx_uint16)count;
    return 0;
}

static int chunk_vertex_part(vx_datafile *df, vx_uint32 id, vx_uint32, vx_uint32 count)
{
    vx_model *m = (vx_model *)DfTop(DFST_MODEL, NULL);
    const vx_file_struct *str;
    const char *too_many;
    switch (id) {
    case DF_CHUNK_VERTEX_UV: str = &vertex_uv_struct, too_many = "Vertex UV: too many entries"; break;
    case DF_CHUNK_VERTEX_COLOUR: str = &vertex_colour_struct, too_many = "Vertex colour: too many entries"; break;
    default: str = &vertex_normal_struct, too_many = "Vertex normal: too many entries"; break;
    }
    if (count > m->nvertices)
        VxFailure("%s", too_many);
    records_read(df, str, m->vertices, count, m);
    return 0;
}

static int chunk_faces(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32 count)
{
    vx_model *m = (vx_model *)DfTop(DFST_MODEL, NULL);
    count_check(count, "Faces");
    vx_face *f = (vx_face *)allocate_or_fail(df, m, sizeof(vx_face) * count, VX_MEMORY_FACES);
    records_read(df, &VxFaceFileStruct, f, count, m);
    if (m->faces)
        VxResFree(m->faces);
    m->faces = f;
    m->nfaces = (vx_uint16)count;
    return 0;
}

static int chunk_face_part(vx_datafile *df, vx_uint32 id, vx_uint32, vx_uint32 count)
{
    vx_model *m = (vx_model *)DfTop(DFST_MODEL, NULL);
    vx_boolean colour = id == DF_CHUNK_FACE_COLOUR;
    if (count > m->nfaces)
        VxFailure("%s", colour ? "Face colour: too many entries" : "Face equation: too many entries");
    records_read(df, colour ? &face_colour_struct : &face_equation_struct, m->faces, count, m);
    return 0;
}

static int chunk_material_index(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32 count)
{
    vx_material **index = (vx_material **)allocate_or_fail(df, v1db.res, sizeof(vx_material *) * ((size_t)count + 1),
                                                           VX_MEMORY_MATERIAL_INDEX);
    index[0] = NULL;
    for (vx_uint32 i = 0; i < count; i++) {
        char name[DF_NAME_SIZE];
        df->prims->name_read(df, name);
        index[i + 1] = VxMaterialFind(name);
    }
    DfPush(DFST_MATERIAL_INDEX, index, (int)(count + 1));
    return 0;
}

static int chunk_face_material(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32)
{
    int entries = 0;
    vx_material **index = (vx_material **)DfPop(DFST_MATERIAL_INDEX, &entries);
    vx_model *m = (vx_model *)DfTop(DFST_MODEL, NULL);
    /* The numbers go into a block of their own under the index, so both go together. */
    vx_uint32 n = 0;
    void *res = df->res;
    df->res = index;
    vx_uint16 *numbers = (vx_uint16 *)df->prims->block_read(df, NULL, &n, 2, VX_MEMORY_MATERIAL_INDEX);
    df->res = res;
    if (n > m->nfaces)
        VxFailure("Face Materials: too many entries");
    for (vx_uint32 i = 0; i < n && numbers; i++)
        m->faces[i].material = numbers[i] < (vx_uint32)entries ? index[numbers[i]] : NULL;
    VxResFree(index);
    return 0;
}

static int chunk_pivot(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32)
{
    vx_model *m = (vx_model *)DfPop(DFST_MODEL, NULL);
    struct_read(df, &pivot_struct, m, m);
    DfPush(DFST_MODEL, m, 1);
    return 0;
}

/* ---- Obsolete model chunks ---- */

/* The names of the obsolete material index are the raw chunk body, which only a binary
 * file carries as such. The layer has no primitive for raw bytes, so they are read from
 * the file here, keeping the layer's count of bytes read in step. */
static int chunk_old_material_index(vx_datafile *df, vx_uint32, vx_uint32 length, vx_uint32)
{
    if (df->prims != &_DfPrimitivesReadBinary)
        VxFailure("could not read material index");
    char *body = (char *)allocate_or_fail(df, v1db.res, (size_t)length + 1, VX_MEMORY_MATERIAL_INDEX);
    size_t got = length ? VxFileRead(body, 1, length, df->file) : 0;
    df->pos += got;
    if (got < length) {
        df->at_end = 1;
        VxFailure("could not read material index");
    }
    int names = 0;
    for (vx_uint32 i = 0; i < length; i++)
        if (body[i] == '\0')
            names++;
    vx_material **index = (vx_material **)allocate_or_fail(df, v1db.res, sizeof(vx_material *) * (size_t)names,
                                                           VX_MEMORY_MATERIAL_INDEX);
    const char *p = body;
    for (int i = 0; i < names; i++) {
        index[i] = VxMaterialFind(p);
        p += strlen(p) + 1;
    }
    VxResFree(body);
    DfPush(DFST_MATERIAL_INDEX, index, names);
    return 0;
}

/* Records of str that fill length; the rest of the chunk, if any, is passed over. */
static vx_uint32 records_in(vx_datafile *df, const vx_file_struct *str, const void *sample, vx_uint32 length)
{
    vx_uint32 size = df->prims->struct_size(df, str, sample);
    return size ? length / size : 0;
}

static void remainder_skip(vx_datafile *df, const vx_file_struct *str, const void *sample, vx_uint32 length,
                           vx_uint32 n)
{
    vx_uint32 size = df->prims->struct_size(df, str, sample);
    vx_uint32 rest = length - n * size;
    if (rest)
        df->prims->skip(df, rest);
}

static int chunk_old_vertices(vx_datafile *df, vx_uint32 id, vx_uint32 length, vx_uint32)
{
    const vx_file_struct *str = id == DF_CHUNK_OLD_VERTICES ? &VxVertexFileStruct : &old_vertex_uv_struct;
    vx_vertex sample = {};
    vx_uint32 n = records_in(df, str, &sample, length);
    count_check(n, "Vertices");
    vx_vertex *v = (vx_vertex *)allocate_or_fail(df, v1db.res, sizeof(vx_vertex) * n, VX_MEMORY_VERTICES);
    records_read(df, str, v, n, v);
    remainder_skip(df, str, &sample, length, n);
    DfPush(DFST_VERTICES, v, (int)n);
    return 0;
}

static int chunk_old_faces(vx_datafile *df, vx_uint32, vx_uint32 length, vx_uint32)
{
    old_face sample = {};
    vx_uint32 n = records_in(df, &old_face_struct, &sample, length);
    count_check(n, "Faces");
    int nvertices = 0, entries = 0;
    void *vertices = DfPop(DFST_VERTICES, &nvertices);
    vx_material **index = (vx_material **)DfPop(DFST_MATERIAL_INDEX, &entries);
    DfPush(DFST_VERTICES, vertices, nvertices);
    vx_face *faces = (vx_face *)allocate_or_fail(df, v1db.res, sizeof(vx_face) * n, VX_MEMORY_FACES);
    for (vx_uint32 i = 0; i < n; i++) {
        old_face of = {};
        df->prims->struct_read(df, &old_face_struct, &of);
        vx_face *f = &faces[i];
        memcpy(f->vertices, of.vertices, sizeof f->vertices);
        /* The material is a number into the index, checked like every other. */
        f->material = of.material < (vx_uint32)entries ? index[of.material] : NULL;
        f->smoothing = (vx_uint16)of.smoothing ? (vx_uint16)of.smoothing : 0xFFFF;
    }
    remainder_skip(df, &old_face_struct, &sample, length, n);
    VxResFree(index);
    DfPush(DFST_FACES, faces, (int)n);
    return 0;
}

static int chunk_old_model(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32)
{
    vx_model *m = model_new(df);
    struct_read(df, &VxModelFileStruct, m, m);
    int nfaces = 0, nvertices = 0;
    vx_face *faces = (vx_face *)DfPop(DFST_FACES, &nfaces);
    vx_vertex *vertices = (vx_vertex *)DfPop(DFST_VERTICES, &nvertices);
    m->faces = faces;
    m->nfaces = (vx_uint16)nfaces;
    m->vertices = vertices;
    m->nvertices = (vx_uint16)nvertices;
    VxResAdd(m, faces);
    VxResAdd(m, vertices);
    m->flags &= OLD_MODEL_FILE_FLAGS;
    DfPush(DFST_MODEL, m, 1);
    return 0;
}

static int chunk_old_faces_1(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32 count)
{
    vx_model *m = (vx_model *)DfTop(DFST_MODEL, NULL);
    count_check(count, "Faces");
    vx_face *faces = (vx_face *)allocate_or_fail(df, m, sizeof(vx_face) * count, VX_MEMORY_FACES);
    for (vx_uint32 i = 0; i < count; i++) {
        old_face_1 of = {};
        df->prims->struct_read(df, &old_face_1_struct, &of);
        memcpy(faces[i].vertices, of.vertices, sizeof faces[i].vertices);
        faces[i].smoothing = of.smoothing ? (vx_uint16)(1u << ((of.smoothing - 1) % 16)) : 0xFFFF;
        faces[i].flags = of.flags;
    }
    if (m->faces)
        VxResFree(m->faces);
    m->faces = faces;
    m->nfaces = (vx_uint16)count;
    return 0;
}

static int chunk_old_model_1(vx_datafile *df, vx_uint32 id, vx_uint32, vx_uint32)
{
    vx_model *m = model_new(df);
    if (id == DF_CHUNK_OLD_MODEL_1) {
        struct_read(df, &old_model_1_struct, m, m);
    } else {
        struct_read(df, &old_model_2_struct, m, m);
        m->flags &= OLD_MODEL_FILE_FLAGS;
    }
    DfPush(DFST_MODEL, m, 1);
    return 0;
}

static const vx_chunks_table_entry model_chunk_entries[] = {
    {DF_CHUNK_END, 0, chunk_end},
    {DF_CHUNK_OLD_MATERIAL_INDEX, 0, chunk_old_material_index},
    {DF_CHUNK_OLD_VERTICES, 0, chunk_old_vertices},
    {DF_CHUNK_OLD_VERTICES_UV, 0, chunk_old_vertices},
    {DF_CHUNK_OLD_FACES, 0, chunk_old_faces},
    {DF_CHUNK_OLD_MODEL, 0, chunk_old_model},
    {DF_CHUNK_OLD_FACES_1, 1, chunk_old_faces_1},
    {DF_CHUNK_OLD_MODEL_1, 0, chunk_old_model_1},
    {DF_CHUNK_OLD_MODEL_2, 0, chunk_old_model_1},
    {DF_CHUNK_MODEL, 0, chunk_model},
    {DF_CHUNK_MATERIAL_INDEX, 1, chunk_material_index},
    {DF_CHUNK_VERTICES, 1, chunk_vertices},
    {DF_CHUNK_VERTEX_UV, 1, chunk_vertex_part},
    {DF_CHUNK_VERTEX_COLOUR, 1, chunk_vertex_part},
    {DF_CHUNK_VERTEX_NORMAL, 1, chunk_vertex_part},
    {DF_CHUNK_FACES, 1, chunk_faces},
    {DF_CHUNK_FACE_MATERIAL, 0, chunk_face_material},
    {DF_CHUNK_FACE_COLOUR, 1, chunk_face_part},
    {DF_CHUNK_FACE_EQUATION, 1, chunk_face_part},
    {DF_CHUNK_PIVOT, 0, chunk_pivot},
};
static const vx_chunks_table model_chunks = {sizeof model_chunk_entries / sizeof model_chunk_entries[0],
                                             model_chunk_entries};

/* ---- Material chunks ---- */

static int chunk_material(vx_datafile *df, vx_uint32 id, vx_uint32, vx_uint32)
{
    vx_material *m = VxMaterialAllocate(NULL);
    if (!m)
        VxFailure("Out of memory reading a material from %s", df->file->name);
    if (id == DF_CHUNK_MATERIAL_OLDEST) {
        material_oldest old = {};
        struct_read(df, &material_oldest_struct, &old, m);
        m->colour = old.colour;
        m->opacity = old.opacity;
        m->ka = old.ka;
        m->kd = old.kd;
        m->ks = old.ks;
        m->power = old.power;
        m->flags = old.flags;
        m->map_transform = old.map_transform;
        m->index_base = old.index_base;
        m->index_range = old.index_range;
        m->identifier = old.identifier;
    } else {
        struct_read(df, id == DF_CHUNK_MATERIAL ? &VxMaterialFileStruct : &material_old_struct, m, m);
    }
    DfPush(DFST_MATERIAL, m, 1);
    return 0;
}

static int chunk_map_ref(vx_datafile *df, vx_uint32 id, vx_uint32, vx_uint32)
{
    char name[DF_NAME_SIZE];
    df->prims->name_read(df, name);
    vx_material *m = (vx_material *)DfTop(DFST_MATERIAL, NULL);
    switch (id) {
    case DF_CHUNK_COLOUR_MAP_REF: m->colour_map = VxMapFind(name); break;
    case DF_CHUNK_INDEX_BLEND_REF: m->index_blend = VxTableFind(name); break;
    case DF_CHUNK_INDEX_SHADE_REF: m->index_shade = VxTableFind(name); break;
    case DF_CHUNK_SCREENDOOR_REF: m->screen_door = VxTableFind(name); break;
    default: m->index_fog = VxTableFind(name); break;
    }
    return 0;
}

static const vx_chunks_table_entry material_chunk_entries[] = {
    {DF_CHUNK_END, 0, chunk_end},
    {DF_CHUNK_MATERIAL_OLDEST, 0, chunk_material},
    {DF_CHUNK_COLOUR_MAP_REF, 0, chunk_map_ref},
    {DF_CHUNK_INDEX_BLEND_REF, 0, chunk_map_ref},
    {DF_CHUNK_INDEX_SHADE_REF, 0, chunk_map_ref},
    {DF_CHUNK_SCREENDOOR_REF, 0, chunk_map_ref},
    {DF_CHUNK_INDEX_FOG_REF, 0, chunk_map_ref},
    {DF_CHUNK_MATERIAL_OLD, 0, chunk_material},
    {DF_CHUNK_MATERIAL, 0, chunk_material},
};
static const vx_chunks_table material_chunks = {sizeof material_chunk_entries / sizeof material_chunk_entries[0],
                                                material_chunk_entries};

/* ---- Actor chunks ---- */

static int chunk_actor(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32)
{
    vx_actor *a = VxActorAllocate(VX_ACTOR_NONE, NULL);
    if (!a)
        VxFailure("Out of memory reading an actor from %s", df->file->name);
    struct_read(df, &VxActorFileStruct, a, a);
    a->t.type = VX_TRANSFORM_IDENTITY;
    DfPush(DFST_ACTOR, a, 1);
    return 0;
}

static int chunk_actor_ref(vx_datafile *df, vx_uint32 id, vx_uint32, vx_uint32)
{
    char name[DF_NAME_SIZE];
    df->prims->name_read(df, name);
    vx_actor *a = (vx_actor *)DfTop(DFST_ACTOR, NULL);
    if (id == DF_CHUNK_ACTOR_MODEL)
        a->model = VxModelFind(name);
    else
        a->material = VxMaterialFind(name);
    return 0;
}

static int chunk_transform(vx_datafile *df, vx_uint32 id, vx_uint32, vx_uint32)
{
    vx_transform *t =
        (vx_transform *)allocate_or_fail(df, v1db.res, sizeof(vx_transform), VX_MEMORY_TRANSFORM);
    t->type = (vx_uint16)(id - DF_CHUNK_TRANSFORM_MATRIX34);
    VxMatrix34Identity(&t->t.mat);
    if (transform_structs[t->type])
        struct_read(df, transform_structs[t->type], t, t);
    DfPush(DFST_TRANSFORM, t, 1);
    return 0;
}

static int chunk_actor_transform(vx_datafile *, vx_uint32, vx_uint32, vx_uint32)
{
    vx_transform *t = (vx_transform *)DfPop(DFST_TRANSFORM, NULL);
    vx_actor *a = (vx_actor *)DfTop(DFST_ACTOR, NULL);
    a->t = *t;
    VxResFree(t);
    return 0;
}

static int chunk_type_data(vx_datafile *df, vx_uint32 id, vx_uint32, vx_uint32)
{
    void *data;
    int type;
    switch (id) {
    case DF_CHUNK_BOUNDS:
        data = allocate_or_fail(df, v1db.res, sizeof(vx_bounds3), VX_MEMORY_BOUNDS);
        struct_read(df, &bounds_struct, data, data);
        type = DFST_BOUNDS;
        break;
    case DF_CHUNK_LIGHT_OLD:
        data = allocate_or_fail(df, v1db.res, sizeof(vx_light), VX_MEMORY_LIGHT);
        struct_read(df, &light_old_struct, data, data);
        type = DFST_LIGHT;
        break;
    case DF_CHUNK_CAMERA:
        data = allocate_or_fail(df, v1db.res, sizeof(vx_camera), VX_MEMORY_CAMERA);
        struct_read(df, &VxCameraFileStruct, data, data);
        type = DFST_CAMERA;
        break;
    default:
        data = allocate_or_fail(df, v1db.res, sizeof(vx_vector4), VX_MEMORY_CLIP_PLANE);
        struct_read(df, &plane_struct, data, data);
        type = DFST_PLANE;
        break;
    }
    DfPush(type, data, 1);
    return 0;
}

/* An array under parent that grows as records arrive, so that a count read from the
 * file never sizes an allocation by itself: each record read is one the file holds. */
static void *grow(vx_datafile *df, void *parent, void *array, vx_uint32 used, vx_uint32 *capacity, size_t size,
                  vx_uint8 res_class)
{
    if (used < *capacity)
        return array;
    vx_uint32 cap = *capacity ? *capacity * 2 : 8;
    void *bigger = allocate_or_fail(df, parent, size * cap, res_class);
    if (array) {
        memcpy(bigger, array, size * used);
        VxResFree(array);
    }
    *capacity = cap;
    return bigger;
}

static int chunk_light(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32)
{
    vx_light *l = (vx_light *)allocate_or_fail(df, v1db.res, sizeof(vx_light), VX_MEMORY_LIGHT);
    struct_read(df, &VxLightFileStruct, l, l);
    vx_uint32 nregions = l->volume.nregions, region_cap = 0;
    vx_convex_region *regions = NULL;
    for (vx_uint32 r = 0; r < nregions; r++) {
        regions = (vx_convex_region *)grow(df, l, regions, r, &region_cap, sizeof *regions, VX_MEMORY_LIGHT);
        vx_convex_region *region = &regions[r];
        region->planes = NULL;
        region->nplanes = 0;
        df->prims->struct_read(df, &convex_region_struct, region);
        vx_uint32 nplanes = region->nplanes, plane_cap = 0;
        vx_vector4 *planes = NULL;
        for (vx_uint32 p = 0; p < nplanes; p++) {
            planes = (vx_vector4 *)grow(df, l, planes, p, &plane_cap, sizeof *planes, VX_MEMORY_CLIP_PLANE);
            df->prims->struct_read(df, &plane_struct, &planes[p]);
        }
        region->planes = planes;
    }
    l->volume.regions = regions;
    DfPush(DFST_LIGHT, l, 1);
    return 0;
}

static int chunk_actor_type_data(vx_datafile *, vx_uint32 id, vx_uint32, vx_uint32)
{
    int type = id == DF_CHUNK_ACTOR_LIGHT    ? DFST_LIGHT
               : id == DF_CHUNK_ACTOR_CAMERA ? DFST_CAMERA
               : id == DF_CHUNK_ACTOR_BOUNDS ? DFST_BOUNDS
                                             : DFST_PLANE;
    void *data = DfPop(type, NULL);
    vx_actor *a = (vx_actor *)DfTop(DFST_ACTOR, NULL);
    /* Whoever reads type_data takes its layout from the actor's type, so data of another
     * kind (a plane under a camera) would be read past its end: only the kinds the
     * writer pairs with each type are taken. */
    vx_boolean fits = type == DFST_LIGHT    ? a->type == VX_ACTOR_LIGHT
                      : type == DFST_CAMERA ? a->type == VX_ACTOR_CAMERA
                      : type == DFST_BOUNDS ? a->type == VX_ACTOR_BOUNDS || a->type == VX_ACTOR_BOUNDS_CORRECT
                                            : a->type == VX_ACTOR_CLIP_PLANE || a->type == VX_ACTOR_HORIZON_PLANE;
    if (!fits) {
        VxResFree(data);
        VxFailure("Actor %s of type %u cannot take %s data",
                  a->identifier ? a->identifier : "(unnamed)", a->type,
                  type == DFST_LIGHT    ? "light"
                  : type == DFST_CAMERA ? "camera"
                  : type == DFST_BOUNDS ? "bounds"
                                        : "plane");
    }
    a->type_data = data;
    VxResAdd(a, data); /* freed with the actor, as its own defaults are */
    return 0;
}

static int chunk_add_child(vx_datafile *, vx_uint32, vx_uint32, vx_uint32)
{
    vx_actor *child = (vx_actor *)DfPop(DFST_ACTOR, NULL);
    vx_actor *parent = (vx_actor *)DfTop(DFST_ACTOR, NULL);
    VxActorAdd(parent, child);
    return 0;
}

static const vx_chunks_table_entry actor_chunk_entries[] = {
    {DF_CHUNK_END, 0, chunk_end},
    {DF_CHUNK_ACTOR, 0, chunk_actor},
    {DF_CHUNK_ACTOR_MODEL, 0, chunk_actor_ref},
    {DF_CHUNK_ACTOR_TRANSFORM, 0, chunk_actor_transform},
    {DF_CHUNK_ACTOR_MATERIAL, 0, chunk_actor_ref},
    {DF_CHUNK_ACTOR_LIGHT, 0, chunk_actor_type_data},
    {DF_CHUNK_ACTOR_CAMERA, 0, chunk_actor_type_data},
    {DF_CHUNK_ACTOR_BOUNDS, 0, chunk_actor_type_data},
    {DF_CHUNK_ACTOR_CLIP_PLANE, 0, chunk_actor_type_data},
    {DF_CHUNK_ACTOR_ADD_CHILD, 0, chunk_add_child},
    {DF_CHUNK_TRANSFORM_MATRIX34, 0, chunk_transform},
    {DF_CHUNK_TRANSFORM_MATRIX34_LP, 0, chunk_transform},
    {DF_CHUNK_TRANSFORM_QUAT, 0, chunk_transform},
    {DF_CHUNK_TRANSFORM_EULER, 0, chunk_transform},
    {DF_CHUNK_TRANSFORM_LOOK_UP, 0, chunk_transform},
    {DF_CHUNK_TRANSFORM_TRANSLATION, 0, chunk_transform},
    {DF_CHUNK_TRANSFORM_IDENTITY, 0, chunk_transform},
    {DF_CHUNK_BOUNDS, 0, chunk_type_data},
    {DF_CHUNK_LIGHT_OLD, 0, chunk_type_data},
    {DF_CHUNK_LIGHT, 0, chunk_light},
    {DF_CHUNK_CAMERA, 0, chunk_type_data},
    {DF_CHUNK_PLANE, 0, chunk_type_data},
};
static const vx_chunks_table actor_chunks = {sizeof actor_chunk_entries / sizeof actor_chunk_entries[0],
                                             actor_chunk_entries};

/* ---- Loaders ---- */

struct file_kind {
    const vx_chunks_table *chunks;
    int stack_type;
    const char *noun;
    void (*drop)(void *object);
};

static void model_drop(void *object)
{
    VxModelFree((vx_model *)object);
}
static void material_drop(void *object)
{
    VxMaterialFree((vx_material *)object);
}
static void actor_drop(void *object)
{
    VxActorFree((vx_actor *)object);
}

static const file_kind models_kind = {&model_chunks, DFST_MODEL, "model", model_drop};
static const file_kind materials_kind = {&material_chunks, DFST_MATERIAL, "material", material_drop};
static const file_kind actors_kind = {&actor_chunks, DFST_ACTOR, "actor", actor_drop};

/* Reads up to n objects into out, or (out null) counts every object of the file and
 * frees it. -1 when the file does not open. */
static vx_int64 objects_read(const file_kind *kind, const char *name, void **out, vx_uint32 n)
{
    VX_ASSERT_MSG(v1db.active, "v1db.active");
    vx_datafile *df = DfOpen(name, 0, DF_SCALAR_FLOAT);
    if (!df)
        return -1;
    vx_uint32 count = 0;
    while (!out || count < n) {
        int r = DfChunksInterpret(df, kind->chunks);
        if (r == 0) {
            /* The file ended inside an object: it was never completed. */
            if (DfTopType() == kind->stack_type) {
                void *partial = DfPop(kind->stack_type, NULL);
                if (!DfIsShort(df)) /* a short read was reported where it happened */
                    VxWarning("%s ends inside a %s", name, kind->noun);
                kind->drop(partial);
            }
            break;
        }
        if (DfTopType() == kind->stack_type) {
            void *object = DfPop(kind->stack_type, NULL);
            if (out)
                out[count] = object;
            else
                kind->drop(object);
            count++;
        }
    }
    DfClose(df);
    return count;
}

static vx_uint32 load_many(const file_kind *kind, const char *name, void **out, vx_uint32 n)
{
    if (n == 0)
        return 0;
    VX_UASSERT(out != NULL);
    vx_int64 r = objects_read(kind, name, out, n);
    return r < 0 ? 0 : (vx_uint32)r;
}

static vx_error file_count(const file_kind *kind, const char *name, vx_uint32 *count)
{
    vx_int64 r = objects_read(kind, name, NULL, 0);
    if (r < 0)
        return VX_ERR_FAIL;
    if (count)
        *count = (vx_uint32)r;
    return 0;
}

vx_uint32 VxModelLoadMany(const char *name, vx_model **models, vx_uint32 n)
{
    return load_many(&models_kind, name, (void **)models, n);
}

vx_model *VxModelLoad(const char *name)
{
    vx_model *m = NULL;
    return VxModelLoadMany(name, &m, 1) == 1 ? m : NULL;
}

vx_error VxModelFileCount(const char *name, vx_uint32 *count)
{
    return file_count(&models_kind, name, count);
}

vx_uint32 VxMaterialLoadMany(const char *name, vx_material **materials, vx_uint32 n)
{
    return load_many(&materials_kind, name, (void **)materials, n);
}

vx_material *VxMaterialLoad(const char *name)
{
    vx_material *m = NULL;
    return VxMaterialLoadMany(name, &m, 1) == 1 ? m : NULL;
}

vx_error VxMaterialFileCount(const char *name, vx_uint32 *count)
{
    return file_count(&materials_kind, name, count);
}

vx_uint32 VxActorLoadMany(const char *name, vx_actor **actors, vx_uint32 n)
{
    return load_many(&actors_kind, name, (void **)actors, n);
}

vx_actor *VxActorLoad(const char *name)
{
    vx_actor *a = NULL;
    return VxActorLoadMany(name, &a, 1) == 1 ? a : NULL;
}

vx_error VxActorFileCount(const char *name, vx_uint32 *count)
{
    return file_count(&actors_kind, name, count);
}

/* ---- Writing ---- */

static void chunk_struct_write(vx_datafile *df, vx_uint32 id, const vx_file_struct *str, const void *record)
{
    df->prims->chunk_write(df, id, df->prims->struct_size(df, str, record));
    df->prims->struct_write(df, str, record);
}

/* A chunk of a count and n records of str. */
static void chunk_records_write(vx_datafile *df, vx_uint32 id, const vx_file_struct *str, const void *records,
                                vx_uint32 n)
{
    vx_uint32 length = df->prims->count_size(df);
    const vx_uint8 *p = (const vx_uint8 *)records;
    for (vx_uint32 i = 0; i < n; i++, p += str->mem_size)
        length += df->prims->struct_size(df, str, p);
    df->prims->chunk_write(df, id, length);
    df->prims->count_write(df, n);
    DfStructWriteArray(df, str, records, n);
}

static void chunk_name_write(vx_datafile *df, vx_uint32 id, const char *name)
{
    df->prims->chunk_write(df, id, df->prims->name_size(df, name));
    df->prims->name_write(df, name);
}

/* A model whose arrays were dropped cannot be written; the owner is told why. */
static void model_check_savable(const vx_model *m)
{
    if (m->vertices && m->nvertices && m->faces && m->nfaces)
        return;
    if (m->identifier)
        VxWarning("%s", m->identifier);
    VxWarning("Model must have vertex and face information to save.");
    VxWarning("This information may have neem stripped on addition to");
    VxWarning("the registry. To prevent this, set the VX_MODF_UPDATEABLE");
    VxFailure("flag before adding the model to the registry.");
}

static void model_write(vx_datafile *df, const vx_model *m)
{
    /* Materials in the order of their first face; number 0 means none. */
    std::vector<const vx_material *> materials;
    std::unordered_map<const vx_material *, vx_uint16> number;
    std::vector<vx_uint16> face_material(m->nfaces);
    for (int f = 0; f < m->nfaces; f++) {
        const vx_material *mat = m->faces[f].material;
        if (!mat)
            continue;
        auto it = number.find(mat);
        if (it == number.end()) {
            materials.push_back(mat);
            it = number.emplace(mat, (vx_uint16)materials.size()).first;
        }
        face_material[f] = it->second;
    }

    vx_boolean uv = 0, colour = 0, face_colour = 0;
    for (int i = 0; i < m->nvertices; i++) {
        const vx_vertex *v = &m->vertices[i];
        if (!(v->map.x == 0.0f) || !(v->map.y == 0.0f))
            uv = 1;
        if (v->index || v->red || v->grn || v->blu)
            colour = 1;
    }
    for (int f = 0; f < m->nfaces; f++) {
        const vx_face *face = &m->faces[f];
        if (face->index || face->red || face->grn || face->blu)
            face_colour = 1;
    }

    vx_model copy = *m;
    copy.flags &= MODEL_FILE_FLAGS;
    chunk_struct_write(df, DF_CHUNK_MODEL, &VxModelFileStruct, &copy);

    chunk_records_write(df, DF_CHUNK_VERTICES, &VxVertexFileStruct, m->vertices, m->nvertices);
    if (uv)
        chunk_records_write(df, DF_CHUNK_VERTEX_UV, &vertex_uv_struct, m->vertices, m->nvertices);
    if (colour)
        chunk_records_write(df, DF_CHUNK_VERTEX_COLOUR, &vertex_colour_struct, m->vertices, m->nvertices);
    if (m->flags & VX_MODF_CUSTOM_NORMALS)
        chunk_records_write(df, DF_CHUNK_VERTEX_NORMAL, &vertex_normal_struct, m->vertices, m->nvertices);

    chunk_records_write(df, DF_CHUNK_FACES, &VxFaceFileStruct, m->faces, m->nfaces);
    if (face_colour)
        chunk_records_write(df, DF_CHUNK_FACE_COLOUR, &face_colour_struct, m->faces, m->nfaces);
    if (m->flags & VX_MODF_CUSTOM_EQUATIONS)
        chunk_records_write(df, DF_CHUNK_FACE_EQUATION, &face_equation_struct, m->faces, m->nfaces);

    if (!materials.empty()) {
        vx_uint32 length = df->prims->count_size(df);
        for (const vx_material *mat : materials)
            length += df->prims->name_size(df, mat->identifier);
        df->prims->chunk_write(df, DF_CHUNK_MATERIAL_INDEX, length);
        df->prims->count_write(df, (vx_uint32)materials.size());
        for (const vx_material *mat : materials)
            df->prims->name_write(df, mat->identifier);

        vx_int32 stride = (vx_int32)(2 * m->nfaces);
        df->prims->chunk_write(df, DF_CHUNK_FACE_MATERIAL,
                               df->prims->block_size(df, face_material.data(), m->nfaces, stride, 1, 2));
        df->prims->block_write(df, face_material.data(), m->nfaces, stride, 1, 2);
    }
}

static const char *pixelmap_name(const vx_pixelmap *pm)
{
    return pm->identifier;
}

static void material_write(vx_datafile *df, const vx_material *m)
{
    chunk_struct_write(df, DF_CHUNK_MATERIAL, &VxMaterialFileStruct, m);
    if (m->colour_map)
        chunk_name_write(df, DF_CHUNK_COLOUR_MAP_REF, pixelmap_name(m->colour_map));
    if (m->index_shade)
        chunk_name_write(df, DF_CHUNK_INDEX_SHADE_REF, pixelmap_name(m->index_shade));
    if (m->index_blend)
        chunk_name_write(df, DF_CHUNK_INDEX_BLEND_REF, pixelmap_name(m->index_blend));
    if (m->screen_door)
        chunk_name_write(df, DF_CHUNK_SCREENDOOR_REF, pixelmap_name(m->screen_door));
    if (m->index_fog)
        chunk_name_write(df, DF_CHUNK_INDEX_FOG_REF, pixelmap_name(m->index_fog));
}

static void light_write(vx_datafile *df, const vx_light *l)
{
    /* The region count written is the number of regions there are. */
    vx_light copy = *l;
    if (!copy.volume.regions)
        copy.volume.nregions = 0;
    vx_uint32 length = df->prims->struct_size(df, &VxLightFileStruct, &copy);
    for (vx_uint32 r = 0; r < copy.volume.nregions; r++) {
        vx_convex_region region = copy.volume.regions[r];
        if (!region.planes)
            region.nplanes = 0;
        length += df->prims->struct_size(df, &convex_region_struct, &region);
        for (vx_uint32 p = 0; p < region.nplanes; p++)
            length += df->prims->struct_size(df, &plane_struct, &region.planes[p]);
    }
    df->prims->chunk_write(df, DF_CHUNK_LIGHT, length);
    df->prims->struct_write(df, &VxLightFileStruct, &copy);
    for (vx_uint32 r = 0; r < copy.volume.nregions; r++) {
        vx_convex_region region = copy.volume.regions[r];
        if (!region.planes)
            region.nplanes = 0;
        df->prims->struct_write(df, &convex_region_struct, &region);
        for (vx_uint32 p = 0; p < region.nplanes; p++)
            df->prims->struct_write(df, &plane_struct, &region.planes[p]);
    }
    df->prims->chunk_write(df, DF_CHUNK_ACTOR_LIGHT, 0);
}

static void actor_write(vx_datafile *df, const vx_actor *a)
{
    chunk_struct_write(df, DF_CHUNK_ACTOR, &VxActorFileStruct, a);
    if (a->t.type != VX_TRANSFORM_IDENTITY) {
        VX_ASSERT_MSG(a->t.type < VX_TRANSFORM_IDENTITY, "a->t.type <= VX_TRANSFORM_IDENTITY");
        chunk_struct_write(df, DF_CHUNK_TRANSFORM_MATRIX34 + a->t.type, transform_structs[a->t.type], &a->t);
        df->prims->chunk_write(df, DF_CHUNK_ACTOR_TRANSFORM, 0);
    }
    if (a->material)
        chunk_name_write(df, DF_CHUNK_ACTOR_MATERIAL, a->material->identifier);
    if (a->model)
        chunk_name_write(df, DF_CHUNK_ACTOR_MODEL, a->model->identifier);
    if (a->type_data) {
        switch (a->type) {
        case VX_ACTOR_LIGHT: light_write(df, (const vx_light *)a->type_data); break;
        case VX_ACTOR_CAMERA:
            chunk_struct_write(df, DF_CHUNK_CAMERA, &VxCameraFileStruct, a->type_data);
            df->prims->chunk_write(df, DF_CHUNK_ACTOR_CAMERA, 0);
            break;
        case VX_ACTOR_BOUNDS:
        case VX_ACTOR_BOUNDS_CORRECT: /* its box too, or it would come back without one */
            chunk_struct_write(df, DF_CHUNK_BOUNDS, &bounds_struct, a->type_data);
            df->prims->chunk_write(df, DF_CHUNK_ACTOR_BOUNDS, 0);
            break;
        case VX_ACTOR_CLIP_PLANE:
            chunk_struct_write(df, DF_CHUNK_PLANE, &plane_struct, a->type_data);
            df->prims->chunk_write(df, DF_CHUNK_ACTOR_CLIP_PLANE, 0);
            break;
        default: break;
        }
    }
    /* Children last first: the reader adds each new child in front, which restores the
     * order. */
    std::vector<const vx_actor *> children;
    for (const vx_actor *c = a->children; c; c = c->next)
        children.push_back(c);
    for (size_t i = children.size(); i-- > 0;) {
        actor_write(df, children[i]);
        df->prims->chunk_write(df, DF_CHUNK_ACTOR_ADD_CHILD, 0);
    }
}

/* Writes n objects, each followed by END; n, or 0 when the file did not open or could
 * not be written whole. */
static vx_uint32 objects_write(const char *name, vx_uint32 file_type, void *const *objects, vx_uint32 n,
                               void (*write)(vx_datafile *, const void *))
{
    VX_ASSERT_MSG(v1db.active, "v1db.active");
    vx_datafile *df = DfOpen(name, 1, DF_SCALAR_FLOAT);
    if (!df)
        return 0;
    DfFileInfoWrite(df, file_type);
    for (vx_uint32 i = 0; i < n; i++) {
        write(df, objects[i]);
        DfEndWrite(df);
    }
    int failed = df->write_failed;
    DfClose(df);
    return failed ? 0 : n;
}

static void model_write_any(vx_datafile *df, const void *m)
{
    model_write(df, (const vx_model *)m);
}
static void material_write_any(vx_datafile *df, const void *m)
{
    material_write(df, (const vx_material *)m);
}
static void actor_write_any(vx_datafile *df, const void *a)
{
    actor_write(df, (const vx_actor *)a);
}

vx_uint32 VxModelSaveMany(const char *name, vx_model **models, vx_uint32 n)
{
    std::vector<vx_model *> registered;
    if (!models) {
        registered.resize(VxModelCount(NULL));
        n = VxModelFindMany(NULL, registered.data(), (int)registered.size());
        models = registered.data();
    }
    /* Every model is checked before the file is touched, so a refusal leaves no part of
     * a file behind. */
    for (vx_uint32 i = 0; i < n; i++) {
        VX_UASSERT(models[i] != NULL);
        model_check_savable(models[i]);
    }
    return objects_write(name, DF_FILE_TYPE_MODEL, (void *const *)models, n, model_write_any);
}

vx_uint32 VxModelSave(const char *name, vx_model *model)
{
    VX_UASSERT(model != NULL);
    return VxModelSaveMany(name, &model, 1) == 1 ? 1 : 0;
}

vx_uint32 VxMaterialSaveMany(const char *name, vx_material **materials, vx_uint32 n)
{
    std::vector<vx_material *> registered;
    if (!materials) {
        registered.resize(VxMaterialCount(NULL));
        n = VxMaterialFindMany(NULL, registered.data(), (int)registered.size());
        materials = registered.data();
    }
    for (vx_uint32 i = 0; i < n; i++)
        VX_UASSERT(materials[i] != NULL);
    return objects_write(name, DF_FILE_TYPE_MATERIAL, (void *const *)materials, n, material_write_any);
}

vx_uint32 VxMaterialSave(const char *name, vx_material *material)
{
    VX_UASSERT(material != NULL);
    return VxMaterialSaveMany(name, &material, 1) == 1 ? 1 : 0;
}

vx_uint32 VxActorSaveMany(const char *name, vx_actor **actors, vx_uint32 n)
{
    VX_UASSERT(actors != NULL);
    for (vx_uint32 i = 0; i < n; i++)
        VX_UASSERT(actors[i] != NULL);
    return objects_write(name, DF_FILE_TYPE_ACTORS, (void *const *)actors, n, actor_write_any);
}

vx_uint32 VxActorSave(const char *name, vx_actor *actor)
{
    VX_UASSERT(actor != NULL);
    return VxActorSaveMany(name, &actor, 1) == 1 ? 1 : 0;
}
