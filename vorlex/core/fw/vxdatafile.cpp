/*
 * vxdatafile.cpp -- data files: open and close, the object stack, the chunk interpreter,
 * the write mode, FILE_INFO and END, and the "NULL" primitive table.
 */
#include "vorlex/core/fw/vxdatafile.h"

#include <stdarg.h>
#include <stdio.h>

#include <string.h>

#include "vorlex/core/fw/vxdfint.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxlist.h"
#include "vorlex/core/fw/vxres.h"

/* ---- Names ---- */

static const char *const chunk_names[DF_CHUNK_NAMED_COUNT] = {
    "END", "IMAGE_PLANE", "RLE_IMAGE_PLANE", "OLD_PIXELMAP", "MATERIAL_OLDEST", "ADD_MATERIAL", "OLD_ACTOR",
    "OLD_ADD_SIBLING", "OLD_ADD_CHILD", "OLD_MATERIAL_INDEX", "OLD_VERTICES", "OLD_VERTICES_UV", "OLD_FACES",
    "OLD_MODEL", "ADD_MODEL", "ANIM", "ANIM_TRANSFORM", "ANIM_RATE", "FILE_INFO", "OLD_LIGHT", "OLD_CAMERA",
    "PIVOT", "MATERIAL_INDEX", "VERTICES", "VERTEX_UV", "OLD_FACES_1", "FACE_MATERIAL", "OLD_MODEL_1",
    "COLOUR_MAP_REF", "OPACITY_MAP_REF", "INDEX_BLEND_REF", "INDEX_SHADE_REF", "SCREENDOOR_REF", "PIXELS",
    "ADD_MAP", "ACTOR", "ACTOR_MODEL", "ACTOR_TRANSFORM", "ACTOR_MATERIAL", "ACTOR_LIGHT", "ACTOR_CAMERA",
    "ACTOR_BOUNDS", "ACTOR_ADD_CHILD", "TRANSFORM_MATRIX34", "TRANSFORM_MATRIX34_LP", "TRANSFORM_QUAT",
    "TRANSFORM_EULER", "TRANSFORM_LOOK_UP", "TRANSFORM_TRANSLATION", "TRANSFORM_IDENTITY", "BOUNDS", "LIGHT_OLD",
    "CAMERA", "FACES", "OLD_MODEL_2", "ACTOR_CLIP_PLANE", "PLANE", "SATURN_FACES", "SATURN_MODEL",
    "INDEX_FOG_REF", "MATERIAL_OLD", "PIXELMAP", "MATERIAL", "LIGHT", "MODEL", "VERTEX_COLOUR", "VERTEX_NORMAL",
    "FACE_COLOUR", "FACE_EQUATION",
};

const char *DfChunkName(vx_uint32 id)
{
    return id < DF_CHUNK_NAMED_COUNT ? chunk_names[id] : NULL;
}

static const char *const member_type_names[DF_TYPE_MAX] = {
    "int_8",          "uint_8",          "int_16",         "uint_16",        "int_32",         "uint_32",
    "fixed",          "angle",           "float",          "double",         "scalar",         "fraction",
    "ufraction",      "enum_8",          "enum_16",        "enum_32",        "struct",         "asciz",
    "colour",         "vector2",         "vector3",        "vector4",        "fvector2",       "fvector3",
    "fvector4",       "fixed_fraction",  "fixed_ufraction", "float_fraction", "float_ufraction", "fixed_vector2",
    "fixed_vector3",  "fixed_vector4",   "float_vector2",  "float_vector3",  "float_vector4",  "fixed_fvector2",
    "fixed_fvector3", "fixed_fvector4",  "float_fvector2", "float_fvector3", "float_fvector4", "colour_alpha",
};

const char *DfMemberTypeName(vx_uint32 t)
{
    return t < DF_TYPE_MAX ? member_type_names[t] : NULL;
}

/* ---- FILE_INFO ---- */

