/* Shaders and their reflection, root signatures and descriptor sets. */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/forge/internal.h"
#include "tests/platform/forge/kit_fixture.h"

namespace {

class KitShaders : public KitTest {
protected:
    Shader *Load(const char *vert, const char *frag)
    {
        return KitLoadShader(renderer, vert, frag);
    }
    RootSignature *MakeRootSignature(std::vector<Shader *> shaders, std::vector<const char *> staticNames = {},
                                     std::vector<Sampler *> staticSamplers = {}, std::vector<ShaderBlockSize> sizes = {})
    {
        RootSignatureDesc d{};
        d.ppShaders = shaders.data();
        d.mShaderCount = static_cast<uint32_t>(shaders.size());
        d.ppStaticSamplerNames = staticNames.data();
        d.ppStaticSamplers = staticSamplers.data();
        d.mStaticSamplerCount = static_cast<uint32_t>(staticNames.size());
        d.pBlockSizes = sizes.data();
        d.mBlockSizeCount = static_cast<uint32_t>(sizes.size());
        RootSignature *rs = nullptr;
        addRootSignature(renderer, &d, &rs);
        return rs;
    }
    Sampler *MakeSampler()
    {
        SamplerDesc sd{};
        Sampler *s = nullptr;
        addSampler(renderer, &sd, &s);
        return s;
    }
};

struct Expected {
    const char *name;
    uint32_t set, binding;
    ShaderResourceKind kind;
    TextureDimension dim;
    uint32_t arraySize, blockSize, stages;
};

const uint32_t V = 1u << SHADER_STAGE_VERT, F = 1u << SHADER_STAGE_FRAG;

/* Everything reflect.vert + reflect.frag declare, used or not. */
const Expected kReflected[] = {
    {"samplerDefault", 0, 0, SHADER_RESOURCE_SAMPLER, TEXTURE_DIM_UNDEFINED, 1, 0, F},
    {"detail", 0, 1, SHADER_RESOURCE_TEXTURE, TEXTURE_DIM_2D, 1, 0, F},
    {"Lights", 0, 2, SHADER_RESOURCE_UNIFORM_BUFFER, TEXTURE_DIM_UNDEFINED, 1, 3440, V | F},
    {"ao", 0, 3, SHADER_RESOURCE_TEXTURE, TEXTURE_DIM_2D, 1, 0, F},
    {"samplerAtlas", 0, 4, SHADER_RESOURCE_SAMPLER, TEXTURE_DIM_UNDEFINED, 1, 0, F},
    {"volume0", 0, 5, SHADER_RESOURCE_TEXTURE, TEXTURE_DIM_3D, 1, 0, F},
    {"volume1", 0, 6, SHADER_RESOURCE_TEXTURE, TEXTURE_DIM_3D, 1, 0, F},
    {"volume2", 0, 7, SHADER_RESOURCE_TEXTURE, TEXTURE_DIM_3D, 1, 0, F},
    {"linearDepth", 0, 8, SHADER_RESOURCE_RW_TEXTURE, TEXTURE_DIM_2D, 1, 0, F},
    {"mainDepth", 0, 9, SHADER_RESOURCE_TEXTURE, TEXTURE_DIM_2DMS, 1, 0, F},
    {"layers", 0, 10, SHADER_RESOURCE_TEXTURE, TEXTURE_DIM_2D, 4, 0, F},
    {"atlas", 1, 0, SHADER_RESOURCE_TEXTURE, TEXTURE_DIM_2D, 1, 0, F},
    {"Model_rootcbv", 2, 0, SHADER_RESOURCE_UNIFORM_BUFFER, TEXTURE_DIM_UNDEFINED, 1, 480, V | F},
    {"vertexStencils", 3, 0, SHADER_RESOURCE_STORAGE_BUFFER, TEXTURE_DIM_UNDEFINED, 1, 0, V},
    {"stencilWeights", 3, 1, SHADER_RESOURCE_STORAGE_BUFFER, TEXTURE_DIM_UNDEFINED, 1, 0, V},
    {"points", 3, 2, SHADER_RESOURCE_STORAGE_BUFFER, TEXTURE_DIM_UNDEFINED, 1, 0, V},
    {"StencilParams", 3, 3, SHADER_RESOURCE_UNIFORM_BUFFER, TEXTURE_DIM_UNDEFINED, 1, 8, V},
};

TEST_F(KitShaders, EveryDeclaredResourceIsReflectedWithItsSetKindAndSize)
{
    Shader *shader = Load("reflect.vert", "reflect.frag");
    ASSERT_NE(shader, nullptr);
    const ShaderReflection *r = getShaderReflection(shader);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mResourceCount, std::size(kReflected));
    for (const Expected &e : kReflected) {
        SCOPED_TRACE(e.name);
        const ShaderResource *found = nullptr;
        for (uint32_t i = 0; i < r->mResourceCount; ++i)
            if (strcmp(r->pResources[i].name, e.name) == 0)
                found = &r->pResources[i];
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->set, e.set);
        EXPECT_EQ(found->binding, e.binding);
        EXPECT_EQ(found->kind, e.kind);
        EXPECT_EQ(found->dim, e.dim);
        EXPECT_EQ(found->arraySize, e.arraySize);
        EXPECT_EQ(found->blockSize, e.blockSize);
        /* Model_rootcbv is declared by the fragment stage's include too. */
        EXPECT_EQ(found->stages & e.stages, e.stages);
    }
    /* Block members where the C++ structs put them: the two floats at 3412 (a vec2 could
     * not sit there), the vec2 at 3432, and the per-item light list at 224. */
    struct Member {
        const char *block, *name;
        uint32_t offset, size;
    } members[] = {
        {"Lights", "screen", 0, 16},          {"Lights", "table", 32, 3360},
        {"Lights", "pairA", 3412, 4},         {"Lights", "pairB", 3416, 4},
        {"Lights", "tickFraction", 3420, 4},  {"Lights", "modePair", 3432, 8},
        {"Model_rootcbv", "tint", 192, 16},   {"Model_rootcbv", "flipbook", 208, 8},
        {"Model_rootcbv", "lightCount", 216, 4}, {"Model_rootcbv", "lights", 224, 256},
        {"StencilParams", "previous", 4, 4},
    };
    for (const Member &m : members) {
        SCOPED_TRACE(std::string(m.block) + "." + m.name);
        const ShaderBlockMember *found = nullptr;
        for (uint32_t i = 0; i < r->mResourceCount; ++i)
            if (strcmp(r->pResources[i].name, m.block) == 0)
                for (uint32_t j = 0; j < r->pResources[i].mMemberCount; ++j)
                    if (strcmp(r->pResources[i].pMembers[j].name, m.name) == 0)
                        found = &r->pResources[i].pMembers[j];
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->offset, m.offset);
        EXPECT_EQ(found->size, m.size);
    }
    for (uint32_t i = 0; i < r->mResourceCount; ++i) {
        if (r->pResources[i].kind != SHADER_RESOURCE_UNIFORM_BUFFER) {
            EXPECT_EQ(r->pResources[i].mMemberCount, 0u) << r->pResources[i].name;
        }
    }

    /* The vertex inputs of the standard layout. */
    ASSERT_EQ(r->mVertexInputCount, 4u);
    uint32_t components[4] = {};
    for (uint32_t i = 0; i < 4; ++i)
        if (r->pVertexInputs[i].location < 4)
            components[r->pVertexInputs[i].location] = r->pVertexInputs[i].components;
    EXPECT_EQ(components[0], 3u);
    EXPECT_EQ(components[1], 4u);
    EXPECT_EQ(components[2], 2u);
    EXPECT_EQ(components[3], 4u);
    removeShader(renderer, shader);
}

