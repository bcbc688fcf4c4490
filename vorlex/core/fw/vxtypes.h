/*
 * vxtypes.h -- the Vorlex library's scalar types, error codes and resource-class ids.
 *
 * Every other Vorlex header includes this one. The library is C-style: plain structs,
 * free functions, numeric error codes (0 is success).
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef int8_t vx_int8;
typedef uint8_t vx_uint8;
typedef int16_t vx_int16;
typedef uint16_t vx_uint16;
typedef int32_t vx_int32;
typedef uint32_t vx_uint32;
typedef int64_t vx_int64;
typedef uint64_t vx_uint64;
typedef intptr_t vx_intptr;
typedef uintptr_t vx_uintptr;
typedef float vx_float;
typedef vx_int32 vx_boolean;
typedef vx_int32 vx_fixed;  /* 16.16 fixed point */
typedef vx_uint16 vx_angle; /* 65536 to a turn */
typedef vx_uint32 vx_colour;
typedef vx_uint32 vx_token;
typedef vx_int32 vx_error;

/* Error codes returned by library functions. */
#define VX_ERR_NONE 0
#define VX_ERR_UNKNOWN_TOKEN 4097
#define VX_ERR_FAIL 4098
#define VX_ERR_NO_MEMORY 4099
#define VX_ERR_OVERFLOW 4100
#define VX_ERR_NOT_BEGUN 4102
#define VX_ERR_ALREADY_BEGUN 4103
#define VX_ERR_UNSUPPORTED 4104

/* Resource-class ids of the framework's own classes. */
#define VX_MEMORY_SCRATCH 1
#define VX_MEMORY_STRING 17
#define VX_MEMORY_REGISTRY 18
#define VX_MEMORY_RESOURCE_CLASS 20
#define VX_MEMORY_FILE 21
#define VX_MEMORY_ANCHOR 22
#define VX_MEMORY_POOL 23
#define VX_MEMORY_DATAFILE 25
#define VX_MEMORY_IMAGE 26
#define VX_MEMORY_IMAGE_ARENA 27
#define VX_MEMORY_IMAGE_SECTIONS 28
#define VX_MEMORY_IMAGE_NAMES 29
#define VX_MEMORY_EXCEPTION_HANDLER 30
#define VX_MEMORY_TOKEN 32
#define VX_MEMORY_TOKEN_MAP 33
#define VX_MEMORY_OBJECT 34
#define VX_MEMORY_OBJECT_DATA 35
#define VX_MEMORY_DRIVER 36
#define VX_MEMORY_LEXER 37
#define VX_MEMORY_OBJECT_LIST 38
#define VX_MEMORY_OBJECT_LIST_ENTRY 39
#define VX_MEMORY_FMT_RESULTS 41
#define VX_MEMORY_TOKEN_VALUE 44
#define VX_MEMORY_TOKEN_TEMPLATE 45
#define VX_MEMORY_APPLICATION 128

/* Marks a live resource header. */
#define VX_RES_MAGIC 0xDEADBEEFu
/* Class byte of a resource whose free is in progress. */
#define VX_RES_CLASS_FREEING 127
