/*
 * vxv1db.cpp -- scene-database begin and end, its resource classes, the default model
 * and the default material.
 */
#include "vorlex/core/v1db/vxv1db.h"

#include <string.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/math/vxmath.h"

vx_v1db_state v1db;

static vx_resource_class v1db_classes[] = {
    {NULL, "VERTICES", VX_MEMORY_VERTICES, NULL, 0},
    {NULL, "FACES", VX_MEMORY_FACES, NULL, 0},
    {NULL, "MODEL", VX_MEMORY_MODEL, NULL, 0},
    {NULL, "MATERIAL", VX_MEMORY_MATERIAL, NULL, 0},
    {NULL, "MATERIAL_INDEX", VX_MEMORY_MATERIAL_INDEX, NULL, 0},
    {NULL, "ACTOR", VX_MEMORY_ACTOR, NULL, 0},
    {NULL, "LIGHT", VX_MEMORY_LIGHT, NULL, 0},
    {NULL, "CAMERA", VX_MEMORY_CAMERA, NULL, 0},
    {NULL, "BOUNDS", VX_MEMORY_BOUNDS, NULL, 0},
    {NULL, "CLIP_PLANE", VX_MEMORY_CLIP_PLANE, NULL, 0},
    {NULL, "TRANSFORM", VX_MEMORY_TRANSFORM, NULL, 0},
    {NULL, "ENABLED_ACTORS", VX_MEMORY_ENABLED_ACTORS, NULL, 0},
    {NULL, "PREPARED_MODEL", VX_MEMORY_PREPARED_MODEL, NULL, 32},
    {NULL, "ORDER_TABLE", VX_MEMORY_ORDER_TABLE, NULL, 32},
};

/* The built-in cube that stands in for an actor's missing model. */
static const struct {
    vx_scalar x, y, z, u, v;
} default_vertices[8] = {
    {-1, -1, 1, 0, 0.99f}, {1, -1, 1, 0.99f, 0.99f}, {1, 1, 1, 0.99f, 0.99f}, {-1, 1, 1, 0, 0.99f},
    {-1, -1, -1, 0, 0},    {1, -1, -1, 0.99f, 0},    {1, 1, -1, 0.99f, 0},    {-1, 1, -1, 0, 0},
};

static const vx_uint16 default_faces[12][3] = {
    {0, 1, 2}, {0, 2, 3}, {0, 4, 5}, {0, 5, 1}, {1, 5, 6}, {1, 6, 2},
    {2, 6, 7}, {2, 7, 3}, {3, 7, 4}, {3, 4, 0}, {4, 7, 6}, {4, 6, 5},
};

static vx_model *default_model_make(void)
{
    vx_model *m = VxModelAllocate("default_model", 8, 12);
    if (!m)
        VxFailure("VxV1dbBegin: no memory for the default model");
    for (int i = 0; i < 8; i++) {
        vx_vertex *v = &m->vertices[i];
        v->p.x = default_vertices[i].x;
        v->p.y = default_vertices[i].y;
        v->p.z = default_vertices[i].z;
        v->map.x = default_vertices[i].u;
        v->map.y = default_vertices[i].v;
    }
    for (int i = 0; i < 12; i++) {
        vx_face *f = &m->faces[i];
        for (int c = 0; c < 3; c++)
            f->vertices[c] = default_faces[i][c];
        f->smoothing = 1;
        f->flags = (i & 1) ? 1 : 4;
    }
    m->flags = VX_MODF_UPDATEABLE;
    m->crease_angle = 16380;
    m->radius = 1.7320508f;
    m->bounds.min.x = m->bounds.min.y = m->bounds.min.z = -1.0f;
    m->bounds.max.x = m->bounds.max.y = m->bounds.max.z = 1.0f;
    return m;
}

static vx_material *default_material_make(void)
{
    vx_material *m = (vx_material *)VxResAllocate(v1db.res, sizeof(vx_material), VX_MEMORY_MATERIAL);
    if (!m)
        VxFailure("VxV1dbBegin: no memory for the default material");
    m->identifier = VxResStrDup(m, "default_mat");
    m->colour = 0xFFFFFF;
    m->opacity = 255;
    m->ka = 0.1f;
    m->kd = 0.7f;
    m->ks = 0.0f;
    m->power = 20.0f;
    m->flags = VX_MATF_LIGHT;
    m->mode = VX_MATM_DEPTH_TEST_LE;
    m->index_base = 10;
    m->index_range = 31;
    VxMatrix23Identity(&m->map_transform);
    return m;
}

vx_error VxV1dbBegin(void)
{
    if (v1db.active)
        return VX_ERR_ALREADY_BEGUN;
    if (!fw.active)
        return VX_ERR_NOT_BEGUN; /* the framework holds the classes and the memory */
    memset(&v1db, 0, sizeof v1db);
    v1db.active = 1;
    VxRegistryNew(&v1db.reg_models);
    VxRegistryNew(&v1db.reg_materials);
    VxRegistryNew(&v1db.reg_maps);
    VxRegistryNew(&v1db.reg_tables);
    v1db.res = VxResAllocate(NULL, 0, VX_MEMORY_ANCHOR);
    if (!v1db.res) {
        memset(&v1db, 0, sizeof v1db);
        return VX_ERR_NO_MEMORY;
    }
    /* The classes outlive an end of the database (only the framework's end drops them),
     * so a second begin finds its own records already in place. */
    for (auto &rc : v1db_classes)
        if (fw.resource_class_index[rc.res_class] != &rc)
            VxResClassAdd(&rc);
    v1db.default_model = default_model_make();
    v1db.default_material = default_material_make();
    _VxEnablesBegin();
    return 0;
}

vx_error VxV1dbEnd(void)
{
    if (!v1db.active)
        return VX_ERR_NOT_BEGUN;
    v1db.active = 0;
    if (v1db.res)
        VxResFree(v1db.res);
    memset(&v1db, 0, sizeof v1db);
    return 0;
}

vx_boolean VxV1dbIsBegun(void)
{
    return v1db.active != 0;
}

vx_error VxBegin(void)
{
    vx_error e = VxCoreBegin();
    if (e)
        return e;
    return VxV1dbBegin();
}

vx_error VxEnd(void)
{
    vx_boolean was_active = v1db.active != 0;
    if (was_active)
        VxV1dbEnd();
    vx_error e = VxCoreEnd();
    if (e)
        return e;
    return was_active ? 0 : VX_ERR_NOT_BEGUN;
}

void *VxRendererQuery(void)
{
    return v1db.renderer;
}
