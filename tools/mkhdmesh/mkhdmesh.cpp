/*
 * mkhdmesh.cpp -- writes a .kmod, .kmor or .kmos file from a JSON description, or the
 * damaged twin of a good .kmod.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tools/mkhdmesh/hdmeshwrite.h"

static void usage(FILE *to)
{
    fprintf(to,
            "usage: mkhdmesh kmod|kmor|kmos IN.json OUT [--corrupt KIND]\n"
            "       mkhdmesh legacy MODELSET.json OUT.kmod [--material NAME=STRING]... [--default STRING]\n"
            "                [--scale S] [--corrupt KIND]\n"
            "\n"
            "Writes a high-definition model (kmod), morph animation (kmor) or sparse morph\n"
            "animation (kmos) from a JSON description, or a model from a legacy model-set\n"
            "description (the JSON worldpack packs into a .mod: one part per legacy model).\n"
            "\n"
            "kmod: {\"parts\": [PART...]}, a PART being either\n"
            "  {\"grid\": {\"size\": [w, h], \"cellsX\": n, \"cellsY\": n, \"material\": \"...\",\n"
            "            \"subdivision\": false}}\n"
            "  (a flat grid facing -z; with subdivision, its stencils make vertex i from control\n"
            "  point i of the bound morph frame), or\n"
            "  {\"shapes\": [SHAPE...]}, a SHAPE being one of\n"
            "    {\"box\": {\"centre\": [x,y,z], \"size\": [w,h,d]}}\n"
            "    {\"ellipsoid\": {\"centre\": [x,y,z], \"radii\": [x,y,z], \"segments\": 12, \"rings\": 8,\n"
            "                   \"flat\": false}}\n"
            "    {\"cone\": {\"base\": [x,y,z], \"tip\": [x,y,z], \"radius\": r, \"segments\": 6}}\n"
            "  each also with \"material\": \"...\" and \"colour\": [r,g,b(,a)] (a tint, default white):\n"
            "  solid pieces drawn from outside, one sub-mesh per material (see hdmeshwrite.h), or\n"
            "  {\"vertices\": [{\"p\": [x,y,z], \"n\": [x,y,z], \"uv\": [u,v], \"c\": [r,g,b,a]}...],\n"
            "   \"indices\": [i...], \"subMeshes\": [{\"material\": \"...\", \"first\": i, \"count\": n}...],\n"
            "   \"stencils\": [[[point, weight, du, dv]...]...]}   (stencils make a subdivision part)\n"
            "  Materials are at most 31 bytes; triangles are clockwise as the viewer sees them.\n"
            "kmor: {\"frames\": [[[x,y,z]...]...]} and/or\n"
            "  {\"grid\": {\"size\": [w,h], \"cellsX\": n, \"cellsY\": n, \"frames\": n, \"wave\": h}}\n"
            "kmos: {\"meshes\": [MESH...]}, a MESH being either its runs (one per frame)\n"
            "  [{\"key\": k, \"points\": [[x,y,z]...]}...] or\n"
            "  {\"grid\": {\"size\": [w,h], \"cellsX\": n, \"cellsY\": n, \"base\": y, \"swell\": s,\n"
            "            \"frames\": n, \"period\": p}}\n"
            "  (the points of a subdivision grid standing on y = base, its columns swelling up by\n"
            "  as much as s and back every p frames, most in the middle)\n"
            "Every kind takes \"unit\": n at the top (default 1): positions, grid sizes and waves\n"
            "  are written in 1/n of a render unit (4096 for the legacy 20.12 numbers).\n"
            "legacy: --material maps a legacy material name to a material string (others take\n"
            "  --default, \"000||||0|0|0|0|\" unless given); --scale multiplies positions (default 1).\n"
            "\n"
            "  --corrupt KIND   write the damaged twin of the model instead:");
    for (const std::string &k : HDMESH_KmodCorruptionKinds())
        fprintf(to, " %s", k.c_str());
    fprintf(to,
            "\n"
            "\n"
            "Exit status: 0 done, 1 the file could not be made or written, 2 bad arguments.\n");
}

int main(int argc, char **argv)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    if (argc < 4) {
        usage(stderr);
        return 2;
    }
    std::string kind = argv[1], corrupt, file, error;
    if (kind != "kmod" && kind != "kmor" && kind != "kmos" && kind != "legacy") {
        usage(stderr);
        return 2;
    }
    HdmLegacyOptions legacy;
    for (int i = 4; i < argc; i++) {
        std::string a = argv[i];
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        const char *eq = v ? strchr(v, '=') : nullptr;
        if (a == "--corrupt" && v)
            corrupt = v;
        else if (kind == "legacy" && a == "--material" && eq)
            legacy.materials.push_back({std::string(v, eq), std::string(eq + 1)});
        else if (kind == "legacy" && a == "--default" && v)
            legacy.defaultMaterial = v;
        else if (kind == "legacy" && a == "--scale" && v && atof(v) > 0.0)
            legacy.scale = (float)atof(v);
        else {
            usage(stderr);
            return 2;
        }
        i++;
    }
    if (!corrupt.empty() && kind != "kmod" && kind != "legacy") {
        fprintf(stderr, "mkhdmesh: only a model has damaged twins\n");
        return 2;
    }
    bool ok;
    if (kind == "legacy") {
        HdmModel model;
        ok = HDMESH_FromLegacyModelSet(argv[2], legacy, &model, &error) && HDMESH_BuildKmod(model, &file, &error);
    } else {
        ok = HDMESH_FromJson(kind, argv[2], &file, &error);
    }
    if (ok && !corrupt.empty()) {
        std::string bad;
        ok = HDMESH_CorruptKmod(file, corrupt, &bad, &error);
        file = bad;
    }
    if (!ok) {
        fprintf(stderr, "mkhdmesh: %s\n", error.c_str());
        return 1;
    }
    FILE *out = fopen(argv[3], "wb");
    if (!out || fwrite(file.data(), 1, file.size(), out) != file.size() || fclose(out) != 0) {
        fprintf(stderr, "mkhdmesh: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
