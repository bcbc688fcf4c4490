/*
 * hdmodel.cpp -- the .kmod, .kmor and .kmos readers, the morph bindings and the draws of
 * high-definition parts (see hdmodel.h).
 */
#include "render/hdmodel.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "render/blitter.h"
#include "render/render_context.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"

namespace {

/* The per-draw set's table names, in the order of SubdivisionStencils::tables. */
const char *const kStencilTableNames[5] = {"vertexStencils", "stencilIndices", "stencilWeights",
                                           "stencilDuWeights", "stencilDvWeights"};

/* A file read with the count of bytes that remain, so that every size is checked before
 * it is used. The first failure is kept as the message. */
struct MeshReader {
    FILE *file = nullptr;
    uint64_t remaining = 0;
    std::string error;

    bool Open(const char *path)
    {
        file = path ? VxHostFileOpen(path, "rb") : nullptr;
        if (!file)
            return false;
        long size = -1;
        if (fseek(file, 0, SEEK_END) == 0)
            size = ftell(file);
        if (size < 0 || fseek(file, 0, SEEK_SET) != 0) {
            Fail("its size cannot be read");
            return true;
        }
        remaining = (uint64_t)size;
        return true;
    }
    ~MeshReader()
    {
        if (file)
            fclose(file);
    }
    bool Fail(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (error.empty()) {
            char text[256];
            va_list args;
            va_start(args, format);
            vsnprintf(text, sizeof text, format, args);
            va_end(args);
            error = text;
        }
        return false;
    }
    bool Ok() const { return error.empty(); }
    /* Whether n more bytes are there; the failure names what they were for. */
    bool Has(uint64_t n, const char *what)
    {
        if (!Ok())
            return false;
        if (n > remaining)
            return Fail("%s needs %llu bytes, %llu remain", what, (unsigned long long)n,
                        (unsigned long long)remaining);
        return true;
    }
    bool Read(void *out, uint64_t n, const char *what)
    {
        if (!Has(n, what))
            return false;
        if (n && fread(out, 1, (size_t)n, file) != (size_t)n)
            return Fail("%s could not be read", what);
        remaining -= n;
        return true;
    }
    bool U32(uint32_t *out, const char *what)
    {
        uint8_t b[4];
        if (!Read(b, 4, what))
            return false;
        *out = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
        return true;
    }
};

/* Bytes of n morph entries, saturated so that a lying count cannot wrap. */
uint64_t EntryBytes(uint64_t n)
{
    return n > UINT64_MAX / HDMODEL_MORPH_ENTRY_BYTES ? UINT64_MAX : n * HDMODEL_MORPH_ENTRY_BYTES;
}

Renderer *DeviceOf(KelvoRenderContext *ctx)
{
    return ctx ? ctx->renderer : nullptr;
}


/* Reads `bytes` of vertex or index data. With a device and no CPU copy wanted, the file is
 * read straight into the buffer's upload memory; otherwise into *copy, from which the
 * buffer is made. *view points at the bytes either way (for the index checks) until the
 * update is ended by FinishData. */
struct DataRead {
    Buffer *buffer = nullptr;
    BufferUpdateDesc update{};
    bool open = false;
    std::vector<uint8_t> copy;
    const uint8_t *view = nullptr;
};

bool ReadData(MeshReader &in, Renderer *r, uint32_t bytes, uint32_t descriptors, const char *name,
              bool wantCopy, DataRead *out)
{
    if (!in.Has(bytes, name))
        return false;
    if (bytes == 0)
        return true;
    if (r && !wantCopy) {
        BufferLoadDesc load{};
        load.ppBuffer = &out->buffer;
        load.mDesc.mSize = bytes;
        load.mDesc.mMemoryUsage = RESOURCE_MEMORY_USAGE_GPU_ONLY;
        load.mDesc.mDescriptors = descriptors;
        load.mDesc.pName = name;
        addResource(&load, nullptr);
        if (!out->buffer)
            return in.Fail("no %s buffer of %u bytes could be made", name, bytes);
        out->update.pBuffer = out->buffer;
        out->update.mSize = bytes;
        beginUpdateResource(&out->update);
        out->open = true;
        if (!out->update.pMappedData)
            return in.Fail("the %s buffer could not be mapped", name);
        out->view = (const uint8_t *)out->update.pMappedData;
        return in.Read(out->update.pMappedData, bytes, name);
    }
    out->copy.resize(bytes);
    out->view = out->copy.data();
    return in.Read(out->copy.data(), bytes, name);
}

/* Ends the update, or makes the buffer from the CPU copy. */
void FinishData(Renderer *r, uint32_t descriptors, const char *name, DataRead *d, SyncToken *token)
{
    if (d->open) {
        endUpdateResource(&d->update, token);
        d->open = false;
    } else if (r && !d->copy.empty()) {
        d->buffer = BufferFromData(r, d->copy.data(), d->copy.size(), descriptors, 0, 0, name, token);
    }
    d->view = nullptr;
}

void FreeStencils(SubdivisionStencils *s)
{
    if (!s)
        return;
    Renderer *r = DeviceOf(g_renderContext);
    for (Buffer *&b : s->stencilParams) {
        if (b)
            removeResource(b);
        b = nullptr;
    }
    if (s->descriptorSet && r)
        removeDescriptorSet(r, s->descriptorSet);
    s->descriptorSet = nullptr;
    for (Buffer *&b : s->tables) {
        if (b)
            removeResource(b);
        b = nullptr;
    }
    delete s;
}

/* Reads one part; false with the reader's message when the part fails a check. */
bool ReadPart(MeshReader &in, Renderer *r, bool cpuCopy, HDModelPart &part)
{
    uint32_t subMeshCount = 0;
    if (!in.U32(&subMeshCount, "the sub-mesh count"))
        return false;
    /* Records, then at least the vertex, index and stencil counts. */
    if (!in.Has((uint64_t)subMeshCount * HDMODEL_SUBMESH_RECORD_BYTES + 12, "the sub-mesh records"))
        return false;
    part.subMeshes.resize(subMeshCount);
    for (uint32_t i = 0; i < subMeshCount; i++) {
        uint8_t raw[HDMODEL_SUBMESH_RECORD_BYTES];
        if (!in.Read(raw, sizeof raw, "a sub-mesh record"))
            return false;
        SubMeshRecord &rec = part.subMeshes[i];
        memcpy(&rec, raw, sizeof rec);
        if (memchr(rec.material, 0, sizeof rec.material) == nullptr)
            return in.Fail("sub-mesh %u: its material string has no end within %d bytes", i,
                           HDMODEL_MATERIAL_NAME_BYTES);
    }

    uint32_t vertexBytes = 0, indexBytes = 0, stencilCount = 0;
    DataRead vertices, indices;
    SyncToken vertexToken = 0, indexToken = 0;
    bool ok = in.U32(&vertexBytes, "the vertex byte count") && in.Has((uint64_t)vertexBytes + 8, "the vertex data");
    if (ok && vertexBytes % HDMODEL_MORPH_VERTEX_STRIDE)
        ok = in.Fail("%u vertex bytes are not whole vertices", vertexBytes);
    ok = ok && ReadData(in, r, vertexBytes, DESCRIPTOR_TYPE_VERTEX_BUFFER, "HD vertices", cpuCopy, &vertices);
    ok = ok && in.U32(&indexBytes, "the index byte count") && in.Has((uint64_t)indexBytes + 4, "the index data");
    if (ok && indexBytes % 4)
        ok = in.Fail("%u index bytes are not whole u32 indices", indexBytes);
    ok = ok && ReadData(in, r, indexBytes, DESCRIPTOR_TYPE_INDEX_BUFFER, "HD indices", cpuCopy, &indices);
    ok = ok && in.U32(&stencilCount, "the stencil count");

    /* The vertex size is known once the stencil count says which kind of part it is. */
    uint32_t stride = stencilCount ? HDMODEL_MORPH_VERTEX_STRIDE : HDMODEL_VERTEX_STRIDE;
    if (ok && vertexBytes % stride)
        ok = in.Fail("%u vertex bytes are not whole %u-byte vertices", vertexBytes, stride);
    part.vertexCount = vertexBytes / stride;
    part.indexCount = indexBytes / 4;
    for (uint32_t i = 0; ok && i < subMeshCount; i++) {
        const SubMeshRecord &rec = part.subMeshes[i];
        if ((uint64_t)rec.firstIndex + rec.indexCount > part.indexCount)
            ok = in.Fail("sub-mesh %u draws indices %u..%llu of %u", i, rec.firstIndex,
                         (unsigned long long)rec.firstIndex + rec.indexCount, part.indexCount);
    }
    if (ok && indices.view) {
        for (uint32_t i = 0; i < part.indexCount; i++) {
            uint32_t v;
            memcpy(&v, indices.view + 4 * (size_t)i, 4);
            if (v >= part.vertexCount) {
                ok = in.Fail("index %u names vertex %u of %u", i, v, part.vertexCount);
                break;
            }
        }
    }
    if (ok && cpuCopy && !stencilCount) {
        part.cpuPositions.resize((size_t)part.vertexCount * 3);
        for (uint32_t v = 0; v < part.vertexCount; v++)
            memcpy(&part.cpuPositions[(size_t)v * 3], vertices.view + (size_t)v * HDMODEL_VERTEX_STRIDE, 12);
        part.cpuIndices.resize(part.indexCount);
        if (part.indexCount)
            memcpy(part.cpuIndices.data(), indices.view, (size_t)part.indexCount * 4);
    }
    /* Uploads are closed in every case: the part keeps what it made, and a failed part is
     * freed with its model. */
    FinishData(r, DESCRIPTOR_TYPE_VERTEX_BUFFER, "HD vertices", &vertices, &vertexToken);
    FinishData(r, DESCRIPTOR_TYPE_INDEX_BUFFER, "HD indices", &indices, &indexToken);
    part.vertexBuffer = vertices.buffer;
    part.indexBuffer = indices.buffer;
    if (!ok)
        return false;

    if (stencilCount == 0) {
        if (vertexBytes && indexBytes) {
            waitForToken(&vertexToken);
            waitForToken(&indexToken);
        }
        return true;
    }

    SubdivisionStencils *s = new SubdivisionStencils();
    uint32_t weightCount = 0;
    ok = in.U32(&weightCount, "the weight count") &&
         in.Has((uint64_t)stencilCount * 8 + (uint64_t)weightCount * 16, "the stencil tables");
    if (ok && part.vertexCount > stencilCount)
        ok = in.Fail("%u vertices but %u stencils", part.vertexCount, stencilCount);
    if (ok) {
        s->vertexStencils.resize(stencilCount);
        s->stencilIndices.resize(weightCount);
        s->weights.resize(weightCount);
        s->duWeights.resize(weightCount);
        s->dvWeights.resize(weightCount);
        ok = in.Read(s->vertexStencils.data(), (uint64_t)stencilCount * 8, "the vertex stencils") &&
             in.Read(s->stencilIndices.data(), (uint64_t)weightCount * 4, "the stencil indices") &&
             in.Read(s->weights.data(), (uint64_t)weightCount * 4, "the stencil weights") &&
             in.Read(s->duWeights.data(), (uint64_t)weightCount * 4, "the du weights") &&
             in.Read(s->dvWeights.data(), (uint64_t)weightCount * 4, "the dv weights");
    }
    for (uint32_t i = 0; ok && i < stencilCount; i++) {
        const VertexStencil &vs = s->vertexStencils[i];
        if ((uint64_t)vs.firstWeight + vs.weightCount > weightCount)
            ok = in.Fail("stencil %u reads weights %u..%llu of %u", i, vs.firstWeight,
                         (unsigned long long)vs.firstWeight + vs.weightCount, weightCount);
    }
    if (!ok) {
        delete s;
        return false;
    }
    for (uint32_t idx : s->stencilIndices)
        if (idx >= s->controlPoints)
            s->controlPoints = idx + 1;
    if (r) {
        const void *data[5] = {s->vertexStencils.data(), s->stencilIndices.data(), s->weights.data(),
                               s->duWeights.data(), s->dvWeights.data()};
        uint64_t elements[5] = {2ull * stencilCount, weightCount, weightCount, weightCount, weightCount};
        for (int t = 0; t < 5; t++)
            s->tables[t] = BufferFromData(r, data[t], elements[t] * 4, DESCRIPTOR_TYPE_BUFFER_RAW, elements[t], 0,
                                          kStencilTableNames[t], nullptr);
        waitForAllResourceLoads();
    }
    part.stencils = s;
    return true;
}

} // namespace

