/*
 * hdsweep.cpp -- the sweep's view of the high-definition models, as installed.
 */
#include "render/hdsweep.h"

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

const HDSweepModel *HDAssetsGetSweepModel(const void *modelLink)
{
    return static_cast<const HDSweepModel *>(modelLink);
}