TEST_F(KitShaders, RootSignatureFindsEveryNameAndReportsOthersNotFound)
{
    Shader *shader = Load("reflect.vert", "reflect.frag");
    ASSERT_NE(shader, nullptr);
    Sampler *sampler = MakeSampler();
    RootSignature *rs = MakeRootSignature({shader}, {"samplerAtlas"}, {sampler},
                                          {{"Model_rootcbv", 480}, {"Lights", 3440}, {"StencilParams", 8}});
    ASSERT_NE(rs, nullptr);
    std::set<uint32_t> indices;
    for (const Expected &e : kReflected) {
        uint32_t index = getDescriptorIndexFromName(rs, e.name);
        EXPECT_NE(index, KIT_INVALID_INDEX) << e.name;
        indices.insert(index);
    }
    EXPECT_EQ(indices.size(), std::size(kReflected));
    EXPECT_EQ(KitTestLogCount("not found"), 0);
    for (const char *missing : {"lights", "Model", "uTexture0", ""}) {
        EXPECT_EQ(getDescriptorIndexFromName(rs, missing), KIT_INVALID_INDEX) << missing;
    }
    EXPECT_EQ(KitTestLogCount("not found"), 4);
    /* The dynamic block and the static sampler. */
    EXPECT_TRUE(rs->descriptors[getDescriptorIndexFromName(rs, "Model_rootcbv")].dynamic);
    EXPECT_FALSE(rs->descriptors[getDescriptorIndexFromName(rs, "Lights")].dynamic);
    EXPECT_TRUE(rs->descriptors[getDescriptorIndexFromName(rs, "samplerAtlas")].staticSampler);
    EXPECT_EQ(rs->setCount, 4u);
    removeRootSignature(renderer, rs);
    removeSampler(renderer, sampler);
    removeShader(renderer, shader);
}

