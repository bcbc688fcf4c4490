/* The pipeline cache file kept between runs, the shaders it lets a start skip validating,
 * and pipelines made together on several threads. */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/forge/internal.h"
#include "tests/platform/forge/kit_fixture.h"

namespace {

std::vector<char> ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string &path, const std::vector<char> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/* Runs of the kit with a pipeline cache file, one renderer at a time, validation off
 * unless a test turns it on (the environment's KIT_VALIDATION is put back after). */
class KitPipelineCache : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        KitTestEnvironment();
        const char *v = getenv("KIT_VALIDATION");
        savedValidation = v ? v : "";
        unsetenv("KIT_VALIDATION");
        cachePath = path("pipeline.cache");
    }
    void TearDown() override
    {
        Stop();
        if (!savedValidation.empty())
            setenv("KIT_VALIDATION", savedValidation.c_str(), 1);
        TempDirTest::TearDown();
    }
    void Start(bool validation = false)
    {
        KitTestLog().clear();
        RendererDesc d{};
        d.mEnableValidation = validation;
        d.pPipelineCachePath = cachePath.c_str();
        initRenderer("kit-cache-test", &d, &renderer);
        ASSERT_NE(renderer, nullptr);
    }
    void Stop()
    {
        for (Pipeline *p : pipelines)
            removePipeline(renderer, p);
        pipelines.clear();
        if (rootSignature)
            removeRootSignature(renderer, rootSignature);
        rootSignature = nullptr;
        for (Shader *s : shaders)
            removeShader(renderer, s);
        shaders.clear();
        if (renderer)
            exitRenderer(renderer);
        renderer = nullptr;
    }
    Shader *Load(const char *vert, const char *frag)
    {
        Shader *s = KitLoadShader(renderer, vert, frag);
        if (s)
            shaders.push_back(s);
        return s;
    }
    /* A full-screen program (no vertex buffer) and its root signature, and one pipeline
     * description per colour format given. */
    std::vector<PipelineDesc> Descriptions(const std::vector<Format> &formats)
    {
        Shader *tri = Load("fullscreen.vert", "colour.frag");
        EXPECT_NE(tri, nullptr);
        RootSignatureDesc rs{};
        rs.ppShaders = &tri;
        rs.mShaderCount = 1;
        addRootSignature(renderer, &rs, &rootSignature);
        EXPECT_NE(rootSignature, nullptr);
        formatStore = formats;
        std::vector<PipelineDesc> descs(formats.size());
        for (size_t i = 0; i < formats.size(); ++i) {
            PipelineDesc &d = descs[i];
            d.mType = PIPELINE_TYPE_GRAPHICS;
            d.pName = "cache";
            GraphicsPipelineDesc &g = d.mGraphicsDesc;
            g.pShaderProgram = tri;
            g.pRootSignature = rootSignature;
            g.pColorFormats = &formatStore[i];
            g.mRenderTargetCount = 1;
            g.mSampleCount = 1;
            g.mPrimitiveTopo = PRIMITIVE_TOPO_TRI_LIST;
        }
        return descs;
    }
    /* One run that validates a program, makes a pipeline and keeps the file. */
    void WriteGoodCache()
    {
        Start();
        std::vector<PipelineDesc> descs = Descriptions({Format::R8G8B8A8_UNORM});
        pipelines.resize(1);
        addPipelines(renderer, 1, descs.data(), pipelines.data());
        ASSERT_NE(pipelines[0], nullptr);
        Stop();
        ASSERT_GT(ReadBytes(cachePath).size(), 64u);
    }

    std::string savedValidation;
    std::string cachePath;
    Renderer *renderer = nullptr;
    RootSignature *rootSignature = nullptr;
    std::vector<Shader *> shaders;
    std::vector<Pipeline *> pipelines;
    std::vector<Format> formatStore;
};

/* A second run reads what the first kept: the shader files it validated are not
 * validated again, but a file changed since is, and a damaged one is still refused. */
TEST_F(KitPipelineCache, SecondRunSkipsValidatedShadersAndStillRefusesDamagedOnes)
{
    Start();
    ASSERT_NE(Load("tri.vert", "tri.frag"), nullptr);
    EXPECT_EQ(kitShaderValidationCount(renderer), 2u);
    ASSERT_NE(Load("tri.vert", "tri.frag"), nullptr);
    EXPECT_EQ(kitShaderValidationCount(renderer), 2u) << "the same files twice in one run";
    Stop();

    std::vector<char> bytes = ReadBytes(std::string(KIT_TEST_SHADER_DIR) + "/tri.vert");
    ASSERT_GT(bytes.size(), 100u);
    for (size_t i = 20; i < bytes.size(); i += 7)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    WriteBytes(path("tri.vert"), bytes);

    Start();
    EXPECT_TRUE(KitTestLog().empty()) << KitTestLog().front();
    ASSERT_NE(Load("tri.vert", "tri.frag"), nullptr);
    EXPECT_EQ(kitShaderValidationCount(renderer), 0u) << "both files were validated by the first run";
    ASSERT_NE(Load("reflect.vert", "reflect.frag"), nullptr);
    EXPECT_EQ(kitShaderValidationCount(renderer), 2u) << "files new to the cache are validated";

    std::string saved = getenv("KIT_SHADER_DIR");
    setenv("KIT_SHADER_DIR", dir_.c_str(), 1);
    KitTestLog().clear();
    Shader *damaged = KitLoadShader(renderer, "tri.vert", nullptr);
    setenv("KIT_SHADER_DIR", saved.c_str(), 1);
    EXPECT_EQ(damaged, nullptr);
    EXPECT_EQ(KitTestLogCount("is damaged"), 1);
    Stop();
}

