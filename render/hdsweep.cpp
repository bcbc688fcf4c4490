/*
 * hdsweep.cpp -- the sweep's view of the high-definition models, as installed.
 */
#include "render/hdsweep.h"

#include "render/hdmodel.h"

namespace {
const HDSweepPart *g_levelMapModel;
}

const HDSweepPart *RendererGetLevelMapModel(void)
{
    return g_levelMapModel;
}

void RendererSetLevelMapModel(const HDSweepPart *part)
{
    g_levelMapModel = part;
}

bool HDModelSweepView(const HDModelPart &part, std::vector<HDSweepSubMesh> *subMeshes, HDSweepPart *view)
{
    if (part.cpuPositions.empty() || part.cpuIndices.empty())
        return false;
    subMeshes->clear();
    for (const SubMeshRecord &r : part.subMeshes) {
        HDSweepSubMesh s;
        s.indexCount = r.indexCount;
        s.firstIndex = r.firstIndex;
        for (int i = 0; i < 3; ++i) {
            s.boxMin[i] = r.boundsMin[i];
            s.boxMax[i] = r.boundsMax[i];
        }
        subMeshes->push_back(s);
    }
    view->positions = part.cpuPositions.data();
    view->vertexCount = (uint32_t)(part.cpuPositions.size() / 3);
    view->indices = part.cpuIndices.data();
    view->indexCount = (uint32_t)part.cpuIndices.size();
    view->subMeshes = subMeshes->data();
    view->subMeshCount = (uint32_t)subMeshes->size();
    return true;
}
