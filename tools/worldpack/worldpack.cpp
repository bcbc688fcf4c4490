/*
 * worldpack -- writes the legacy world data of the sample game from readable JSON:
 * level maps (".MAP"), model sets (".mod"), vertex animations (".ANI") and the
 * camera behaviour of a level style (".cam").
 *
 *   worldpack map SOURCE.json OUT.MAP [--corrupt truncate|count|offset]
 *   worldpack mod SOURCE.json OUT.mod [--corrupt truncate|count]
 *   worldpack ani SOURCE.json OUT.ANI [--corrupt truncate|count]
 *   worldpack cam SOURCE.json OUT.cam [--corrupt truncate]
 *
 * The --corrupt forms write the broken twin of a good file for the readers' tests:
 * "truncate" cuts the file short, "count" makes a count larger than the bytes behind
 * it, "offset" (maps) makes a skip point past the end of the body.
 *
 * Units of the sources (see data/world/README.md): positions of objects, waypoints and
 * lights and light radii in world units (written as 16.16); pieces and doors in grid
 * cells and height steps; model radii in world units (written as 20.12); vertices,
 * normals, matrices and collision values as the raw integers of the file; animation
 * offsets in steps of 1/1024 (-512..511). A model set with "short_faces": true writes
 * the 20-byte faces of the camera collision sets (bytes 64..83 of a full face). A
 * ".cam" source maps track model numbers to camera model numbers ("camera_models",
 * index = track model) with "default" for the rest of the 256 bytes.
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/jsonread/jsonread.h"


namespace {

using jsonread::Array;
using jsonread::Error;
using jsonread::Integer;
using jsonread::Number;
using jsonread::Value;

std::string where(const std::string &path, const char *key)
{
    return jsonread::At(path, key);
}

int64_t intField(const Value &obj, const char *key, const std::string &path, int64_t lo, int64_t hi, int64_t dflt)
{
    return jsonread::IntegerOr(obj, key, path, lo, hi, dflt);
}

/* A little-endian byte writer that remembers where fields were put. */
struct Out {
    std::vector<uint8_t> bytes;
    size_t here() const { return bytes.size(); }
    void u8(uint32_t v) { bytes.push_back((uint8_t)v); }
    void u16(uint32_t v)
    {
        u8(v & 0xff);
        u8((v >> 8) & 0xff);
    }
    void u32(uint32_t v)
    {
        u16(v & 0xffff);
        u16(v >> 16);
    }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void text(const std::string &s, size_t width)
    {
        for (size_t i = 0; i < width; i++)
            u8(i < s.size() ? (uint8_t)s[i] : 0);
    }
    void put16(size_t at, uint32_t v)
    {
        bytes[at] = v & 0xff;
        bytes[at + 1] = (v >> 8) & 0xff;
    }
    void put32(size_t at, uint32_t v)
    {
        put16(at, v & 0xffff);
        put16(at + 2, v >> 16);
    }
};

std::string text(const Value &obj, const char *key, const std::string &path)
{
    const Value *v = jsonread::Find(obj, key);
    if (!v || !v->IsString())
        throw Error(where(path, key) + ": a text is expected");
    return v->GetString();
}

std::vector<int64_t> ints(const Value &obj, const char *key, const std::string &path, size_t count, int64_t lo,
                          int64_t hi, bool required = true)
{
    const Value &a = Array(obj, key, path, required);
    if (a.Size() == 0 && !required)
        return std::vector<int64_t>(count, 0);
    if (a.Size() != count)
        throw Error(where(path, key) + ": " + std::to_string(count) + " values are expected");
    std::vector<int64_t> out;
    for (rapidjson::SizeType i = 0; i < a.Size(); i++)
        out.push_back(Integer(a[i], where(path, key) + "[" + std::to_string(i) + "]", lo, hi));
    return out;
}

/* World units as 16.16 in an i32. */
uint32_t fixed16(double units, const std::string &path)
{
    double v = nearbyint(units * 65536.0);
    if (v < INT32_MIN || v > INT32_MAX)
        throw Error(path + ": too far for a 16.16 value");
    return (uint32_t)(int32_t)v;
}