Buffer *BufferFromData(Renderer *r, const void *data, uint64_t size, uint32_t descriptors, uint64_t elements,
                       uint64_t stride, const char *name, SyncToken *token)
{
    if (!r || !size)
        return nullptr;
    Buffer *b = nullptr;
    BufferLoadDesc load{};
    load.ppBuffer = &b;
    load.pData = data;
    load.mDesc.mSize = size;
    load.mDesc.mMemoryUsage = RESOURCE_MEMORY_USAGE_GPU_ONLY;
    load.mDesc.mDescriptors = descriptors;
    load.mDesc.mElementCount = elements;
    load.mDesc.mStructStride = stride;
    load.mDesc.pName = name;
    addResource(&load, token);
    return b;
}

HDModel *HDModelLoad(KelvoRenderContext *ctx, const char *path, bool cpuCopy)
{
    MeshReader in;
    if (!in.Open(path))
        return nullptr;
    Renderer *r = DeviceOf(ctx);
    HDModel *model = new HDModel();
    char magic[4] = {};
    uint32_t partCount = 0;
    bool ok = in.Read(magic, 4, "the magic");
    if (ok && memcmp(magic, HDMODEL_MAGIC, 4) != 0)
        ok = in.Fail("it does not begin with \"" HDMODEL_MAGIC "\"");
    /* Each part holds at least its four counts. */
    ok = ok && in.U32(&partCount, "the part count") && in.Has((uint64_t)partCount * 16, "the parts");
    if (ok)
        model->parts.resize(partCount);
    for (uint32_t p = 0; ok && p < partCount; p++) {
        ok = ReadPart(in, r, cpuCopy, model->parts[p]);
        if (!ok)
            in.error = "part " + std::to_string(p) + ": " + in.error;
    }
    if (!ok) {
        VxLogError("RENDER", "HD model \"%s\": %s; not loaded.", path, in.error.c_str());
        if (r)
            waitForAllResourceLoads(); /* uploads of the parts read so far */
        HDModelFree(model);
        return nullptr;
    }
    return model;
}

