/*
 * pipeline.cpp -- graphics pipelines for dynamic rendering.
 *
 * A pipeline is built on its root signature's layout, with the colour and depth formats
 * of the targets it draws into (no render-pass objects), the viewport and scissor left
 * dynamic. The kit's flags map one to one: with the flipped viewport of cmdSetViewport,
 * a pipeline's clockwise front face is clockwise on screen. Sample counts clamp the way
 * render targets do, so a pipeline always matches a target made with the same request.
 */
#include <algorithm>
#include <thread>

#include "platform/forge/internal.h"

namespace {

VkBlendFactor BlendFactorVk(BlendConstant c)
{
    switch (c) {
    case BC_ZERO: return VK_BLEND_FACTOR_ZERO;
    case BC_ONE: return VK_BLEND_FACTOR_ONE;
    case BC_SRC_COLOR: return VK_BLEND_FACTOR_SRC_COLOR;
    case BC_ONE_MINUS_SRC_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BC_DST_COLOR: return VK_BLEND_FACTOR_DST_COLOR;
    case BC_ONE_MINUS_DST_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BC_SRC_ALPHA: return VK_BLEND_FACTOR_SRC_ALPHA;
    case BC_ONE_MINUS_SRC_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BC_DST_ALPHA: return VK_BLEND_FACTOR_DST_ALPHA;
    case BC_ONE_MINUS_DST_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case BC_SRC_ALPHA_SATURATE: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    case BC_BLEND_FACTOR: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case BC_ONE_MINUS_BLEND_FACTOR: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    }
    return VK_BLEND_FACTOR_ONE;
}

VkBlendOp BlendOpVk(BlendMode m)
{
    switch (m) {
    case BM_SUBTRACT: return VK_BLEND_OP_SUBTRACT;
    case BM_REVERSE_SUBTRACT: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BM_MIN: return VK_BLEND_OP_MIN;
    case BM_MAX: return VK_BLEND_OP_MAX;
    case BM_ADD:
    default: return VK_BLEND_OP_ADD;
    }
}

VkStencilOp StencilOpVk(StencilOp op)
{
    switch (op) {
    case STENCIL_OP_SET_ZERO: return VK_STENCIL_OP_ZERO;
    case STENCIL_OP_REPLACE: return VK_STENCIL_OP_REPLACE;
    case STENCIL_OP_INVERT: return VK_STENCIL_OP_INVERT;
    case STENCIL_OP_INCR: return VK_STENCIL_OP_INCREMENT_AND_WRAP;
    case STENCIL_OP_DECR: return VK_STENCIL_OP_DECREMENT_AND_WRAP;
    case STENCIL_OP_INCR_SAT: return VK_STENCIL_OP_INCREMENT_AND_CLAMP;
    case STENCIL_OP_DECR_SAT: return VK_STENCIL_OP_DECREMENT_AND_CLAMP;
    case STENCIL_OP_KEEP:
    default: return VK_STENCIL_OP_KEEP;
    }
}

VkPrimitiveTopology TopologyVk(PrimitiveTopology t)
{
    switch (t) {
    case PRIMITIVE_TOPO_TRI_STRIP: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    case PRIMITIVE_TOPO_LINE_LIST: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case PRIMITIVE_TOPO_LINE_STRIP: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case PRIMITIVE_TOPO_POINT_LIST: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case PRIMITIVE_TOPO_TRI_LIST:
    default: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    }
}

/* Components a vertex format delivers (0 for formats that cannot feed a vertex input). */
uint32_t VertexComponents(Format f)
{
    switch (f) {
    case Format::R8_UNORM:
    case Format::R16_UNORM:
    case Format::R16_SFLOAT:
    case Format::R32_UINT:
    case Format::R32_SFLOAT: return 1;
    case Format::R8G8_UNORM:
    case Format::R16G16_UNORM:
    case Format::R16G16_SFLOAT:
    case Format::R32G32_SFLOAT: return 2;
    case Format::R32G32B32_SFLOAT:
    case Format::B10G11R11_UFLOAT: return 3;
    case Format::R8G8B8A8_UNORM:
    case Format::R8G8B8A8_UINT:
    case Format::B8G8R8A8_UNORM:
    case Format::R16G16B16A16_UNORM:
    case Format::R16G16B16A16_SFLOAT:
    case Format::R32G32B32A32_SFLOAT:
    case Format::R10G10B10A2_UNORM: return 4;
    default: return 0;
    }
}

/* Whether every resource of the program is in the root signature as the program has it:
 * otherwise the layout would not match the shader. */
bool ProgramFitsRootSignature(const Shader *shader, const RootSignature *rs, const char *name)
{
    for (const ShaderResource &r : shader->resources) {
        auto found = rs->byName.find(r.name);
        const KitDescriptorInfo *info = found == rs->byName.end() ? nullptr : &rs->descriptors[found->second];
        if (!info || info->set != r.set || info->binding != r.binding || info->kind != r.kind || info->dim != r.dim ||
            info->count != r.arraySize) {
            kitLog(LL_ERROR, "kit: pipeline \"%s\": the root signature does not hold \"%s\" as the program declares it",
                   name, r.name);
            return false;
        }
    }
    return true;
}

} // namespace