std::vector<uint32_t> position16(const Value &obj, const char *key, const std::string &path)
{
    const Value &a = Array(obj, key, path);
    if (a.Size() != 3)
        throw Error(where(path, key) + ": x, y, z are expected");
    std::vector<uint32_t> out;
    for (rapidjson::SizeType i = 0; i < 3; i++)
        out.push_back(fixed16(Number(a[i], where(path, key)), where(path, key)));
    return out;
}

rapidjson::Document readSource(const char *file)
{
    rapidjson::Document doc = jsonread::ReadFile(file);
    if (!doc.IsObject())
        throw Error("an object is expected at the top");
    return doc;
}

/* Where the corrupt forms patch a file. */
struct Marks {
    size_t count = SIZE_MAX;      /* a count to make too large */
    uint32_t countValue = 0;      /* the value it gets */
    int countWidth = 2;           /* its width in bytes */
    size_t skip = SIZE_MAX;       /* a skip byte (maps) */
};

/* ---- level maps ---- */

Out writeMap(const Value &doc, Marks &marks)
{
    Out body;
    const int version = (int)intField(doc, "version", "", 0, 65535, 21);
    body.u16(version);
    body.u16(intField(doc, "platform", "", 0, 65535, 0));
    const int skip1 = (int)intField(doc, "skip1", "", 0, 255, 0);
    body.u8(skip1);
    body.zeros(skip1);

    const Value &objects = Array(doc, "objects", "", false);
    uint32_t waypoints = 0;
    for (rapidjson::SizeType i = 0; i < objects.Size(); i++)
        waypoints += Array(objects[i], "path", "objects[" + std::to_string(i) + "]", false).Size();
    body.u16(intField(doc, "waypoint_count", "", 0, 65535, waypoints));
    for (int64_t w : ints(doc, "words", "", 3, 0, 65535, false))
        body.u16((uint32_t)w);
    body.u16(intField(doc, "style", "", 0, 65535, 0));
    for (int64_t v : ints(doc, "values", "", 6, 0, UINT32_MAX, false))
        body.u32((uint32_t)v);
    body.zeros(2);
    const Value &pieces = Array(doc, "pieces", "");
    body.u16(pieces.Size());
    const int skip2 = (int)intField(doc, "skip2", "", 0, 255, 0);
    marks.skip = body.here();
    body.u8(skip2);
    body.zeros(skip2);
    body.u16(intField(doc, "start_angle", "", 0, 65535, 0));

    for (rapidjson::SizeType i = 0; i < pieces.Size(); i++) {
        std::string p = "pieces[" + std::to_string(i) + "]";
        std::vector<int64_t> cell = ints(pieces[i], "cell", p, 2, 0, 65535);
        body.u16((uint32_t)cell[0]);
        body.u16((uint32_t)intField(pieces[i], "step", p, 0, 65535, 0));
        body.u16((uint32_t)cell[1]);
        body.u16((uint32_t)intField(pieces[i], "angle", p, -32768, 65535, 0));
        body.u16((uint32_t)intField(pieces[i], "model", p, 0, 65535, 0));
        if (version > 20)
            body.zeros(4);
    }

    marks.count = body.here();
    marks.countValue = 0xffff;
    marks.countWidth = 2;
    body.u16(objects.Size());
    for (rapidjson::SizeType i = 0; i < objects.Size(); i++) {
        std::string p = "objects[" + std::to_string(i) + "]";
        const Value &o = objects[i];
        const Value &params = Array(o, "params", p, false);
        if (params.Size() > 8)
            throw Error(p + ".params: at most 8 values");
        for (rapidjson::SizeType k = 0; k < 8; k++)
            body.u32(k < params.Size() ? (uint32_t)Integer(params[k], p + ".params", INT32_MIN, UINT32_MAX) : 0);
        for (uint32_t v : position16(o, "pos", p))
            body.u32(v);
        for (int64_t a : ints(o, "angles", p, 3, 0, 65535, false))
            body.u16((uint32_t)a);
        std::string name = text(o, "name", p);
        if (name.size() > 255)
            throw Error(p + ".name: longer than 255 bytes");
        body.u8(name.size());
        body.text(name, name.size());
        const Value &path = Array(o, "path", p, false);
        body.u16(path.Size());
        for (rapidjson::SizeType k = 0; k < path.Size(); k++) {
            std::string q = p + ".path[" + std::to_string(k) + "]";
            for (uint32_t v : position16(path[k], "pos", q))
                body.u32(v);
            body.u32((uint32_t)intField(path[k], "value", q, INT32_MIN, UINT32_MAX, 0));
        }
    }

    const Value &doors = Array(doc, "doors", "", false);
    body.u16(doors.Size());
    for (rapidjson::SizeType i = 0; i < doors.Size(); i++) {
        std::string p = "doors[" + std::to_string(i) + "]";
        std::vector<int64_t> cell = ints(doors[i], "cell", p, 2, 0, 65535);
        body.u16((uint32_t)cell[0]);
        body.u16((uint32_t)intField(doors[i], "step", p, 0, 65535, 0));
        body.u16((uint32_t)cell[1]);
        body.u16((uint32_t)intField(doors[i], "world", p, 0, 65535, 0));
        body.u16((uint32_t)intField(doors[i], "sublevel", p, 0, 65535, 0));
        body.u16((uint32_t)intField(doors[i], "flags", p, 0, 65535, 0));
        body.u16((uint32_t)intField(doors[i], "link", p, 0, 65535, 0));
    }

    const Value &lights = Array(doc, "lights", "", false);
    body.u16(lights.Size());
    for (rapidjson::SizeType i = 0; i < lights.Size(); i++) {
        std::string p = "lights[" + std::to_string(i) + "]";
        for (uint32_t v : position16(lights[i], "pos", p))
            body.u32(v);
        for (int64_t c : ints(lights[i], "colour", p, 3, 0, 255))
            body.u8((uint32_t)c);
        body.u8(0);
        const Value *inner = jsonread::Find(lights[i], "inner");
        const Value *outer = jsonread::Find(lights[i], "outer");
        if (!inner || !outer)
            throw Error(p + ": inner and outer radii are expected");
        body.u32(fixed16(Number(*inner, p + ".inner"), p + ".inner"));
        body.u32(fixed16(Number(*outer, p + ".outer"), p + ".outer"));
    }

    const Value &directional = Array(doc, "directional", "");
    if (directional.Size() != 3)
        throw Error("directional: three lights are expected");
    for (rapidjson::SizeType i = 0; i < 3; i++) {
        std::string p = "directional[" + std::to_string(i) + "]";
        for (int64_t d : ints(directional[i], "dir", p, 3, -32768, 32767))
            body.u16((uint32_t)d);
        body.u16(0);
        for (int64_t c : ints(directional[i], "colour", p, 3, 0, 255))
            body.u8((uint32_t)c);
        body.u8(0);
    }
    for (int64_t c : ints(doc, "ambient", "", 3, 0, 255))
        body.u8((uint32_t)c);

    Out file;
    file.u32(body.bytes.size());
    file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
    marks.count += 4;
    marks.skip += 4;
    return file;
}