void HDModelFree(HDModel *model)
{
    if (!model)
        return;
    for (HDModelPart &part : model->parts) {
        if (part.vertexBuffer)
            removeResource(part.vertexBuffer);
        if (part.indexBuffer)
            removeResource(part.indexBuffer);
        part.vertexBuffer = part.indexBuffer = nullptr;
        FreeStencils(part.stencils);
        part.stencils = nullptr;
    }
    delete model;
}

MorphAnim *MorphAnimLoad(KelvoRenderContext *ctx, const char *path)
{
    MeshReader in;
    if (!in.Open(path))
        return nullptr;
    MorphAnim *anim = new MorphAnim();
    char tag[4];
    bool ok = in.Read(tag, 4, "the tag") && in.U32(&anim->frameCount, "the frame count") &&
              in.U32(&anim->vertexCount, "the vertex count");
    uint64_t count = (uint64_t)anim->frameCount * anim->vertexCount;
    if (ok && count == 0)
        ok = in.Fail("it has %u frames of %u vertices", anim->frameCount, anim->vertexCount);
    if (ok && in.Has(EntryBytes(count), "the frames")) {
        anim->entries.resize(count);
        ok = in.Read(anim->entries.data(), count * HDMODEL_MORPH_ENTRY_BYTES, "the frames");
    }
    ok = ok && in.Ok();
    if (!ok) {
        VxLogError("RENDER", "Morph animation \"%s\": %s; not loaded.", path, in.error.c_str());
        delete anim;
        return nullptr;
    }
    if (Renderer *r = DeviceOf(ctx)) {
        SyncToken token = 0;
        anim->buffer = BufferFromData(r, anim->entries.data(), count * HDMODEL_MORPH_ENTRY_BYTES,
                                      DESCRIPTOR_TYPE_BUFFER, count, HDMODEL_MORPH_ENTRY_BYTES, "morph frames", &token);
        waitForToken(&token);
    }
    return anim;
}