/* With validation on, every load is validated whatever the cache holds. */
TEST_F(KitPipelineCache, ValidationOnChecksEveryLoad)
{
    Start();
    ASSERT_NE(Load("tri.vert", "tri.frag"), nullptr);
    Stop();
    Start(true);
    ASSERT_NE(Load("tri.vert", "tri.frag"), nullptr);
    ASSERT_NE(Load("tri.vert", "tri.frag"), nullptr);
    EXPECT_EQ(kitShaderValidationCount(renderer), 4u);
    Stop();
}

/* A file that is cut, damaged, of another program or version, or written by another
 * device or driver is logged once and ignored: the run starts with an empty cache,
 * validates its shaders again and writes a good file at its end. */
TEST_F(KitPipelineCache, DamagedOrForeignFilesAreLoggedAndIgnored)
{
    WriteGoodCache();
    const std::vector<char> good = ReadBytes(cachePath);
    /* The header: magic 8, version 4, vendor 4, device 4, driver 4, uuid 16, shader count
     * 4, reserved 4, driver bytes 8, checksum 8. */
    const size_t kHeader = 64, kDevice = 16, kChecksum = 56;
    auto withChecksum = [&](std::vector<char> b) {
        uint64_t sum = kitHashBytes(b.data() + kHeader, b.size() - kHeader);
        memcpy(b.data() + kChecksum, &sum, sizeof sum);
        return b;
    };
    std::vector<char> foreign = good;
    foreign[kDevice] = static_cast<char>(foreign[kDevice] ^ 1);
    std::vector<char> version = good;
    version[8] = static_cast<char>(version[8] + 1);
    std::vector<char> flipped = good;
    flipped[good.size() - 3] = static_cast<char>(flipped[good.size() - 3] ^ 0x40);
    std::vector<char> longer = good;
    longer.push_back(0);
    std::vector<char> magic = good;
    magic[0] = 'X';
    struct Case {
        const char *what;
        std::vector<char> bytes;
        const char *why;
    } cases[] = {
        {"empty", {}, "cut short"},
        {"header cut", std::vector<char>(good.begin(), good.begin() + 40), "cut short"},
        {"body cut", std::vector<char>(good.begin(), good.end() - 5), "sizes do not match"},
        {"one byte more", longer, "sizes do not match"},
        {"a byte flipped", flipped, "is damaged"},
        {"another program's file", magic, "not a pipeline cache"},
        {"another version", withChecksum(version), "another version"},
        {"another device", withChecksum(foreign), "another device or driver"},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "cut short"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(cachePath, c.bytes);
        Start();
        EXPECT_EQ(KitTestLogCount("is not used: "), 1);
        EXPECT_EQ(KitTestLogCount(c.why), 1);
        ASSERT_NE(Load("tri.vert", "tri.frag"), nullptr);
        EXPECT_EQ(kitShaderValidationCount(renderer), 2u);
        Stop();
        EXPECT_GE(ReadBytes(cachePath).size(), 64u + 2 * sizeof(uint64_t)) << "a good file replaces the bad one";
        Start();
        EXPECT_TRUE(KitTestLog().empty()) << "the file written after the bad one is good";
        Stop();
    }
}

/* Pipelines made together are each what addPipeline makes; a description the kit
 * refuses leaves its own slot empty and no other. */
TEST_F(KitPipelineCache, PipelinesMadeTogetherFailOneByOne)
{
    Start();
    std::vector<Format> formats(12, Format::R8G8B8A8_UNORM);
    formats[5] = Format::D32_SFLOAT; /* no colour target */
    formats[9] = Format::B8G8R8A8_UNORM;
    std::vector<PipelineDesc> descs = Descriptions(formats);
    pipelines.assign(formats.size(), nullptr);
    KitTestLog().clear();
    addPipelines(renderer, static_cast<uint32_t>(descs.size()), descs.data(), pipelines.data());
    for (size_t i = 0; i < formats.size(); ++i)
        EXPECT_EQ(pipelines[i] == nullptr, i == 5) << i;
    EXPECT_EQ(KitTestLogCount("cannot be a target"), 1);
    pipelines.erase(pipelines.begin() + 5);
    Stop();
}

} // namespace
