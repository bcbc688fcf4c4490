/*
 * pipelinecache.cpp -- the driver's pipeline cache and the shaders known to be valid,
 * kept in one file between runs.
 *
 * A start builds every pipeline again, and a driver that keeps what it compiled spends
 * far less on the second start; the file also lists the digests of the shader files
 * validated so far, so a shader file that has not changed since is not validated again
 * (unless validation is on). The file is ours end to end: a header naming the device
 * and driver that wrote it, the shader digests, the driver's bytes, and a checksum over
 * all of it. A file that is cut, damaged, of another version or written by another
 * device or driver is logged and set aside, and the run starts with an empty cache:
 * the driver never sees bytes that did not come from itself on this device.
 *
 * Written at exitRenderer, through a temporary file renamed over the old one, so an
 * interrupted write leaves the previous file whole.
 */
#include <stdio.h>
#include <string.h>

#include "platform/forge/internal.h"

namespace {

const char kMagic[8] = {'K', 'I', 'T', 'P', 'I', 'P', 'E', '1'};
const uint32_t kVersion = 1;
const uint32_t kMaxShaders = 65536;               /* more digests than any file set holds */
const uint64_t kMaxDriverBytes = 256ull << 20;    /* a larger driver part is not ours */

/* The fixed part of the file; every field little-endian as written by this machine. */
struct Header {
    char magic[8];
    uint32_t version;
    uint32_t vendorId;
    uint32_t deviceId;
    uint32_t driverVersion;
    uint8_t cacheUuid[VK_UUID_SIZE];
    uint32_t shaderCount;
    uint32_t reserved;
    uint64_t driverBytes;
    uint64_t checksum; /* of everything after the header */
};

void Fill(Header *h, const VkPhysicalDeviceProperties &p)
{
    memset(h, 0, sizeof *h);
    memcpy(h->magic, kMagic, sizeof kMagic);
    h->version = kVersion;
    h->vendorId = p.vendorID;
    h->deviceId = p.deviceID;
    h->driverVersion = p.driverVersion;
    memcpy(h->cacheUuid, p.pipelineCacheUUID, VK_UUID_SIZE);
}

/* Reads the whole file; false when it does not exist or cannot be read. */
bool ReadFile(const std::string &path, std::vector<uint8_t> *out)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bool ok = fseek(f, 0, SEEK_END) == 0;
    long size = ok ? ftell(f) : -1;
    ok = ok && size >= 0 && fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out->resize(static_cast<size_t>(size));
        ok = size == 0 || fread(out->data(), 1, out->size(), f) == out->size();
    }
    fclose(f);
    return ok;
}

/* Why the file's bytes cannot be used on this device (nullptr when they can); the
 * digests and the driver's bytes are returned through the pointers. */
const char *Parse(const std::vector<uint8_t> &bytes, const VkPhysicalDeviceProperties &props,
                  std::vector<uint64_t> *shaders, const uint8_t **driver, size_t *driverSize)
{
    Header h;
    if (bytes.size() < sizeof h)
        return "it is cut short";
    memcpy(&h, bytes.data(), sizeof h);
    if (memcmp(h.magic, kMagic, sizeof kMagic) != 0)
        return "it is not a pipeline cache of this program";
    if (h.version != kVersion)
        return "it is of another version";
    if (h.shaderCount > kMaxShaders || h.driverBytes > kMaxDriverBytes ||
        bytes.size() != sizeof h + h.shaderCount * sizeof(uint64_t) + h.driverBytes)
        return "its sizes do not match the file";
    if (kitHashBytes(bytes.data() + sizeof h, bytes.size() - sizeof h) != h.checksum)
        return "it is damaged";
    Header mine;
    Fill(&mine, props);
    if (h.vendorId != mine.vendorId || h.deviceId != mine.deviceId || h.driverVersion != mine.driverVersion ||
        memcmp(h.cacheUuid, mine.cacheUuid, VK_UUID_SIZE) != 0)
        return "another device or driver wrote it";
    shaders->resize(h.shaderCount);
    if (h.shaderCount)
        memcpy(shaders->data(), bytes.data() + sizeof h, h.shaderCount * sizeof(uint64_t));
    *driver = bytes.data() + sizeof h + h.shaderCount * sizeof(uint64_t);
    *driverSize = static_cast<size_t>(h.driverBytes);
    return nullptr;
}

} // namespace

