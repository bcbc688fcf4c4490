/*
 * prelight.cpp -- static lighting of the map pieces.
 */
#include "source/csource/world/prelight.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "source/csource/world/scene.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/math/matrix34.h"
#include "vorlex/core/math/plane.h"

float PrelightAmbient[4];

static const float kTinyLength = 2.3841858e-07f;

static PrelightCallocFn *s_calloc = calloc;

void PRELIGHT_SetCalloc(PrelightCallocFn *fn)
{
    s_calloc = fn ? fn : calloc;
}

void PRELIGHT_Reset(void)
{
    s_calloc = calloc;
    memset(PrelightAmbient, 0, sizeof PrelightAmbient);
}

void PRELIGHT_Level(const struct LevelMap *map)
{
    (void)map;
    for (float &a : PrelightAmbient)
        a = 0.0f;
    if (SceneDarkLevel)
        return;
    for (vx_actor *a : SceneLights) {
        const vx_light *l = a ? (const vx_light *)a->type_data : NULL;
        if (!l || (l->type & VX_LIGHT_TYPE_MASK) != VX_LIGHT_AMBIENT)
            continue;
        PrelightAmbient[0] += ((l->colour >> 16) & 0xFF) / 256.0f;
        PrelightAmbient[1] += ((l->colour >> 8) & 0xFF) / 256.0f;
        PrelightAmbient[2] += (l->colour & 0xFF) / 256.0f;
    }
    PrelightAmbient[3] = (PrelightAmbient[0] + PrelightAmbient[1] + PrelightAmbient[2]) / 3.0f;
    if (MapHandle)
        VxActorEnum(MapHandle, PRELIGHT_ActorModel, NULL);
}

vx_uint32 PRELIGHT_ActorModel(vx_actor *actor, void *arg)
{
    (void)arg;
    if (actor && actor->model)
        PRELIGHT_Model(actor->model, actor);
    return 0;
}

static vx_uint8 to_byte(float v)
{
    int b = (int)(v * 255.0f);
    return (vx_uint8)(b >= 256 ? 255 : b < 0 ? 0 : b);
}

static void normalise(vx_vector3 *v)
{
    float len = sqrtf(v->x * v->x + v->y * v->y + v->z * v->z);
    if (len > kTinyLength) {
        v->x /= len;
        v->y /= len;
        v->z /= len;
    } else {
        *v = vx_vector3{{{1.0f, 0.0f, 0.0f}}};
    }
}

/* Adds a light of colour c seen along the unit direction toward it. */
static void add_light(float *rgbi, vx_colour c, const vx_vector3 &toward, const vx_vector3 &normal)
{
    float k = toward.x * normal.x + toward.y * normal.y + toward.z * normal.z;
    if (k <= 0.0f)
        return;
    rgbi[0] += ((c >> 16) & 0xFF) / 256.0f * k;
    rgbi[1] += ((c >> 8) & 0xFF) / 256.0f * k;
    rgbi[2] += (c & 0xFF) / 256.0f * k;
    rgbi[3] += k;
}

