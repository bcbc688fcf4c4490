/*
 * vxpmfile.cpp -- reading and writing pixelmap files.
 */
#include "vorlex/core/pixelmap/vxpmfile.h"

#include <stddef.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpmdev.h"

/* ---- Templates ---- */

static const vx_file_enum_member pixelmap_type_members[] = {
    {VX_PMT_INDEX_1, "VX_PMT_INDEX_1"},     {VX_PMT_INDEX_2, "VX_PMT_INDEX_2"},
    {VX_PMT_INDEX_4, "VX_PMT_INDEX_4"},     {VX_PMT_INDEX_8, "VX_PMT_INDEX_8"},
    {VX_PMT_RGB_555, "VX_PMT_RGB_555"},     {VX_PMT_RGB_565, "VX_PMT_RGB_565"},
    {VX_PMT_RGB_888, "VX_PMT_RGB_888"},     {VX_PMT_RGBX_888, "VX_PMT_RGBX_888"},
    {VX_PMT_RGBA_8888, "VX_PMT_RGBA_8888"}, {VX_PMT_YUYV_8888, "VX_PMT_YUYV_8888"},
    {VX_PMT_YUV_888, "VX_PMT_YUV_888"},     {VX_PMT_DEPTH_16, "VX_PMT_DEPTH_16"},
    {VX_PMT_DEPTH_32, "VX_PMT_DEPTH_32"},   {VX_PMT_ALPHA_8, "VX_PMT_ALPHA_8"},
    {VX_PMT_INDEXA_88, "VX_PMT_INDEXA_88"},
};
const vx_file_enum VxPixelmapTypesEnum = DF_ENUM(pixelmap_type_members);

static const vx_file_struct_member pixelmap_members[] = {
    DF_MEMBER_EXTRA(DF_TYPE_ENUM_8, vx_pixelmap, type, &VxPixelmapTypesEnum),
    DF_MEMBER(DF_TYPE_UINT_16, vx_pixelmap, row_bytes),
    DF_MEMBER(DF_TYPE_UINT_16, vx_pixelmap, width),
    DF_MEMBER(DF_TYPE_UINT_16, vx_pixelmap, height),
    DF_MEMBER(DF_TYPE_UINT_16, vx_pixelmap, origin_x),
    DF_MEMBER(DF_TYPE_UINT_16, vx_pixelmap, origin_y),
    DF_MEMBER(DF_TYPE_UINT_16, vx_pixelmap, mip_offset),
    DF_MEMBER(DF_TYPE_ASCIZ, vx_pixelmap, identifier),
};
const vx_file_struct VxPixelmapFileStruct = DF_STRUCT("vx_pixelmap", vx_pixelmap, pixelmap_members);

static const vx_file_struct_member old_pixelmap_members[] = {
    DF_MEMBER_EXTRA(DF_TYPE_ENUM_8, vx_pixelmap, type, &VxPixelmapTypesEnum),
    DF_MEMBER(DF_TYPE_UINT_16, vx_pixelmap, row_bytes),
    DF_MEMBER(DF_TYPE_UINT_16, vx_pixelmap, width),
    DF_MEMBER(DF_TYPE_UINT_16, vx_pixelmap, height),
    DF_MEMBER(DF_TYPE_UINT_16, vx_pixelmap, origin_x),
    DF_MEMBER(DF_TYPE_UINT_16, vx_pixelmap, origin_y),
    DF_MEMBER(DF_TYPE_ASCIZ, vx_pixelmap, identifier),
};
const vx_file_struct VxOldPixelmapFileStruct = DF_STRUCT("vx_old_pixelmap", vx_pixelmap, old_pixelmap_members);

vx_int64 VxPixelmapFileDataSize(vx_uint8 type, vx_uint32 width, vx_uint32 height, vx_boolean mips)
{
    vx_int64 b = _VxPmTypeInfo[type].bits / 8;
    if (!mips)
        return b * width * height;
    if (width != height || (width & (width - 1)) != 0)
        return -1;
    vx_int64 total = 0;
    for (vx_int64 t = width; t >= 1; t /= 2)
        total += b * t * t;
    return total;
}

static const char *name_of(const vx_pixelmap *pm)
{
    return pm->identifier ? pm->identifier : "(unnamed)";
}