uint64_t kitHashBytes(const void *data, size_t size)
{
    /* FNV-1a, 64 bits: enough to tell a changed file from the one validated. */
    const uint8_t *p = static_cast<const uint8_t *>(data);
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

void kitPipelineCacheOpen(KitRendererVk *vk, const char *path)
{
    vk->pipelineCachePath = path ? path : "";
    std::vector<uint8_t> bytes;
    const uint8_t *driver = nullptr;
    size_t driverSize = 0;
    std::vector<uint64_t> shaders;
    if (!vk->pipelineCachePath.empty() && ReadFile(vk->pipelineCachePath, &bytes)) {
        const char *why = Parse(bytes, vk->properties, &shaders, &driver, &driverSize);
        if (why) {
            kitLog(LL_WARNING, "kit: the pipeline cache \"%s\" is not used: %s; starting with an empty one",
                   vk->pipelineCachePath.c_str(), why);
            shaders.clear();
            driver = nullptr;
            driverSize = 0;
        }
    }
    VkPipelineCacheCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    info.initialDataSize = driverSize;
    info.pInitialData = driver;
    if (vkCreatePipelineCache(vk->device, &info, nullptr, &vk->pipelineCache) != VK_SUCCESS && driverSize) {
        /* The driver refused its own bytes: start empty rather than without a cache. */
        kitLog(LL_WARNING, "kit: the driver refused the pipeline cache \"%s\"; starting with an empty one",
               vk->pipelineCachePath.c_str());
        info.initialDataSize = 0;
        info.pInitialData = nullptr;
        if (vkCreatePipelineCache(vk->device, &info, nullptr, &vk->pipelineCache) != VK_SUCCESS)
            vk->pipelineCache = VK_NULL_HANDLE;
    }
    std::lock_guard<std::mutex> hold(vk->validShadersMutex);
    vk->validShaders.clear();
    vk->validShaders.insert(shaders.begin(), shaders.end());
    vk->validShadersLoaded = vk->validShaders.size();
    vk->pipelinesCreated = 0;
}

bool kitPipelineCacheSave(KitRendererVk *vk)
{
    if (vk->pipelineCachePath.empty() || !vk->pipelineCache)
        return false;
    std::vector<uint64_t> shaders;
    {
        std::lock_guard<std::mutex> hold(vk->validShadersMutex);
        /* Nothing new since the file was read: leave it as it is. */
        if (vk->pipelinesCreated.load() == 0 && vk->validShaders.size() == vk->validShadersLoaded)
            return true;
        shaders.assign(vk->validShaders.begin(), vk->validShaders.end());
    }
    size_t driverSize = 0;
    std::vector<uint8_t> driver;
    if (vkGetPipelineCacheData(vk->device, vk->pipelineCache, &driverSize, nullptr) == VK_SUCCESS) {
        driver.resize(driverSize);
        if (vkGetPipelineCacheData(vk->device, vk->pipelineCache, &driverSize, driver.data()) != VK_SUCCESS)
            driverSize = 0;
        driver.resize(driverSize);
    }
    if (shaders.size() > kMaxShaders || driver.size() > kMaxDriverBytes)
        return false;
    Header h;
    Fill(&h, vk->properties);
    h.shaderCount = static_cast<uint32_t>(shaders.size());
    h.driverBytes = driver.size();
    std::vector<uint8_t> body(shaders.size() * sizeof(uint64_t) + driver.size());
    if (!shaders.empty())
        memcpy(body.data(), shaders.data(), shaders.size() * sizeof(uint64_t));
    if (!driver.empty())
        memcpy(body.data() + shaders.size() * sizeof(uint64_t), driver.data(), driver.size());
    h.checksum = kitHashBytes(body.data(), body.size());

    std::string temp = vk->pipelineCachePath + ".new";
    FILE *f = fopen(temp.c_str(), "wb");
    bool ok = f && fwrite(&h, sizeof h, 1, f) == 1 && (body.empty() || fwrite(body.data(), body.size(), 1, f) == 1);
    if (f)
        ok = fclose(f) == 0 && ok;
    if (ok)
        ok = rename(temp.c_str(), vk->pipelineCachePath.c_str()) == 0;
    if (!ok) {
        kitLog(LL_WARNING, "kit: the pipeline cache \"%s\" could not be written", vk->pipelineCachePath.c_str());
        remove(temp.c_str());
    }
    return ok;
}

bool kitShaderKnownValid(Renderer *renderer, uint64_t digest)
{
    KitRendererVk *vk = renderer->pVk;
    std::lock_guard<std::mutex> hold(vk->validShadersMutex);
    return vk->validShaders.count(digest) != 0;
}

void kitShaderMarkValid(Renderer *renderer, uint64_t digest)
{
    KitRendererVk *vk = renderer->pVk;
    std::lock_guard<std::mutex> hold(vk->validShadersMutex);
    vk->validShaders.insert(digest);
}
