/*
 * vxmodel.cpp -- models and materials: allocation, release, texture-coordinate
 * generation.
 */
#include "vorlex/core/v1db/vxmodel.h"

#include <string.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/math/vxmath.h"
#include "vorlex/core/v1db/vxv1db.h"

/* ---- Models ---- */

vx_model *VxModelAllocate(const char *name, int nvertices, int nfaces)
{
    VX_ASSERT_MSG(nvertices >= 0, "nvertices >= 0");
    VX_ASSERT_MSG(nfaces >= 0, "nfaces >= 0");
    VX_ASSERT_MSG(v1db.active, "v1db.active");
    vx_model *m = (vx_model *)VxResAllocate(v1db.res, sizeof *m, VX_MEMORY_MODEL);
    if (!m)
        return NULL;
    m->nvertices = (vx_uint16)nvertices;
    m->nfaces = (vx_uint16)nfaces;
    if (name)
        m->identifier = VxResStrDup(m, name);
    if (nvertices > 0)
        m->vertices = (vx_vertex *)VxResAllocate(m, sizeof(vx_vertex) * (size_t)nvertices, VX_MEMORY_VERTICES);
    if (nfaces > 0)
        m->faces = (vx_face *)VxResAllocate(m, sizeof(vx_face) * (size_t)nfaces, VX_MEMORY_FACES);
    if ((nvertices > 0 && !m->vertices) || (nfaces > 0 && !m->faces)) {
        VxResFree(m);
        return NULL;
    }
    return m;
}

void VxModelFree(vx_model *m)
{
    VX_ASSERT_MSG(m != NULL, "m != NULL");
    /* A registry entry must not outlive its model. */
    _VxV1dbForget(&v1db.reg_models, m);
    VxResFree(m);
}

void VxModelClear(vx_model *model)
{
    VX_UASSERT(model != NULL);
    /* Only a renderer makes a stored object, and none is ever attached. */
    model->stored = NULL;
}

void VxModelPreparedFree(vx_model *model)
{
    VX_UASSERT(model != NULL);
    if (model->prepared) {
        VxResFree(model->prepared);
        model->prepared = NULL;
    }
}

/* Radians to a 16-bit angle, truncated. */
static vx_angle angle_of(vx_scalar radians)
{
    vx_scalar a = radians * 10430.378f;
    return (vx_angle)(vx_int32)a;
}

void VxModelApplyMap(vx_model *model, int map_type, const vx_matrix34 *transform)
{
    VX_ASSERT_MSG(model != NULL, "VxModelApplyMap NULL pointer to a model : model != NULL");
    VX_ASSERT_MSG(model->vertices != NULL, "model->vertices != NULL");
    VX_ASSERT_MSG(map_type >= 0 && map_type <= VX_APPLYMAP_NONE, "map_type >= 0 && map_type <= VX_APPLYMAP_NONE");
    for (int i = 0; i < model->nvertices; i++) {
        vx_vertex *v = &model->vertices[i];
        vx_vector3 p = v->p;
        if (transform)
            VxMatrix34ApplyPoint(&p, &v->p, transform);
        vx_scalar x = p.x, y = p.y, z = p.z;
        switch (map_type) {
        case VX_APPLYMAP_PLANE:
            v->map.x = (x + 1.0f) / 2.0f;
            v->map.y = (y + 1.0f) / 2.0f;
            break;
        case VX_APPLYMAP_SPHERE: {
            v->map.x = (vx_scalar)angle_of(VxFloatAtan2(-z, x)) / 65536.0f;
            vx_scalar degrees =
                (vx_scalar)angle_of(VxFloatAtan2(VxFloatSqrt(x * x + z * z), y)) * 360.0f / 65536.0f;
            v->map.y = 1.0f - degrees / 180.0f;
            break;
        }
        case VX_APPLYMAP_CYLINDER:
            v->map.x = (vx_scalar)angle_of(VxFloatAtan2(-z, x)) / 65536.0f;
            v->map.y = (y + 1.0f) / 2.0f;
            break;
        case VX_APPLYMAP_DISC:
            v->map.x = (vx_scalar)angle_of(VxFloatAtan2(-y, x)) / 65536.0f;
            v->map.y = VxFloatSqrt(x * x + y * y);
            break;
        default:
            v->map.x = 0.0f;
            v->map.y = 0.0f;
            break;
        }
    }
}

static void axis_vector(vx_vector3 *v, int axis)
{
    v->x = v->y = v->z = 0.0f;
    v->v[axis % 3] = axis < 3 ? 1.0f : -1.0f;
}

vx_matrix34 *VxModelFitMap(vx_model *model, int axis_0, int axis_1, vx_matrix34 *transform)
{
    VX_ASSERT_MSG(model != NULL, "model != NULL");
    VX_ASSERT_MSG(transform != NULL, "transform != NULL");
    VX_ASSERT_MSG(axis_0 >= VX_FITMAP_PLUS_X && axis_0 <= VX_FITMAP_MINUS_Z,
                  "axis_0 >= VX_FITMAP_PLUS_X && axis_0 <= VX_FITMAP_MINUS_Z");
    VX_ASSERT_MSG(axis_1 >= VX_FITMAP_PLUS_X && axis_1 <= VX_FITMAP_MINUS_Z,
                  "axis_1 >= VX_FITMAP_PLUS_X && axis_1 <= VX_FITMAP_MINUS_Z");
    vx_vector3 a0, a1, a2;
    axis_vector(&a0, axis_0);
    axis_vector(&a1, axis_1);
    a2.x = a0.y * a1.z - a0.z * a1.y;
    a2.y = a0.z * a1.x - a0.x * a1.z;
    a2.z = a0.x * a1.y - a0.y * a1.x;
    memset(transform, 0, sizeof *transform);
    for (int i = 0; i < 3; i++) {
        transform->m[i][0] = a0.v[i];
        transform->m[i][1] = a1.v[i];
        transform->m[i][2] = a2.v[i];
    }
    vx_vector3 centre, half;
    for (int i = 0; i < 3; i++) {
        centre.v[i] = (model->bounds.min.v[i] + model->bounds.max.v[i]) / 2.0f;
        half.v[i] = (model->bounds.max.v[i] - model->bounds.min.v[i]) / 2.0f;
        if (half.v[i] == 0.0f)
            half.v[i] = 1.0f;
    }
    VxMatrix34PreScale(transform, 1.0f / half.x, 1.0f / half.y, 1.0f / half.z);
    VxMatrix34PreTranslate(transform, -centre.x, -centre.y, -centre.z);
    return transform;
}

/* ---- Materials ---- */

vx_material *VxMaterialAllocate(const char *name)
{
    VX_ASSERT_MSG(v1db.active, "v1db.active");
    vx_material *m = (vx_material *)VxResAllocate(v1db.res, sizeof *m, VX_MEMORY_MATERIAL);
    if (!m)
        return NULL;
    if (v1db.default_material)
        *m = *v1db.default_material;
    m->stored = NULL;
    m->identifier = name ? VxResStrDup(m, name) : NULL;
    return m;
}

void VxMaterialFree(vx_material *m)
{
    VX_ASSERT_MSG(m != NULL, "m != NULL");
    _VxV1dbForget(&v1db.reg_materials, m);
    VxResFree(m);
}

void VxMaterialUpdate(vx_material *material, vx_uint16 what)
{
    (void)what;
    VX_UASSERT(material != NULL);
    if (!v1db.renderer)
        return;
}

void VxMaterialClear(vx_material *material)
{
    VX_UASSERT(material != NULL);
    material->stored = NULL;
}