/* ---- Reading ---- */

static int chunk_pixelmap(vx_datafile *df, vx_uint32 id, vx_uint32, vx_uint32)
{
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_INDEX_8, 0, 0, NULL, VX_PMAF_NO_PIXELS);
    if (!pm)
        VxFailure("Out of memory reading a pixelmap from %s", df->file->name);
    df->res = pm;
    df->prims->struct_read(df, id == DF_CHUNK_OLD_PIXELMAP ? &VxOldPixelmapFileStruct : &VxPixelmapFileStruct, pm);
    df->res = NULL;
    if (pm->type >= VX_PMT_MAX)
        VxFailure("Pixelmap %s in %s has unknown pixel type %u", name_of(pm), df->file->name, pm->type);
    vx_int32 row_bytes = _VxPmTypeInfo[pm->type].bits / 8 * (vx_int32)pm->width;
    if (row_bytes > INT16_MAX)
        VxFailure("Pixelmap %s in %s is too wide: %u pixels", name_of(pm), df->file->name, pm->width);
    pm->row_bytes = (vx_int16)row_bytes;
    DfPush(DFST_PIXELMAP, pm, 1);
    return 0;
}

static int chunk_pixels(vx_datafile *df, vx_uint32, vx_uint32, vx_uint32)
{
    vx_pixelmap *pm = (vx_pixelmap *)DfTop(DFST_PIXELMAP, NULL);
    vx_int64 expected = VxPixelmapFileDataSize(pm->type, pm->width, pm->height, pm->mip_offset != 0);
    if (expected < 0)
        VxFailure("Pixelmap %s in %s has a mip chain but is %u x %u, not square with power-of-two sides",
                  name_of(pm), df->file->name, pm->width, pm->height);
    vx_uint32 count = 0;
    df->res = pm;
    void *pixels = df->prims->block_read(df, NULL, &count, _VxPmTypeInfo[pm->type].file_size, VX_MEMORY_PIXELS);
    df->res = NULL;
    vx_int64 got = (vx_int64)count * _VxPmTypeInfo[pm->type].file_size;
    if (got != expected)
        VxFailure("Pixel block of %lld bytes in %s does not fit pixelmap %s (%u x %u, type %u%s): %lld bytes needed",
                  (long long)got, df->file->name, name_of(pm), pm->width, pm->height, pm->type,
                  pm->mip_offset ? ", with mips" : "", (long long)expected);
    if (pm->pixels)
        VxResFree(pm->pixels); /* an earlier PIXELS chunk of the same pixelmap */
    pm->pixels = pixels;
    pm->flags |= VX_PMF_LINEAR;
    return 0;
}

static int chunk_add_map(vx_datafile *, vx_uint32, vx_uint32, vx_uint32)
{
    vx_pixelmap *map = (vx_pixelmap *)DfPop(DFST_PIXELMAP, NULL);
    vx_pixelmap *pm = (vx_pixelmap *)DfTop(DFST_PIXELMAP, NULL);
    pm->map = map;
    VxResAdd(pm, map);
    return 0;
}

static int chunk_end(vx_datafile *, vx_uint32, vx_uint32, vx_uint32)
{
    return 1;
}

static const vx_chunks_table_entry pixelmap_chunk_entries[] = {
    {DF_CHUNK_END, 0, chunk_end},
    {DF_CHUNK_PIXELMAP, 0, chunk_pixelmap},
    {DF_CHUNK_PIXELS, 0, chunk_pixels},
    {DF_CHUNK_ADD_MAP, 0, chunk_add_map},
    {DF_CHUNK_OLD_PIXELMAP, 0, chunk_pixelmap},
};
static const vx_chunks_table pixelmap_chunks = {
    sizeof pixelmap_chunk_entries / sizeof pixelmap_chunk_entries[0], pixelmap_chunk_entries};

