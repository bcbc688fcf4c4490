/* The resource loader: uploads read back byte-exact through the thread and without it,
 * token order, and the failures that must leave nothing half-made. */
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>

#include <numeric>
#include <thread>

#include "platform/forge/internal.h"
#include "tests/platform/forge/kit_fixture.h"

namespace {

std::vector<uint8_t> Pattern(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
    return v;
}

/* Uploads a texture through begin/end update from source rows of `srcStride` bytes and
 * returns what reads back (tightly packed). */
std::vector<uint8_t> UploadTexture(Renderer *renderer, Texture *tex, const std::vector<uint8_t> &src,
                                   uint32_t srcStride, bool *stridesDiffered)
{
    TextureUpdateDesc ud{};
    ud.pTexture = tex;
    ud.mSrcRowStride = srcStride;
    beginUpdateResource(&ud);
    EXPECT_NE(ud.pMappedData, nullptr);
    if (!ud.pMappedData)
        return {};
    uint32_t rowBytes = tex->mWidth * getFormatBlockBytes(tex->mFormat);
    *stridesDiffered = ud.mDstRowStride != srcStride;
    for (uint32_t z = 0; z < ud.mDepth; ++z)
        for (uint32_t y = 0; y < ud.mRowCount; ++y)
            memcpy(ud.pMappedData + z * ud.mDstSliceStride + y * ud.mDstRowStride,
                   src.data() + (z * ud.mRowCount + y) * srcStride, std::min(rowBytes, srcStride));
    SyncToken token = 0;
    endUpdateResource(&ud, &token);
    waitForToken(&token);
    std::vector<uint8_t> out;
    EXPECT_TRUE(readbackTexture(renderer, tex, RESOURCE_STATE_SHADER_RESOURCE, &out));
    return out;
}

class KitLoader : public KitTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        StartKit(GetParam());
    }
};

TEST_P(KitLoader, BuffersRoundTrip)
{
    struct Case {
        const char *name;
        ResourceMemoryUsage usage;
        uint32_t flags;
        uint32_t descriptors;
        size_t size;
    } cases[] = {
        {"gpu-only vertex", RESOURCE_MEMORY_USAGE_GPU_ONLY, 0, DESCRIPTOR_TYPE_VERTEX_BUFFER, 96 + 24},
        {"gpu-only stencil table", RESOURCE_MEMORY_USAGE_GPU_ONLY, 0, DESCRIPTOR_TYPE_BUFFER_RAW, 4 * 1001},
        {"gpu-only large", RESOURCE_MEMORY_USAGE_GPU_ONLY, 0, DESCRIPTOR_TYPE_BUFFER, 17u << 20},
        {"mapped uniform", RESOURCE_MEMORY_USAGE_CPU_TO_GPU, BUFFER_CREATION_FLAG_PERSISTENT_MAP_BIT,
         DESCRIPTOR_TYPE_UNIFORM_BUFFER, 3440},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data = Pattern(c.size, 7);
        Buffer *buffer = nullptr;
        BufferLoadDesc ld{};
        ld.ppBuffer = &buffer;
        ld.pData = data.data();
        ld.mDesc.mSize = c.size;
        ld.mDesc.mMemoryUsage = c.usage;
        ld.mDesc.mFlags = c.flags;
        ld.mDesc.mDescriptors = c.descriptors;
        ld.mDesc.pName = c.name;
        SyncToken token = 0;
        addResource(&ld, &token);
        ASSERT_NE(buffer, nullptr);
        waitForToken(&token);
        EXPECT_TRUE(isTokenCompleted(&token));
        std::vector<uint8_t> back(c.size);
        ASSERT_TRUE(readbackBuffer(renderer, buffer, 0, c.size, back.data()));
        EXPECT_EQ(back, data);
        if (c.usage == RESOURCE_MEMORY_USAGE_CPU_TO_GPU) {
            ASSERT_NE(buffer->pCpuMappedAddress, nullptr);
            EXPECT_EQ(memcmp(buffer->pCpuMappedAddress, data.data(), c.size), 0);
        } else {
            EXPECT_EQ(buffer->pCpuMappedAddress, nullptr);
        }

        /* An update of a range: mapped in place, or staged for GPU-only memory. */
        std::vector<uint8_t> patch = Pattern(40, 99);
        BufferUpdateDesc ud{buffer, 16, patch.size(), nullptr, nullptr};
        beginUpdateResource(&ud);
        ASSERT_NE(ud.pMappedData, nullptr);
        memcpy(ud.pMappedData, patch.data(), patch.size());
        SyncToken t2 = 0;
        endUpdateResource(&ud, &t2);
        waitForToken(&t2);
        memcpy(data.data() + 16, patch.data(), patch.size());
        ASSERT_TRUE(readbackBuffer(renderer, buffer, 0, c.size, back.data()));
        EXPECT_EQ(back, data);
        removeResource(buffer);
    }
}