void MorphAnimFree(MorphAnim *anim)
{
    if (!anim)
        return;
    if (anim->buffer)
        removeResource(anim->buffer);
    delete anim;
}

SparseMorphAnim *SparseMorphAnimLoad(KelvoRenderContext *ctx, const char *path)
{
    MeshReader in;
    if (!in.Open(path))
        return nullptr;
    SparseMorphAnim *anim = new SparseMorphAnim();
    char tag[4];
    uint32_t meshCount = 0;
    uint64_t total = 0;
    /* Each mesh holds at least its frame count. */
    bool ok = in.Read(tag, 4, "the tag") && in.U32(&meshCount, "the mesh count") &&
              in.Has((uint64_t)meshCount * 4, "the meshes");
    if (ok)
        anim->meshes.resize(meshCount);
    for (uint32_t m = 0; ok && m < meshCount; m++) {
        uint32_t n = 0;
        ok = in.U32(&n, "a frame count") && in.Has((uint64_t)n * 12, "the runs");
        if (!ok)
            break;
        std::vector<SparseMorphRun> &runs = anim->meshes[m];
        runs.resize(n);
        for (uint32_t i = 0; ok && i < n; i++) {
            ok = in.U32(&runs[i].key, "a run") && in.U32(&runs[i].offset, "a run") &&
                 in.U32(&runs[i].count, "a run");
            total += runs[i].count;
        }
    }
    if (ok && total && in.Has(EntryBytes(total), "the entries")) {
        anim->entries.resize(total);
        ok = in.Read(anim->entries.data(), total * HDMODEL_MORPH_ENTRY_BYTES, "the entries");
    }
    /* A run must lie inside the shared array. */
    for (uint32_t m = 0; ok && in.Ok() && m < meshCount; m++)
        for (uint32_t i = 0; i < anim->meshes[m].size(); i++) {
            const SparseMorphRun &run = anim->meshes[m][i];
            if ((uint64_t)run.offset + run.count > total) {
                in.Fail("mesh %u frame %u holds entries %u..%llu of %llu", m, i, run.offset,
                        (unsigned long long)run.offset + run.count, (unsigned long long)total);
                break;
            }
        }
    if (!ok || !in.Ok()) {
        VxLogError("RENDER", "Sparse morph animation \"%s\": %s; not loaded.", path, in.error.c_str());
        delete anim;
        return nullptr;
    }
    if (Renderer *r = DeviceOf(ctx); r && total) {
        SyncToken token = 0;
        anim->buffer = BufferFromData(r, anim->entries.data(), total * HDMODEL_MORPH_ENTRY_BYTES,
                                      DESCRIPTOR_TYPE_BUFFER, total, HDMODEL_MORPH_ENTRY_BYTES, "sparse morph frames",
                                      &token);
        waitForToken(&token);
    }
    return anim;
}

