/*
 * vxpmfile.h -- pixelmap files (".pix"): data files of file type 2 holding one or more
 * pixelmaps, each optionally with its palette (and the palette's own palette).
 *
 * A pixelmap in a file is the chunk run PIXELMAP (its template), then for a palette the
 * palette's run and ADD_MAP, then PIXELS (rows packed without padding, each element
 * big-endian, of the type's element size; with a mip chain the base level and every
 * smaller level down to 1 x 1), then END after a top-level pixelmap. The pixel block is
 * checked against the pixelmap's width, height and type before it is used.
 *
 * Loaded pixelmaps are memory pixelmaps under the pixelmap anchor (free them with
 * VxPixelmapFree); files are written in the current write mode (VxWriteModeSet).
 *
 * Platform services: none of its own (the data-file layer's files).
 */
#pragma once

#include "vorlex/core/fw/vxdatafile.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

/* The first pixelmap of the file; null if the file does not open or holds none whole. */
vx_pixelmap *VxPixelmapLoad(const char *filename);
/* Up to num pixelmaps of the file into pixelmaps; the number stored. */
vx_uint32 VxPixelmapLoadMany(const char *filename, vx_pixelmap **pixelmaps, vx_uint16 num);
/* 1, or 0 if the file does not open or could not be written whole. */
vx_uint32 VxPixelmapSave(const char *filename, vx_pixelmap *pixelmap);
/* num, or 0 if the file does not open or could not be written whole. */
vx_uint32 VxPixelmapSaveMany(const char *filename, vx_pixelmap **pixelmaps, vx_uint16 num);

/* Bytes of pixel data a pixelmap has in a file: packed rows, or the whole mip chain;
 * -1 for a mip chain that is not square with power-of-two sides. */
vx_int64 VxPixelmapFileDataSize(vx_uint8 type, vx_uint32 width, vx_uint32 height, vx_boolean mips);

/* The templates and the enum of pixel types, for callers that read or write the
 * PIXELMAP chunk themselves. */
extern const vx_file_enum VxPixelmapTypesEnum;
extern const vx_file_struct VxPixelmapFileStruct;    /* "vx_pixelmap" */
extern const vx_file_struct VxOldPixelmapFileStruct; /* "vx_old_pixelmap" */