static const vx_file_enum_member file_type_members[] = {
    {DF_FILE_TYPE_NONE, "FILE_TYPE_NONE"},
    {DF_FILE_TYPE_ACTORS, "FILE_TYPE_ACTORS"},
    {DF_FILE_TYPE_PIXELMAP, "FILE_TYPE_PIXELMAP"},
    {DF_FILE_TYPE_LIGHT, "FILE_TYPE_LIGHT"},
    {DF_FILE_TYPE_CAMERA, "FILE_TYPE_CAMERA"},
    {DF_FILE_TYPE_MATERIAL_OLD, "FILE_TYPE_MATERIAL_OLD"},
    {DF_FILE_TYPE_MATERIAL, "FILE_TYPE_MATERIAL"},
    {DF_FILE_TYPE_MODEL, "FILE_TYPE_MODEL"},
    {DF_FILE_TYPE_ANIMATION, "FILE_TYPE_ANIMATION"},
    {DF_FILE_TYPE_TREE, "FILE_TYPE_TREE"},
};
const vx_file_enum DfFileTypesEnum = DF_ENUM(file_type_members);

static const vx_file_struct_member file_info_members[] = {
    DF_MEMBER_EXTRA(DF_TYPE_ENUM_32, vx_file_info, type, &DfFileTypesEnum),
    DF_MEMBER(DF_TYPE_UINT_32, vx_file_info, version),
};
const vx_file_struct DfFileInfoStruct = DF_STRUCT("file_info", vx_file_info, file_info_members);

void DfFileInfoWrite(vx_datafile *df, vx_uint32 type)
{
    vx_file_info info = {type, 2};
    df->prims->chunk_write(df, DF_CHUNK_FILE_INFO, df->prims->struct_size(df, &DfFileInfoStruct, &info));
    df->prims->struct_write(df, &DfFileInfoStruct, &info);
}

void DfEndWrite(vx_datafile *df)
{
    df->prims->chunk_write(df, DF_CHUNK_END, 0);
}

/* ---- The write mode ---- */

vx_int32 VxWriteModeSet(vx_int32 mode)
{
    VX_ASSERT_MSG((mode == VX_FS_MODE_TEXT) || (mode == VX_FS_MODE_BINARY),
                  "Invalid mode passed to VxWriteModeSet.\n\r Must be VX_FS_MODE_TEXT or VX_FS_MODE_BINARY. : "
                  "((mode == VX_FS_MODE_TEXT) || (mode == VX_FS_MODE_BINARY))");
    vx_int32 old = fw.open_mode;
    fw.open_mode = mode;
    return old;
}

/* ---- The object stack ---- */

typedef struct df_stack_entry {
    int type;
    void *value;
    int count;
} df_stack_entry;

static df_stack_entry df_stack[DF_STACK_SIZE];
static int df_stack_used;

void _DfStackReset(void)
{
    df_stack_used = 0;
}

void DfPush(int type, void *value, int count)
{
    if (df_stack_used >= DF_STACK_SIZE)
        VxFailure("DatafileStack Overflow");
    df_stack[df_stack_used].type = type;
    df_stack[df_stack_used].value = value;
    df_stack[df_stack_used].count = count;
    df_stack_used++;
}

static df_stack_entry *stack_top_checked(int type)
{
    if (df_stack_used <= 0)
        VxFailure("DatafileStack Underflow");
    df_stack_entry *e = &df_stack[df_stack_used - 1];
    if (e->type != type)
        VxFailure("DatafileStack type mismatch, wanted %d, got %d", type, e->type);
    return e;
}

void *DfPop(int type, int *count)
{
    df_stack_entry *e = stack_top_checked(type);
    if (count)
        *count = e->count;
    df_stack_used--;
    return e->value;
}

void *DfTop(int type, int *count)
{
    df_stack_entry *e = stack_top_checked(type);
    if (count)
        *count = e->count;
    return e->value;
}

int DfTopType(void)
{
    return df_stack_used > 0 ? df_stack[df_stack_used - 1].type : 0;
}

/* ---- Open and close ---- */

int DfIdentify(const vx_uint8 *bytes, int count)
{
    static const vx_uint8 binary_magic[8] = {0, 0, 0, 0x12, 0, 0, 0, 8};
    if (count < 8)
        return VX_FS_MODE_UNKNOWN;
    if (memcmp(bytes, "*FILE_IN", 8) == 0)
        return VX_FS_MODE_TEXT;
    if (memcmp(bytes, binary_magic, 8) == 0)
        return VX_FS_MODE_BINARY;
    return VX_FS_MODE_UNKNOWN;
}