void SparseMorphAnimFree(SparseMorphAnim *anim)
{
    if (!anim)
        return;
    if (anim->buffer)
        removeResource(anim->buffer);
    delete anim;
}

/* ---------------------------------------------------------------------------------- */
/* Morph bindings                                                                       */

namespace {

void SetMorphSource(SubdivisionStencils *s, Buffer *buffer, uint32_t offset)
{
    s->morph.previousBuffer = s->morph.currentBuffer;
    s->morph.previousOffset = s->morph.currentOffset;
    s->morph.currentBuffer = buffer;
    s->morph.currentOffset = offset;
    /* The next bind writes the new pair into whichever set it uses: a set written before
     * this change (a frame in which the part was not drawn, or one frame in flight) would
     * otherwise keep drawing the old frame. */
    s->lastFrameWritten = HDMODEL_NO_FRAME;
}

} // namespace

void MorphState::SetFrame(SubdivisionStencils *s, const MorphAnim *anim, uint32_t frame)
{
    if (!s || !anim)
        return;
    if (frame >= anim->frameCount || anim->vertexCount < s->controlPoints) {
        VxLogWarning("RENDER", "Morph frame %u of %u (%u points for %u) left unbound.", frame, anim->frameCount,
                     anim->vertexCount, s->controlPoints);
        return;
    }
    SetMorphSource(s, anim->buffer, frame * anim->vertexCount);
}

void MorphState::SetSparseFrame(SubdivisionStencils *s, const SparseMorphAnim *anim, uint32_t row, uint32_t column)
{
    if (!s || !anim)
        return;
    if (row >= anim->meshes.size() || column >= anim->meshes[row].size() ||
        (uint64_t)anim->meshes[row][column].offset + s->controlPoints > anim->entries.size()) {
        VxLogWarning("RENDER", "Sparse morph mesh %u frame %u left unbound: not in the animation.", row, column);
        return;
    }
    SetMorphSource(s, anim->buffer, anim->meshes[row][column].offset);
}

void MorphStateReset(SubdivisionStencils *s)
{
    if (!s)
        return;
    s->morph.currentBuffer = nullptr;
    s->morph.previousBuffer = nullptr;
    s->lastFrameWritten = HDMODEL_NO_FRAME;
}

