/*
 * vxres.h -- the resource tree, resource classes, the memory front end and the scratch
 * buffers.
 *
 * Every library object is a resource: one allocation of a 56-byte header, zero padding
 * and the user block. Callers hold only the user pointer; the header is found again by
 * stepping back over the zero padding to the last byte of its magic number. Freeing a
 * resource frees its children first (newest first, depth first) and calls each class's
 * free callback once.
 */
#pragma once

#include <stdarg.h>

#include "vorlex/core/fw/vxlist.h"
#include "vorlex/core/fw/vxtypes.h"

typedef void vx_resource_free_cbfn(void *res, vx_uint8 res_class, vx_uint64 size);

typedef struct vx_resource_class {
    void *reserved;
    const char *identifier;
    vx_uint8 res_class;
    vx_resource_free_cbfn *free_cb;
    vx_uint32 alignment; /* 0 means 8 */
} vx_resource_class;

/* The header in front of every user block. */
typedef struct vx_res_header {
    vx_simple_node node;     /* in the parent's child list; prev is null without parent */
    vx_simple_list children; /* newest child first */
    vx_uint64 size;          /* (requested size + 59) / 4 */
    vx_uint8 res_class;
    void *magic_ptr;         /* the header's own address */
    vx_uint32 magic_num;     /* VX_RES_MAGIC */
} vx_res_header;

static_assert(sizeof(vx_res_header) == 56, "resource header is 56 bytes");

typedef void *vx_allocate_cbfn(size_t size, vx_uint8 res_class);
typedef void vx_free_cbfn(void *block);
typedef size_t vx_inquire_cbfn(vx_uint8 res_class);
typedef vx_uint32 vx_align_cbfn(vx_uint8 res_class);

typedef struct vx_allocator {
    const char *identifier;
    vx_allocate_cbfn *allocate;
    vx_free_cbfn *free;
    vx_inquire_cbfn *inquire;
    vx_align_cbfn *align; /* may be null */
} vx_allocator;

extern vx_allocator _VxMallocAllocator; /* "malloc" */

/* Resources. */
void *VxResAllocate(void *parent, size_t size, vx_uint8 res_class); /* zero-filled; null when out of memory */
void VxResFree(void *res);
void VxResFreeNoCallback(void *res); /* skips this resource's own class callback only */
void *VxResAdd(void *parent, void *res); /* moves res to the head of parent's children */
void *VxResRemove(void *res);            /* detaches res from its parent */
vx_uint8 VxResClass(void *res);
vx_boolean VxResIsChild(void *parent, void *child);
vx_uint64 VxResSize(void *res);      /* requested size rounded up to 4 */
vx_uint64 VxResSizeTotal(void *res); /* res and all descendants */
typedef vx_uint32 vx_resenum_cbfn(void *res, void *arg);
vx_uint32 VxResChildEnum(void *res, vx_resenum_cbfn *callback, void *arg); /* newest first */
vx_boolean VxResCheck(void *res);
char *VxResStrDup(void *parent, const char *str);
char *VxResVSprintf(void *parent, const char *format, va_list args);
char *VxResSprintf(void *parent, const char *format, ...) __attribute__((format(printf, 2, 3)));
void VxResDump(void);
const char *VxResClassIdentifier(vx_uint8 res_class); /* "<NULL>" when unregistered */

/* Resource classes. */
void VxResClassAdd(vx_resource_class *rclass);
vx_resource_class *VxResClassRemove(vx_resource_class *rclass);
vx_resource_class *VxResClassFind(const char *pattern);
vx_uint32 VxResClassFindMany(const char *pattern, vx_resource_class **out, int max);
vx_uint32 VxResClassCount(const char *pattern);
typedef vx_uint32 vx_resclassenum_cbfn(vx_resource_class *rclass, void *arg);
vx_uint32 VxResClassEnum(const char *pattern, vx_resclassenum_cbfn *callback, void *arg);
typedef void *vx_find_failed_cbfn(const char *pattern);
vx_find_failed_cbfn *VxResClassFindHook(vx_find_failed_cbfn *hook);
vx_uint32 VxResClassAddMany(vx_resource_class **classes, int n);
vx_uint32 VxResClassRemoveMany(vx_resource_class **classes, int n);

/* Memory, through the installed allocator. */
void *VxMemAllocate(size_t size, vx_uint8 res_class); /* zero-filled */
void VxMemFree(void *block);
size_t VxMemInquire(vx_uint8 res_class);
vx_uint32 VxMemAlign(vx_uint8 res_class);
void *VxMemCalloc(size_t count, size_t size, vx_uint8 res_class);
char *VxMemStrDup(const char *str);

/* The scratchpad: one growable block, lent to one user at a time. */
void *VxScratchAllocate(size_t size);
void VxScratchFree(void *block);
void VxScratchFlush(void);
size_t VxScratchInquire(void);

/* The calling thread's own 512-byte scratch string. */
#define VX_SCRATCH_STRING_SIZE 512
char *VxScratchString(void);
int VxScratchStringSize(void);