/* ---- model sets ---- */

Out writeModelSet(const Value &doc, Marks &marks)
{
    Out out;
    const Value &models = Array(doc, "models", "");
    const bool collision = jsonread::Find(doc, "collision") && (*jsonread::Find(doc, "collision")).IsBool() && (*jsonread::Find(doc, "collision")).GetBool();
    const bool shortFaces =
        jsonread::Find(doc, "short_faces") && (*jsonread::Find(doc, "short_faces")).IsBool() && (*jsonread::Find(doc, "short_faces")).GetBool();
    out.u16(models.Size());
    out.u16(collision ? 1 : 0);
    for (rapidjson::SizeType i = 0; i < models.Size(); i++) {
        std::string p = "models[" + std::to_string(i) + "]";
        const Value &m = models[i];
        const Value *radius = jsonread::Find(m, "radius");
        if (!radius)
            throw Error(p + ".radius: missing");
        double r = nearbyint(Number(*radius, p + ".radius") * 4096.0);
        if (r < 0 || r > UINT32_MAX)
            throw Error(p + ".radius: out of range");
        out.u32((uint32_t)r);
        for (int64_t c : ints(m, "centre", p, 3, -32768, 32767, false))
            out.u16((uint32_t)c);
        out.u16((uint32_t)intField(m, "faces_camera", p, 0, 1, 0));
        out.zeros(64);

        const Value &vertices = Array(m, "vertices", p);
        const Value &normals = Array(m, "normals", p, false);
        if (normals.Size() != 0 && normals.Size() != vertices.Size())
            throw Error(p + ".normals: one per vertex is expected");
        out.u32(vertices.Size());
        for (rapidjson::SizeType k = 0; k < vertices.Size(); k++) {
            std::string q = p + ".vertices[" + std::to_string(k) + "]";
            if (!vertices[k].IsArray() || vertices[k].Size() != 3)
                throw Error(q + ": x, y, z are expected");
            for (rapidjson::SizeType c = 0; c < 3; c++)
                out.u16((uint32_t)Integer(vertices[k][c], q, -32768, 32767));
            out.u16(0);
        }
        for (rapidjson::SizeType k = 0; k < vertices.Size(); k++) {
            if (normals.Size() == 0) { /* straight up */
                out.u16(0), out.u16(4096), out.u16(0), out.u16(0);
                continue;
            }
            std::string q = p + ".normals[" + std::to_string(k) + "]";
            if (!normals[k].IsArray() || normals[k].Size() != 3)
                throw Error(q + ": x, y, z are expected");
            for (rapidjson::SizeType c = 0; c < 3; c++)
                out.u16((uint32_t)Integer(normals[k][c], q, -32768, 32767));
            out.u16(0);
        }

        const Value &faces = Array(m, "faces", p, false);
        if (i == 0) {
            marks.count = out.here();
            marks.countValue = 0x7fffffff;
            marks.countWidth = 4;
        }
        out.u32(faces.Size());
        for (rapidjson::SizeType k = 0; k < faces.Size(); k++) {
            std::string q = p + ".faces[" + std::to_string(k) + "]";
            if (!shortFaces) {
                std::string material = text(faces[k], "material", q);
                if (material.size() > 63)
                    throw Error(q + ".material: longer than 63 bytes");
                out.text(material, 64);
            }
            out.zeros(8);
            const Value &v = Array(faces[k], "v", q);
            if (v.Size() != 3 && v.Size() != 4)
                throw Error(q + ".v: three or four vertex indices are expected");
            for (rapidjson::SizeType c = 0; c < 4; c++)
                out.u16(c < v.Size() ? (uint32_t)Integer(v[c], q + ".v", 0, (int64_t)vertices.Size() - 1) : 0);
            out.zeros(3);
            const Value *mirror = jsonread::Find(faces[k], "mirror");
            out.u8((v.Size() == 4 ? 8 : 0) | (mirror && mirror->IsBool() && mirror->GetBool() ? 16 : 0));
        }

        const Value &floors = Array(m, "floors", p, false);
        const Value &walls = Array(m, "walls", p, false);
        if (!collision) {
            if (floors.Size() || walls.Size())
                throw Error(p + ": collision polygons in a set without \"collision\": true");
            continue;
        }
        out.u16(floors.Size());
        out.u16(walls.Size());
        for (int group = 0; group < 2; group++) {
            const Value &polys = group == 0 ? floors : walls;
            for (rapidjson::SizeType k = 0; k < polys.Size(); k++) {
                std::string q = p + (group == 0 ? ".floors[" : ".walls[") + std::to_string(k) + "]";
                const Value &poly = polys[k];
                const Value &edges = Array(poly, "edges", q);
                if (edges.Size() != 3 && edges.Size() != 4)
                    throw Error(q + ".edges: three or four edges [a, b, d] are expected");
                std::vector<int64_t> slope = ints(poly, "slope", q, 2, -32768, 32767, false);
                const Value *ceiling = jsonread::Find(poly, "ceiling");
                uint32_t flags = (edges.Size() == 4 ? 4 : 0) | (slope[0] || slope[1] ? 2 : 0) |
                                 (ceiling && ceiling->IsBool() && ceiling->GetBool() ? 8 : 0);
                out.u8(flags | (uint32_t)intField(poly, "flags", q, 0, 255, 0));
                out.u8((uint32_t)intField(poly, "type", q, 0, 255, 0));
                out.u16((uint32_t)intField(poly, "edge_bits", q, 0, 65535, 0));
                for (rapidjson::SizeType e = 0; e < 4; e++) {
                    if (e >= edges.Size()) {
                        out.zeros(8);
                        continue;
                    }
                    std::string r = q + ".edges[" + std::to_string(e) + "]";
                    if (!edges[e].IsArray() || edges[e].Size() != 3)
                        throw Error(r + ": [a, b, d] is expected");
                    out.u16((uint32_t)Integer(edges[e][0], r, -32768, 32767));
                    out.u16((uint32_t)Integer(edges[e][1], r, -32768, 32767));
                    out.u32((uint32_t)Integer(edges[e][2], r, INT32_MIN, INT32_MAX));
                }
                out.u16((uint32_t)slope[0]);
                out.u16((uint32_t)slope[1]);
                out.u32((uint32_t)intField(poly, "height", q, INT32_MIN, INT32_MAX, 0));
            }
        }
    }
    return out;
}

