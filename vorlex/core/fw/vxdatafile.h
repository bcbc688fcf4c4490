/*
 * vxdatafile.h -- the data-file layer: the library's object files (pixelmaps, models,
 * materials, actors) as runs of chunks, in a big-endian binary encoding or an equivalent
 * text encoding.
 *
 * A file is opened with DfOpen, which picks a table of fifteen primitive operations
 * (chunk headers, counts, structures, blocks, names) for its encoding and direction;
 * chunk readers and writers call only those primitives, so they are written once for
 * both encodings. Records are read and written by walking a structure template (a list
 * of typed members at offsets in the record) rather than field by field.
 *
 * Reading: DfChunksInterpret walks the chunks, handing each listed chunk to its handler
 * and skipping the rest by their length. Handlers build objects on one typed object
 * stack (DfPush, DfPop, DfTop); a loader pops the finished object after each END.
 * Every count, length and block size read from a file is checked against what remains
 * of the file before it is used. One that runs past the end is a short read of the
 * file: inside the interpreter it ends the file there (a warning names it), the
 * objects still being built are left on the stack for DfClose to drop, and the loader
 * keeps what it completed before; outside the interpreter it is a failure.
 *
 * Writing: DfOpen for writing (encoding from VxWriteModeSet), DfFileInfoWrite, each
 * object's chunks with a length from the matching *_size primitive, DfEndWrite, DfClose.
 *
 * Failures (malformed files, stack misuse) go through VxFailure and do not return.
 *
 * Platform services: none of its own; it reads and writes through the file front ends
 * (vxfile.h), so whatever file-system table is installed delivers the bytes.
 */
#pragma once

#include <stddef.h>

#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxtypes.h"

/* Scalar types: how "scalar" members are held in memory (the token type ids). */
#define DF_SCALAR_FIXED 15
#define DF_SCALAR_FLOAT 16

/* Member types of structure templates; the numbers and names are part of the format. */
enum {
    DF_TYPE_INT_8 = 0,
    DF_TYPE_UINT_8 = 1,
    DF_TYPE_INT_16 = 2,
    DF_TYPE_UINT_16 = 3,
    DF_TYPE_INT_32 = 4,
    DF_TYPE_UINT_32 = 5,
    DF_TYPE_FIXED = 6,
    DF_TYPE_ANGLE = 7,
    DF_TYPE_FLOAT = 8,
    DF_TYPE_DOUBLE = 9,
    DF_TYPE_SCALAR = 10,    /* becomes FIXED or FLOAT by the file's scalar type */
    DF_TYPE_FRACTION = 11,  /* becomes FIXED_FRACTION or FLOAT_FRACTION */
    DF_TYPE_UFRACTION = 12, /* becomes FIXED_UFRACTION or FLOAT_UFRACTION */
    DF_TYPE_ENUM_8 = 13,
    DF_TYPE_ENUM_16 = 14,
    DF_TYPE_ENUM_32 = 15,
    DF_TYPE_STRUCT = 16,
    DF_TYPE_ASCIZ = 17,
    DF_TYPE_COLOUR = 18, /* 0x00RRGGBB */
    DF_TYPE_VECTOR2 = 19,
    DF_TYPE_VECTOR3 = 20,
    DF_TYPE_VECTOR4 = 21,
    DF_TYPE_FVECTOR2 = 22,
    DF_TYPE_FVECTOR3 = 23,
    DF_TYPE_FVECTOR4 = 24,
    DF_TYPE_FIXED_FRACTION = 25,  /* signed 16-bit, value / 32768 */
    DF_TYPE_FIXED_UFRACTION = 26, /* unsigned 16-bit, value / 65536 */
    DF_TYPE_FLOAT_FRACTION = 27,
    DF_TYPE_FLOAT_UFRACTION = 28,
    DF_TYPE_FIXED_VECTOR2 = 29,
    DF_TYPE_FIXED_VECTOR3 = 30,
    DF_TYPE_FIXED_VECTOR4 = 31,
    DF_TYPE_FLOAT_VECTOR2 = 32,
    DF_TYPE_FLOAT_VECTOR3 = 33,
    DF_TYPE_FLOAT_VECTOR4 = 34,
    DF_TYPE_FIXED_FVECTOR2 = 35, /* signed 16-bit components, value / 32768 */
    DF_TYPE_FIXED_FVECTOR3 = 36,
    DF_TYPE_FIXED_FVECTOR4 = 37,
    DF_TYPE_FLOAT_FVECTOR2 = 38,
    DF_TYPE_FLOAT_FVECTOR3 = 39,
    DF_TYPE_FLOAT_FVECTOR4 = 40,
    DF_TYPE_COLOUR_ALPHA = 41, /* 0xAARRGGBB */
    DF_TYPE_MAX = 42
};