vx_datafile *DfOpen(const char *name, vx_int32 write, vx_int32 scalar_type)
{
    int mode = fw.open_mode;
    vx_file *f = write ? VxFileOpenWrite(name, mode) : VxFileOpenRead(name, 8, DfIdentify, &mode);
    if (!f)
        return NULL;
    /* A file system that opens what is not a data file still gives no data file. */
    if (mode != VX_FS_MODE_BINARY && mode != VX_FS_MODE_TEXT) {
        VxFileClose(f);
        return NULL;
    }

    vx_datafile *df = (vx_datafile *)VxResAllocate(fw.res, sizeof(vx_datafile), VX_MEMORY_DATAFILE);
    if (!df) {
        VxFileClose(f);
        return NULL;
    }
    df->file = f;
    df->scalar_type = scalar_type;
    df->res = NULL;
    df->mode = mode;
    df->writing = write ? 1 : 0;
    df->size = UINT64_MAX;
    df->pos = 0;
    if (mode == VX_FS_MODE_BINARY)
        df->prims = write ? &_DfPrimitivesWriteBinary : &_DfPrimitivesReadBinary;
    else
        df->prims = write ? &_DfPrimitivesWriteText : &_DfPrimitivesReadText;

    if (!write) {
        size_t size;
        if (VxFileSize(f, &size) == 0)
            df->size = size;
    }
    DfPush(DFST_DATAFILE, df, 1);
    return df;
}

void DfClose(vx_datafile *df)
{
    VX_ASSERT(df != NULL);
    if (df_stack_used <= 0)
        VxFailure("DatafileStack Underflow");
    /* Entries above this file's own are dropped; their objects stay with their owners. */
    for (int i = df_stack_used - 1; i >= 0; i--) {
        if (df_stack[i].type == DFST_DATAFILE && df_stack[i].value == df) {
            df_stack_used = i;
            break;
        }
    }
    VxFileClose(df->file);
    VxResFree(df);
}

vx_boolean DfAtEnd(vx_datafile *df)
{
    if (df->at_end)
        return 1;
    return df->pos >= df->size;
}

/* ---- The interpreter ---- */

namespace {

/* Carries a short read from a primitive back to the interpreter. */
struct ShortRead {
    char reason[256];
};

} // namespace

void _DfShortRead(vx_datafile *df, const char *format, ...)
{
    ShortRead signal;
    va_list args;
    va_start(args, format);
    vsnprintf(signal.reason, sizeof signal.reason, format, args);
    va_end(args);
    df->short_read = 1;
    if (!df->interpreting)
        VxFailure("%s", signal.reason);
    throw signal;
}

vx_boolean DfIsShort(vx_datafile *df)
{
    return df && df->short_read;
}

static int interpret(vx_datafile *df, const vx_chunks_table *table)
{
    for (;;) {
        vx_uint32 length = 0;
        vx_int32 id = df->prims->chunk_read(df, &length);
        if (id == -1)
            return 0;
        const vx_chunks_table_entry *entry = NULL;
        for (vx_uint32 i = 0; i < table->nentries; i++) {
            if (table->entries[i].id == (vx_uint32)id) {
                entry = &table->entries[i];
                break;
            }
        }
        if (!entry) {
            df->prims->skip(df, length);
            continue;
        }
        vx_uint32 count = entry->has_count ? df->prims->count_read(df) : 0;
        int r = entry->handler(df, (vx_uint32)id, length, count);
        if (r != 0)
            return r;
    }
}

int DfChunksInterpret(vx_datafile *df, const vx_chunks_table *table)
{
    if (df->short_read)
        return 0;
    int outer = df->interpreting;
    df->interpreting = 1;
    try {
        int r = interpret(df, table);
        df->interpreting = outer;
        return r;
    } catch (const ShortRead &s) {
        df->interpreting = outer;
        if (outer)
            throw; /* a nested interpreter: the outermost one ends the file */
        VxWarning("%s ends early (%s): what was read before it is kept", df->file->name, s.reason);
        return 0;
    }
}

/* ---- Arrays of records ---- */

vx_uint32 DfStructWriteArray(vx_datafile *df, const vx_file_struct *str, const void *records, vx_uint32 n)
{
    const vx_uint8 *p = (const vx_uint8 *)records;
    for (vx_uint32 i = 0; i < n; i++, p += str->mem_size)
        df->prims->struct_write(df, str, p);
    return n;
}

