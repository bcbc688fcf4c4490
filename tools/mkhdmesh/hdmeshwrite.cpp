/*
 * hdmeshwrite.cpp -- the .kmod, .kmor and .kmos encoders, grid shapes, the JSON
 * descriptions and the damaged twins (see hdmeshwrite.h).
 */
#include "tools/mkhdmesh/hdmeshwrite.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "tools/jsonread/jsonread.h"

namespace {

const size_t kRecordBytes = 64;
const size_t kMaterialBytes = 32;

void PutU32(std::string *out, uint32_t v)
{
    char b[4] = {(char)(v & 0xFF), (char)((v >> 8) & 0xFF), (char)((v >> 16) & 0xFF), (char)(v >> 24)};
    out->append(b, 4);
}

void PutF32(std::string *out, float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    PutU32(out, v);
}

uint32_t GetU32(const std::string &s, size_t at)
{
    const uint8_t *p = (const uint8_t *)s.data() + at;
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void SetU32(std::string *s, size_t at, uint32_t v)
{
    std::string b;
    PutU32(&b, v);
    s->replace(at, 4, b);
}

uint32_t Unorm(float v, uint32_t max)
{
    v = std::min(1.0f, std::max(0.0f, v));
    return (uint32_t)lroundf(v * (float)max);
}

uint32_t Pack1010102(float r, float g, float b, float a)
{
    return Unorm(r, 1023) | Unorm(g, 1023) << 10 | Unorm(b, 1023) << 20 | Unorm(a, 3) << 30;
}

uint32_t PackUv(const float uv[2])
{
    return Unorm(uv[0], 65535) | Unorm(uv[1], 65535) << 16;
}

bool Fail(std::string *error, const std::string &text)
{
    if (error)
        *error = text;
    return false;
}

/* Where the fields of a well-formed .kmod are, for the damaged twins. */
struct PartAt {
    size_t subMeshCount, records, vertexBytes, vertexData, indexBytes, indexData, stencilCount, weightCount,
        stencils, end;
};

bool Walk(const std::string &f, std::vector<PartAt> *parts)
{
    if (f.size() < 8 || f.compare(0, 4, "KMOD") != 0)
        return false;
    uint32_t n = GetU32(f, 4);
    size_t at = 8;
    auto need = [&](size_t bytes) { return at + bytes <= f.size(); };
    for (uint32_t p = 0; p < n; p++) {
        PartAt pa{};
        if (!need(4))
            return false;
        pa.subMeshCount = at;
        pa.records = at + 4;
        at = pa.records + (size_t)GetU32(f, pa.subMeshCount) * kRecordBytes;
        if (!need(4))
            return false;
        pa.vertexBytes = at;
        pa.vertexData = at + 4;
        at = pa.vertexData + GetU32(f, pa.vertexBytes);
        if (!need(4))
            return false;
        pa.indexBytes = at;
        pa.indexData = at + 4;
        at = pa.indexData + GetU32(f, pa.indexBytes);
        if (!need(4))
            return false;
        pa.stencilCount = at;
        at += 4;
        uint32_t s = GetU32(f, pa.stencilCount);
        if (s) {
            if (!need(4))
                return false;
            pa.weightCount = at;
            pa.stencils = at + 4;
            at = pa.stencils + (size_t)s * 8 + (size_t)GetU32(f, pa.weightCount) * 16;
        }
        if (at > f.size())
            return false;
        pa.end = at;
        parts->push_back(pa);
    }
    return true;
}

} // namespace

HdmPart HDMESH_Grid(float width, float height, uint32_t cellsX, uint32_t cellsY, const std::string &material)
{
    HdmPart part;
    cellsX = std::max(1u, cellsX);
    cellsY = std::max(1u, cellsY);
    for (uint32_t y = 0; y <= cellsY; y++)
        for (uint32_t x = 0; x <= cellsX; x++) {
            HdmVertex v;
            v.position[0] = width * ((float)x / cellsX - 0.5f);
            v.position[1] = height * (0.5f - (float)y / cellsY);
            v.normal[2] = -1.0f;
            v.uv[0] = (float)x / cellsX;
            v.uv[1] = (float)y / cellsY;
            part.vertices.push_back(v);
        }
    for (uint32_t y = 0; y < cellsY; y++)
        for (uint32_t x = 0; x < cellsX; x++) {
            uint32_t tl = y * (cellsX + 1) + x, tr = tl + 1, bl = tl + cellsX + 1, br = bl + 1;
            /* Clockwise as the viewer sees them: top-left, top-right, bottom-right. */
            uint32_t tri[6] = {tl, tr, br, tl, br, bl};
            part.indices.insert(part.indices.end(), tri, tri + 6);
        }
    HdmSubMesh sm;
    sm.material = material;
    sm.indexCount = (uint32_t)part.indices.size();
    part.subMeshes.push_back(sm);
    return part;
}

HdmPart HDMESH_SubdivisionGrid(uint32_t cellsX, uint32_t cellsY, const std::string &material)
{
    HdmPart part = HDMESH_Grid(1.0f, 1.0f, cellsX, cellsY, material);
    part.subdivision = true;
    cellsX = std::max(1u, cellsX);
    cellsY = std::max(1u, cellsY);
    uint32_t row = cellsX + 1;
    for (uint32_t y = 0; y <= cellsY; y++)
        for (uint32_t x = 0; x <= cellsX; x++) {
            std::vector<HdmWeight> st;
            uint32_t i = y * row + x;
            st.push_back({i, 1.0f, 0.0f, 0.0f});
            /* One-sided differences at the edges: u runs with x, v against y (down the
             * grid), so cross(du, dv) faces the viewer of the -z side. */
            uint32_t x0 = x ? x - 1 : x, x1 = x < cellsX ? x + 1 : x;
            uint32_t y0 = y ? y - 1 : y, y1 = y < cellsY ? y + 1 : y;
            float su = 1.0f / (float)(x1 - x0), sv = 1.0f / (float)(y1 - y0);
            st.push_back({y * row + x1, 0.0f, su, 0.0f});
            st.push_back({y * row + x0, 0.0f, -su, 0.0f});
            st.push_back({y1 * row + x, 0.0f, 0.0f, sv});
            st.push_back({y0 * row + x, 0.0f, 0.0f, -sv});
            part.stencils.push_back(st);
        }
    return part;
}

HdmFrame HDMESH_GridPoints(float width, float height, uint32_t cellsX, uint32_t cellsY, float wave)
{
    HdmFrame points;
    cellsX = std::max(1u, cellsX);
    cellsY = std::max(1u, cellsY);
    for (uint32_t y = 0; y <= cellsY; y++)
        for (uint32_t x = 0; x <= cellsX; x++) {
            float u = (float)x / cellsX;
            points.push_back({width * (u - 0.5f), height * (0.5f - (float)y / cellsY),
                              wave * sinf(u * 6.2831853f)});
        }
    return points;
}

std::vector<HdmSparseRun> HDMESH_SwellingGridRuns(float width, float height, uint32_t cellsX, uint32_t cellsY,
                                                  float base, float swell, uint32_t frames, uint32_t period)
{
    std::vector<HdmSparseRun> runs;
    cellsX = std::max(1u, cellsX);
    cellsY = std::max(1u, cellsY);
    period = std::max(1u, period);
    for (uint32_t f = 0; f < frames; f++) {
        HdmSparseRun run;
        run.key = f;
        const float grow = swell * sinf(3.14159265f * (float)(f % period) / (float)period);
        for (uint32_t y = 0; y <= cellsY; y++)
            for (uint32_t x = 0; x <= cellsX; x++) {
                const float u = (float)x / cellsX, up = 1.0f - (float)y / cellsY; /* row 0 is the top */
                run.points.push_back({width * (u - 0.5f), base + up * (height + grow * sinf(3.14159265f * u)), 0.0f});
            }
        runs.push_back(run);
    }
    return runs;
}

namespace {

struct Vec3 {
    float x, y, z;
};

Vec3 Sub(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Normalised(Vec3 v)
{
    float l = sqrtf(Dot(v, v));
    return l > 0.0f ? Vec3{v.x / l, v.y / l, v.z / l} : Vec3{0, 1, 0};
}

/* The triangles of the shapes gathered by material, three vertices each. */
class ShapeBuilder {
public:
    explicit ShapeBuilder(const HdmShape &shape) : shape_(shape) {}
    /* A corner: position, normal, texture coordinates. */
    HdmVertex Corner(Vec3 p, Vec3 n, float u, float v) const
    {
        HdmVertex out;
        out.position[0] = p.x, out.position[1] = p.y, out.position[2] = p.z;
        out.normal[0] = n.x, out.normal[1] = n.y, out.normal[2] = n.z;
        out.uv[0] = u, out.uv[1] = v;
        memcpy(out.colour, shape_.colour, sizeof out.colour);
        return out;
    }
    /* A triangle turned, if need be, so that the renderer draws it from the side
     * `outward` points to: wound as the map pieces' floors and walls are, whose edge
     * product (b - a) x (c - a) points away from the side that is seen. flat gives it
     * its own face normal. */
    void Triangle(HdmVertex a, HdmVertex b, HdmVertex c, Vec3 outward, bool flat)
    {
        Vec3 pa = {a.position[0], a.position[1], a.position[2]};
        Vec3 pb = {b.position[0], b.position[1], b.position[2]};
        Vec3 pc = {c.position[0], c.position[1], c.position[2]};
        Vec3 n = Cross(Sub(pb, pa), Sub(pc, pa));
        if (Dot(n, n) == 0.0f)
            return; /* a degenerate corner of the shape (a pole, a tip): nothing to draw */
        if (Dot(n, outward) > 0.0f)
            std::swap(b, c);
        else
            n = {-n.x, -n.y, -n.z};
        if (flat) {
            Vec3 f = Normalised(n);
            for (HdmVertex *v : {&a, &b, &c})
                v->normal[0] = f.x, v->normal[1] = f.y, v->normal[2] = f.z;
        }
        vertices.push_back(a);
        vertices.push_back(b);
        vertices.push_back(c);
    }
    std::vector<HdmVertex> vertices;

private:
    const HdmShape &shape_;
};

void BuildBox(const HdmShape &s, ShapeBuilder *out)
{
    const Vec3 c = {s.at[0], s.at[1], s.at[2]};
    const float h[3] = {s.size[0] * 0.5f, s.size[1] * 0.5f, s.size[2] * 0.5f};
    for (int axis = 0; axis < 3; axis++)
        for (int sign = -1; sign <= 1; sign += 2) {
            /* The face across `axis` on the `sign` side, spanned by the other two axes. */
            int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            Vec3 corners[4];
            for (int k = 0; k < 4; k++) {
                float p[3] = {c.x, c.y, c.z};
                p[axis] += sign * h[axis];
                p[ua] += (k & 1 ? 1 : -1) * h[ua];
                p[va] += (k & 2 ? 1 : -1) * h[va];
                corners[k] = {p[0], p[1], p[2]};
            }
            float nn[3] = {0, 0, 0};
            nn[axis] = (float)sign;
            Vec3 n = {nn[0], nn[1], nn[2]};
            HdmVertex v[4];
            for (int k = 0; k < 4; k++)
                v[k] = out->Corner(corners[k], n, (float)(k & 1), (float)((k >> 1) & 1));
            out->Triangle(v[0], v[1], v[3], n, false);
            out->Triangle(v[0], v[3], v[2], n, false);
        }
}

void BuildEllipsoid(const HdmShape &s, ShapeBuilder *out)
{
    const Vec3 c = {s.at[0], s.at[1], s.at[2]};
    const Vec3 r = {s.size[0], s.size[1], s.size[2]};
    const uint32_t n = std::max(3u, s.segments), m = std::max(2u, s.rings);
    auto corner = [&](uint32_t i, uint32_t j) {
        float u = (float)i / (float)n, v = (float)j / (float)m;
        float theta = u * 6.2831853f, phi = v * 3.14159265f;
        /* The poles exactly, so that their rows close without slivers. */
        float ring = j == 0 || j == m ? 0.0f : sinf(phi), height = j == 0 ? 1.0f : j == m ? -1.0f : cosf(phi);
        Vec3 d = {ring * cosf(theta), height, ring * sinf(theta)};
        Vec3 p = {c.x + r.x * d.x, c.y + r.y * d.y, c.z + r.z * d.z};
        /* The surface normal of an ellipsoid: the direction scaled by the inverse radii. */
        Vec3 normal = Normalised({r.x > 0 ? d.x / r.x : 0, r.y > 0 ? d.y / r.y : 0, r.z > 0 ? d.z / r.z : 0});
        return out->Corner(p, normal, u, v);
    };
    for (uint32_t j = 0; j < m; j++)
        for (uint32_t i = 0; i < n; i++) {
            HdmVertex a = corner(i, j), b = corner(i + 1, j), d = corner(i, j + 1), e = corner(i + 1, j + 1);
            Vec3 mid = {(a.position[0] + e.position[0]) * 0.5f - c.x, (a.position[1] + e.position[1]) * 0.5f - c.y,
                        (a.position[2] + e.position[2]) * 0.5f - c.z};
            out->Triangle(a, b, e, mid, s.flat);
            out->Triangle(a, e, d, mid, s.flat);
        }
}

void BuildCone(const HdmShape &s, ShapeBuilder *out)
{
    const Vec3 base = {s.at[0], s.at[1], s.at[2]}, tip = {s.size[0], s.size[1], s.size[2]};
    const Vec3 axis = Normalised(Sub(tip, base));
    /* Two directions across the axis: any vector not along it, crossed twice. */
    Vec3 any = fabsf(axis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    Vec3 u = Normalised(Cross(axis, any)), w = Cross(axis, u);
    const uint32_t n = std::max(3u, s.segments);
    auto rim = [&](uint32_t k) {
        float t = (float)k / (float)n * 6.2831853f;
        float cu = cosf(t) * s.radius, sw = sinf(t) * s.radius;
        return Vec3{base.x + u.x * cu + w.x * sw, base.y + u.y * cu + w.y * sw, base.z + u.z * cu + w.z * sw};
    };
    const Vec3 down = {-axis.x, -axis.y, -axis.z};
    for (uint32_t k = 0; k < n; k++) {
        Vec3 p0 = rim(k), p1 = rim(k + 1);
        Vec3 side = Sub({(p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f, (p0.z + p1.z) * 0.5f}, base);
        float u0 = (float)k / (float)n, u1 = (float)(k + 1) / (float)n;
        out->Triangle(out->Corner(p0, side, u0, 1), out->Corner(p1, side, u1, 1),
                      out->Corner(tip, side, (u0 + u1) * 0.5f, 0), side, true);
        out->Triangle(out->Corner(base, down, 0.5f, 0.5f), out->Corner(p0, down, u0, 1), out->Corner(p1, down, u1, 1),
                      down, true);
    }
}

} // namespace

HdmPart HDMESH_Shapes(const std::vector<HdmShape> &shapes)
{
    std::vector<std::string> order;                  /* materials by first use */
    std::vector<std::vector<HdmVertex>> byMaterial; /* their triangles' corners */
    for (const HdmShape &s : shapes) {
        ShapeBuilder b(s);
        if (s.kind == HdmShape::BOX)
            BuildBox(s, &b);
        else if (s.kind == HdmShape::ELLIPSOID)
            BuildEllipsoid(s, &b);
        else
            BuildCone(s, &b);
        size_t slot = std::find(order.begin(), order.end(), s.material) - order.begin();
        if (slot == order.size()) {
            order.push_back(s.material);
            byMaterial.emplace_back();
        }
        byMaterial[slot].insert(byMaterial[slot].end(), b.vertices.begin(), b.vertices.end());
    }
    HdmPart part;
    for (size_t m = 0; m < order.size(); m++) {
        HdmSubMesh sm;
        sm.material = order[m];
        sm.firstIndex = (uint32_t)part.indices.size();
        for (const HdmVertex &v : byMaterial[m]) {
            part.indices.push_back((uint32_t)part.vertices.size());
            part.vertices.push_back(v);
        }
        sm.indexCount = (uint32_t)part.indices.size() - sm.firstIndex;
        part.subMeshes.push_back(sm);
    }
    return part;
}

bool HDMESH_BuildKmod(const HdmModel &model, std::string *file, std::string *error)
{
    std::string out = "KMOD";
    PutU32(&out, (uint32_t)model.parts.size());
    for (size_t p = 0; p < model.parts.size(); p++) {
        const HdmPart &part = model.parts[p];
        std::string where = "part " + std::to_string(p) + ": ";
        for (uint32_t idx : part.indices)
            if (idx >= part.vertices.size())
                return Fail(error, where + "index " + std::to_string(idx) + " past the vertices");
        if (part.subdivision && part.stencils.size() != part.vertices.size())
            return Fail(error, where + "a subdivision part needs one stencil per vertex");
        PutU32(&out, (uint32_t)part.subMeshes.size());
        for (const HdmSubMesh &sm : part.subMeshes) {
            if (sm.material.size() >= kMaterialBytes)
                return Fail(error, where + "material \"" + sm.material + "\" is longer than 31 bytes");
            if ((uint64_t)sm.firstIndex + sm.indexCount > part.indices.size())
                return Fail(error, where + "a sub-mesh reaches past the indices");
            std::string rec(kRecordBytes, '\0');
            memcpy(&rec[0], sm.material.data(), sm.material.size());
            float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
            for (uint32_t i = 0; i < sm.indexCount; i++) {
                const HdmVertex &v = part.vertices[part.indices[sm.firstIndex + i]];
                for (int k = 0; k < 3; k++) {
                    lo[k] = i ? std::min(lo[k], v.position[k]) : v.position[k];
                    hi[k] = i ? std::max(hi[k], v.position[k]) : v.position[k];
                }
            }
            std::string tail;
            PutU32(&tail, sm.indexCount);
            PutU32(&tail, sm.firstIndex);
            for (float f : lo)
                PutF32(&tail, f);
            for (float f : hi)
                PutF32(&tail, f);
            rec.replace(kMaterialBytes, tail.size(), tail);
            out += rec;
        }
        std::string vertices;
        for (const HdmVertex &v : part.vertices) {
            if (part.subdivision) {
                PutU32(&vertices, PackUv(v.uv));
                continue;
            }
            for (float f : v.position)
                PutF32(&vertices, f);
            PutU32(&vertices, Pack1010102(v.normal[0] * 0.5f + 0.5f, v.normal[1] * 0.5f + 0.5f,
                                          v.normal[2] * 0.5f + 0.5f, 1.0f));
            PutU32(&vertices, PackUv(v.uv));
            PutU32(&vertices, Pack1010102(v.colour[0], v.colour[1], v.colour[2], v.colour[3]));
        }
        PutU32(&out, (uint32_t)vertices.size());
        out += vertices;
        PutU32(&out, (uint32_t)part.indices.size() * 4);
        for (uint32_t idx : part.indices)
            PutU32(&out, idx);
        if (!part.subdivision) {
            PutU32(&out, 0);
            continue;
        }
        std::vector<HdmWeight> all;
        std::string ranges;
        for (const std::vector<HdmWeight> &st : part.stencils) {
            PutU32(&ranges, (uint32_t)all.size());
            PutU32(&ranges, (uint32_t)st.size());
            all.insert(all.end(), st.begin(), st.end());
        }
        PutU32(&out, (uint32_t)part.stencils.size());
        PutU32(&out, (uint32_t)all.size());
        out += ranges;
        for (const HdmWeight &w : all)
            PutU32(&out, w.point);
        for (const HdmWeight &w : all)
            PutF32(&out, w.weight);
        for (const HdmWeight &w : all)
            PutF32(&out, w.du);
        for (const HdmWeight &w : all)
            PutF32(&out, w.dv);
    }
    *file = out;
    return true;
}

namespace {

bool PutPoints(std::string *out, const HdmFrame &points, std::string *error)
{
    for (const std::vector<float> &p : points) {
        if (p.size() != 3)
            return Fail(error, "a control point needs three numbers");
        for (float f : p)
            PutF32(out, f);
        PutF32(out, 0.0f);
    }
    return true;
}

} // namespace

bool HDMESH_BuildKmor(const std::vector<HdmFrame> &frames, std::string *file, std::string *error)
{
    if (frames.empty() || frames[0].empty())
        return Fail(error, "a morph animation needs frames of control points");
    std::string out = "KMOR";
    PutU32(&out, (uint32_t)frames.size());
    PutU32(&out, (uint32_t)frames[0].size());
    for (const HdmFrame &f : frames) {
        if (f.size() != frames[0].size())
            return Fail(error, "every frame needs the same number of control points");
        if (!PutPoints(&out, f, error))
            return false;
    }
    *file = out;
    return true;
}

bool HDMESH_BuildKmos(const std::vector<std::vector<HdmSparseRun>> &meshes, std::string *file, std::string *error)
{
    std::string out = "KMOS", entries;
    PutU32(&out, (uint32_t)meshes.size());
    uint32_t offset = 0;
    for (const std::vector<HdmSparseRun> &runs : meshes) {
        PutU32(&out, (uint32_t)runs.size());
        for (const HdmSparseRun &run : runs) {
            PutU32(&out, run.key);
            PutU32(&out, offset);
            PutU32(&out, (uint32_t)run.points.size());
            offset += (uint32_t)run.points.size();
            if (!PutPoints(&entries, run.points, error))
                return false;
        }
    }
    *file = out + entries;
    return true;
}

/* ---------------------------------------------------------------------------------- */
/* Descriptions                                                                         */

namespace {

using jsonread::Value;

void Floats(const Value &v, const std::string &path, float *out, size_t n)
{
    if (!v.IsArray() || v.Size() != n)
        throw jsonread::Error(path + ": expected " + std::to_string(n) + " numbers");
    for (size_t i = 0; i < n; i++)
        out[i] = (float)jsonread::Number(v[(rapidjson::SizeType)i], jsonread::At(path, i));
}

HdmFrame Points(const Value &v, const std::string &path, float scale)
{
    if (!v.IsArray())
        throw jsonread::Error(path + ": expected an array of points");
    HdmFrame frame;
    for (rapidjson::SizeType i = 0; i < v.Size(); i++) {
        float p[3];
        Floats(v[i], jsonread::At(path, i), p, 3);
        frame.push_back({p[0] * scale, p[1] * scale, p[2] * scale});
    }
    return frame;
}

/* [{"box" | "ellipsoid" | "cone": {...}}...] (see mkhdmesh --help). */
std::vector<HdmShape> ReadShapes(const Value &list, const std::string &path, float scale)
{
    static const struct {
        const char *key;
        HdmShape::Kind kind;
        const char *at, *size;
    } kinds[] = {{"box", HdmShape::BOX, "centre", "size"},
                 {"ellipsoid", HdmShape::ELLIPSOID, "centre", "radii"},
                 {"cone", HdmShape::CONE, "base", "tip"}};
    std::vector<HdmShape> shapes;
    for (rapidjson::SizeType i = 0; i < list.Size(); i++) {
        std::string sp = jsonread::At(path, i);
        const Value *body = nullptr;
        HdmShape s;
        for (const auto &k : kinds)
            if (const Value *b = jsonread::Find(list[i], k.key)) {
                body = b;
                s.kind = k.kind;
                sp = sp + "." + k.key;
                Floats(jsonread::Array(*b, k.at, sp), jsonread::At(sp, k.at), s.at, 3);
                Floats(jsonread::Array(*b, k.size, sp), jsonread::At(sp, k.size), s.size, 3);
            }
        if (!body)
            throw jsonread::Error(sp + ": expected a box, an ellipsoid or a cone");
        for (int k = 0; k < 3; k++) {
            s.at[k] *= scale;
            s.size[k] *= scale;
        }
        s.radius = (float)jsonread::NumberOr(*body, "radius", sp, 0.5) * scale;
        uint32_t defaultSegments = s.kind == HdmShape::CONE ? 6 : 12;
        s.segments = (uint32_t)jsonread::IntegerOr(*body, "segments", sp, 3, 64, defaultSegments);
        s.rings = (uint32_t)jsonread::IntegerOr(*body, "rings", sp, 2, 32, 8);
        if (const Value *f = jsonread::Find(*body, "flat"))
            s.flat = f->IsBool() && f->GetBool();
        if (const Value *m = jsonread::Find(*body, "material"))
            s.material = jsonread::Text(*m, sp + ".material");
        if (const Value *c = jsonread::Find(*body, "colour")) {
            if (c->IsArray() && c->Size() == 3)
                Floats(*c, sp + ".colour", s.colour, 3);
            else
                Floats(*c, sp + ".colour", s.colour, 4);
        }
        shapes.push_back(s);
    }
    return shapes;
}

HdmPart ReadPartJson(const Value &v, const std::string &path, float scale)
{
    HdmPart part;
    if (const Value *grid = jsonread::Find(v, "grid")) {
        std::string gp = path + ".grid";
        float size[2] = {1, 1};
        if (const Value *s = jsonread::Find(*grid, "size"))
            Floats(*s, gp + ".size", size, 2);
        size[0] *= scale;
        size[1] *= scale;
        uint32_t cx = (uint32_t)jsonread::IntegerOr(*grid, "cellsX", gp, 1, 256, 1);
        uint32_t cy = (uint32_t)jsonread::IntegerOr(*grid, "cellsY", gp, 1, 256, 1);
        std::string material;
        if (const Value *m = jsonread::Find(*grid, "material"))
            material = jsonread::Text(*m, gp + ".material");
        bool sub = false;
        if (const Value *s = jsonread::Find(*grid, "subdivision"))
            sub = s->IsBool() && s->GetBool();
        part = sub ? HDMESH_SubdivisionGrid(cx, cy, material) : HDMESH_Grid(size[0], size[1], cx, cy, material);
        return part;
    }
    if (jsonread::Find(v, "shapes"))
        return HDMESH_Shapes(ReadShapes(jsonread::Array(v, "shapes", path), path + ".shapes", scale));
    const Value &verts = jsonread::Array(v, "vertices", path);
    for (rapidjson::SizeType i = 0; i < verts.Size(); i++) {
        std::string vp = jsonread::At(path + ".vertices", i);
        HdmVertex hv;
        if (const Value *p = jsonread::Find(verts[i], "p"))
            Floats(*p, vp + ".p", hv.position, 3);
        for (float &f : hv.position)
            f *= scale;
        if (const Value *n = jsonread::Find(verts[i], "n"))
            Floats(*n, vp + ".n", hv.normal, 3);
        if (const Value *t = jsonread::Find(verts[i], "uv"))
            Floats(*t, vp + ".uv", hv.uv, 2);
        if (const Value *c = jsonread::Find(verts[i], "c"))
            Floats(*c, vp + ".c", hv.colour, 4);
        part.vertices.push_back(hv);
    }
    const Value &idx = jsonread::Array(v, "indices", path);
    for (rapidjson::SizeType i = 0; i < idx.Size(); i++)
        part.indices.push_back(
            (uint32_t)jsonread::Integer(idx[i], jsonread::At(path + ".indices", i), 0, UINT32_MAX));
    const Value &subs = jsonread::Array(v, "subMeshes", path);
    for (rapidjson::SizeType i = 0; i < subs.Size(); i++) {
        std::string sp = jsonread::At(path + ".subMeshes", i);
        HdmSubMesh sm;
        if (const Value *m = jsonread::Find(subs[i], "material"))
            sm.material = jsonread::Text(*m, sp + ".material");
        sm.firstIndex = (uint32_t)jsonread::IntegerOr(subs[i], "first", sp, 0, UINT32_MAX, 0);
        sm.indexCount = (uint32_t)jsonread::IntegerOr(subs[i], "count", sp, 0, UINT32_MAX,
                                                      (long long)part.indices.size() - sm.firstIndex);
        part.subMeshes.push_back(sm);
    }
    const Value &stencils = jsonread::Array(v, "stencils", path, false);
    part.subdivision = stencils.Size() > 0;
    for (rapidjson::SizeType i = 0; i < stencils.Size(); i++) {
        std::string sp = jsonread::At(path + ".stencils", i);
        if (!stencils[i].IsArray())
            throw jsonread::Error(sp + ": expected an array of [point, weight, du, dv]");
        std::vector<HdmWeight> st;
        for (rapidjson::SizeType k = 0; k < stencils[i].Size(); k++) {
            float w[4];
            Floats(stencils[i][k], jsonread::At(sp, k), w, 4);
            st.push_back({(uint32_t)w[0], w[1], w[2], w[3]});
        }
        part.stencils.push_back(st);
    }
    return part;
}

} // namespace

bool HDMESH_FromJson(const std::string &kind, const std::string &jsonPath, std::string *file, std::string *error)
{
    try {
        rapidjson::Document doc = jsonread::ReadFile(jsonPath);
        /* Positions may be written in fractions of a render unit ("unit": 4096 takes the
         * legacy 20.12 numbers); the file holds render units. */
        double unit = jsonread::NumberOr(doc, "unit", "", 1.0);
        if (!(unit > 0.0))
            throw jsonread::Error("unit: a positive number is expected");
        const float scale = (float)(1.0 / unit);
        if (kind == "kmod") {
            HdmModel model;
            const Value &parts = jsonread::Array(doc, "parts", "");
            for (rapidjson::SizeType i = 0; i < parts.Size(); i++)
                model.parts.push_back(ReadPartJson(parts[i], jsonread::At("parts", i), scale));
            return HDMESH_BuildKmod(model, file, error);
        }
        if (kind == "kmor") {
            std::vector<HdmFrame> frames;
            const Value &fs = jsonread::Array(doc, "frames", "", false);
            for (rapidjson::SizeType i = 0; i < fs.Size(); i++)
                frames.push_back(Points(fs[i], jsonread::At("frames", i), scale));
            if (const Value *grid = jsonread::Find(doc, "grid")) {
                /* Frames of a subdivision grid's points: a wave growing frame by frame. */
                uint32_t cx = (uint32_t)jsonread::IntegerOr(*grid, "cellsX", "grid", 1, 256, 1);
                uint32_t cy = (uint32_t)jsonread::IntegerOr(*grid, "cellsY", "grid", 1, 256, 1);
                uint32_t n = (uint32_t)jsonread::IntegerOr(*grid, "frames", "grid", 1, 1024, 1);
                float size[2] = {1, 1};
                if (const Value *s = jsonread::Find(*grid, "size"))
                    Floats(*s, "grid.size", size, 2);
                double wave = jsonread::NumberOr(*grid, "wave", "grid", 0.0) * scale;
                for (uint32_t f = 0; f < n; f++)
                    frames.push_back(
                        HDMESH_GridPoints(size[0] * scale, size[1] * scale, cx, cy, (float)(wave * f / n)));
            }
            return HDMESH_BuildKmor(frames, file, error);
        }
        if (kind == "kmos") {
            std::vector<std::vector<HdmSparseRun>> meshes;
            const Value &ms = jsonread::Array(doc, "meshes", "");
            for (rapidjson::SizeType m = 0; m < ms.Size(); m++) {
                std::string mp = jsonread::At("meshes", m);
                if (const Value *grid = ms[m].IsObject() ? jsonread::Find(ms[m], "grid") : nullptr) {
                    /* A swelling subdivision grid, one run per frame. */
                    const std::string gp = mp + ".grid";
                    float size[2] = {1, 1};
                    if (const Value *sz = jsonread::Find(*grid, "size"))
                        Floats(*sz, gp + ".size", size, 2);
                    const uint32_t cx = (uint32_t)jsonread::IntegerOr(*grid, "cellsX", gp, 1, 256, 1);
                    const uint32_t cy = (uint32_t)jsonread::IntegerOr(*grid, "cellsY", gp, 1, 256, 1);
                    const uint32_t n = (uint32_t)jsonread::IntegerOr(*grid, "frames", gp, 1, 4096, 1);
                    const uint32_t period = (uint32_t)jsonread::IntegerOr(*grid, "period", gp, 1, 4096, n);
                    const double base = jsonread::NumberOr(*grid, "base", gp, 0.0) * scale;
                    const double swell = jsonread::NumberOr(*grid, "swell", gp, 0.0) * scale;
                    meshes.push_back(HDMESH_SwellingGridRuns(size[0] * scale, size[1] * scale, cx, cy, (float)base,
                                                             (float)swell, n, period));
                    continue;
                }
                if (!ms[m].IsArray())
                    throw jsonread::Error(mp + ": expected an array of runs or a grid");
                std::vector<HdmSparseRun> runs;
                for (rapidjson::SizeType i = 0; i < ms[m].Size(); i++) {
                    std::string rp = jsonread::At(mp, i);
                    HdmSparseRun run;
                    run.key = (uint32_t)jsonread::IntegerOr(ms[m][i], "key", rp, 0, UINT32_MAX, 0);
                    run.points = Points(jsonread::Array(ms[m][i], "points", rp), rp + ".points", scale);
                    runs.push_back(run);
                }
                meshes.push_back(runs);
            }
            return HDMESH_BuildKmos(meshes, file, error);
        }
        return Fail(error, "unknown kind \"" + kind + "\" (kmod, kmor or kmos)");
    } catch (const jsonread::Error &e) {
        return Fail(error, jsonPath + ": " + e.what());
    }
}

bool HDMESH_FromLegacyModelSet(const std::string &jsonPath, const HdmLegacyOptions &options, HdmModel *out,
                               std::string *error)
{
    try {
        rapidjson::Document doc = jsonread::ReadFile(jsonPath);
        HdmModel model;
        const Value &models = jsonread::Array(doc, "models", "");
        for (rapidjson::SizeType i = 0; i < models.Size(); i++) {
            std::string p = jsonread::At("models", i);
            const Value &vertices = jsonread::Array(models[i], "vertices", p);
            const Value &normals = jsonread::Array(models[i], "normals", p, false);
            const Value &faces = jsonread::Array(models[i], "faces", p, false);
            HdmPart part;
            std::vector<std::string> order;                   /* legacy materials by first use */
            std::vector<std::vector<uint32_t>> byMaterial;    /* their triangles' indices */
            for (rapidjson::SizeType k = 0; k < faces.Size(); k++) {
                std::string q = jsonread::At(p + ".faces", k);
                std::string legacy;
                if (const Value *m = jsonread::Find(faces[k], "material"))
                    legacy = jsonread::Text(*m, q + ".material");
                const Value &v = jsonread::Array(faces[k], "v", q);
                if (v.Size() != 3 && v.Size() != 4)
                    throw jsonread::Error(q + ".v: three or four vertex indices are expected");
                static const float uvs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
                uint32_t base = (uint32_t)part.vertices.size();
                for (rapidjson::SizeType c = 0; c < v.Size(); c++) {
                    std::string vp = q + ".v";
                    size_t at = (size_t)jsonread::Integer(v[c], vp, 0, (long long)vertices.Size() - 1);
                    HdmVertex hv;
                    Floats(vertices[(rapidjson::SizeType)at], jsonread::At(p + ".vertices", at), hv.position, 3);
                    for (float &f : hv.position)
                        f *= options.scale;
                    if (normals.Size()) {
                        if (at >= normals.Size())
                            throw jsonread::Error(p + ".normals: one per vertex is expected");
                        Floats(normals[(rapidjson::SizeType)at], jsonread::At(p + ".normals", at), hv.normal, 3);
                        for (float &f : hv.normal)
                            f /= 4096.0f;
                    } else {
                        hv.normal[0] = 0, hv.normal[1] = 1, hv.normal[2] = 0;
                    }
                    hv.uv[0] = uvs[c][0];
                    hv.uv[1] = uvs[c][1];
                    part.vertices.push_back(hv);
                }
                size_t slot = std::find(order.begin(), order.end(), legacy) - order.begin();
                if (slot == order.size()) {
                    order.push_back(legacy);
                    byMaterial.emplace_back();
                }
                uint32_t tri[6] = {base, base + 1, base + 2, base + 1, base + 3, base + 2};
                if (v.Size() == 3)
                    byMaterial[slot].insert(byMaterial[slot].end(), tri, tri + 3);
                else /* Z order: around the quad is 0, 1, 3, 2 */
                    byMaterial[slot].insert(byMaterial[slot].end(), tri, tri + 6);
            }
            for (size_t m = 0; m < order.size(); m++) {
                HdmSubMesh sm;
                sm.material = options.defaultMaterial;
                for (const auto &pair : options.materials)
                    if (pair.first == order[m])
                        sm.material = pair.second;
                sm.firstIndex = (uint32_t)part.indices.size();
                sm.indexCount = (uint32_t)byMaterial[m].size();
                part.indices.insert(part.indices.end(), byMaterial[m].begin(), byMaterial[m].end());
                part.subMeshes.push_back(sm);
            }
            model.parts.push_back(part);
        }
        for (const HdmLegacyOptions::Subdivided &sub : options.subdivided) {
            if (sub.model >= model.parts.size())
                throw jsonread::Error("model " + std::to_string(sub.model) + " to subdivide is not in the set");
            HdmPart &part = model.parts[sub.model];
            const std::string material = part.subMeshes.empty() ? options.defaultMaterial : part.subMeshes[0].material;
            part = HDMESH_SubdivisionGrid(sub.cellsX, sub.cellsY, material);
        }
        *out = model;
        return true;
    } catch (const jsonread::Error &e) {
        return Fail(error, jsonPath + ": " + e.what());
    }
}

/* ---------------------------------------------------------------------------------- */
/* Damaged twins                                                                        */

std::vector<std::string> HDMESH_KmodCorruptionKinds()
{
    return {"magic",        "truncate",      "part-count",  "submesh-count", "vertex-bytes",
            "index-bytes",  "index-range",   "submesh-range", "material-unterminated", "stencil-range"};
}

bool HDMESH_CorruptKmod(const std::string &good, const std::string &kind, std::string *out, std::string *error)
{
    std::vector<PartAt> parts;
    if (!Walk(good, &parts) || parts.empty())
        return Fail(error, "the good file is not a .kmod with parts");
    std::string f = good;
    const PartAt &last = parts.back();
    const PartAt *plain = nullptr, *sub = nullptr;
    for (const PartAt &p : parts) {
        if (!plain && GetU32(f, p.stencilCount) == 0 && GetU32(f, p.indexBytes) && GetU32(f, p.subMeshCount))
            plain = &p;
        if (!sub && GetU32(f, p.stencilCount))
            sub = &p;
    }
    if (kind == "magic") {
        f.replace(0, 4, "KMOT");
    } else if (kind == "truncate") {
        f.resize((last.vertexData + last.end) / 2);
    } else if (kind == "part-count") {
        SetU32(&f, 4, GetU32(f, 4) + 1);
    } else if (kind == "submesh-count") {
        SetU32(&f, parts[0].subMeshCount, 0x7FFFFFFF);
    } else if (kind == "vertex-bytes") {
        SetU32(&f, parts[0].vertexBytes, (uint32_t)(f.size() - parts[0].vertexData + 4));
    } else if (kind == "index-bytes") {
        if (!plain)
            return Fail(error, "the good file has no plain part with indices");
        SetU32(&f, plain->indexBytes, GetU32(f, plain->indexBytes) - 2);
    } else if (kind == "index-range") {
        if (!plain)
            return Fail(error, "the good file has no plain part with indices");
        SetU32(&f, plain->indexData, GetU32(f, plain->vertexBytes) / 24);
    } else if (kind == "submesh-range") {
        if (!plain)
            return Fail(error, "the good file has no plain part with sub-meshes");
        /* The first sub-mesh starts at the end of the indices. */
        SetU32(&f, plain->records + 36, GetU32(f, plain->indexBytes) / 4);
    } else if (kind == "material-unterminated") {
        if (!GetU32(f, parts[0].subMeshCount))
            return Fail(error, "the first part has no sub-mesh");
        f.replace(parts[0].records, kMaterialBytes, std::string(kMaterialBytes, 'x'));
    } else if (kind == "stencil-range") {
        if (!sub)
            return Fail(error, "the good file has no subdivision part");
        uint32_t w = GetU32(f, sub->weightCount);
        SetU32(&f, sub->stencils, w); /* first weight of stencil 0 at the end */
    } else {
        return Fail(error, "unknown corruption \"" + kind + "\"");
    }
    *out = f;
    return true;
}