TEST_P(KitLoader, TexturesRoundTrip)
{
    struct Case {
        const char *name;
        Format format;
        uint32_t width, height, depth;
        uint32_t srcStride; /* source row bytes */
        uint8_t fill;       /* 0: a pattern; else every byte */
    } cases[] = {
        {"Default Black Texture", Format::R8G8B8A8_UNORM, 2, 2, 1, 8, 0x00},
        {"Default White Texture", Format::R8G8B8A8_UNORM, 2, 2, 1, 8, 0xFF},
        {"odd Y plane", Format::R8_UNORM, 37, 9, 1, 40, 0},
        {"UV plane", Format::R8G8_UNORM, 19, 7, 1, 38, 0},
        {"lighting volume", Format::R8G8B8A8_UNORM, 4, 4, 4, 16, 0},
        {"font", Format::R8G8B8A8_UNORM, 33, 5, 1, 33 * 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextureDesc td{};
        td.mWidth = c.width;
        td.mHeight = c.height;
        td.mDepth = c.depth;
        td.mFormat = c.format;
        td.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
        td.pName = c.name;
        Texture *tex = nullptr;
        TextureLoadDesc ld{};
        ld.ppTexture = &tex;
        ld.pDesc = &td;
        SyncToken created = 0;
        addResource(&ld, &created);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->mDepth, c.depth);
        size_t srcSize = size_t{c.srcStride} * c.height * c.depth;
        std::vector<uint8_t> src = c.fill || c.width == 2 ? std::vector<uint8_t>(srcSize, c.fill) : Pattern(srcSize, 3);
        bool differed = false;
        std::vector<uint8_t> back = UploadTexture(renderer, tex, src, c.srcStride, &differed);
        uint32_t rowBytes = c.width * getFormatBlockBytes(c.format);
        std::vector<uint8_t> expect;
        for (uint32_t row = 0; row < c.height * c.depth; ++row)
            expect.insert(expect.end(), src.begin() + row * c.srcStride, src.begin() + row * c.srcStride + rowBytes);
        EXPECT_EQ(back, expect);
        if (c.srcStride % 128 != 0) {
            EXPECT_TRUE(differed) << "the destination stride is the device's pitch, not the source's";
        }
        removeResource(tex);
    }
}