vx_uint32 DfStructReadArray(vx_datafile *df, const vx_file_struct *str, void *records, vx_uint32 n)
{
    vx_uint8 *p = (vx_uint8 *)records;
    vx_uint32 i;
    for (i = 0; i < n && !DfAtEnd(df); i++, p += str->mem_size)
        df->prims->struct_read(df, str, p);
    return i;
}

/* ---- Shared helpers ---- */

int _DfConcreteType(vx_datafile *df, vx_uint32 t)
{
    int fixed;
    if (df->scalar_type == DF_SCALAR_FIXED)
        fixed = 1;
    else if (df->scalar_type == DF_SCALAR_FLOAT)
        fixed = 0;
    else
        fixed = -1;
    int fixed_type, float_type;
    switch (t) {
    case DF_TYPE_SCALAR: fixed_type = DF_TYPE_FIXED, float_type = DF_TYPE_FLOAT; break;
    case DF_TYPE_FRACTION: fixed_type = DF_TYPE_FIXED_FRACTION, float_type = DF_TYPE_FLOAT_FRACTION; break;
    case DF_TYPE_UFRACTION: fixed_type = DF_TYPE_FIXED_UFRACTION, float_type = DF_TYPE_FLOAT_UFRACTION; break;
    case DF_TYPE_VECTOR2: fixed_type = DF_TYPE_FIXED_VECTOR2, float_type = DF_TYPE_FLOAT_VECTOR2; break;
    case DF_TYPE_VECTOR3: fixed_type = DF_TYPE_FIXED_VECTOR3, float_type = DF_TYPE_FLOAT_VECTOR3; break;
    case DF_TYPE_VECTOR4: fixed_type = DF_TYPE_FIXED_VECTOR4, float_type = DF_TYPE_FLOAT_VECTOR4; break;
    case DF_TYPE_FVECTOR2: fixed_type = DF_TYPE_FIXED_FVECTOR2, float_type = DF_TYPE_FLOAT_FVECTOR2; break;
    case DF_TYPE_FVECTOR3: fixed_type = DF_TYPE_FIXED_FVECTOR3, float_type = DF_TYPE_FLOAT_FVECTOR3; break;
    case DF_TYPE_FVECTOR4: fixed_type = DF_TYPE_FIXED_FVECTOR4, float_type = DF_TYPE_FLOAT_FVECTOR4; break;
    default: return (int)t;
    }
    if (fixed < 0)
        VxFailure("Incorrect scalar type");
    return fixed ? fixed_type : float_type;
}

vx_uint64 _DfRemaining(vx_datafile *df)
{
    return df->pos >= df->size ? 0 : df->size - df->pos;
}

void *_DfParent(vx_datafile *df)
{
    return df->res ? df->res : fw.res;
}

vx_int32 _DfToInt32(double value)
{
    if (value != value)
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return (vx_int32)value;
}

