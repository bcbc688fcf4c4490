/*
 * pipeline.cpp -- graphics pipelines for dynamic rendering.
 *
 * Not built yet: creation logs that and makes nothing; binding does nothing.
 */
#include "platform/forge/internal.h"

void addPipeline(Renderer *, const PipelineDesc *desc, Pipeline **ppPipeline)
{
    *ppPipeline = nullptr;
    kitLog(LL_ERROR, "kit: pipelines are not supported yet (\"%s\" not made)", desc && desc->pName ? desc->pName : "");
}

void removePipeline(Renderer *, Pipeline *)
{
}

void cmdBindPipeline(Cmd *, Pipeline *)
{
}
