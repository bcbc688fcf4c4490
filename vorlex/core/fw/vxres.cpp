/*
 * vxres.cpp -- the resource tree, resource classes, memory front end, scratch buffers.
 */
#include "vorlex/core/fw/vxres.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"

/* ---- the "malloc" allocator ---- */

static void *malloc_allocate(size_t size, vx_uint8 res_class)
{
    void *block = malloc(size ? size : 1);
    if (!block) {
        /* The size is 64-bit; the message keeps its "%d" and gets a value it can print. */
        VxFailure("VxStdlibAllocate: failed with size=%d, type=%d", (int)size, (int)res_class);
    }
    return block;
}

static void malloc_free(void *block)
{
    free(block);
}

static size_t malloc_inquire(vx_uint8 res_class)
{
    (void)res_class;
    return 0;
}

static vx_uint32 malloc_align(vx_uint8 res_class)
{
    (void)res_class;
    return 8;
}

vx_allocator _VxMallocAllocator = {"malloc", malloc_allocate, malloc_free, malloc_inquire, malloc_align};

/* ---- memory front end ---- */

/* The "malloc" allocator's blocks come zeroed from calloc: large ones are fresh pages
 * from the system, already zero, instead of a pass over every byte. */
static void *malloc_allocate_zeroed(size_t size, vx_uint8 res_class)
{
    void *block = calloc(1, size ? size : 1);
    if (!block)
        VxFailure("VxStdlibAllocate: failed with size=%d, type=%d", (int)size, (int)res_class);
    return block;
}

void *VxMemAllocate(size_t size, vx_uint8 res_class)
{
    if (fw.mem == &_VxMallocAllocator)
        return malloc_allocate_zeroed(size, res_class);
    void *block = fw.mem->allocate(size, res_class);
    if (block)
        memset(block, 0, size);
    return block;
}

void VxMemFree(void *block)
{
    fw.mem->free(block);
}

size_t VxMemInquire(vx_uint8 res_class)
{
    return fw.mem->inquire(res_class);
}

vx_uint32 VxMemAlign(vx_uint8 res_class)
{
    return fw.mem->align ? fw.mem->align(res_class) : 0;
}

void *VxMemCalloc(size_t count, size_t size, vx_uint8 res_class)
{
    return VxMemAllocate(count * size, res_class);
}

char *VxMemStrDup(const char *str)
{
    size_t n = strlen(str) + 1;
    char *copy = (char *)VxMemAllocate(n, VX_MEMORY_STRING);
    if (copy)
        memcpy(copy, str, n);
    return copy;
}

/* ---- resource headers ---- */

#define HEADER_SIZE 56

/* Steps back over the zero padding to the high byte of magic_num, which is the
 * 52nd byte of the header. */
static vx_res_header *header_of(void *res)
{
    const vx_uint8 *p = (const vx_uint8 *)res - 1;
    while (*p == 0)
        p--;
    return (vx_res_header *)(p - 51);
}

static void check_header(vx_res_header *res)
{
    VX_UASSERT(res->magic_ptr == res);
    VX_UASSERT(res->magic_num == VX_RES_MAGIC);
}

/* A whole header: its own address and the magic number. */
static int is_resource(const vx_res_header *res)
{
    return res->magic_ptr == res && res->magic_num == VX_RES_MAGIC;
}

/* The header of a resource argument, checked in the framework's order: the header's two
 * fields, then the argument's validity under its own name ("ISRESOURCE(res)",
 * "ISRESOURCE(parent)", "ISRESOURCE(child)"). The null check comes first: the header of
 * a null pointer cannot be read. */
static vx_res_header *checked_as(void *user, const char *validity)
{
    vx_res_header *res = header_of(user);
    check_header(res);
    VX_ASSERT_MSG(is_resource(res), validity);
    return res;
}

#define RES_VALID "ISRESOURCE(res)"
#define PARENT_VALID "ISRESOURCE(parent)"
#define CHILD_VALID "ISRESOURCE(child)"

static vx_res_header *checked(void *user)
{
    return checked_as(user, RES_VALID);
}

static void *user_of(vx_res_header *res)
{
    vx_resource_class *rclass = fw.resource_class_index[res->res_class];
    vx_uintptr mask = (rclass && rclass->alignment > 0) ? rclass->alignment - 1 : 7;
    return (void *)(((vx_uintptr)res + mask + HEADER_SIZE) & ~mask);
}