bool SubdivisionStencilsPrepare(SubdivisionStencils *s, RootSignature *rootSignature)
{
    KelvoRenderContext *ctx = g_renderContext;
    Renderer *r = DeviceOf(ctx);
    if (!s || !r || !rootSignature)
        return false;
    if (s->descriptorSet)
        return true;
    DescriptorSetDesc sd{};
    sd.pRootSignature = rootSignature;
    sd.mUpdateFrequency = DESCRIPTOR_UPDATE_FREQ_PER_DRAW;
    sd.mMaxSets = ctx->FramesInFlight();
    addDescriptorSet(r, &sd, &s->descriptorSet);
    if (!s->descriptorSet) {
        VxLogError("RENDER", "Stencil bindings could not be made.");
        return false;
    }
    for (uint32_t i = 0; i < sd.mMaxSets; i++) {
        DescriptorData params[5] = {};
        uint32_t n = 0;
        for (int t = 0; t < 5; t++) {
            if (!s->tables[t])
                continue; /* an empty table keeps the set's zero buffer */
            params[n].pName = kStencilTableNames[t];
            params[n].ppBuffers = &s->tables[t];
            n++;
        }
        updateDescriptorSet(r, i, s->descriptorSet, n, params);
    }
    s->morph.pointsIndex = getDescriptorIndexFromName(rootSignature, "points");
    s->morph.prevPointsIndex = getDescriptorIndexFromName(rootSignature, "prevPoints");
    s->stencilParamsSize = CreatePerFrameUniformBuffers(&s->stencilParams, s->descriptorSet, "StencilParams",
                                                        HDMODEL_STENCIL_PARAMS_BYTES, sd.mMaxSets);
    for (Buffer *b : s->stencilParams)
        if (!b) {
            VxLogError("RENDER", "Stencil parameters could not be made.");
            return false;
        }
    return true;
}

void HDModelBindBuffers(Cmd *cmd, HDModelPart *part, bool noMorphBlend)
{
    KelvoRenderContext *ctx = g_renderContext;
    if (!cmd || !part || !ctx)
        return;
    uint32_t stride = HDMODEL_VERTEX_STRIDE;
    if (SubdivisionStencils *s = part->stencils) {
        stride = HDMODEL_MORPH_VERTEX_STRIDE;
        uint32_t f = (uint32_t)ctx->CurrentFrame().index;
        if (s->descriptorSet && s->lastFrameWritten != f) {
            MorphState &m = s->morph;
            bool same = !m.previousBuffer || noMorphBlend;
            Buffer *prev = same ? m.currentBuffer : m.previousBuffer;
            uint32_t prevOffset = same ? m.currentOffset : m.previousOffset;
            if (m.currentBuffer) {
                DescriptorData params[2] = {};
                params[0].mIndex = m.pointsIndex;
                params[0].ppBuffers = &m.currentBuffer;
                params[1].mIndex = m.prevPointsIndex;
                params[1].ppBuffers = &prev;
                updateDescriptorSet(ctx->renderer, f, s->descriptorSet, 2, params);
            }
            if (!s->stencilParams.empty()) {
                Buffer *b = s->stencilParams[f % s->stencilParams.size()];
                uint32_t words[2] = {m.currentOffset, prevOffset};
                if (b && b->pCpuMappedAddress) {
                    memcpy(b->pCpuMappedAddress, words, sizeof words);
                } else if (b) {
                    BufferUpdateDesc update{};
                    update.pBuffer = b;
                    update.mSize = sizeof words;
                    beginUpdateResource(&update);
                    if (update.pMappedData)
                        memcpy(update.pMappedData, words, sizeof words);
                    endUpdateResource(&update, nullptr);
                }
            }
            s->lastFrameWritten = f;
        }
        if (s->descriptorSet)
            cmdBindDescriptorSet(cmd, f, s->descriptorSet);
    }
    if (part->vertexBuffer)
        cmdBindVertexBuffer(cmd, 1, &part->vertexBuffer, &stride, nullptr);
    if (part->indexBuffer)
        cmdBindIndexBuffer(cmd, part->indexBuffer, INDEX_TYPE_UINT32, 0);
}

void HDModelDrawSubMesh(Cmd *cmd, const HDModelPart *part, uint32_t subMesh)
{
    if (!cmd || !part || subMesh >= part->subMeshes.size() || !part->indexBuffer)
        return;
    const SubMeshRecord &rec = part->subMeshes[subMesh];
    if (rec.indexCount)
        cmdDrawIndexed(cmd, rec.indexCount, rec.firstIndex, 0);
}