vx_int16 _DfToInt16(double value)
{
    vx_int32 v = _DfToInt32(value);
    return (vx_int16)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

vx_uint16 _DfToUint16(double value)
{
    vx_int32 v = _DfToInt32(value);
    return (vx_uint16)(v > 65535 ? 65535 : v < 0 ? 0 : v);
}

void _DfSwapElements(void *data, vx_uint64 n, vx_uint32 size)
{
    if (size <= 1)
        return;
    vx_uint8 *p = (vx_uint8 *)data;
    for (vx_uint64 i = 0; i < n; i++, p += size) {
        for (vx_uint32 a = 0, b = size - 1; a < b; a++, b--) {
            vx_uint8 t = p[a];
            p[a] = p[b];
            p[b] = t;
        }
    }
}

const vx_uint8 *_DfBlockGather(const void *data, vx_uint32 elements, vx_int32 stride, vx_uint32 rows,
                               vx_uint32 size, vx_boolean *from_scratch)
{
    size_t row_bytes = (size_t)elements * size;
    *from_scratch = 0;
    if (size == 1 && (rows <= 1 || (vx_int64)stride == (vx_int64)row_bytes))
        return (const vx_uint8 *)data;
    size_t total = row_bytes * rows;
    vx_uint8 *run = (vx_uint8 *)VxScratchAllocate(total);
    *from_scratch = 1;
    if (total == 0)
        return run;
    if (!run)
        VxFailure("Out of memory writing a block of %zu bytes", total);
    const vx_uint8 *src = (const vx_uint8 *)data;
    for (vx_uint32 r = 0; r < rows; r++, src += stride)
        memcpy(run + r * row_bytes, src, row_bytes);
    _DfSwapElements(run, (vx_uint64)elements * rows, size);
    return run;
}

void *_DfBlockBuffer(vx_datafile *df, void *buffer, vx_uint32 *count, vx_uint32 n, vx_uint32 size,
                     vx_uint8 res_class, const char *too_long)
{
    if (buffer) {
        if (n > *count)
            VxFailure(too_long, (int)n);
        *count = n;
        return buffer;
    }
    vx_uint64 bytes = (vx_uint64)n * size;
    void *block = VxResAllocate(_DfParent(df), (size_t)bytes, res_class);
    if (!block)
        VxFailure("Out of memory reading a block of %u elements", n);
    *count = n;
    return block;
}

/* ---- The "NULL" table: every call is a fault of the caller ---- */

[[noreturn]] static void null_call(void)
{
    VxFatal(__FILE__, __LINE__, "Invald file primitive call");
}

void _DfStubSkip(vx_datafile *, vx_uint32)
{
    null_call();
}
void _DfStubChunkWrite(vx_datafile *, vx_uint32, vx_uint32)
{
    null_call();
}
vx_int32 _DfStubChunkRead(vx_datafile *, vx_uint32 *)
{
    null_call();
}
void _DfStubCountWrite(vx_datafile *, vx_uint32)
{
    null_call();
}
vx_uint32 _DfStubCountRead(vx_datafile *)
{
    null_call();
}
vx_uint32 _DfStubCountSize(vx_datafile *)
{
    null_call();
}
void _DfStubStructWrite(vx_datafile *, const vx_file_struct *, const void *)
{
    null_call();
}
void _DfStubStructRead(vx_datafile *, const vx_file_struct *, void *)
{
    null_call();
}
vx_uint32 _DfStubStructSize(vx_datafile *, const vx_file_struct *, const void *)
{
    null_call();
}
void _DfStubBlockWrite(vx_datafile *, const void *, vx_uint32, vx_int32, vx_uint32, vx_uint32)
{
    null_call();
}
void *_DfStubBlockRead(vx_datafile *, void *, vx_uint32 *, vx_uint32, vx_uint8)
{
    null_call();
}
vx_uint32 _DfStubBlockSize(vx_datafile *, const void *, vx_uint32, vx_int32, vx_uint32, vx_uint32)
{
    null_call();
}
void _DfStubNameWrite(vx_datafile *, const char *)
{
    null_call();
}
char *_DfStubNameRead(vx_datafile *, char *)
{
    null_call();
}
vx_uint32 _DfStubNameSize(vx_datafile *, const char *)
{
    null_call();
}

const vx_file_primitives _DfPrimitivesNull = {
    "NULL",
    _DfStubSkip,
    _DfStubChunkWrite,
    _DfStubChunkRead,
    _DfStubCountWrite,
    _DfStubCountRead,
    _DfStubCountSize,
    _DfStubStructWrite,
    _DfStubStructRead,
    _DfStubStructSize,
    _DfStubBlockWrite,
    _DfStubBlockRead,
    _DfStubBlockSize,
    _DfStubNameWrite,
    _DfStubNameRead,
    _DfStubNameSize,
};

int _DfComponentCount(int t)
{
    switch (t) {
    case DF_TYPE_FIXED_VECTOR2:
    case DF_TYPE_FLOAT_VECTOR2:
    case DF_TYPE_FIXED_FVECTOR2:
    case DF_TYPE_FLOAT_FVECTOR2: return 2;
    case DF_TYPE_FIXED_VECTOR3:
    case DF_TYPE_FLOAT_VECTOR3:
    case DF_TYPE_FIXED_FVECTOR3:
    case DF_TYPE_FLOAT_FVECTOR3: return 3;
    case DF_TYPE_FIXED_VECTOR4:
    case DF_TYPE_FLOAT_VECTOR4:
    case DF_TYPE_FIXED_FVECTOR4:
    case DF_TYPE_FLOAT_FVECTOR4: return 4;
    default: return 1;
    }
}