void addPipeline(Renderer *renderer, const PipelineDesc *desc, Pipeline **ppPipeline)
{
    if (!ppPipeline)
        return;
    *ppPipeline = nullptr;
    if (!renderer || !desc)
        return;
    const char *name = desc->pName ? desc->pName : "";
    if (desc->mType != PIPELINE_TYPE_GRAPHICS) {
        kitLog(LL_ERROR, "kit: pipeline \"%s\": only graphics pipelines are made", name);
        return;
    }
    const GraphicsPipelineDesc &g = desc->mGraphicsDesc;
    const Shader *shader = g.pShaderProgram;
    const RootSignature *rs = g.pRootSignature;
    if (!shader || !rs) {
        kitLog(LL_ERROR, "kit: pipeline \"%s\" without a shader or a root signature", name);
        return;
    }
    if (!ProgramFitsRootSignature(shader, rs, name))
        return;
    if (g.mRenderTargetCount > KIT_MAX_RENDER_TARGETS || (g.mRenderTargetCount && !g.pColorFormats)) {
        kitLog(LL_ERROR, "kit: pipeline \"%s\": %u colour targets without formats", name, g.mRenderTargetCount);
        return;
    }
    KitRendererVk *vk = renderer->pVk;

    /* Stages. */
    VkPipelineShaderStageCreateInfo stages[SHADER_STAGE_COUNT];
    uint32_t stageCount = 0;
    for (uint32_t s = 0; s < SHADER_STAGE_COUNT; ++s) {
        if (!shader->modules[s])
            continue;
        VkPipelineShaderStageCreateInfo &st = stages[stageCount++];
        st = VkPipelineShaderStageCreateInfo{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        st.stage = s == SHADER_STAGE_VERT ? VK_SHADER_STAGE_VERTEX_BIT : VK_SHADER_STAGE_FRAGMENT_BIT;
        st.module = shader->modules[s];
        st.pName = "main";
    }

    /* Vertex input: every input the vertex stage reads must be fed by the layout. */
    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
    if (const VertexLayout *vl = g.pVertexLayout) {
        if (vl->mBindingCount > KIT_MAX_VERTEX_BINDINGS || vl->mAttribCount > KIT_MAX_VERTEX_ATTRIBS) {
            kitLog(LL_ERROR, "kit: pipeline \"%s\": too many vertex bindings or attributes", name);
            return;
        }
        for (uint32_t b = 0; b < std::max<uint32_t>(1, vl->mBindingCount); ++b) {
            VkVertexInputBindingDescription d{};
            d.binding = b;
            d.stride = vl->mBindingCount ? vl->mBindings[b].mStride : 0;
            d.inputRate = vl->mBindingCount && vl->mBindings[b].mRate == VERTEX_ATTRIB_RATE_INSTANCE
                              ? VK_VERTEX_INPUT_RATE_INSTANCE
                              : VK_VERTEX_INPUT_RATE_VERTEX;
            bindings.push_back(d);
        }
        for (uint32_t a = 0; a < vl->mAttribCount; ++a) {
            const VertexAttrib &va = vl->mAttribs[a];
            if (!VertexComponents(va.mFormat) || va.mBinding >= bindings.size()) {
                kitLog(LL_ERROR, "kit: pipeline \"%s\": vertex attribute %u has format %s or binding %u the kit cannot feed",
                       name, va.mLocation, getFormatName(va.mFormat), va.mBinding);
                return;
            }
            attributes.push_back({va.mLocation, va.mBinding, kitToVkFormat(va.mFormat), va.mOffset});
        }
    }
    for (const ShaderVertexInput &in : shader->vertexInputs) {
        bool fed = false;
        for (const VkVertexInputAttributeDescription &a : attributes)
            fed = fed || a.location == in.location;
        if (!fed) {
            kitLog(LL_ERROR, "kit: pipeline \"%s\": vertex input \"%s\" (location %u) is not in the vertex layout", name,
                   in.name, in.location);
            return;
        }
    }
    VkPipelineVertexInputStateCreateInfo vertexInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    if (!attributes.empty()) {
        vertexInput.vertexBindingDescriptionCount = static_cast<uint32_t>(bindings.size());
        vertexInput.pVertexBindingDescriptions = bindings.data();
        vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
        vertexInput.pVertexAttributeDescriptions = attributes.data();
    }

    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = TopologyVk(g.mPrimitiveTopo);

    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;

    /* Rasteriser: none given means no culling, solid, counter-clockwise front. */
    VkPhysicalDeviceFeatures features;
    vkGetPhysicalDeviceFeatures(vk->physicalDevice, &features);
    RasterizerStateDesc raster = g.pRasterizerState ? *g.pRasterizerState : RasterizerStateDesc{};
    VkPipelineRasterizationStateCreateInfo rs_{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    rs_.polygonMode = raster.mFillMode == FILL_MODE_WIREFRAME && features.fillModeNonSolid ? VK_POLYGON_MODE_LINE
                                                                                            : VK_POLYGON_MODE_FILL;
    rs_.cullMode = raster.mCullMode == CULL_MODE_BACK    ? VK_CULL_MODE_BACK_BIT
                   : raster.mCullMode == CULL_MODE_FRONT ? VK_CULL_MODE_FRONT_BIT
                                                         : VK_CULL_MODE_NONE;
    rs_.frontFace = raster.mFrontFace == FRONT_FACE_CW ? VK_FRONT_FACE_CLOCKWISE : VK_FRONT_FACE_COUNTER_CLOCKWISE;
    rs_.depthClampEnable = raster.mDepthClampEnable && features.depthClamp ? VK_TRUE : VK_FALSE;
    rs_.depthBiasEnable = raster.mDepthBias != 0 || raster.mSlopeScaledDepthBias != 0.0f ? VK_TRUE : VK_FALSE;
    rs_.depthBiasConstantFactor = static_cast<float>(raster.mDepthBias);
    rs_.depthBiasSlopeFactor = raster.mSlopeScaledDepthBias;
    rs_.lineWidth = 1.0f;

    uint32_t samples = kitClampSampleCount(renderer, g.mSampleCount ? g.mSampleCount : 1);
    VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    ms.rasterizationSamples = static_cast<VkSampleCountFlagBits>(samples);
    ms.alphaToCoverageEnable = g.pBlendState && g.pBlendState->mAlphaToCoverage ? VK_TRUE : VK_FALSE;

    /* Depth and stencil: none given means neither test nor write. */
    bool hasDepth = g.mDepthStencilFormat != Format::UNDEFINED;
    VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    if (const DepthStateDesc *d = g.pDepthState) {
        if (!hasDepth && (d->mDepthTest || d->mDepthWrite || d->mStencilTest))
            kitLog(LL_WARNING, "kit: pipeline \"%s\": depth state without a depth format; depth is off", name);
        ds.depthTestEnable = hasDepth && d->mDepthTest ? VK_TRUE : VK_FALSE;
        ds.depthWriteEnable = hasDepth && d->mDepthWrite ? VK_TRUE : VK_FALSE;
        ds.depthCompareOp = d->mDepthTest ? kitCompareOpVk(d->mDepthFunc) : VK_COMPARE_OP_ALWAYS;
        ds.stencilTestEnable = hasDepth && d->mStencilTest && kitFormatHasStencil(g.mDepthStencilFormat) ? VK_TRUE : VK_FALSE;
        ds.front = {StencilOpVk(d->mStencilFrontFail), StencilOpVk(d->mStencilFrontPass), StencilOpVk(d->mDepthFrontFail),
                    kitCompareOpVk(d->mStencilFrontFunc), d->mStencilReadMask, d->mStencilWriteMask, 0};
        ds.back = {StencilOpVk(d->mStencilBackFail), StencilOpVk(d->mStencilBackPass), StencilOpVk(d->mDepthBackFail),
                   kitCompareOpVk(d->mStencilBackFunc), d->mStencilReadMask, d->mStencilWriteMask, 0};
    }
    ds.maxDepthBounds = 1.0f;

    /* Blending: one state for every target unless independent. Enabled unless colour
     * and alpha both just take the source. A zero target mask means every target. */
    VkPipelineColorBlendAttachmentState attachments[KIT_MAX_RENDER_TARGETS];
    for (uint32_t i = 0; i < g.mRenderTargetCount; ++i) {
        VkPipelineColorBlendAttachmentState &a = attachments[i];
        a = VkPipelineColorBlendAttachmentState{};
        a.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                           VK_COLOR_COMPONENT_A_BIT;
        const BlendStateDesc *b = g.pBlendState;
        if (!b)
            continue;
        uint32_t mask = b->mRenderTargetMask ? b->mRenderTargetMask : static_cast<uint32_t>(BLEND_STATE_TARGET_ALL);
        if (!(mask & (1u << i)))
            continue;
        uint32_t k = b->mIndependentBlend && features.independentBlend ? i : 0;
        a.srcColorBlendFactor = BlendFactorVk(b->mSrcFactors[k]);
        a.dstColorBlendFactor = BlendFactorVk(b->mDstFactors[k]);
        a.colorBlendOp = BlendOpVk(b->mBlendModes[k]);
        a.srcAlphaBlendFactor = BlendFactorVk(b->mSrcAlphaFactors[k]);
        a.dstAlphaBlendFactor = BlendFactorVk(b->mDstAlphaFactors[k]);
        a.alphaBlendOp = BlendOpVk(b->mBlendAlphaModes[k]);
        a.colorWriteMask = b->mColorWriteMasks[k] & COLOR_MASK_ALL;
        bool passThrough = b->mSrcFactors[k] == BC_ONE && b->mDstFactors[k] == BC_ZERO && b->mBlendModes[k] == BM_ADD &&
                           b->mSrcAlphaFactors[k] == BC_ONE && b->mDstAlphaFactors[k] == BC_ZERO &&
                           b->mBlendAlphaModes[k] == BM_ADD;
        a.blendEnable = passThrough ? VK_FALSE : VK_TRUE;
    }
    VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = g.mRenderTargetCount;
    blend.pAttachments = attachments;

    VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamicStates;

    VkFormat colorFormats[KIT_MAX_RENDER_TARGETS];
    for (uint32_t i = 0; i < g.mRenderTargetCount; ++i) {
        if (!kitIsImageFormat(g.pColorFormats[i]) || isFormatDepth(g.pColorFormats[i])) {
            kitLog(LL_ERROR, "kit: pipeline \"%s\": colour format %s cannot be a target", name,
                   getFormatName(g.pColorFormats[i]));
            return;
        }
        colorFormats[i] = kitToVkFormat(g.pColorFormats[i]);
    }
    if (hasDepth && !isFormatDepth(g.mDepthStencilFormat)) {
        kitLog(LL_ERROR, "kit: pipeline \"%s\": %s is no depth format", name, getFormatName(g.mDepthStencilFormat));
        return;
    }
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = g.mRenderTargetCount;
    rendering.pColorAttachmentFormats = colorFormats;
    rendering.depthAttachmentFormat = hasDepth ? kitToVkFormat(g.mDepthStencilFormat) : VK_FORMAT_UNDEFINED;
    rendering.stencilAttachmentFormat =
        hasDepth && kitFormatHasStencil(g.mDepthStencilFormat) ? kitToVkFormat(g.mDepthStencilFormat) : VK_FORMAT_UNDEFINED;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.pNext = &rendering;
    info.stageCount = stageCount;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &rs_;
    info.pMultisampleState = &ms;
    info.pDepthStencilState = &ds;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = rs->pipelineLayout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (vkCreateGraphicsPipelines(vk->device, vk->pipelineCache, 1, &info, nullptr, &pipeline) != VK_SUCCESS) {
        kitLog(LL_ERROR, "kit: pipeline \"%s\": the device refused it", name);
        return;
    }
    kitSetName(renderer, VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<uint64_t>(pipeline), desc->pName);
    auto *p = new Pipeline();
    p->pRenderer = renderer;
    p->pipeline = pipeline;
    p->sampleCount = samples;
    kitObjectAdded(renderer, KIT_OBJ_PIPELINE);
    vk->pipelinesCreated++;
    *ppPipeline = p;
}

void removePipeline(Renderer *renderer, Pipeline *pipeline)
{
    if (!renderer || !pipeline)
        return;
    vkDestroyPipeline(renderer->pVk->device, pipeline->pipeline, nullptr);
    kitObjectRemoved(renderer, KIT_OBJ_PIPELINE);
    delete pipeline;
}

void cmdBindPipeline(Cmd *cmd, Pipeline *pipeline)
{
    if (!cmd || !pipeline)
        return;
    vkCmdBindPipeline(cmd->cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->pipeline);
}

void addPipelines(Renderer *renderer, uint32_t count, const PipelineDesc *descs, Pipeline **ppPipelines)
{
    if (!ppPipelines)
        return;
    for (uint32_t i = 0; i < count; ++i)
        ppPipelines[i] = nullptr;
    if (!renderer || !descs || count == 0)
        return;
    /* The driver compiles each pipeline on the calling thread: spread them over a few. */
    uint32_t workers = std::min<uint32_t>(count, std::max(1u, std::min(std::thread::hardware_concurrency(), 8u)));
    std::atomic<uint32_t> next{0};
    auto work = [&] {
        for (uint32_t i; (i = next.fetch_add(1)) < count;)
            addPipeline(renderer, &descs[i], &ppPipelines[i]);
    };
    std::vector<std::thread> threads;
    for (uint32_t w = 1; w < workers; ++w)
        threads.emplace_back(work);
    work();
    for (std::thread &t : threads)
        t.join();
}