/* ---- vertex animations ---- */

void writeFrameRecord(Out &out, const Value &rec, const std::string &p)
{
    const Value &m = Array(rec, "matrix", p);
    if (m.Size() != 3)
        throw Error(p + ".matrix: three rows are expected");
    for (rapidjson::SizeType i = 0; i < 3; i++) {
        if (!m[i].IsArray() || m[i].Size() != 3)
            throw Error(p + ".matrix: rows of three are expected");
        for (rapidjson::SizeType j = 0; j < 3; j++)
            out.u16((uint32_t)Integer(m[i][j], p + ".matrix", -32768, 32767));
    }
    for (int64_t v : ints(rec, "point", p, 3, -32768, 32767, false))
        out.u16((uint32_t)v);
}

uint32_t packOffset(const Value &v, const std::string &p)
{
    if (!v.IsArray() || v.Size() != 3)
        throw Error(p + ": [x, y, z] is expected");
    uint32_t packed = 0;
    for (rapidjson::SizeType c = 0; c < 3; c++)
        packed |= ((uint32_t)Integer(v[c], p, -512, 511) & 0x3ff) << (10 * c);
    return packed;
}

Out writeAnimation(const Value &doc, Marks &marks)
{
    Out out;
    out.u16((uint32_t)intField(doc, "kind", "", 0, 65535, 0));
    const Value &table = Array(doc, "table", "", false);
    out.u16(table.Size());
    for (rapidjson::SizeType i = 0; i < table.Size(); i++)
        out.u16((uint32_t)Integer(table[i], "table", 0, 65535));
    const Value &frames = Array(doc, "frames", "");
    marks.count = out.here();
    marks.countValue = 0x10000000;
    marks.countWidth = 4;
    out.u32(frames.Size());
    for (rapidjson::SizeType i = 0; i < frames.Size(); i++)
        writeFrameRecord(out, frames[i], "frames[" + std::to_string(i) + "]");

    const Value &offsets = Array(doc, "offsets", "", false);
    if (offsets.Size() != 0 && offsets.Size() != frames.Size())
        throw Error("offsets: one list per frame is expected");
    uint32_t k = offsets.Size() && offsets[0].IsArray() ? offsets[0].Size() : 0;
    out.u32(k);
    for (rapidjson::SizeType j = 0; k && j < offsets.Size(); j++) {
        std::string p = "offsets[" + std::to_string(j) + "]";
        if (!offsets[j].IsArray() || offsets[j].Size() != k)
            throw Error(p + ": " + std::to_string(k) + " offsets are expected, as in the first frame");
        for (rapidjson::SizeType i = 0; i < k; i++)
            out.u32(packOffset(offsets[j][i], p + "[" + std::to_string(i) + "]"));
    }

    const Value &extra = Array(doc, "extra", "", false);
    if (extra.Size() != 0 && extra.Size() != frames.Size())
        throw Error("extra: one list per frame is expected");
    uint32_t m = extra.Size() && extra[0].IsArray() ? extra[0].Size() : 0;
    out.u32(m);
    for (rapidjson::SizeType j = 0; m && j < extra.Size(); j++) {
        std::string p = "extra[" + std::to_string(j) + "]";
        if (!extra[j].IsArray() || extra[j].Size() != m)
            throw Error(p + ": " + std::to_string(m) + " records are expected, as in the first frame");
        for (rapidjson::SizeType i = 0; i < m; i++)
            writeFrameRecord(out, extra[j][i], p + "[" + std::to_string(i) + "]");
    }
    return out;
}

