/*
 * shader.cpp -- SPIR-V shaders loaded through the host's file IO, and their reflection.
 *
 * Not built yet: every call logs that and makes nothing, so callers see a null handle.
 */
#include "platform/forge/internal.h"

void addShader(Renderer *, const ShaderLoadDesc *desc, Shader **ppShader)
{
    *ppShader = nullptr;
    const char *name = desc && desc->mStages[SHADER_STAGE_VERT].pFileName ? desc->mStages[SHADER_STAGE_VERT].pFileName : "";
    kitLog(LL_ERROR, "kit: shaders are not supported yet (\"%s\" not loaded)", name);
}

void removeShader(Renderer *, Shader *)
{
}

const ShaderReflection *getShaderReflection(const Shader *)
{
    return nullptr;
}
