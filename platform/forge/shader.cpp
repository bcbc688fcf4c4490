/*
 * shader.cpp -- SPIR-V shaders loaded through the host's file IO, and their reflection.
 *
 * A program is a vertex stage and (usually) a fragment stage, each a SPIR-V file opened
 * by exact name in the shader-binaries folder. Reflection takes every resource the
 * stages declare, used or not, because the renderer updates bindings by name whether a
 * given variant reads them or not: uniform and storage buffers (by block name), separate
 * images and samplers, storage images (by variable name), and the vertex inputs.
 */
#include <string.h>

#include <spirv-tools/libspirv.h>
#include <spirv_cross.hpp>

#include "platform/forge/internal.h"

namespace {

const uint32_t kSpirvMagic = 0x07230203;

Format StorageFormat(spv::ImageFormat f)
{
    switch (f) {
    case spv::ImageFormatR32f: return Format::R32_SFLOAT;
    case spv::ImageFormatRg32f: return Format::R32G32_SFLOAT;
    case spv::ImageFormatRgba32f: return Format::R32G32B32A32_SFLOAT;
    case spv::ImageFormatR16f: return Format::R16_SFLOAT;
    case spv::ImageFormatRg16f: return Format::R16G16_SFLOAT;
    case spv::ImageFormatRgba16f: return Format::R16G16B16A16_SFLOAT;
    case spv::ImageFormatR8: return Format::R8_UNORM;
    case spv::ImageFormatRg8: return Format::R8G8_UNORM;
    case spv::ImageFormatR16: return Format::R16_UNORM;
    case spv::ImageFormatRg16: return Format::R16G16_UNORM;
    case spv::ImageFormatRgba16: return Format::R16G16B16A16_UNORM;
    case spv::ImageFormatR32ui: return Format::R32_UINT;
    case spv::ImageFormatRgba8ui: return Format::R8G8B8A8_UINT;
    case spv::ImageFormatRgba8:
    default: return Format::R8G8B8A8_UNORM;
    }
}

const char *StageName(uint32_t stage)
{
    return stage == SHADER_STAGE_VERT ? "vertex" : "fragment";
}

struct Reflected {
    ShaderResource res{};
    std::string name;
    Format format = Format::UNDEFINED;
    std::vector<std::string> memberNames;
    std::vector<ShaderBlockMember> members; /* names filled in when kept */
};

/* Reflects one stage into `out`; false (logged) when it declares what the kit cannot bind. */
bool ReflectStage(const std::vector<uint32_t> &words, uint32_t stage, const char *file, std::vector<Reflected> *out,
                  std::vector<ShaderVertexInput> *inputs, std::vector<std::string> *inputNames)
{
    spirv_cross::Compiler compiler(words);
    spirv_cross::ShaderResources all = compiler.get_shader_resources();
    spv::ExecutionModel model = compiler.get_execution_model();
    spv::ExecutionModel wanted = stage == SHADER_STAGE_VERT ? spv::ExecutionModelVertex : spv::ExecutionModelFragment;
    if (model != wanted) {
        kitLog(LL_ERROR, "kit: shader \"%s\" is not a %s shader", file, StageName(stage));
        return false;
    }
    if (!all.push_constant_buffers.empty()) {
        kitLog(LL_ERROR, "kit: shader \"%s\" declares push constants, which the kit does not take", file);
        return false;
    }
    if (!all.sampled_images.empty()) {
        kitLog(LL_ERROR,
               "kit: shader \"%s\" declares the combined image sampler \"%s\"; declare a separate texture and sampler",
               file, all.sampled_images[0].name.c_str());
        return false;
    }
    if (!all.subpass_inputs.empty() || !all.atomic_counters.empty() || !all.acceleration_structures.empty()) {
        kitLog(LL_ERROR, "kit: shader \"%s\" declares a resource kind the kit does not take", file);
        return false;
    }
    auto add = [&](const spirv_cross::Resource &r, ShaderResourceKind kind) {
        Reflected x;
        const spirv_cross::SPIRType &type = compiler.get_type(r.type_id);
        x.name = r.name;
        x.res.set = compiler.get_decoration(r.id, spv::DecorationDescriptorSet);
        x.res.binding = compiler.get_decoration(r.id, spv::DecorationBinding);
        x.res.kind = kind;
        x.res.stages = 1u << stage;
        x.res.arraySize = 1;
        for (size_t i = 0; i < type.array.size(); ++i) {
            if (!type.array_size_literal[i] || type.array[i] == 0) {
                kitLog(LL_ERROR, "kit: shader \"%s\": \"%s\" is an unsized or specialised array, which the kit does not take",
                       file, x.name.c_str());
                return false;
            }
            x.res.arraySize *= type.array[i];
        }
        if (x.res.set >= DESCRIPTOR_UPDATE_FREQ_COUNT) {
            kitLog(LL_ERROR, "kit: shader \"%s\": \"%s\" is in set %u; sets are 0-3 (by update frequency)", file,
                   x.name.c_str(), x.res.set);
            return false;
        }
        if (kind == SHADER_RESOURCE_UNIFORM_BUFFER) {
            const spirv_cross::SPIRType &block = compiler.get_type(r.base_type_id);
            x.res.blockSize = static_cast<uint32_t>(compiler.get_declared_struct_size(block));
            for (uint32_t m = 0; m < block.member_types.size(); ++m) {
                ShaderBlockMember member{};
                member.offset = compiler.type_struct_member_offset(block, m);
                member.size = static_cast<uint32_t>(compiler.get_declared_struct_member_size(block, m));
                x.members.push_back(member);
                x.memberNames.push_back(compiler.get_member_name(r.base_type_id, m));
            }
        }
        if (kind == SHADER_RESOURCE_TEXTURE || kind == SHADER_RESOURCE_RW_TEXTURE) {
            switch (type.image.dim) {
            case spv::Dim2D: x.res.dim = type.image.ms ? TEXTURE_DIM_2DMS : TEXTURE_DIM_2D; break;
            case spv::Dim3D: x.res.dim = TEXTURE_DIM_3D; break;
            default:
                kitLog(LL_ERROR, "kit: shader \"%s\": \"%s\" has an image kind the kit does not take", file, x.name.c_str());
                return false;
            }
            if (type.image.arrayed) {
                kitLog(LL_ERROR, "kit: shader \"%s\": \"%s\" is an arrayed image, which the kit does not take", file,
                       x.name.c_str());
                return false;
            }
            if (kind == SHADER_RESOURCE_RW_TEXTURE)
                x.format = StorageFormat(type.image.format);
        }
        out->push_back(std::move(x));
        return true;
    };
    for (auto &r : all.uniform_buffers)
        if (!add(r, SHADER_RESOURCE_UNIFORM_BUFFER))
            return false;
    for (auto &r : all.storage_buffers)
        if (!add(r, SHADER_RESOURCE_STORAGE_BUFFER))
            return false;
    for (auto &r : all.separate_images)
        if (!add(r, SHADER_RESOURCE_TEXTURE))
            return false;
    for (auto &r : all.separate_samplers)
        if (!add(r, SHADER_RESOURCE_SAMPLER))
            return false;
    for (auto &r : all.storage_images)
        if (!add(r, SHADER_RESOURCE_RW_TEXTURE))
            return false;
    if (stage == SHADER_STAGE_VERT) {
        for (auto &r : all.stage_inputs) {
            const spirv_cross::SPIRType &type = compiler.get_type(r.type_id);
            ShaderVertexInput in{};
            in.location = compiler.get_decoration(r.id, spv::DecorationLocation);
            in.components = type.vecsize;
            inputs->push_back(in);
            inputNames->push_back(r.name);
        }
    }
    return true;
}

/* Whether the words are a valid SPIR-V module for Vulkan 1.3: a damaged file must not
 * reach the reflection or the driver. */
bool ValidSpirv(const std::vector<uint32_t> &words, const char *file)
{
    spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_3);
    if (!context)
        return false;
    spv_diagnostic diagnostic = nullptr;
    spv_result_t result = spvValidateBinary(context, words.data(), words.size(), &diagnostic);
    if (result != SPV_SUCCESS)
        kitLog(LL_ERROR, "kit: shader \"%s\" is damaged: %s", file,
               diagnostic && diagnostic->error ? diagnostic->error : "invalid SPIR-V");
    spvDiagnosticDestroy(diagnostic);
    spvContextDestroy(context);
    return result == SPV_SUCCESS;
}

