/*
 * vxdfint.h -- helpers shared by the data-file layer's binary and text primitives.
 * Not for callers of the layer.
 */
#pragma once

#include "vorlex/core/fw/vxdatafile.h"

/* The concrete member type of t for the file's scalar type (abstract types resolved);
 * -1 after the failure "Incorrect scalar type". */
int _DfConcreteType(vx_datafile *df, vx_uint32 t);

/* Number of scalar components of a member of concrete type t (1 for scalars). */
int _DfComponentCount(int t);

/* A chunk, count, structure or block runs past the end of the file: inside the chunk
 * interpreter the file ends here (the interpreter reports it); outside it, the
 * failure with the same text. */
[[noreturn]] void _DfShortRead(vx_datafile *df, const char *format, ...) __attribute__((format(printf, 2, 3)));

/* Bytes left to read, 0 when the position is at or past the end. */
vx_uint64 _DfRemaining(vx_datafile *df);

/* Parent resource of allocations made while reading. */
void *_DfParent(vx_datafile *df);

/* Conversions between stored IEEE singles and in-memory fixed-point kinds: truncating
 * towards zero, and saturating where the value does not fit (NaN gives 0). */
vx_int32 _DfToInt32(double value);
vx_int16 _DfToInt16(double value);
vx_uint16 _DfToUint16(double value);

/* Copies rows into one run of big-endian elements: in the scratch block (then
 * *from_scratch is set and the run must be given back with VxScratchFree) or, for
 * single-byte elements that already form one run, the data itself. */
const vx_uint8 *_DfBlockGather(const void *data, vx_uint32 elements, vx_int32 stride, vx_uint32 rows,
                               vx_uint32 size, vx_boolean *from_scratch);

/* A new block for n elements of size bytes (checked for overflow), or the caller's
 * buffer when it holds n; fails with the given "block too long" message otherwise. */
void *_DfBlockBuffer(vx_datafile *df, void *buffer, vx_uint32 *count, vx_uint32 n, vx_uint32 size,
                     vx_uint8 res_class, const char *too_long);

/* Converts n elements of size bytes between big-endian and the machine's order. */
void _DfSwapElements(void *data, vx_uint64 n, vx_uint32 size);

/* Binary size of a member of concrete type t (strings and structs by their contents). */
vx_uint32 _DfBinaryMemberSize(vx_datafile *df, const vx_file_struct_member *m, const void *record);

/* Stubs for the slots of the other direction: each stops with "Invald file primitive call". */
[[noreturn]] void _DfStubSkip(vx_datafile *df, vx_uint32 length);
[[noreturn]] void _DfStubChunkWrite(vx_datafile *df, vx_uint32 id, vx_uint32 length);
[[noreturn]] vx_int32 _DfStubChunkRead(vx_datafile *df, vx_uint32 *length);
[[noreturn]] void _DfStubCountWrite(vx_datafile *df, vx_uint32 count);
[[noreturn]] vx_uint32 _DfStubCountRead(vx_datafile *df);
[[noreturn]] vx_uint32 _DfStubCountSize(vx_datafile *df);
[[noreturn]] void _DfStubStructWrite(vx_datafile *df, const vx_file_struct *str, const void *record);
[[noreturn]] void _DfStubStructRead(vx_datafile *df, const vx_file_struct *str, void *record);
[[noreturn]] vx_uint32 _DfStubStructSize(vx_datafile *df, const vx_file_struct *str, const void *record);
[[noreturn]] void _DfStubBlockWrite(vx_datafile *df, const void *data, vx_uint32 elements, vx_int32 stride,
                                    vx_uint32 rows, vx_uint32 size);
[[noreturn]] void *_DfStubBlockRead(vx_datafile *df, void *buffer, vx_uint32 *count, vx_uint32 size,
                                    vx_uint8 res_class);
[[noreturn]] vx_uint32 _DfStubBlockSize(vx_datafile *df, const void *data, vx_uint32 elements, vx_int32 stride,
                                        vx_uint32 rows, vx_uint32 size);
[[noreturn]] void _DfStubNameWrite(vx_datafile *df, const char *name);
[[noreturn]] char *_DfStubNameRead(vx_datafile *df, char *name);
[[noreturn]] vx_uint32 _DfStubNameSize(vx_datafile *df, const char *name);