TEST_F(KitShaders, ProgramsMergeByNameAndConflictsAreRefused)
{
    Shader *reflect = Load("reflect.vert", "reflect.frag");
    Shader *tri = Load("tri.vert", "tri.frag");
    Shader *conflict = Load("reflect.vert", "reflect_conflict.frag");
    ASSERT_TRUE(reflect && tri && conflict);

    RootSignature *merged = MakeRootSignature({tri, reflect});
    ASSERT_NE(merged, nullptr) << "the same names at the same places merge";
    EXPECT_EQ(merged->descriptors.size(), std::size(kReflected));
    removeRootSignature(renderer, merged);

    KitTestLog().clear();
    EXPECT_EQ(MakeRootSignature({reflect, conflict}), nullptr);
    EXPECT_EQ(KitTestLogCount("\"atlas\""), 1);

    /* A block the C++ side declares at another size. */
    KitTestLog().clear();
    EXPECT_EQ(MakeRootSignature({reflect}, {}, {}, {{"Lights", 3436}}), nullptr);
    EXPECT_EQ(KitTestLogCount("block \"Lights\""), 1);

    /* A static sampler named for a texture. */
    Sampler *sampler = MakeSampler();
    KitTestLog().clear();
    EXPECT_EQ(MakeRootSignature({reflect}, {"atlas"}, {sampler}), nullptr);
    EXPECT_EQ(KitTestLogCount("static sampler \"atlas\""), 1);
    removeSampler(renderer, sampler);

    removeShader(renderer, conflict);
    removeShader(renderer, tri);
    removeShader(renderer, reflect);
}

