/*
 * hdmeshwrite.h -- writes the high-definition geometry files: ".kmod" models (parts with
 * sub-meshes, 24-byte vertices or, for subdivision parts, 4-byte texture coordinates with
 * their stencil tables), ".kmor" morph animations and ".kmos" sparse morph animations,
 * from a readable description (JSON, see mkhdmesh --help) or built in code; and the
 * damaged twins of a good file for the readers' tests.
 *
 * Vertex packing: normals and colours as 10:10:10:2 unsigned normalised (a normal's
 * components mapped from -1..1 to 0..1, red in the low bits), texture coordinates as two
 * u16 unsigned normalised. Morph entries are (x, y, z, 0). Sub-mesh bounds are computed
 * from the vertices their indices use. Triangles are written as given: the renderer's
 * front faces are clockwise on screen.
 *
 * A subdivision part's vertex i is stencil i; a sparse morph run holds one entry per
 * control point, so a frame's offset alone places it.
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct HdmVertex {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 1};
    float uv[2] = {0, 0};
    float colour[4] = {1, 1, 1, 1};
};

struct HdmSubMesh {
    std::string material; /* at most 31 bytes */
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

/* One weight of a stencil: control point, weight and its u and v derivatives. */
struct HdmWeight {
    uint32_t point = 0;
    float weight = 0;
    float du = 0;
    float dv = 0;
};

struct HdmPart {
    std::vector<HdmSubMesh> subMeshes;
    std::vector<HdmVertex> vertices; /* subdivision parts: only uv is written */
    std::vector<uint32_t> indices;
    bool subdivision = false;
    std::vector<std::vector<HdmWeight>> stencils; /* one per vertex of a subdivision part */
};

struct HdmModel {
    std::vector<HdmPart> parts;
};

/* A frame of control points (x, y, z). */
typedef std::vector<std::vector<float>> HdmFrame;

struct HdmSparseRun {
    uint32_t key = 0;
    HdmFrame points;
};

/* A flat grid of cells x cells quads, size wide and high, centred on the origin in the
 * z = 0 plane, facing -z (the viewer of a camera looking down +z), uv (0,0) top-left.
 * Its one sub-mesh takes the material. */
HdmPart HDMESH_Grid(float width, float height, uint32_t cellsX, uint32_t cellsY, const std::string &material);
/* The same grid as a subdivision part: vertex i is control point i (weight 1), with
 * derivative weights from its neighbours, so any frame of the grid's points draws it. */
HdmPart HDMESH_SubdivisionGrid(uint32_t cellsX, uint32_t cellsY, const std::string &material);
/* The grid's control points, for morph frames of HDMESH_SubdivisionGrid (z adds a wave
 * of that height across x, for moving frames). */
HdmFrame HDMESH_GridPoints(float width, float height, uint32_t cellsX, uint32_t cellsY, float wave);

/* Sparse morph runs of HDMESH_SubdivisionGrid's points, one per frame: the grid of that
 * size standing on y = base (its bottom edge), whose columns swell upward and back, most
 * in the middle, by up to swell over the frames (frame f by swell x sin(pi f / period) x
 * sin(pi u), u running 0..1 across the grid). */
std::vector<HdmSparseRun> HDMESH_SwellingGridRuns(float width, float height, uint32_t cellsX, uint32_t cellsY,
                                                  float base, float swell, uint32_t frames, uint32_t period);

/* A solid piece of a model built from simple shapes (a creature's body, a bush, a rock):
 *   box        centre `at`, edge lengths `size`, axis-aligned, a flat face per side;
 *   ellipsoid  centre `at`, radii `size`, `segments` around and `rings` from top to
 *              bottom, smooth normals (flat: one normal per triangle, a cut stone);
 *   cone       base centre `at`, tip `size`, base `radius`, `segments` sides with flat
 *              normals and a base cap (a thorn, a spike, a horn).
 * Every triangle is drawn from outside: wound as the legacy models' and map pieces'
 * faces are, its edge product (b - a) x (c - a) pointing into the shape. Vertices take
 * the colour as their tint and texture coordinates running 0..1 across each face (box),
 * around and down (ellipsoid) or around and up (cone). */
struct HdmShape {
    enum Kind { BOX, ELLIPSOID, CONE } kind = BOX;
    float at[3] = {0, 0, 0};
    float size[3] = {1, 1, 1};
    float radius = 0.5f;
    uint32_t segments = 12;
    uint32_t rings = 8;
    bool flat = false;
    std::string material;
    float colour[4] = {1, 1, 1, 1};
};
/* The shapes as one part: one sub-mesh per material, in order of first use. */
HdmPart HDMESH_Shapes(const std::vector<HdmShape> &shapes);

/* Encoders; false with a message on bad input (a material too long, an index past the
 * vertices, a sub-mesh past the indices, a stencil without a point). */
bool HDMESH_BuildKmod(const HdmModel &model, std::string *file, std::string *error);
bool HDMESH_BuildKmor(const std::vector<HdmFrame> &frames, std::string *file, std::string *error);
bool HDMESH_BuildKmos(const std::vector<std::vector<HdmSparseRun>> &meshes, std::string *file, std::string *error);

/* Reads a description (see mkhdmesh --help); kind is "kmod", "kmor" or "kmos". */
bool HDMESH_FromJson(const std::string &kind, const std::string &jsonPath, std::string *file, std::string *error);

/* A model from a legacy model-set description (the JSON that worldpack packs into .mod
 * files): each legacy model becomes one part, each face its own corners (uv (0,0), (1,0),
 * (0,1), (1,1) in the legacy corner order) with the legacy normals (4096 = 1), faces
 * grouped into one sub-mesh per legacy material in order of first use. A quad's corners
 * are in the legacy "Z" order (0-1 and 2-3 are opposite edges in the same direction).
 * materials maps a legacy material name to a material string; unmapped names take
 * defaultMaterial. Positions are multiplied by scale. */
struct HdmLegacyOptions {
    std::vector<std::pair<std::string, std::string>> materials;
    std::string defaultMaterial = "000||||0|0|0|0|";
    float scale = 1.0f;
    /* Legacy models whose part becomes a subdivision grid of cellsX x cellsY cells with
     * the material of the model's first face (HDMESH_SubdivisionGrid): a morphing block
     * whose shape the bound morph frames give. */
    struct Subdivided {
        uint32_t model;
        uint32_t cellsX, cellsY;
    };
    std::vector<Subdivided> subdivided;
};
bool HDMESH_FromLegacyModelSet(const std::string &jsonPath, const HdmLegacyOptions &options, HdmModel *model,
                               std::string *error);

/* Damaged twins of a good .kmod. Kinds: "magic", "truncate" (cut inside the last part's
 * data), "part-count" (one part more than there are), "submesh-count" (a huge count),
 * "vertex-bytes" (more than remain), "index-bytes" (not whole indices), "index-range"
 * (an index past the vertices), "submesh-range" (a sub-mesh past the indices),
 * "material-unterminated" (32 bytes without NUL), "stencil-range" (a stencil past the
 * weights; the model must have a subdivision part). */
std::vector<std::string> HDMESH_KmodCorruptionKinds();
bool HDMESH_CorruptKmod(const std::string &good, const std::string &kind, std::string *out, std::string *error);