/* An enum table: values and the symbols written for them in text files. */
typedef struct vx_file_enum_member {
    vx_int32 value;
    const char *name;
} vx_file_enum_member;

typedef struct vx_file_enum {
    vx_uint32 nmembers;
    const vx_file_enum_member *members;
} vx_file_enum;

/* One member of a structure template. `extra` is the enum table of an enum member or the
 * nested template of a struct member, else null. */
typedef struct vx_file_struct_member {
    vx_uint32 type;
    vx_uint32 offset;
    const char *name;
    const void *extra;
} vx_file_struct_member;

typedef struct vx_file_struct {
    const char *name;
    vx_uint32 nmembers;
    const vx_file_struct_member *members;
    vx_uint32 mem_size; /* size of the record: the stride of an array of records */
} vx_file_struct;

/* Template helpers: DF_MEMBER(DF_TYPE_UINT_16, vx_pixelmap, width) and so on. */
#define DF_MEMBER(type, record, field) {(type), (vx_uint32)offsetof(record, field), #field, NULL}
#define DF_MEMBER_EXTRA(type, record, field, extra) {(type), (vx_uint32)offsetof(record, field), #field, (extra)}
#define DF_MEMBER_NAMED(type, record, field, name, extra) {(type), (vx_uint32)offsetof(record, field), (name), (extra)}
#define DF_STRUCT(name, record, members) {(name), sizeof(members) / sizeof((members)[0]), (members), sizeof(record)}
#define DF_ENUM(members) {sizeof(members) / sizeof((members)[0]), (members)}

typedef struct vx_datafile vx_datafile;

/* The fifteen primitives. Lengths are lines in text files and bytes in binary files. */
typedef struct vx_file_primitives {
    const char *identifier;
    void (*skip)(vx_datafile *df, vx_uint32 length);
    void (*chunk_write)(vx_datafile *df, vx_uint32 id, vx_uint32 length);
    vx_int32 (*chunk_read)(vx_datafile *df, vx_uint32 *length); /* -1 at the end of the file */
    void (*count_write)(vx_datafile *df, vx_uint32 count);
    vx_uint32 (*count_read)(vx_datafile *df);
    vx_uint32 (*count_size)(vx_datafile *df);
    void (*struct_write)(vx_datafile *df, const vx_file_struct *str, const void *record);
    void (*struct_read)(vx_datafile *df, const vx_file_struct *str, void *record);
    vx_uint32 (*struct_size)(vx_datafile *df, const vx_file_struct *str, const void *record);
    /* rows of `elements` elements of `size` bytes, `stride` bytes apart in memory */
    void (*block_write)(vx_datafile *df, const void *data, vx_uint32 elements, vx_int32 stride, vx_uint32 rows,
                        vx_uint32 size);
    /* a block of `size`-byte elements into buffer (at most *count of them), or into a new
     * block of resource class res_class under df->res when buffer is null; *count gets the
     * number read. Null when nothing could be read. */
    void *(*block_read)(vx_datafile *df, void *buffer, vx_uint32 *count, vx_uint32 size, vx_uint8 res_class);
    vx_uint32 (*block_size)(vx_datafile *df, const void *data, vx_uint32 elements, vx_int32 stride, vx_uint32 rows,
                            vx_uint32 size);
    void (*name_write)(vx_datafile *df, const char *name);
    char *(*name_read)(vx_datafile *df, char *name); /* name: DF_NAME_SIZE bytes */
    vx_uint32 (*name_size)(vx_datafile *df, const char *name);
} vx_file_primitives;

/* Names and asciz members keep at most 255 characters on reading. */
#define DF_NAME_SIZE 256
/* Longest text line kept (characters beyond are dropped with the rest of the line). */
#define DF_LINE_SIZE 256

/* One open data file: a resource of class DATAFILE under the framework anchor. */
struct vx_datafile {
    vx_file *file;
    const vx_file_primitives *prims;
    vx_int32 scalar_type; /* DF_SCALAR_FIXED or DF_SCALAR_FLOAT */
    void *res;            /* parent of allocations made while reading; null: the anchor */