/* ---- camera behaviour ---- */

Out writeCameraBehaviour(const Value &doc)
{
    const int dflt = (int)intField(doc, "default", "", 0, 255, 0);
    std::vector<int64_t> bytes(256, dflt);
    const Value &models = Array(doc, "camera_models", "");
    if (models.Size() > 256)
        throw Error("camera_models: at most 256 entries");
    for (rapidjson::SizeType i = 0; i < models.Size(); i++)
        bytes[i] = Integer(models[i], "camera_models[" + std::to_string(i) + "]", 0, 255);
    Out out;
    for (int64_t b : bytes)
        out.u8((uint32_t)b);
    return out;
}

/* ---- corrupt twins ---- */

void corrupt(Out &out, const std::string &kind, const Marks &marks, bool isMap)
{
    if (kind == "truncate") {
        /* Cut inside the last third, so that the header stays readable. */
        out.bytes.resize(out.bytes.size() * 2 / 3);
    } else if (kind == "count") {
        if (marks.count == SIZE_MAX)
            throw Error("no count to corrupt");
        if (marks.countWidth == 2)
            out.put16(marks.count, marks.countValue);
        else
            out.put32(marks.count, marks.countValue);
    } else if (kind == "offset" && isMap) {
        /* A skip of 255 bytes where only a few are left: the body ends after it. */
        out.bytes[marks.skip] = 255;
        out.bytes.resize(marks.skip + 1 + 16);
        out.put32(0, (uint32_t)(out.bytes.size() - 4));
    } else {
        throw Error("unknown corruption \"" + kind + "\" (truncate, count" + (isMap ? ", offset" : "") + ")");
    }
}