void *VxResAllocate(void *vparent, size_t size, vx_uint8 res_class)
{
    VX_ASSERT_MSG(fw.resource_class_index[res_class] != NULL, "fw.resource_class_index[res_class] != NULL");
    vx_resource_class *rclass = fw.resource_class_index[res_class];
    vx_uintptr mask = rclass->alignment > 0 ? rclass->alignment - 1 : 7;
    vx_uintptr padding = fw.mem->align ? ((vx_uintptr)(-(vx_intptr)VxMemAlign(res_class)) & mask) : 0;
    size_t total = ((size + 59) & ~(size_t)3) + padding;

    vx_uint8 *block = (vx_uint8 *)VxMemAllocate(total, res_class);
    if (!block)
        return NULL;
    vx_uintptr start = (vx_uintptr)block;
    if (((start + mask) & ~mask) - start > padding)
        VxFailure("Memory allocator broke alignment");

    vx_res_header *res = (vx_res_header *)block;
    res->res_class = res_class;
    res->size = (size + 59) / 4;
    VxSimpleNewList(&res->children);
    res->magic_num = VX_RES_MAGIC;
    res->magic_ptr = res;

    if (vparent) {
        vx_res_header *parent = checked_as(vparent, PARENT_VALID);
        VxSimpleAddHead(&parent->children, &res->node);
    }
    return (void *)((start + mask + HEADER_SIZE) & ~mask);
}

static void free_header(vx_res_header *res, int callback)
{
    if (res->res_class == VX_RES_CLASS_FREEING)
        return;
    VX_ASSERT_MSG(fw.resource_class_index[res->res_class] != NULL,
                  "fw.resource_class_index[res->class] != NULL");
    vx_resource_class *rclass = fw.resource_class_index[res->res_class];
    vx_uint8 id = res->res_class;
    void *user = user_of(res);
    res->res_class = VX_RES_CLASS_FREEING;

    if (callback && rclass->free_cb)
        rclass->free_cb(user, id, res->size * 4);

    while (res->children.head) {
        vx_res_header *child = (vx_res_header *)VxSimpleRemHead(&res->children);
        free_header(child, 1);
    }
    if (res->node.prev)
        VxSimpleRemove(&res->node);

    res->magic_num = 1;
    res->magic_ptr = NULL;
    VxMemFree(res);
}

void VxResFree(void *vres)
{
    VX_UASSERT(vres != NULL);
    free_header(checked(vres), 1);
}

void VxResFreeNoCallback(void *vres)
{
    VX_UASSERT(vres != NULL);
    free_header(checked(vres), 0);
}

void *VxResAdd(void *vparent, void *vres)
{
    VX_UASSERT(vparent != NULL);
    VX_UASSERT(vres != NULL);
    vx_res_header *res = checked(vres);
    vx_res_header *parent = checked_as(vparent, PARENT_VALID);
    if (res->node.prev)
        VxSimpleRemove(&res->node);
    VxSimpleAddHead(&parent->children, &res->node);
    return vres;
}

void *VxResRemove(void *vres)
{
    VX_UASSERT(vres != NULL);
    vx_res_header *res = checked(vres);
    if (res->node.prev)
        VxSimpleRemove(&res->node);
    return vres;
}

vx_uint8 VxResClass(void *vres)
{
    return checked(vres)->res_class;
}

vx_boolean VxResIsChild(void *vparent, void *vchild)
{
    VX_UASSERT(vparent != NULL);
    VX_UASSERT(vchild != NULL);
    vx_res_header *parent = checked_as(vparent, PARENT_VALID);
    vx_res_header *child = checked_as(vchild, CHILD_VALID);
    for (vx_simple_node *n = parent->children.head; n; n = n->next)
        if (n == &child->node)
            return 1;
    return 0;
}

vx_uint64 VxResSize(void *vres)
{
    return checked(vres)->size * 4 - HEADER_SIZE;
}

static vx_uint64 size_total(vx_res_header *res)
{
    vx_uint64 total = res->size * 4 - HEADER_SIZE;
    for (vx_simple_node *n = res->children.head; n; n = n->next)
        total += size_total((vx_res_header *)n);
    return total;
}

vx_uint64 VxResSizeTotal(void *vres)
{
    return size_total(checked(vres));
}

vx_uint32 VxResChildEnum(void *vres, vx_resenum_cbfn *callback, void *arg)
{
    vx_res_header *res = checked(vres);
    for (vx_simple_node *n = res->children.head, *next; n; n = next) {
        next = n->next;
        vx_uint32 r = callback(user_of((vx_res_header *)n), arg);
        if (r)
            return r;
    }
    return 0;
}

vx_boolean VxResCheck(void *vres)
{
    checked(vres);
    return 1;
}

char *VxResStrDup(void *parent, const char *str)
{
    VX_UASSERT(str != NULL);
    size_t n = strlen(str) + 1;
    char *copy = (char *)VxResAllocate(parent, n, VX_MEMORY_STRING);
    if (copy)
        memcpy(copy, str, n);
    return copy;
}