    /* Private to the layer. */
    vx_int32 mode;    /* VX_FS_MODE_BINARY or VX_FS_MODE_TEXT */
    vx_int32 writing;
    vx_uint64 size;   /* bytes in the file when reading (UINT64_MAX when unknown) */
    vx_uint64 pos;    /* bytes consumed so far when reading */
    vx_int32 at_end;  /* the file system reported the end */
    vx_int32 write_failed; /* a write came up short (disk full, ...) */
    vx_int32 interpreting; /* inside DfChunksInterpret: a short read ends the file there */
    vx_int32 short_read;   /* the file ended inside a chunk, a count or a block */
    char line[DF_LINE_SIZE];      /* the current text line as read */
    char words[DF_LINE_SIZE + 2]; /* its first two tokens, each terminated */
    const char *tok1, *tok2;      /* into words */
    const char *rest;             /* into line: from the second token on */
};

/* Chunk ids; ids 0 to 68 have names in text files. */
enum {
    DF_CHUNK_END = 0,
    DF_CHUNK_IMAGE_PLANE,
    DF_CHUNK_RLE_IMAGE_PLANE,
    DF_CHUNK_OLD_PIXELMAP,
    DF_CHUNK_MATERIAL_OLDEST,
    DF_CHUNK_ADD_MATERIAL,
    DF_CHUNK_OLD_ACTOR,
    DF_CHUNK_OLD_ADD_SIBLING,
    DF_CHUNK_OLD_ADD_CHILD,
    DF_CHUNK_OLD_MATERIAL_INDEX,
    DF_CHUNK_OLD_VERTICES,
    DF_CHUNK_OLD_VERTICES_UV,
    DF_CHUNK_OLD_FACES,
    DF_CHUNK_OLD_MODEL,
    DF_CHUNK_ADD_MODEL,
    DF_CHUNK_ANIM,
    DF_CHUNK_ANIM_TRANSFORM,
    DF_CHUNK_ANIM_RATE,
    DF_CHUNK_FILE_INFO,
    DF_CHUNK_OLD_LIGHT,
    DF_CHUNK_OLD_CAMERA,
    DF_CHUNK_PIVOT,
    DF_CHUNK_MATERIAL_INDEX,
    DF_CHUNK_VERTICES,
    DF_CHUNK_VERTEX_UV,
    DF_CHUNK_OLD_FACES_1,
    DF_CHUNK_FACE_MATERIAL,
    DF_CHUNK_OLD_MODEL_1,
    DF_CHUNK_COLOUR_MAP_REF,
    DF_CHUNK_OPACITY_MAP_REF,
    DF_CHUNK_INDEX_BLEND_REF,
    DF_CHUNK_INDEX_SHADE_REF,
    DF_CHUNK_SCREENDOOR_REF,
    DF_CHUNK_PIXELS,
    DF_CHUNK_ADD_MAP,
    DF_CHUNK_ACTOR,
    DF_CHUNK_ACTOR_MODEL,
    DF_CHUNK_ACTOR_TRANSFORM,
    DF_CHUNK_ACTOR_MATERIAL,
    DF_CHUNK_ACTOR_LIGHT,
    DF_CHUNK_ACTOR_CAMERA,
    DF_CHUNK_ACTOR_BOUNDS,
    DF_CHUNK_ACTOR_ADD_CHILD,
    DF_CHUNK_TRANSFORM_MATRIX34,
    DF_CHUNK_TRANSFORM_MATRIX34_LP,
    DF_CHUNK_TRANSFORM_QUAT,
    DF_CHUNK_TRANSFORM_EULER,
    DF_CHUNK_TRANSFORM_LOOK_UP,
    DF_CHUNK_TRANSFORM_TRANSLATION,
    DF_CHUNK_TRANSFORM_IDENTITY,
    DF_CHUNK_BOUNDS,
    DF_CHUNK_LIGHT_OLD,
    DF_CHUNK_CAMERA,
    DF_CHUNK_FACES,
    DF_CHUNK_OLD_MODEL_2,
    DF_CHUNK_ACTOR_CLIP_PLANE,
    DF_CHUNK_PLANE,
    DF_CHUNK_SATURN_FACES,
    DF_CHUNK_SATURN_MODEL,
    DF_CHUNK_INDEX_FOG_REF,
    DF_CHUNK_MATERIAL_OLD,
    DF_CHUNK_PIXELMAP,
    DF_CHUNK_MATERIAL,
    DF_CHUNK_LIGHT,
    DF_CHUNK_MODEL,
    DF_CHUNK_VERTEX_COLOUR,
    DF_CHUNK_VERTEX_NORMAL,
    DF_CHUNK_FACE_COLOUR,
    DF_CHUNK_FACE_EQUATION,
    DF_CHUNK_NAMED_COUNT /* 69: first id without a name */
};