bool SameBinding(const ShaderResource &a, const ShaderResource &b)
{
    return a.set == b.set && a.binding == b.binding && a.kind == b.kind && a.dim == b.dim &&
           a.arraySize == b.arraySize && a.blockSize == b.blockSize;
}

void DestroyShader(Shader *shader)
{
    KitRendererVk *vk = shader->pRenderer->pVk;
    for (VkShaderModule m : shader->modules)
        if (m)
            vkDestroyShaderModule(vk->device, m, nullptr);
    delete shader;
}

} // namespace

void addShader(Renderer *renderer, const ShaderLoadDesc *desc, Shader **ppShader)
{
    if (!ppShader)
        return;
    *ppShader = nullptr;
    if (!renderer || !desc)
        return;
    const char *vertName = desc->mStages[SHADER_STAGE_VERT].pFileName;
    if (!vertName || !vertName[0]) {
        kitLog(LL_ERROR, "kit: shader program without a vertex stage");
        return;
    }
    auto *shader = new Shader();
    shader->pRenderer = renderer;
    std::vector<Reflected> reflected;
    std::vector<std::string> inputNames;
    for (uint32_t stage = 0; stage < SHADER_STAGE_COUNT; ++stage) {
        const char *file = desc->mStages[stage].pFileName;
        if (!file || !file[0])
            continue;
        shader->fileNames[stage] = file;
        void *data = nullptr;
        size_t size = 0;
        if (!kitReadWholeFile(RD_SHADER_BINARIES, file, &data, &size)) {
            DestroyShader(shader);
            return;
        }
        std::vector<uint32_t> words(size / 4);
        if (size >= 20 && size % 4 == 0)
            memcpy(words.data(), data, size);
        free(data);
        if (words.size() < 5 || words[0] != kSpirvMagic) {
            kitLog(LL_ERROR, "kit: shader \"%s\" is not SPIR-V (%zu bytes)", file, size);
            DestroyShader(shader);
            return;
        }
        /* A file validated before (in this run or one whose pipeline cache is kept) is
         * not validated again: the build validates the game's shaders, and the digest
         * still catches a file damaged since. Validation on checks every load. */
        uint64_t digest = kitHashBytes(words.data(), words.size() * 4);
        if (renderer->pVk->validation || !kitShaderKnownValid(renderer, digest)) {
            renderer->pVk->shaderValidations++;
            if (!ValidSpirv(words, file)) {
                DestroyShader(shader);
                return;
            }
            kitShaderMarkValid(renderer, digest);
        }
        bool ok = false;
        try {
            ok = ReflectStage(words, stage, file, &reflected, &shader->vertexInputs, &inputNames);
        } catch (const std::exception &e) {
            kitLog(LL_ERROR, "kit: shader \"%s\" cannot be read: %s", file, e.what());
        }
        if (!ok) {
            DestroyShader(shader);
            return;
        }
        VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        info.codeSize = words.size() * 4;
        info.pCode = words.data();
        if (vkCreateShaderModule(renderer->pVk->device, &info, nullptr, &shader->modules[stage]) != VK_SUCCESS) {
            kitLog(LL_ERROR, "kit: shader \"%s\": the device refused the module", file);
            shader->modules[stage] = VK_NULL_HANDLE;
            DestroyShader(shader);
            return;
        }
        kitSetName(renderer, VK_OBJECT_TYPE_SHADER_MODULE, reinterpret_cast<uint64_t>(shader->modules[stage]), file);
    }

    /* One entry per name across both stages; a name bound differently by the stages
     * cannot be given one descriptor. */
    for (Reflected &r : reflected) {
        bool merged = false;
        for (size_t i = 0; i < shader->resources.size(); ++i) {
            ShaderResource &have = shader->resources[i];
            if (*shader->names[i] != r.name)
                continue;
            if (!SameBinding(have, r.res)) {
                kitLog(LL_ERROR, "kit: shader \"%s\" + \"%s\": \"%s\" is declared differently by the two stages",
                       shader->fileNames[0].c_str(), shader->fileNames[1].c_str(), r.name.c_str());
                DestroyShader(shader);
                return;
            }
            have.stages |= r.res.stages;
            merged = true;
        }
        if (merged)
            continue;
        for (size_t i = 0; i < shader->resources.size(); ++i) {
            const ShaderResource &have = shader->resources[i];
            if (have.set == r.res.set && have.binding == r.res.binding) {
                kitLog(LL_ERROR, "kit: shader \"%s\": \"%s\" and \"%s\" share set %u binding %u",
                       shader->fileNames[0].c_str(), shader->names[i]->c_str(), r.name.c_str(), have.set, have.binding);
                DestroyShader(shader);
                return;
            }
        }
        shader->names.push_back(std::make_unique<std::string>(r.name));
        r.res.name = shader->names.back()->c_str();
        for (size_t m = 0; m < r.members.size(); ++m) {
            shader->memberNames.push_back(std::make_unique<std::string>(r.memberNames[m]));
            r.members[m].name = shader->memberNames.back()->c_str();
        }
        shader->resources.push_back(r.res);
        shader->storageFormats.push_back(r.format);
        shader->members.push_back(std::move(r.members));
    }
    for (size_t i = 0; i < shader->resources.size(); ++i) {
        shader->resources[i].pMembers = shader->members[i].empty() ? nullptr : shader->members[i].data();
        shader->resources[i].mMemberCount = static_cast<uint32_t>(shader->members[i].size());
    }
    for (size_t i = 0; i < shader->vertexInputs.size(); ++i) {
        shader->names.push_back(std::make_unique<std::string>(inputNames[i]));
        shader->vertexInputs[i].name = shader->names.back()->c_str();
    }
    shader->reflection.pResources = shader->resources.data();
    shader->reflection.mResourceCount = static_cast<uint32_t>(shader->resources.size());
    shader->reflection.pVertexInputs = shader->vertexInputs.data();
    shader->reflection.mVertexInputCount = static_cast<uint32_t>(shader->vertexInputs.size());
    kitObjectAdded(renderer, KIT_OBJ_SHADER);
    *ppShader = shader;
}

void removeShader(Renderer *renderer, Shader *shader)
{
    if (!renderer || !shader)
        return;
    kitObjectRemoved(renderer, KIT_OBJ_SHADER);
    DestroyShader(shader);
}

const ShaderReflection *getShaderReflection(const Shader *shader)
{
    return shader ? &shader->reflection : nullptr;
}