char *VxResVSprintf(void *parent, const char *format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(NULL, 0, format, copy);
    va_end(copy);
    if (n < 0)
        return NULL;
    char *text = (char *)VxResAllocate(parent, (size_t)n + 1, VX_MEMORY_STRING);
    if (!text)
        return NULL;
    if (vsnprintf(text, (size_t)n + 1, format, args) != n) {
        VxResFree(text);
        return NULL;
    }
    return text;
}

char *VxResSprintf(void *parent, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char *text = VxResVSprintf(parent, format, args);
    va_end(args);
    return text;
}

void VxResDump(void)
{
}

const char *VxResClassIdentifier(vx_uint8 res_class)
{
    vx_resource_class *rclass = fw.resource_class_index[res_class];
    return rclass ? rclass->identifier : "<NULL>";
}

/* ---- resource classes ---- */

void VxResClassAdd(vx_resource_class *rclass)
{
    VX_UASSERT(rclass != NULL);
    VX_ASSERT_MSG(rclass->res_class == VX_MEMORY_REGISTRY || rclass->res_class == VX_MEMORY_ANCHOR ||
                      fw.resource_class_index[rclass->res_class] == NULL,
                  "rclass->res_class == VX_MEMORY_REGISTRY || rclass->res_class == VX_MEMORY_ANCHOR || "
                  "fw.resource_class_index[rclass->res_class] == NULL");
    VxRegistryAdd(&fw.res_classes, rclass);
    fw.resource_class_index[rclass->res_class] = rclass;
}

vx_resource_class *VxResClassRemove(vx_resource_class *rclass)
{
    VX_UASSERT(rclass != NULL);
    VX_ASSERT_MSG(fw.resource_class_index[rclass->res_class] != NULL,
                  "fw.resource_class_index[rclass->res_class] != NULL");
    vx_resource_class *removed = (vx_resource_class *)VxRegistryRemove(&fw.res_classes, rclass);
    if (removed)
        fw.resource_class_index[rclass->res_class] = NULL;
    return removed;
}

vx_resource_class *VxResClassFind(const char *pattern)
{
    return (vx_resource_class *)VxRegistryFind(&fw.res_classes, pattern);
}

vx_uint32 VxResClassFindMany(const char *pattern, vx_resource_class **out, int max)
{
    return (vx_uint32)VxRegistryFindMany(&fw.res_classes, pattern, (void **)out, max);
}

vx_uint32 VxResClassCount(const char *pattern)
{
    return (vx_uint32)VxRegistryCount(&fw.res_classes, pattern);
}

vx_uint32 VxResClassEnum(const char *pattern, vx_resclassenum_cbfn *callback, void *arg)
{
    return VxRegistryEnum(&fw.res_classes, pattern, (vx_enum_cbfn *)callback, arg);
}

vx_find_failed_cbfn *VxResClassFindHook(vx_find_failed_cbfn *hook)
{
    vx_find_failed_cbfn *old = fw.res_classes.find_failed_hook;
    fw.res_classes.find_failed_hook = hook;
    return old;
}

vx_uint32 VxResClassAddMany(vx_resource_class **classes, int n)
{
    for (int i = 0; i < n; i++)
        VxResClassAdd(classes[i]);
    return (vx_uint32)n;
}

vx_uint32 VxResClassRemoveMany(vx_resource_class **classes, int n)
{
    vx_uint32 removed = 0;
    for (int i = 0; i < n; i++)
        if (VxResClassRemove(classes[i]))
            removed++;
    return removed;
}

/* ---- scratchpad ---- */

void *VxScratchAllocate(size_t size)
{
    if (fw.scratch_inuse)
        VxFailure("Scratchpad not available");
    fw.scratch_last = size;
    if (size > fw.scratch_size) {
        if (fw.scratch_ptr)
            VxResFree(fw.scratch_ptr);
        fw.scratch_ptr = VxResAllocate(fw.res, size, VX_MEMORY_SCRATCH);
        fw.scratch_size = fw.scratch_ptr ? size : 0;
    }
    fw.scratch_inuse = 1;
    return fw.scratch_ptr;
}

void VxScratchFree(void *scratch)
{
    VX_UASSERT(fw.scratch_ptr == scratch);
    fw.scratch_inuse = 0;
}

void VxScratchFlush(void)
{
    if (fw.scratch_inuse)
        VxFailure("Scratchpad cannot be flushed while in use");
    if (fw.scratch_ptr)
        VxResFree(fw.scratch_ptr);
    fw.scratch_ptr = NULL;
    fw.scratch_size = 0;
}

size_t VxScratchInquire(void)
{
    return fw.scratch_size;
}

char *VxScratchString(void)
{
    static thread_local char scratch_string[VX_SCRATCH_STRING_SIZE];
    return scratch_string;
}

int VxScratchStringSize(void)
{
    return VX_SCRATCH_STRING_SIZE;
}