/* File types: the `type` member of FILE_INFO. */
#define DF_FILE_TYPE_NONE 0
#define DF_FILE_TYPE_ACTORS 1
#define DF_FILE_TYPE_PIXELMAP 2
#define DF_FILE_TYPE_LIGHT 3
#define DF_FILE_TYPE_CAMERA 4
#define DF_FILE_TYPE_MATERIAL_OLD 5
#define DF_FILE_TYPE_MATERIAL 6
#define DF_FILE_TYPE_MODEL 0xFACE
#define DF_FILE_TYPE_ANIMATION 0xA11
#define DF_FILE_TYPE_TREE 0x5EED

/* Object-stack type codes. */
#define DFST_PIXELMAP 2
#define DFST_MATERIAL 3
#define DFST_ACTOR 4
#define DFST_MATERIAL_INDEX 5
#define DFST_VERTICES 6
#define DFST_FACES 7
#define DFST_MODEL 8
#define DFST_TRANSFORM 16
#define DFST_LIGHT 17
#define DFST_CAMERA 18
#define DFST_BOUNDS 19
#define DFST_PLANE 20
#define DFST_DATAFILE 21

#define DF_STACK_SIZE 1024

/* A chunk handler: 0 goes on with the next chunk, anything else stops the interpreter
 * and becomes its result. */
typedef int vx_chunk_cbfn(vx_datafile *df, vx_uint32 id, vx_uint32 length, vx_uint32 count);

typedef struct vx_chunks_table_entry {
    vx_uint32 id;
    vx_uint8 has_count; /* the chunk body starts with an element count */
    vx_chunk_cbfn *handler;
} vx_chunks_table_entry;

typedef struct vx_chunks_table {
    vx_uint32 nentries;
    const vx_chunks_table_entry *entries;
} vx_chunks_table;

/* The FILE_INFO record and its template. */
typedef struct vx_file_info {
    vx_uint32 type;
    vx_uint32 version;
} vx_file_info;

extern const vx_file_struct DfFileInfoStruct; /* "file_info" */
extern const vx_file_enum DfFileTypesEnum;

/* The five primitive tables. */
extern const vx_file_primitives _DfPrimitivesNull;        /* "NULL" */
extern const vx_file_primitives _DfPrimitivesReadBinary;  /* "Read Binary" */
extern const vx_file_primitives _DfPrimitivesWriteBinary; /* "Write Binary" */
extern const vx_file_primitives _DfPrimitivesReadText;    /* "Read Text" */
extern const vx_file_primitives _DfPrimitivesWriteText;   /* "Write Text" */

/* Encoding of files opened for writing from now on; returns the previous mode. */
vx_int32 VxWriteModeSet(vx_int32 mode);

/* Opens name for reading (encoding recognised from its first 8 bytes) or writing (in the
 * current write mode); null when the file does not open or is not a data file. */
vx_datafile *DfOpen(const char *name, vx_int32 write, vx_int32 scalar_type);
/* Drops the stack down to this file's entry, closes the file and frees the record. */
void DfClose(vx_datafile *df);
/* 1 text ("*FILE_IN"), 0 binary (00 00 00 12 00 00 00 08), 2 neither. */
int DfIdentify(const vx_uint8 *bytes, int count);

/* Runs chunks through table until the end of the file (0) or a handler's non-zero
 * result; a short read ends the file (0, and DfIsShort is then true). */
int DfChunksInterpret(vx_datafile *df, const vx_chunks_table *table);

/* The object stack, shared by every open data file. */
void DfPush(int type, void *value, int count);
void *DfPop(int type, int *count); /* the top object, which must be of type */
void *DfTop(int type, int *count); /* the same, left on the stack */
int DfTopType(void);               /* 0 when empty */
/* Empties the stack; the library begin and end call it. */
void _DfStackReset(void);

/* n records stepping by the template's record size; the read stops early at the end. */
vx_uint32 DfStructWriteArray(vx_datafile *df, const vx_file_struct *str, const void *records, vx_uint32 n);
vx_uint32 DfStructReadArray(vx_datafile *df, const vx_file_struct *str, void *records, vx_uint32 n);

/* FILE_INFO with the given file type and version 2. */
void DfFileInfoWrite(vx_datafile *df, vx_uint32 type);
/* An END chunk of length 0. */
void DfEndWrite(vx_datafile *df);

/* The text name of chunk id, or null for ids without one. */
const char *DfChunkName(vx_uint32 id);
/* The text name of member type t ("int_8" ...), or null. */
const char *DfMemberTypeName(vx_uint32 t);
/* True when the read position has reached the end of the file. */
vx_boolean DfAtEnd(vx_datafile *df);
/* Whether the file ended inside a chunk, a count or a block (a short read): the chunk
 * interpreter then ends the file there, with a warning, and the loader keeps only what
 * it completed before. */
vx_boolean DfIsShort(vx_datafile *df);