TEST_P(KitLoader, EveryMipAndBlockFormatRoundTrips)
{
    struct Case {
        const char *name;
        Format format;
        uint32_t width, height, mips;
    } cases[] = {
        {"atlas with mips", Format::R8G8B8A8_UNORM, 20, 12, 4},
        {"BC1 atlas", Format::BC1_RGBA_UNORM, 16, 8, 3},  /* 4x4 blocks of 8 bytes, down to a 4x2 mip */
        {"BC3 detail", Format::BC3_UNORM, 12, 12, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextureDesc td{};
        td.mWidth = c.width;
        td.mHeight = c.height;
        td.mMipLevels = c.mips;
        td.mFormat = c.format;
        td.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
        td.pName = c.name;
        Texture *tex = nullptr;
        TextureLoadDesc ld{};
        ld.ppTexture = &tex;
        ld.pDesc = &td;
        addResource(&ld, nullptr);
        ASSERT_NE(tex, nullptr);
        ASSERT_EQ(tex->mMipLevels, c.mips);
        uint32_t bw = getFormatBlockWidth(c.format), bytes = getFormatBlockBytes(c.format);
        for (uint32_t mip = 0; mip < c.mips; ++mip) {
            uint32_t w = std::max(1u, c.width >> mip), h = std::max(1u, c.height >> mip);
            uint32_t rowBytes = (w + bw - 1) / bw * bytes, rows = (h + bw - 1) / bw;
            std::vector<uint8_t> src = Pattern(size_t{rowBytes} * rows, mip + 1);
            TextureUpdateDesc ud{};
            ud.pTexture = tex;
            ud.mMipLevel = mip;
            ud.mSrcRowStride = rowBytes;
            beginUpdateResource(&ud);
            ASSERT_NE(ud.pMappedData, nullptr);
            ASSERT_EQ(ud.mRowCount, rows) << "mip " << mip;
            ASSERT_GE(ud.mDstRowStride, rowBytes);
            ASSERT_EQ(ud.mDstRowStride % bytes, 0u);
            for (uint32_t y = 0; y < rows; ++y)
                memcpy(ud.pMappedData + y * ud.mDstRowStride, src.data() + y * rowBytes, rowBytes);
            SyncToken token = 0;
            endUpdateResource(&ud, &token);
            waitForToken(&token);
            std::vector<uint8_t> back;
            ASSERT_TRUE(readbackTexture(renderer, tex, RESOURCE_STATE_SHADER_RESOURCE, &back, mip));
            EXPECT_EQ(back, src) << "mip " << mip;
        }
        /* Out of range: refused, nothing mapped. */
        TextureUpdateDesc bad{};
        bad.pTexture = tex;
        bad.mMipLevel = c.mips;
        beginUpdateResource(&bad);
        EXPECT_EQ(bad.pMappedData, nullptr);
        removeResource(tex);
    }
}

TEST_P(KitLoader, TokensCompleteInOrder)
{
    std::vector<Buffer *> buffers(24, nullptr);
    std::vector<SyncToken> tokens(buffers.size(), 0);
    std::vector<uint8_t> data = Pattern(4096, 5);
    for (size_t i = 0; i < buffers.size(); ++i) {
        BufferLoadDesc ld{};
        ld.ppBuffer = &buffers[i];
        ld.pData = data.data();
        ld.mDesc.mSize = data.size();
        ld.mDesc.mMemoryUsage = RESOURCE_MEMORY_USAGE_GPU_ONLY;
        ld.mDesc.mDescriptors = DESCRIPTOR_TYPE_BUFFER;
        addResource(&ld, &tokens[i]);
        ASSERT_NE(buffers[i], nullptr);
        if (i) {
            EXPECT_GT(tokens[i], tokens[i - 1]);
        }
    }
    EXPECT_EQ(getLastTokenEmitted(), tokens.back());
    for (size_t i = 0; i < tokens.size(); ++i) {
        waitForToken(&tokens[i]);
        /* Whatever is complete is a prefix: a later token never completes before an earlier one. */
        bool seenIncomplete = false;
        for (size_t j = 0; j < tokens.size(); ++j) {
            bool done = isTokenCompleted(&tokens[j]);
            if (j <= i) {
                EXPECT_TRUE(done) << j;
            }
            if (!done) {
                seenIncomplete = true;
            } else {
                EXPECT_FALSE(seenIncomplete) << "token " << j << " completed after an incomplete one";
            }
        }
    }
    for (Buffer *b : buffers)
        removeResource(b);
}

TEST_P(KitLoader, WaitForAllReturnsWhenEverythingIsDone)
{
    std::vector<Texture *> textures(12, nullptr);
    std::vector<SyncToken> tokens(textures.size(), 0);
    for (size_t i = 0; i < textures.size(); ++i) {
        TextureDesc td{};
        td.mWidth = 64;
        td.mHeight = 64;
        td.mFormat = Format::R8G8B8A8_UNORM;
        td.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
        TextureLoadDesc ld{};
        ld.ppTexture = &textures[i];
        ld.pDesc = &td;
        addResource(&ld, nullptr);
        TextureUpdateDesc ud{};
        ud.pTexture = textures[i];
        ud.mSrcRowStride = 256;
        beginUpdateResource(&ud);
        ASSERT_NE(ud.pMappedData, nullptr);
        memset(ud.pMappedData, static_cast<int>(i), size_t{ud.mDstRowStride} * ud.mRowCount);
        endUpdateResource(&ud, &tokens[i]);
    }
    waitForAllResourceLoads();
    for (SyncToken &t : tokens)
        EXPECT_TRUE(isTokenCompleted(&t));
    for (size_t i = 0; i < textures.size(); ++i) {
        std::vector<uint8_t> back;
        ASSERT_TRUE(readbackTexture(renderer, textures[i], RESOURCE_STATE_SHADER_RESOURCE, &back));
        EXPECT_EQ(back, std::vector<uint8_t>(64 * 64 * 4, static_cast<uint8_t>(i)));
        removeResource(textures[i]);
    }
}

TEST_P(KitLoader, FailuresLogOnceAndMakeNothing)
{
    writeFile("atlas000.DDS", "DDS not really");
    mkdir(path("folder.dds").c_str(), 0700);
    struct Case {
        const char *name;
        std::function<bool()> attempt; /* true when the handle stayed null */
        const char *logged;
    } cases[] = {
        {"zero-size buffer",
         [] {
             Buffer *b = reinterpret_cast<Buffer *>(1);
             BufferLoadDesc ld{};
             ld.ppBuffer = &b;
             ld.mDesc.mMemoryUsage = RESOURCE_MEMORY_USAGE_GPU_ONLY;
             ld.mDesc.pName = "Fade";
             addResource(&ld, nullptr);
             return b == nullptr;
         },
         "size 0"},
        {"zero-size texture",
         [] {
             TextureDesc td{};
             td.mWidth = 0;
             td.mHeight = 4;
             td.mFormat = Format::R8G8B8A8_UNORM;
             Texture *t = nullptr;
             TextureLoadDesc ld{};
             ld.ppTexture = &t;
             ld.pDesc = &td;
             addResource(&ld, nullptr);
             return t == nullptr;
         },
         "zero size"},
        {"unknown format",
         [] {
             TextureDesc td{};
             td.mWidth = 4;
             td.mHeight = 4;
             td.mFormat = static_cast<Format>(150);
             Texture *t = nullptr;
             TextureLoadDesc ld{};
             ld.ppTexture = &t;
             ld.pDesc = &td;
             addResource(&ld, nullptr);
             return t == nullptr;
         },
         "cannot back an image"},
        {"planar format",
         [] {
             TextureDesc td{};
             td.mWidth = 4;
             td.mHeight = 4;
             td.mFormat = static_cast<Format>(219);
             Texture *t = nullptr;
             TextureLoadDesc ld{};
             ld.ppTexture = &t;
             ld.pDesc = &td;
             addResource(&ld, nullptr);
             return t == nullptr;
         },
         "cannot back an image"},
        {"texture wider than the device takes",
         [this] {
             TextureDesc td{};
             td.mWidth = renderer->pActiveGpuSettings->mMaxTextureSize + 1;
             td.mHeight = 1;
             td.mFormat = Format::R8G8B8A8_UNORM;
             Texture *t = nullptr;
             TextureLoadDesc ld{};
             ld.ppTexture = &t;
             ld.pDesc = &td;
             addResource(&ld, nullptr);
             return t == nullptr;
         },
         "beyond the device's"},
        {"render target taller than the device takes",
         [this] {
             RenderTargetDesc rd{};
             rd.mWidth = 4;
             rd.mHeight = renderer->pActiveGpuSettings->mMaxTextureSize + 1;
             rd.mFormat = Format::R8G8B8A8_UNORM;
             RenderTarget *rt = nullptr;
             addRenderTarget(renderer, &rd, &rt);
             return rt == nullptr;
         },
         "beyond the device's"},
        {"unknown render-target format",
         [this] {
             RenderTargetDesc rd{};
             rd.mWidth = 4;
             rd.mHeight = 4;
             rd.mFormat = static_cast<Format>(9999);
             RenderTarget *rt = nullptr;
             addRenderTarget(renderer, &rd, &rt);
             return rt == nullptr;
         },
         "cannot back an image"},
        {"missing file",
         [this] {
             Texture *t = reinterpret_cast<Texture *>(1);
             std::string file = path("TB07_sky.DDS");
             TextureLoadDesc ld{};
             ld.ppTexture = &t;
             ld.pFileName = file.c_str();
             ld.mContainer = TEXTURE_CONTAINER_DDS;
             SyncToken token = 0;
             addResource(&ld, &token);
             waitForToken(&token);
             return t == nullptr;
         },
         "cannot open"},
        {"unreadable file",
         [this] {
             Texture *t = nullptr;
             std::string file = path("folder.dds");
             TextureLoadDesc ld{};
             ld.ppTexture = &t;
             ld.pFileName = file.c_str();
             SyncToken token = 0;
             addResource(&ld, &token);
             waitForToken(&token);
             return t == nullptr;
         },
         "cannot"},
        {"file the kit does not take",
         [this] {
             Texture *t = nullptr;
             std::string file = path("atlas000.DDS");
             TextureLoadDesc ld{};
             ld.ppTexture = &t;
             ld.pFileName = file.c_str();
             ld.mContainer = TEXTURE_CONTAINER_DDS;
             SyncToken token = 0;
             addResource(&ld, &token);
             waitForToken(&token);
             return t == nullptr;
         },
         "atlas000.DDS"},
        {"basis container",
         [] {
             Texture *t = nullptr;
             TextureLoadDesc ld{};
             ld.ppTexture = &t;
             ld.pFileName = "atlas000.basis";
             ld.mContainer = TEXTURE_CONTAINER_BASIS;
             addResource(&ld, nullptr);
             return t == nullptr;
         },
         "Basis"},
        {"update outside the buffer",
         [] {
             std::vector<uint8_t> data(64, 1);
             Buffer *b = nullptr;
             BufferLoadDesc ld{};
             ld.ppBuffer = &b;
             ld.pData = data.data();
             ld.mDesc.mSize = data.size();
             ld.mDesc.mMemoryUsage = RESOURCE_MEMORY_USAGE_CPU_TO_GPU;
             ld.mDesc.mDescriptors = DESCRIPTOR_TYPE_UNIFORM_BUFFER;
             addResource(&ld, nullptr);
             BufferUpdateDesc ud{b, 60, 8, nullptr, nullptr};
             beginUpdateResource(&ud);
             bool refused = ud.pMappedData == nullptr;
             SyncToken t = 0;
             endUpdateResource(&ud, &t);
             waitForAllResourceLoads();
             removeResource(b);
             return refused;
         },
         "outside a buffer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KitTestLog().clear();
        EXPECT_TRUE(c.attempt());
        EXPECT_EQ(KitTestLog().size(), 1u);
        EXPECT_EQ(KitTestLogCount(c.logged), 1);
        for (const std::string &line : KitTestLog())
            EXPECT_NE(line.find("kit:"), std::string::npos) << line;
    }
    EXPECT_EQ(getMemoryStats(renderer).liveAllocations, 0u);
}

TEST_P(KitLoader, SeveralThreadsLoadAtOnce)
{
    /* The preload thread and the main thread both create and fill resources. */
    const int perThread = 12;
    std::vector<Texture *> textures[2];
    std::vector<Buffer *> buffers[2];
    auto work = [&](int t) {
        for (int i = 0; i < perThread; ++i) {
            uint8_t value = static_cast<uint8_t>(t * 100 + i);
            TextureDesc td{};
            td.mWidth = 8 + i;
            td.mHeight = 8;
            td.mFormat = Format::R8_UNORM;
            td.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
            Texture *tex = nullptr;
            TextureLoadDesc ld{};
            ld.ppTexture = &tex;
            ld.pDesc = &td;
            addResource(&ld, nullptr);
            TextureUpdateDesc ud{};
            ud.pTexture = tex;
            beginUpdateResource(&ud);
            if (ud.pMappedData)
                memset(ud.pMappedData, value, size_t{ud.mDstRowStride} * ud.mRowCount);
            SyncToken token = 0;
            endUpdateResource(&ud, &token);
            waitForToken(&token);
            textures[t].push_back(tex);
            std::vector<uint8_t> data(256, value);
            Buffer *b = nullptr;
            BufferLoadDesc bd{};
            bd.ppBuffer = &b;
            bd.pData = data.data();
            bd.mDesc.mSize = data.size();
            bd.mDesc.mMemoryUsage = RESOURCE_MEMORY_USAGE_GPU_ONLY;
            bd.mDesc.mDescriptors = DESCRIPTOR_TYPE_BUFFER;
            addResource(&bd, nullptr);
            buffers[t].push_back(b);
        }
    };
    std::thread other(work, 1);
    work(0);
    other.join();
    waitForAllResourceLoads();
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < perThread; ++i) {
            uint8_t value = static_cast<uint8_t>(t * 100 + i);
            ASSERT_NE(textures[t][i], nullptr);
            std::vector<uint8_t> back;
            ASSERT_TRUE(readbackTexture(renderer, textures[t][i], RESOURCE_STATE_SHADER_RESOURCE, &back));
            EXPECT_EQ(back, std::vector<uint8_t>(size_t(8 + i) * 8, value)) << t << " " << i;
            std::vector<uint8_t> bytes(256);
            ASSERT_TRUE(readbackBuffer(renderer, buffers[t][i], 0, 256, bytes.data()));
            EXPECT_EQ(bytes, std::vector<uint8_t>(256, value)) << t << " " << i;
            removeResource(textures[t][i]);
            removeResource(buffers[t][i]);
        }
}

INSTANTIATE_TEST_SUITE_P(Loader, KitLoader, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Threadless" : "Threaded"; });

TEST(KitLoaderEnv, SyncEnvironmentRunsWithoutAThread)
{
    KitTestEnvironment();
    setenv("KIT_LOADER_SYNC", "1", 1);
    Renderer *r = nullptr;
    initRenderer("kit-test", nullptr, &r);
    ASSERT_NE(r, nullptr);
    initResourceLoaderInterface(r, nullptr);
    unsetenv("KIT_LOADER_SYNC");
    ASSERT_NE(r->pVk->loader, nullptr);
    std::vector<uint8_t> data(256, 0x5A);
    Buffer *b = nullptr;
    BufferLoadDesc ld{};
    ld.ppBuffer = &b;
    ld.pData = data.data();
    ld.mDesc.mSize = data.size();
    ld.mDesc.mMemoryUsage = RESOURCE_MEMORY_USAGE_GPU_ONLY;
    ld.mDesc.mDescriptors = DESCRIPTOR_TYPE_BUFFER;
    SyncToken token = 0;
    addResource(&ld, &token);
    /* Inline: complete as soon as the call returns, with no wait. */
    EXPECT_TRUE(isTokenCompleted(&token));
    std::vector<uint8_t> back(256);
    ASSERT_TRUE(readbackBuffer(r, b, 0, 256, back.data()));
    EXPECT_EQ(back, data);
    removeResource(b);
    exitResourceLoaderInterface(r);
    exitRenderer(r);
}

} // namespace