/* Missing, foreign and damaged files give no shader and one log line each. */
TEST_F(KitShaders, BadShaderFilesGiveNoShader)
{
    std::string good = std::string(KIT_TEST_SHADER_DIR) + "/reflect.vert";
    std::ifstream in(good, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 200u);
    auto write = [&](const char *name, const std::vector<char> &data) {
        std::ofstream out(path(name), std::ios::binary);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    };
    std::vector<char> cut(bytes.begin(), bytes.begin() + (bytes.size() / 2 & ~size_t{3}));
    std::vector<char> odd(bytes.begin(), bytes.end() - 1);
    std::vector<char> text = {'v', 'o', 'i', 'd', ' ', 'm', 'a', 'i', 'n', '(', ')', '{', '}', '\n', ' ', ' ', ' ', ' ',
                              ' ', ' '};
    std::vector<char> flipped = bytes;
    for (size_t i = 20; i < flipped.size(); i += 7)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    write("cut.vert", cut);
    write("odd.vert", odd);
    write("text.vert", text);
    write("flipped.vert", flipped);
    write("empty.vert", {});
    std::string frag = std::string(KIT_TEST_SHADER_DIR) + "/tri.frag";
    std::ifstream fin(frag, std::ios::binary);
    std::vector<char> fragBytes((std::istreambuf_iterator<char>(fin)), std::istreambuf_iterator<char>());
    write("fragment.vert", fragBytes);

    std::string saved = getenv("KIT_SHADER_DIR");
    setenv("KIT_SHADER_DIR", dir_.c_str(), 1);
    struct Case {
        const char *file;
        const char *log;
    } cases[] = {
        {"missing.vert", "cannot open"},  {"cut.vert", "is damaged"}, {"odd.vert", "not SPIR-V"},
        {"text.vert", "not SPIR-V"},      {"empty.vert", "not SPIR-V"},   {"fragment.vert", "not a vertex shader"},
        {"flipped.vert", "is damaged"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        KitTestLog().clear();
        EXPECT_EQ(Load(c.file, nullptr), nullptr);
        EXPECT_EQ(KitTestLogCount(c.log), 1);
    }
    setenv("KIT_SHADER_DIR", saved.c_str(), 1);
}

TEST_F(KitShaders, DescriptorSetsUpdateByNameAndRefuseWhatDoesNotFit)
{
    Shader *shader = Load("reflect.vert", "reflect.frag");
    ASSERT_NE(shader, nullptr);
    RootSignature *rs = MakeRootSignature({shader});
    ASSERT_NE(rs, nullptr);
    DescriptorSet *sets[4] = {};
    for (uint32_t f = 0; f < 4; ++f) {
        DescriptorSetDesc d{rs, static_cast<DescriptorUpdateFrequency>(f), 2};
        addDescriptorSet(renderer, &d, &sets[f]);
        ASSERT_NE(sets[f], nullptr) << f;
    }
    BufferLoadDesc bl{};
    Buffer *ubo = nullptr;
    bl.ppBuffer = &ubo;
    bl.mDesc.mSize = 4096;
    bl.mDesc.mMemoryUsage = RESOURCE_MEMORY_USAGE_CPU_TO_GPU;
    bl.mDesc.mDescriptors = DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    addResource(&bl, nullptr);
    ASSERT_NE(ubo, nullptr);

    uint64_t offset = 16, range = 3440;
    DescriptorData good{};
    good.pName = "Lights";
    good.ppBuffers = &ubo;
    good.pOffsets = &offset;
    good.pRanges = &range;
    KitTestLog().clear();
    updateDescriptorSet(renderer, 1, sets[0], 1, &good);
    EXPECT_TRUE(KitTestLog().empty());

    struct Case {
        const char *what;
        DescriptorData data;
        uint32_t set, index;
        const char *log;
    };
    uint64_t misaligned = 4, tooFar = 1024;
    DescriptorData unknown{};
    unknown.pName = "nothing";
    unknown.ppBuffers = &ubo;
    DescriptorData wrongSet = good;
    DescriptorData badOffset = good;
    badOffset.pOffsets = &misaligned;
    DescriptorData pastEnd = good;
    pastEnd.pOffsets = &tooFar;
    DescriptorData noTexture{};
    noTexture.pName = "atlas";
    Case cases[] = {
        {"unknown name", unknown, 0, 0, "\"nothing\" not found"},
        {"another frequency", wrongSet, 1, 0, "belongs to set 0"},
        {"misaligned offset", badOffset, 0, 0, "does not fit"},
        {"past the end", pastEnd, 0, 0, "does not fit"},
        {"null texture", noTexture, 1, 0, "given no texture"},
        {"set index out of range", good, 0, 2, "of 2 refused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KitTestLog().clear();
        updateDescriptorSet(renderer, c.index, sets[c.set], 1, &c.data);
        EXPECT_EQ(KitTestLogCount(c.log), 1);
    }
    removeResource(ubo);
    for (DescriptorSet *s : sets)
        removeDescriptorSet(renderer, s);
    removeRootSignature(renderer, rs);
    removeShader(renderer, shader);
}

} // namespace
