/*
 * hdsweep.h -- what the follow camera's sweep reads of the high-definition models: the
 * level's map model and the object models linked to model sets, as CPU copies of their
 * vertex positions and u32 indices with, per sub-mesh, its index range and model-space
 * bounding box.
 *
 * The views stay valid while their model is loaded (until the level's assets are
 * unloaded); callers read them within one frame. The level start installs the current
 * map's model (HDAssetsGetMapSweepPart) with RendererSetLevelMapModel; a model set's door
 * model comes from its link (HDAssetsGetSweepModel, hdassets.h). Tests may install map
 * models built from triangles; HDModelSweepView makes the view of a loaded model's part
 * from its CPU copy.
 *
 * Main thread only.
 */
#pragma once

#include <stdint.h>

#include <vector>

/* One sub-mesh: indices [firstIndex, firstIndex + indexCount) of its part. */
typedef struct HDSweepSubMesh {
    uint32_t indexCount;
    uint32_t firstIndex;
    float boxMin[3];
    float boxMax[3];
} HDSweepSubMesh;

/* One part: positions (three floats per vertex), indices and the sub-meshes over them. */
typedef struct HDSweepPart {
    const float *positions;
    uint32_t vertexCount;
    const uint32_t *indices;
    uint32_t indexCount;
    const HDSweepSubMesh *subMeshes;
    uint32_t subMeshCount;
} HDSweepPart;

/* A model: its parts. */
typedef struct HDSweepModel {
    const HDSweepPart *parts;
    uint32_t partCount;
} HDSweepModel;

/* The first part of the current level's high-definition map model, or null. */
const HDSweepPart *RendererGetLevelMapModel(void);
/* Installs the level's map model (null: none). */
void RendererSetLevelMapModel(const HDSweepPart *part);

/* A loaded part's CPU copy (HDModelLoad with cpuCopy) as the sweep reads it; its
 * sub-mesh views are kept in *subMeshes, which must live as long as the view. False
 * (nothing set) for a part without a CPU copy: a subdivision part, or a GPU-only load. */
struct HDModelPart;
bool HDModelSweepView(const HDModelPart &part, std::vector<HDSweepSubMesh> *subMeshes, HDSweepPart *view);
