/*
 * descriptors.cpp -- root signatures merged from shader reflection, descriptor sets with
 * their own pools, updates by name and binding.
 *
 * Not built yet: creation logs that and makes nothing; binds and updates do nothing.
 */
#include "platform/forge/internal.h"

void addRootSignature(Renderer *, const RootSignatureDesc *, RootSignature **ppRootSignature)
{
    *ppRootSignature = nullptr;
    kitLog(LL_ERROR, "kit: root signatures are not supported yet");
}

void removeRootSignature(Renderer *, RootSignature *)
{
}

uint32_t getDescriptorIndexFromName(const RootSignature *, const char *name)
{
    kitLog(LL_ERROR, "kit: descriptor \"%s\" not found", name ? name : "");
    return KIT_INVALID_INDEX;
}

void addDescriptorSet(Renderer *, const DescriptorSetDesc *, DescriptorSet **ppDescriptorSet)
{
    *ppDescriptorSet = nullptr;
    kitLog(LL_ERROR, "kit: descriptor sets are not supported yet");
}

void removeDescriptorSet(Renderer *, DescriptorSet *)
{
}

void updateDescriptorSet(Renderer *, uint32_t, DescriptorSet *, uint32_t, const DescriptorData *)
{
}

void cmdBindDescriptorSet(Cmd *, uint32_t, DescriptorSet *)
{
}

void cmdBindDescriptorSetWithRootCbvs(Cmd *, uint32_t, DescriptorSet *, uint32_t, const DescriptorDataRange *)
{
}