int PRELIGHT_Model(vx_model *model, vx_actor *actor)
{
    if (!model || !model->vertices || !model->faces || model->nvertices == 0 || model->nfaces == 0)
        return 1;
    int nv = model->nvertices, nf = model->nfaces;
    float *vc = (float *)s_calloc((size_t)nv * 4, sizeof(float));
    float *fc = (float *)s_calloc((size_t)nf * 4, sizeof(float));
    vx_vector4 *planes = (vx_vector4 *)s_calloc((size_t)nf, sizeof(vx_vector4));
    vx_vector3 *normals = (vx_vector3 *)s_calloc((size_t)nv, sizeof(vx_vector3));
    if (!vc || !fc || !planes || !normals) {
        VxLogError(PRELIGHT_CATEGORY, "No memory to prelight \"%s\" (%d vertices): it stays unlit.",
                   model->identifier ? model->identifier : "", nv);
        free(vc);
        free(fc);
        free(planes);
        free(normals);
        return 0;
    }
    /* Face planes; a face naming a vertex the model lacks gets none. */
    for (int f = 0; f < nf; f++) {
        const vx_uint16 *c = model->faces[f].vertices;
        if (c[0] < nv && c[1] < nv && c[2] < nv)
            VxPlaneEquation(&planes[f], &model->vertices[c[0]].p, &model->vertices[c[1]].p,
                            &model->vertices[c[2]].p);
    }
    /* Smoothed normals: every face corner at exactly the vertex's position counts. */
    for (int v = 0; v < nv; v++) {
        const vx_vector3 &p = model->vertices[v].p;
        vx_vector3 sum = {{{0.0f, 0.0f, 0.0f}}};
        for (int f = 0; f < nf; f++)
            for (int k = 0; k < 3; k++) {
                vx_uint16 i = model->faces[f].vertices[k];
                if (i >= nv)
                    continue;
                const vx_vector3 &q = model->vertices[i].p;
                if (q.x == p.x && q.y == p.y && q.z == p.z) {
                    sum.x += planes[f].x;
                    sum.y += planes[f].y;
                    sum.z += planes[f].z;
                }
            }
        normalise(&sum);
        normals[v] = sum;
    }
    for (int v = 0; v < nv; v++)
        memcpy(&vc[v * 4], PrelightAmbient, sizeof PrelightAmbient);
    for (int f = 0; f < nf; f++)
        memcpy(&fc[f * 4], PrelightAmbient, sizeof PrelightAmbient);

    for (vx_actor *la : SceneLights) {
        const vx_light *l = la ? (const vx_light *)la->type_data : NULL;
        if (!l)
            continue;
        vx_matrix34 m;
        VxActorToActorMatrix34(&m, la, actor);
        switch (l->type & VX_LIGHT_TYPE_MASK) {
        case VX_LIGHT_POINT: {
            vx_vector3 origin = {{{m.m[3][0], m.m[3][1], m.m[3][2]}}};
            auto light_at = [&](float *rgbi, const vx_vector3 &pos, const vx_vector3 &normal) {
                vx_vector3 d = {{{origin.x - pos.x, origin.y - pos.y, origin.z - pos.z}}};
                float len = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
                if (len <= kTinyLength)
                    return;
                d.x /= len;
                d.y /= len;
                d.z /= len;
                add_light(rgbi, l->colour, d, normal);
            };
            for (int v = 0; v < nv; v++)
                light_at(&vc[v * 4], model->vertices[v].p, normals[v]);
            for (int f = 0; f < nf; f++) {
                vx_uint16 first = model->faces[f].vertices[0];
                if (first >= nv)
                    continue;
                vx_vector3 n = {{{planes[f].x, planes[f].y, planes[f].z}}};
                light_at(&fc[f * 4], model->vertices[first].p, n);
            }
            break;
        }
        case VX_LIGHT_DIRECT: {
            vx_vector3 z = {{{0.0f, 0.0f, 1.0f}}}, dir;
            VxMatrix34ApplyVector(&dir, &z, &m);
            normalise(&dir);
            float c = l->attenuation_c != 0.0f ? l->attenuation_c : 1.0f;
            dir.x /= c;
            dir.y /= c;
            dir.z /= c;
            for (int v = 0; v < nv; v++)
                add_light(&vc[v * 4], l->colour, dir, normals[v]);
            for (int f = 0; f < nf; f++) {
                vx_vector3 n = {{{planes[f].x, planes[f].y, planes[f].z}}};
                add_light(&fc[f * 4], l->colour, dir, n);
            }
            break;
        }
        case VX_LIGHT_AMBIENT:
            break;
        default:
            VxLogWarning(PRELIGHT_CATEGORY, "Prelighting encountered unimplimented light type %d: skipped.",
                         l->type & VX_LIGHT_TYPE_MASK);
            break;
        }
    }
    for (int v = 0; v < nv; v++) {
        vx_vertex &out = model->vertices[v];
        out.red = to_byte(vc[v * 4]);
        out.grn = to_byte(vc[v * 4 + 1]);
        out.blu = to_byte(vc[v * 4 + 2]);
        out.index = to_byte(vc[v * 4 + 3]);
    }
    for (int f = 0; f < nf; f++) {
        vx_face &out = model->faces[f];
        out.red = to_byte(fc[f * 4]);
        out.grn = to_byte(fc[f * 4 + 1]);
        out.blu = to_byte(fc[f * 4 + 2]);
        out.index = to_byte(fc[f * 4 + 3]);
    }
    free(vc);
    free(fc);
    free(planes);
    free(normals);
    return 1;
}