vx_uint32 VxPixelmapLoadMany(const char *filename, vx_pixelmap **pixelmaps, vx_uint16 num)
{
    vx_datafile *df = DfOpen(filename, 0, DF_SCALAR_FLOAT);
    if (!df)
        return 0;
    vx_uint32 count = 0;
    while (count < num) {
        int r = DfChunksInterpret(df, &pixelmap_chunks);
        if (r == 0) {
            /* The file ended. A pixelmap on top was completed (its chunks were read
             * whole, only its END is missing) and is kept, as after every return; one
             * whose chunks were cut (a short read) is not. */
            if (DfTopType() == DFST_PIXELMAP) {
                vx_pixelmap *pm = (vx_pixelmap *)DfPop(DFST_PIXELMAP, NULL);
                if (DfIsShort(df)) {
                    VxPixelmapFree(pm);
                } else {
                    VxWarning("%s ends without the END of pixelmap %s; it is kept", filename, name_of(pm));
                    pixelmaps[count++] = pm;
                }
            }
            break;
        }
        if (DfTopType() == DFST_PIXELMAP)
            pixelmaps[count++] = (vx_pixelmap *)DfPop(DFST_PIXELMAP, NULL);
    }
    DfClose(df);
    return count;
}

vx_pixelmap *VxPixelmapLoad(const char *filename)
{
    vx_pixelmap *pm = NULL;
    return VxPixelmapLoadMany(filename, &pm, 1) == 1 ? pm : NULL;
}

/* ---- Writing ---- */

static void write_pixelmap(vx_datafile *df, vx_pixelmap *pm)
{
    VxPixelmapDirectLock(pm, 1);
    vx_int32 b = _VxPmTypeInfo[pm->type].bits / 8;
    vx_int32 s = _VxPmTypeInfo[pm->type].file_size;

    vx_pixelmap record = *pm;
    record.row_bytes = (vx_int16)(b * pm->width);
    df->prims->chunk_write(df, DF_CHUNK_PIXELMAP, df->prims->struct_size(df, &VxPixelmapFileStruct, &record));
    df->prims->struct_write(df, &VxPixelmapFileStruct, &record);

    if (pm->map) {
        write_pixelmap(df, pm->map);
        df->prims->chunk_write(df, DF_CHUNK_ADD_MAP, 0);
    }

    vx_uint32 elements = 0, rows = 0;
    vx_int32 stride = pm->row_bytes;
    if (s > 0 && b > 0) {
        if (!pm->mip_offset) {
            elements = (vx_uint32)(b * pm->width / s);
            rows = pm->height;
        } else {
            VX_ASSERT_MSG((pm->width == pm->height) && (pm->row_bytes == pm->width * b) &&
                              (!(pm->width & (pm->width - 1))),
                          "File system currently only supports contiguos mipmaps with no padding that are powers "
                          "of two in size. : (pixelmap->width == pixelmap->height) && (pixelmap->row_bytes == "
                          "pixelmap->width * bytes) && (!(pixelmap->width & (pixelmap->width - 1)))");
            elements = (vx_uint32)(VxPixelmapFileDataSize(pm->type, pm->width, pm->height, 1) / s);
            rows = 1;
        }
    }
    if (elements && rows && !pm->pixels)
        VxFailure("Pixelmap %s has no pixels to save", name_of(pm));
    const vx_uint8 *start =
        pm->pixels ? (const vx_uint8 *)pm->pixels + (vx_int64)pm->base_y * pm->row_bytes + (vx_int64)pm->base_x * b
                   : NULL;
    df->prims->chunk_write(df, DF_CHUNK_PIXELS,
                           df->prims->block_size(df, start, elements, stride, rows, (vx_uint32)s));
    df->prims->block_write(df, start, elements, stride, rows, (vx_uint32)s);
    VxPixelmapDirectUnlock(pm);
}

vx_uint32 VxPixelmapSaveMany(const char *filename, vx_pixelmap **pixelmaps, vx_uint16 num)
{
    vx_datafile *df = DfOpen(filename, 1, DF_SCALAR_FLOAT);
    if (!df)
        return 0;
    DfFileInfoWrite(df, DF_FILE_TYPE_PIXELMAP);
    for (vx_uint16 i = 0; i < num; i++) {
        write_pixelmap(df, pixelmaps[i]);
        DfEndWrite(df);
    }
    int failed = df->write_failed;
    DfClose(df);
    return failed ? 0 : num;
}

vx_uint32 VxPixelmapSave(const char *filename, vx_pixelmap *pixelmap)
{
    return VxPixelmapSaveMany(filename, &pixelmap, 1) == 1 ? 1 : 0;
}
