/*
 * vxprep.cpp -- VxModelUpdate: checks a model, computes its face planes, radius and
 * bounds, and builds the prepared mesh (groups by material, welded vertices, smoothed
 * normals, paired edges).
 *
 * Every sort here orders by values and breaks ties by position in the model, so the
 * prepared mesh depends only on the model: groups are faces without a material first,
 * then each material in the order of its first face. Floats are compared through a key
 * that orders them totally (-0 equals 0, every NaN equal and last), so a corrupt
 * coordinate cannot upset a sort.
 */
#include <math.h>
#include <string.h>

#include <algorithm>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/math/vxmath.h"
#include "vorlex/core/v1db/vxv1db.h"

#define ALIGN32(n) (((n) + 31u) & ~(size_t)31u)
#define NIL 0xFFFFFFFFu

static inline vx_uint32 fkey(vx_scalar f)
{
    if (f == 0.0f)
        f = 0.0f;
    if (f != f)
        return 0xFFFFFFFFu;
    vx_uint32 b;
    memcpy(&b, &f, sizeof b);
    return (b & 0x80000000u) ? ~b : (b | 0x80000000u);
}

static inline int cmp_u32(vx_uint32 a, vx_uint32 b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

static inline int cmp_scalar(vx_scalar a, vx_scalar b)
{
    return cmp_u32(fkey(a), fkey(b));
}

static int cmp_vector3(const vx_vector3 *a, const vx_vector3 *b)
{
    int c = cmp_scalar(a->x, b->x);
    if (!c)
        c = cmp_scalar(a->y, b->y);
    if (!c)
        c = cmp_scalar(a->z, b->z);
    return c;
}

/* Normal components are stored clamped so that a fixed-point 1.15 reader can hold them. */
static void normal_store(vx_fvector3 *dst, const vx_vector3 *src)
{
    for (int i = 0; i < 3; i++) {
        vx_scalar c = src->v[i];
        if (c <= -1.0f)
            c = -0.9999999f;
        else if (c > 1.0f)
            c = 1.0f;
        dst->v[i] = c;
    }
}

static vx_uint32 colour_pack(vx_uint8 index, vx_uint8 red, vx_uint8 grn, vx_uint8 blu)
{
    return (vx_uint32)index << 24 | (vx_uint32)red << 16 | (vx_uint32)grn << 8 | blu;
}

/* ---- Radius, bounds and bounding sphere ---- */

static void extent(const vx_model *m, vx_bounds3 *box)
{
    if (m->nvertices == 0) {
        memset(box, 0, sizeof *box);
        return;
    }
    box->min = box->max = m->vertices[0].p;
    for (int i = 1; i < m->nvertices; i++)
        for (int k = 0; k < 3; k++) {
            vx_scalar c = m->vertices[i].p.v[k];
            if (c < box->min.v[k])
                box->min.v[k] = c;
            if (c > box->max.v[k])
                box->max.v[k] = c;
        }
}

static void measure(vx_model *m, vx_vector3 *sc, vx_scalar *sr)
{
    vx_bounds3 box;
    extent(m, &box);
    if (!(m->flags & VX_MODF_CUSTOM_BOUNDS)) {
        vx_scalar best = 0.0f;
        for (int i = 0; i < m->nvertices; i++) {
            const vx_vector3 *p = &m->vertices[i].p;
            vx_scalar d = p->x * p->x + p->y * p->y + p->z * p->z;
            if (d > best)
                best = d;
        }
        m->radius = VxFloatSqrt(best);
        m->bounds = box;
    }
    for (int k = 0; k < 3; k++)
        sc->v[k] = (box.min.v[k] + box.max.v[k]) / 2.0f;
    vx_scalar best = 0.0f;
    for (int i = 0; i < m->nvertices; i++) {
        const vx_vector3 *p = &m->vertices[i].p;
        vx_scalar dx = p->x - sc->x, dy = p->y - sc->y, dz = p->z - sc->z;
        vx_scalar d = dx * dx + dy * dy + dz * dz;
        if (d > best)
            best = d;
    }
    *sr = VxFloatSqrt(best);
}

/* ---- The prepared block ---- */

/* Whether the prepared mesh still fits the model's arrays, so that a partial update may
 * read the model through its vertex and face numbers. */
static vx_boolean prepared_fits(const vx_model *m)
{
    const vx_prepared_model *pm = m->prepared;
    for (int g = 0; g < pm->ngroups; g++) {
        const vx_prepared_group *grp = &pm->groups[g];
        for (int i = 0; i < grp->nvertices; i++)
            if (grp->vertex_numbers[i] >= m->nvertices)
                return 0;
        for (int j = 0; j < grp->nfaces; j++)
            if (grp->face_numbers[j] >= m->nfaces)
                return 0;
    }
    return 1;
}

static size_t group_arrays_size(size_t nf, size_t nv)
{
    return ALIGN32(nf * 6) + ALIGN32(nf * 6) + ALIGN32(nf * sizeof(vx_vector4)) + ALIGN32(nf * 4) +
           ALIGN32(nf * 2) + ALIGN32(nf) + ALIGN32(nv * sizeof(vx_vector3)) + ALIGN32(nv * sizeof(vx_vector2)) +
           ALIGN32(nv * sizeof(vx_vector3)) + ALIGN32(nv * 4) + ALIGN32(nv * 2);
}

static vx_uint8 *group_arrays_carve(vx_prepared_group *g, vx_uint8 *p, size_t nf, size_t nv)
{
    g->faces = (vx_uint16 *)p, p += ALIGN32(nf * 6);
    g->face_edges = (vx_uint16 *)p, p += ALIGN32(nf * 6);
    g->eqn = (vx_vector4 *)p, p += ALIGN32(nf * sizeof(vx_vector4));
    g->face_colours = (vx_uint32 *)p, p += ALIGN32(nf * 4);
    g->face_numbers = (vx_uint16 *)p, p += ALIGN32(nf * 2);
    g->face_flags = p, p += ALIGN32(nf);
    g->positions = (vx_vector3 *)p, p += ALIGN32(nv * sizeof(vx_vector3));
    g->maps = (vx_vector2 *)p, p += ALIGN32(nv * sizeof(vx_vector2));
    g->normals = (vx_vector3 *)p, p += ALIGN32(nv * sizeof(vx_vector3));
    g->vertex_colours = (vx_uint32 *)p, p += ALIGN32(nv * 4);
    g->vertex_numbers = (vx_uint16 *)p, p += ALIGN32(nv * 2);
    g->nfaces = (vx_uint16)nf;
    g->nvertices = (vx_uint16)nv;
    return p;
}

/* ---- Full rebuild ---- */

/* Working arrays, carved from the one scratch block. */
struct work {
    vx_model *m;
    vx_uint32 nf, nr; /* faces, face-vertex records (3 per face) */
    vx_uint32 *face_rank;  /* group of each face */
    vx_uint32 *face_order; /* faces sorted into groups */
    vx_vector3 *acc;       /* accumulated normal per record */
    vx_uint32 *rec_order;  /* records sorted */
    vx_uint32 *rec_vertex; /* prepared vertex (in its group) per record */
    struct mat_pair {
        const vx_material *mat;
        vx_uint32 face;
    } *pairs;
    struct mat_run {
        vx_uint32 start, len, first;
    } *runs;
    vx_uint32 *group_faces;  /* per group: face count */
    vx_uint32 *group_first;  /* per group: first position in face_order */
    vx_uint32 *group_recs;   /* per group: first position in rec_order */
    vx_uint32 *group_verts;  /* per group: prepared vertex count */
    vx_uint32 ngroups;
    /* edge pairing: chained hash of the unpaired edges */
    vx_uint32 hsize;
    vx_uint32 *heads, *tails;
    vx_uint32 *edge_from, *edge_to, *edge_next;
};

static inline vx_uint32 rec_face(vx_uint32 r)
{
    return r / 3;
}

static inline vx_uint32 rec_vertex_number(const struct work *w, vx_uint32 r)
{
    return w->m->faces[r / 3].vertices[r % 3];
}

static void *scratch_carve(vx_uint8 **p, size_t bytes)
{
    void *r = *p;
    *p += (bytes + 15) & ~(size_t)15;
    return r;
}

static void work_begin(struct work *w, vx_model *m)
{
    memset(w, 0, sizeof *w);
    w->m = m;
    w->nf = m->nfaces;
    w->nr = 3u * m->nfaces;
    w->hsize = 1;
    while (w->hsize < w->nr)
        w->hsize <<= 1;
    size_t nf = w->nf, nr = w->nr, hs = w->hsize;
    size_t total = 0;
#define SZ(bytes) (total += ((bytes) + 15) & ~(size_t)15)
    SZ(nf * 4), SZ(nf * 4), SZ(nr * sizeof(vx_vector3)), SZ(nr * 4), SZ(nr * 4);
    SZ(nf * sizeof(struct work::mat_pair)), SZ(nf * sizeof(struct work::mat_run));
    SZ(nf * 4), SZ(nf * 4), SZ(nf * 4), SZ(nf * 4);
    SZ(hs * 4), SZ(hs * 4), SZ(nr * 4), SZ(nr * 4), SZ(nr * 4);
#undef SZ
    vx_uint8 *p = (vx_uint8 *)VxScratchAllocate(total ? total : 16);
    if (!p)
        VxFailure("VxModelUpdate: no memory to prepare (%s)", m->identifier ? m->identifier : "<NULL>");
    w->face_rank = (vx_uint32 *)scratch_carve(&p, nf * 4);
    w->face_order = (vx_uint32 *)scratch_carve(&p, nf * 4);
    w->acc = (vx_vector3 *)scratch_carve(&p, nr * sizeof(vx_vector3));
    w->rec_order = (vx_uint32 *)scratch_carve(&p, nr * 4);
    w->rec_vertex = (vx_uint32 *)scratch_carve(&p, nr * 4);
    w->pairs = (struct work::mat_pair *)scratch_carve(&p, nf * sizeof(struct work::mat_pair));
    w->runs = (struct work::mat_run *)scratch_carve(&p, nf * sizeof(struct work::mat_run));
    w->group_faces = (vx_uint32 *)scratch_carve(&p, nf * 4);
    w->group_first = (vx_uint32 *)scratch_carve(&p, nf * 4);
    w->group_recs = (vx_uint32 *)scratch_carve(&p, nf * 4);
    w->group_verts = (vx_uint32 *)scratch_carve(&p, nf * 4);
    w->heads = (vx_uint32 *)scratch_carve(&p, hs * 4);
    w->tails = (vx_uint32 *)scratch_carve(&p, hs * 4);
    w->edge_from = (vx_uint32 *)scratch_carve(&p, nr * 4);
    w->edge_to = (vx_uint32 *)scratch_carve(&p, nr * 4);
    w->edge_next = (vx_uint32 *)scratch_carve(&p, nr * 4);
}

static void work_end(struct work *w)
{
    VxScratchFree(w->face_rank); /* the first array carved: the block itself */
}

/* Groups: faces without a material first, then the materials in the order of their
 * first face; faces keep their model order inside a group. */
static void group_faces(struct work *w)
{
    const vx_model *m = w->m;
    for (vx_uint32 f = 0; f < w->nf; f++) {
        w->pairs[f].mat = m->faces[f].material;
        w->pairs[f].face = f;
    }
    /* Sorting by address only gathers equal materials; the order comes from below. */
    std::sort(w->pairs, w->pairs + w->nf, [](const work::mat_pair &a, const work::mat_pair &b) {
        if (a.mat != b.mat)
            return (vx_uintptr)a.mat < (vx_uintptr)b.mat;
        return a.face < b.face;
    });
    vx_uint32 nruns = 0;
    for (vx_uint32 i = 0; i < w->nf;) {
        vx_uint32 j = i;
        while (j < w->nf && w->pairs[j].mat == w->pairs[i].mat)
            j++;
        /* a run without material sorts before every face number */
        w->runs[nruns].start = i;
        w->runs[nruns].len = j - i;
        w->runs[nruns].first = w->pairs[i].mat ? w->pairs[i].face : 0;
        nruns++;
        i = j;
    }
    std::sort(w->runs, w->runs + nruns, [w](const work::mat_run &a, const work::mat_run &b) {
        vx_boolean an = w->pairs[a.start].mat == NULL, bn = w->pairs[b.start].mat == NULL;
        if (an != bn)
            return an > bn;
        return a.first < b.first;
    });
    for (vx_uint32 g = 0; g < nruns; g++)
        for (vx_uint32 k = 0; k < w->runs[g].len; k++)
            w->face_rank[w->pairs[w->runs[g].start + k].face] = g;
    w->ngroups = nruns;

    for (vx_uint32 f = 0; f < w->nf; f++)
        w->face_order[f] = f;
    std::sort(w->face_order, w->face_order + w->nf, [w](vx_uint32 a, vx_uint32 b) {
        if (w->face_rank[a] != w->face_rank[b])
            return w->face_rank[a] < w->face_rank[b];
        return a < b;
    });
    for (vx_uint32 g = 0; g < nruns; g++)
        w->group_faces[g] = 0;
    for (vx_uint32 i = 0; i < w->nf; i++) {
        vx_uint32 g = w->face_rank[w->face_order[i]];
        if (w->group_faces[g]++ == 0)
            w->group_first[g] = i;
    }
}

/* Smoothing: records at one position sum the normals of the faces they may share with. */
static void smooth(struct work *w)
{
    const vx_model *m = w->m;
    for (vx_uint32 r = 0; r < w->nr; r++)
        w->rec_order[r] = r;
    std::sort(w->rec_order, w->rec_order + w->nr, [w, m](vx_uint32 a, vx_uint32 b) {
        vx_uint32 va = rec_vertex_number(w, a), vb = rec_vertex_number(w, b);
        if (va != vb) {
            int c = cmp_vector3(&m->vertices[va].p, &m->vertices[vb].p);
            if (c)
                return c < 0;
        }
        return a < b;
    });
    vx_boolean crease = (m->flags & VX_MODF_CREASE) != 0;
    vx_scalar crease_cos = VxAngleCos(m->crease_angle);
    for (vx_uint32 i = 0; i < w->nr;) {
        vx_uint32 j = i + 1;
        const vx_vector3 *pi = &m->vertices[rec_vertex_number(w, w->rec_order[i])].p;
        while (j < w->nr && cmp_vector3(pi, &m->vertices[rec_vertex_number(w, w->rec_order[j])].p) == 0)
            j++;
        for (vx_uint32 k = i; k < j; k++) {
            vx_uint32 r = w->rec_order[k];
            const vx_face *f = &m->faces[rec_face(r)];
            vx_vector3 sum = f->n;
            vx_boolean may_smooth =
                crease || f->material == NULL || (f->material->flags & VX_MATF_SMOOTH) != 0;
            if (may_smooth)
                for (vx_uint32 l = i; l < j; l++) {
                    vx_uint32 o = w->rec_order[l];
                    if (rec_face(o) == rec_face(r))
                        continue;
                    const vx_face *g = &m->faces[rec_face(o)];
                    if (!(f->smoothing & g->smoothing))
                        continue;
                    if (crease && !(f->n.x * g->n.x + f->n.y * g->n.y + f->n.z * g->n.z > crease_cos))
                        continue;
                    sum.x += g->n.x;
                    sum.y += g->n.y;
                    sum.z += g->n.z;
                }
            w->acc[r] = sum;
        }
        i = j;
    }
}

/* Weld order: group, then vertex number (VX_MODF_DONT_WELD) or position and map, then
 * the accumulated normal. Equal records become one prepared vertex. */
static int weld_compare(const struct work *w, vx_uint32 a, vx_uint32 b)
{
    const vx_model *m = w->m;
    int c = cmp_u32(w->face_rank[rec_face(a)], w->face_rank[rec_face(b)]);
    if (c)
        return c;
    vx_uint32 va = rec_vertex_number(w, a), vb = rec_vertex_number(w, b);
    if (m->flags & VX_MODF_DONT_WELD) {
        c = cmp_u32(va, vb);
        if (c)
            return c;
    } else if (va != vb) {
        const vx_vertex *x = &m->vertices[va], *y = &m->vertices[vb];
        c = cmp_vector3(&x->p, &y->p);
        if (!c)
            c = cmp_scalar(x->map.x, y->map.x);
        if (!c)
            c = cmp_scalar(x->map.y, y->map.y);
        if (c)
            return c;
    }
    return cmp_vector3(&w->acc[a], &w->acc[b]);
}

static void weld(struct work *w)
{
    for (vx_uint32 r = 0; r < w->nr; r++)
        w->rec_order[r] = r;
    std::sort(w->rec_order, w->rec_order + w->nr, [w](vx_uint32 a, vx_uint32 b) {
        int c = weld_compare(w, a, b);
        return c ? c < 0 : a < b;
    });
    for (vx_uint32 g = 0; g < w->ngroups; g++)
        w->group_verts[g] = 0;
    for (vx_uint32 i = 0; i < w->nr;) {
        vx_uint32 g = w->face_rank[rec_face(w->rec_order[i])];
        if (w->group_verts[g] == 0)
            w->group_recs[g] = i;
        vx_uint32 j = i + 1;
        while (j < w->nr && weld_compare(w, w->rec_order[i], w->rec_order[j]) == 0)
            j++;
        for (vx_uint32 k = i; k < j; k++)
            w->rec_vertex[w->rec_order[k]] = w->group_verts[g];
        w->group_verts[g]++;
        i = j;
    }
}

static inline vx_uint32 edge_hash(const struct work *w, vx_uint32 from, vx_uint32 to)
{
    return ((from * 65599u) ^ (to * 2654435761u)) & (w->hsize - 1);
}

/* Pairs each directed edge with an earlier unpaired edge running the other way between
 * the same two vertices; returns the group's edge count. */
static vx_uint32 edges_pair(struct work *w, vx_prepared_group *grp)
{
    vx_uint32 nedges = 0;
    for (vx_uint32 j = 0; j < grp->nfaces; j++) {
        const vx_uint16 *corner = &grp->faces[3 * j];
        for (int c = 0; c < 3; c++) {
            if (grp->face_flags[j] & (1u << c)) {
                grp->face_edges[3 * j + c] = 0;
                continue;
            }
            vx_uint32 a = corner[c], b = corner[(c + 1) % 3];
            vx_uint32 h = edge_hash(w, b, a), prev = NIL, e;
            for (e = w->heads[h]; e != NIL; prev = e, e = w->edge_next[e])
                if (w->edge_from[e] == b && w->edge_to[e] == a)
                    break;
            if (e != NIL) {
                /* paired: it leaves the chain of unpaired edges */
                if (prev == NIL)
                    w->heads[h] = w->edge_next[e];
                else
                    w->edge_next[prev] = w->edge_next[e];
                if (w->tails[h] == e)
                    w->tails[h] = prev;
                grp->face_edges[3 * j + c] = (vx_uint16)(e + 1);
                continue;
            }
            if (nedges >= 0xFFFE) {
                /* the edge count + 1 and every edge number + 1 must fit 16 bits */
                const char *name = w->m->identifier ? w->m->identifier : "<NULL>";
                work_end(w);
                VxFailure("VxModelUpdate: too many edges in one group (%s)", name);
            }
            e = nedges++;
            w->edge_from[e] = a;
            w->edge_to[e] = b;
            w->edge_next[e] = NIL;
            h = edge_hash(w, a, b);
            if (w->tails[h] == NIL)
                w->heads[h] = e;
            else
                w->edge_next[w->tails[h]] = e;
            w->tails[h] = e;
            grp->face_edges[3 * j + c] = (vx_uint16)(e + 1);
        }
    }
    /* Clear only the chains this group touched. */
    for (vx_uint32 e = 0; e < nedges; e++) {
        vx_uint32 h = edge_hash(w, w->edge_from[e], w->edge_to[e]);
        w->heads[h] = w->tails[h] = NIL;
    }
    return nedges;
}

static void normalise(vx_vector3 *n, const vx_vector3 *acc)
{
    vx_scalar len = VxFloatSqrt(acc->x * acc->x + acc->y * acc->y + acc->z * acc->z);
    if (len <= 2.3841858e-07f) {
        n->x = 1.0f, n->y = 0.0f, n->z = 0.0f;
        return;
    }
    n->x = acc->x / len;
    n->y = acc->y / len;
    n->z = acc->z / len;
}

static void rebuild(vx_model *m)
{
    const char *name = m->identifier ? m->identifier : "<NULL>";

    /* Every corner is checked before anything is read through it. */
    for (int f = 0; f < m->nfaces; f++)
        for (int c = 0; c < 3; c++)
            if (m->faces[f].vertices[c] >= m->nvertices)
                VxFailure("face references invalid vertex f=%d v=%d", f, c);

    if (!(m->flags & VX_MODF_CUSTOM_EQUATIONS))
        for (int f = 0; f < m->nfaces; f++) {
            vx_face *face = &m->faces[f];
            vx_vector4 eqn;
            VxPlaneEquation(&eqn, &m->vertices[face->vertices[0]].p, &m->vertices[face->vertices[1]].p,
                            &m->vertices[face->vertices[2]].p);
            vx_vector3 n = {{{eqn.x, eqn.y, eqn.z}}};
            normal_store(&face->n, &n);
            face->d = eqn.w;
        }

    m->flags &= (vx_uint16)~VX_MODF_HAS_NULL_MATERIAL;
    for (int f = 0; f < m->nfaces; f++) {
        if (!m->faces[f].material)
            m->flags |= VX_MODF_HAS_NULL_MATERIAL;
        if (m->faces[f].smoothing == 0)
            m->faces[f].smoothing = 0xFFFF;
    }

    struct work w;
    work_begin(&w, m);
    for (vx_uint32 i = 0; i < w.hsize; i++)
        w.heads[i] = w.tails[i] = NIL;
    for (vx_uint32 r = 0; r < w.nr; r++) {
        if (m->flags & VX_MODF_CUSTOM_NORMALS)
            w.acc[r] = m->vertices[rec_vertex_number(&w, r)].n;
        else
            w.acc[r].x = w.acc[r].y = w.acc[r].z = 0.0f;
    }
    group_faces(&w);
    if (!(m->flags & VX_MODF_CUSTOM_NORMALS))
        smooth(&w);
    weld(&w);

    /* Prepared vertices are numbered in 16 bits within a group. */
    for (vx_uint32 g = 0; g < w.ngroups; g++)
        if (w.group_verts[g] > 0xFFFF) {
            work_end(&w);
            VxFailure("VxModelUpdate: too many prepared vertices in one group (%s)", name);
        }

    size_t size = ALIGN32(sizeof(vx_prepared_model)) + ALIGN32(w.ngroups * sizeof(vx_prepared_group));
    for (vx_uint32 g = 0; g < w.ngroups; g++)
        size += group_arrays_size(w.group_faces[g], w.group_verts[g]);
    vx_prepared_model *pm = m->prepared;
    if (pm && pm->size < size) {
        VxResFree(pm);
        pm = m->prepared = NULL;
    }
    vx_uint64 block_size = pm ? pm->size : size;
    if (!pm) {
        pm = (vx_prepared_model *)VxResAllocate(m, size, VX_MEMORY_PREPARED_MODEL);
        if (!pm) {
            work_end(&w);
            VxFailure("VxModelUpdate: no memory for the prepared mesh (%s)", name);
        }
        m->prepared = pm;
    }
    memset(pm, 0, size);
    pm->size = block_size;
    pm->ngroups = (vx_uint16)w.ngroups;
    vx_uint8 *p = (vx_uint8 *)pm + ALIGN32(sizeof(vx_prepared_model));
    pm->groups = (vx_prepared_group *)p;
    p += ALIGN32(w.ngroups * sizeof(vx_prepared_group));

    for (vx_uint32 g = 0; g < w.ngroups; g++) {
        vx_prepared_group *grp = &pm->groups[g];
        p = group_arrays_carve(grp, p, w.group_faces[g], w.group_verts[g]);
        for (vx_uint32 j = 0; j < grp->nfaces; j++) {
            vx_uint32 f = w.face_order[w.group_first[g] + j];
            const vx_face *face = &m->faces[f];
            for (int c = 0; c < 3; c++)
                grp->faces[3 * j + c] = (vx_uint16)w.rec_vertex[3 * f + c];
            grp->face_colours[j] = colour_pack(face->index, face->red, face->grn, face->blu);
            grp->eqn[j].x = face->n.x;
            grp->eqn[j].y = face->n.y;
            grp->eqn[j].z = face->n.z;
            grp->eqn[j].w = face->d;
            grp->face_flags[j] = face->flags;
            grp->face_numbers[j] = (vx_uint16)f;
            if (j == 0) {
                grp->material = face->material;
                grp->stored = face->material ? face->material->stored : NULL;
            }
        }
        /* One prepared vertex per run of equal records, from the run's first record. */
        for (vx_uint32 i = w.group_recs[g], k = 0; k < grp->nvertices; i++) {
            vx_uint32 r = w.rec_order[i];
            if (w.rec_vertex[r] != k)
                continue;
            vx_uint32 vi = rec_vertex_number(&w, r);
            vx_vertex *v = &m->vertices[vi];
            grp->positions[k].x = v->p.x - m->pivot.x;
            grp->positions[k].y = v->p.y - m->pivot.y;
            grp->positions[k].z = v->p.z - m->pivot.z;
            grp->maps[k] = v->map;
            grp->vertex_colours[k] = colour_pack(v->index, v->red, v->grn, v->blu);
            grp->vertex_numbers[k] = (vx_uint16)vi;
            normalise(&grp->normals[k], &w.acc[r]);
            if (m->flags & VX_MODF_UPDATEABLE)
                normal_store(&v->n, &grp->normals[k]);
            k++;
        }
        grp->nedges = (vx_uint16)(edges_pair(&w, grp) + 1);
    }
    work_end(&w);
}

/* ---- Partial update ---- */

static void partial(vx_model *m, vx_uint16 what)
{
    vx_prepared_model *pm = m->prepared;
    for (int g = 0; g < pm->ngroups; g++) {
        vx_prepared_group *grp = &pm->groups[g];
        for (int k = 0; k < grp->nvertices; k++) {
            const vx_vertex *v = &m->vertices[grp->vertex_numbers[k]];
            if (what & VX_MODU_POSITIONS) {
                grp->positions[k].x = v->p.x - m->pivot.x;
                grp->positions[k].y = v->p.y - m->pivot.y;
                grp->positions[k].z = v->p.z - m->pivot.z;
            }
            if (what & VX_MODU_COLOURS)
                grp->vertex_colours[k] = colour_pack(v->index, v->red, v->grn, v->blu);
            if (what & VX_MODU_MAPPING)
                grp->maps[k] = v->map;
            if ((what & VX_MODU_NORMALS) && (m->flags & VX_MODF_CUSTOM_NORMALS))
                grp->normals[k] = v->n;
        }
        for (int j = 0; j < grp->nfaces; j++) {
            const vx_face *face = &m->faces[grp->face_numbers[j]];
            if (what & VX_MODU_FACE_COLOURS)
                grp->face_colours[j] = colour_pack(face->index, face->red, face->grn, face->blu);
            if ((what & VX_MODU_FACE_EQUATIONS) && (m->flags & VX_MODF_CUSTOM_EQUATIONS)) {
                grp->eqn[j].x = face->n.x;
                grp->eqn[j].y = face->n.y;
                grp->eqn[j].z = face->n.z;
                grp->eqn[j].w = face->d;
            }
            if ((what & VX_MODU_POSITIONS) && !(m->flags & VX_MODF_CUSTOM_EQUATIONS)) {
                const vx_uint16 *c = &grp->faces[3 * j];
                VxPlaneEquation(&grp->eqn[j], &grp->positions[c[0]], &grp->positions[c[1]], &grp->positions[c[2]]);
            }
        }
    }
}

/* ---- The update ---- */

void VxModelUpdate(vx_model *model, vx_uint16 what)
{
    VX_UASSERT(model != NULL);
    if (model->flags & VX_MODF_INHIBIT_UPDATE)
        return;
    if (!model->faces || !model->vertices)
        VxFailure("VxModelUpdate: model has no faces or vertices (%s)",
                  model->identifier ? model->identifier : "<NULL>");
    if (model->flags & (VX_MODF_GENERATE_TAGS | VX_MODF_KEEP_ORIGINAL))
        model->flags |= VX_MODF_UPDATEABLE;
    if (what & VX_MODU_PIVOT)
        what |= VX_MODU_POSITIONS;

    vx_boolean have_sphere = 0;
    vx_vector3 sc = {{{0.0f, 0.0f, 0.0f}}};
    vx_scalar sr = 0.0f;
    if (what & (VX_MODU_POSITIONS | 0x40)) {
        measure(model, &sc, &sr);
        have_sphere = 1;
    } else if (model->prepared) {
        sc = model->prepared->centre;
        sr = model->prepared->sphere_radius;
        have_sphere = 1;
    }

    /* A prepared mesh whose numbers no longer fit the arrays (the owner shrank them) is
     * never read through; it is built again in full. */
    vx_boolean fits = model->prepared && prepared_fits(model);

    if ((what & VX_MODU_MATERIALS) && !(model->flags & VX_MODF_ALWAYS_PREPARE) && fits) {
        vx_prepared_model *pm = model->prepared;
        for (int g = 0; g < pm->ngroups; g++) {
            vx_prepared_group *grp = &pm->groups[g];
            vx_material *mat = grp->nfaces ? model->faces[grp->face_numbers[0]].material : NULL;
            grp->material = mat;
            grp->stored = mat ? mat->stored : NULL;
        }
    } else {
        if ((what & VX_MODU_FULL_REBUILD_MASK) || !fits || (model->flags & VX_MODF_ALWAYS_PREPARE))
            rebuild(model);
        else
            partial(model, what);
        vx_prepared_model *pm = model->prepared;
        pm->bounds = model->bounds;
        pm->radius = model->radius;
        if (have_sphere && sr < model->radius) {
            pm->centre = sc;
            pm->sphere_radius = sr;
        } else {
            pm->centre.x = pm->centre.y = pm->centre.z = 0.0f;
            pm->sphere_radius = model->radius;
        }
    }

    if (!(model->flags & VX_MODF_UPDATEABLE)) {
        VxResFree(model->vertices);
        VxResFree(model->faces);
        model->vertices = NULL;
        model->faces = NULL;
        model->nvertices = 0;
        model->nfaces = 0;
    }
}