void usage(FILE *f)
{
    fputs("usage: worldpack map|mod|ani|cam SOURCE.json OUT [--corrupt KIND]\n"
          "\n"
          "Writes the legacy world data of the sample game from JSON sources:\n"
          "  map  a level map (.MAP): pieces, objects with paths, doors, lights\n"
          "  mod  a model set (.mod): models, faces, collision polygons\n"
          "       (\"short_faces\": true for the camera collision sets)\n"
          "  ani  a vertex animation (.ANI): frames, packed vertex offsets, extra records\n"
          "  cam  a level style's camera behaviour (.cam): 256 camera model numbers\n"
          "\n"
          "--corrupt KIND writes a broken twin for the readers' tests:\n"
          "  truncate  the file cut short\n"
          "  count     a count larger than the bytes behind it\n"
          "  offset    (map only) a skip that points past the end of the body\n",
          f);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    if (argc != 4 && !(argc == 6 && !strcmp(argv[4], "--corrupt"))) {
        usage(stderr);
        return 2;
    }
    std::string kind = argv[1];
    try {
        rapidjson::Document doc = readSource(argv[2]);
        Marks marks;
        Out out;
        if (kind == "map")
            out = writeMap(doc, marks);
        else if (kind == "mod")
            out = writeModelSet(doc, marks);
        else if (kind == "ani")
            out = writeAnimation(doc, marks);
        else if (kind == "cam")
            out = writeCameraBehaviour(doc);
        else {
            usage(stderr);
            return 2;
        }
        if (argc == 6)
            corrupt(out, argv[5], marks, kind == "map");
        FILE *f = fopen(argv[3], "wb");
        if (!f)
            throw Error(std::string(argv[3]) + ": cannot be written");
        bool ok = fwrite(out.bytes.data(), 1, out.bytes.size(), f) == out.bytes.size();
        ok = fclose(f) == 0 && ok;
        if (!ok)
            throw Error(std::string(argv[3]) + ": write failed");
    } catch (const Error &e) {
        fprintf(stderr, "worldpack: %s: %s\n", argv[2], e.what());
        return 1;
    }
    return 0;
}
