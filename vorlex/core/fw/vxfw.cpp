/*
 * vxfw.cpp -- framework and core begin/end, the service installers and the
 * framework's own resource classes.
 */
#include "vorlex/core/fw/vxfw.h"

#include <string.h>

#include "vorlex/core/fw/vxdatafile.h"
#include "vorlex/core/fw/vxdev.h"
#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vximage.h"
#include "vorlex/core/fw/vxsysconf.h"
#include "vorlex/core/fw/vxtoken.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

vx_framework fw;

static vx_int32 core_active;

static void image_free_nothing(void *res, vx_uint8 res_class, vx_uint64 size)
{
    (void)res;
    (void)res_class;
    (void)size;
}

/* The framework's classes, registered at begin in this order. */
static vx_resource_class fw_resource_classes[] = {
    {NULL, "REGISTRY", VX_MEMORY_REGISTRY, NULL, 0},
    {NULL, "ANCHOR", VX_MEMORY_ANCHOR, NULL, 0},
    {NULL, "RESOURCE_CLASS", VX_MEMORY_RESOURCE_CLASS, NULL, 0},
    {NULL, "SCRATCH,", VX_MEMORY_SCRATCH, NULL, 16},
    {NULL, "STRING", VX_MEMORY_STRING, NULL, 1},
    {NULL, "FILE", VX_MEMORY_FILE, _VxFileFreeCallback, 0},
    {NULL, "POOL", VX_MEMORY_POOL, NULL, 16},
    {NULL, "EXCEPTION_HANDLER", VX_MEMORY_EXCEPTION_HANDLER, NULL, 0},
    {NULL, "TOKEN", VX_MEMORY_TOKEN, NULL, 0},
    {NULL, "TOKEN_MAP", VX_MEMORY_TOKEN_MAP, NULL, 8},
    {NULL, "DATAFILE", VX_MEMORY_DATAFILE, NULL, 0},
    {NULL, "LEXER", VX_MEMORY_LEXER, NULL, 0},
    {NULL, "OBJECT_LIST", VX_MEMORY_OBJECT_LIST, NULL, 0},
    {NULL, "OBJECT_LIST_ENTRY", VX_MEMORY_OBJECT_LIST_ENTRY, NULL, 0},
    {NULL, "APPLICATION", VX_MEMORY_APPLICATION, NULL, 0},
    {NULL, "IMAGE", VX_MEMORY_IMAGE, image_free_nothing, 0},
    {NULL, "IMAGE_ARENA", VX_MEMORY_IMAGE_ARENA, NULL, 0},
    {NULL, "IMAGE_SECTIONS", VX_MEMORY_IMAGE_SECTIONS, NULL, 0},
    {NULL, "IMAGE_NAMES", VX_MEMORY_IMAGE_NAMES, NULL, 0},
    {NULL, "OBJECT", VX_MEMORY_OBJECT, _VxObjectFreeCallback, 16},
    {NULL, "OBJECT_DATA", VX_MEMORY_OBJECT_DATA, NULL, 16},
    {NULL, "DRIVER", VX_MEMORY_DRIVER, NULL, 0},
    {NULL, "FMT_RESULTS", VX_MEMORY_FMT_RESULTS, NULL, 0},
    {NULL, "TOKEN_VALUE", VX_MEMORY_TOKEN_VALUE, NULL, 0},
    {NULL, "TOKEN_TEMPLATE", VX_MEMORY_TOKEN_TEMPLATE, NULL, 0},
};

static_assert(sizeof fw_resource_classes / sizeof fw_resource_classes[0] == 25, "25 framework classes");

vx_error VxFwBegin(void)
{
    if (fw.active)
        return VX_ERR_ALREADY_BEGUN;

    if (!fw.diag)
        fw.diag = &_VxStdioDiagHandler;
    if (!fw.fsys)
        fw.fsys = &_VxStdioFilesystem;
    if (!fw.mem)
        fw.mem = &_VxMallocAllocator;
    if (!fw.log)
        fw.log = &_VxStdioLogHandler;
    if (fw.log_level == 0)
        fw.log_level = 3;

    fw.open_mode = 0;
    _DfStackReset(); /* a load cut short by a failure must not leave stale entries behind */
    VxRegistryNew(&fw.res_classes);

    /* Registering a class allocates a registry entry (class 18), and the anchor is
     * class 22: both must be known before anything is allocated. */
    fw.resource_class_index[VX_MEMORY_REGISTRY] = &fw_resource_classes[0];
    fw.resource_class_index[VX_MEMORY_ANCHOR] = &fw_resource_classes[1];

    fw.res = VxResAllocate(NULL, 0, VX_MEMORY_ANCHOR);

    for (size_t i = 0; i < sizeof fw_resource_classes / sizeof fw_resource_classes[0]; i++)
        VxResClassAdd(&fw_resource_classes[i]);

    VxNewList(&fw.images);
    _VxDevTableBegin();

    fw.active = 1;
    _VxTokenListBuild();
    VxSysConfigBegin();
    fw.have_loaded_drivers = 0;
    VxImageAdd(&_VxCoreImage);
    return 0;
}

vx_error VxFwEnd(void)
{
    if (!fw.active)
        return VX_ERR_NOT_BEGUN;
    VxImageRemove(&_VxCoreImage);
    VxResFree(fw.res);
    memset(&fw, 0, sizeof fw);
    _VxExceptionReset();
    return 0;
}

vx_error VxCoreBegin(void)
{
    if (core_active)
        return VX_ERR_ALREADY_BEGUN;
    VxFwBegin();
    VxImageAdd(&_VxHostImage);
    VxPixelmapBegin();
    core_active = 1;
    VxCoreBeginHook();
    return 0;
}

vx_error VxCoreEnd(void)
{
    if (!core_active)
        return VX_ERR_NOT_BEGUN;
    VxCoreEndHook();
    core_active = 0;
    vx_device *dev;
    while (VxDevFind(&dev, NULL) == 0)
        VxDevRemove(dev);
    VxPixelmapEnd();
    VxImageRemove(&_VxHostImage);
    VxFwEnd();
    return 0;
}

vx_boolean VxCoreIsBegun(void)
{
    return core_active;
}

void VxCoreBeginHook(void)
{
}

void VxCoreEndHook(void)
{
}

void _PRO(void)
{
}

void _EPI(void)
{
}

vx_diaghandler *VxDiagHandlerSet(vx_diaghandler *handler)
{
    vx_diaghandler *old = fw.diag;
    fw.diag = handler ? handler : &_VxStdioDiagHandler;
    return old;
}

vx_filesystem *VxFilesystemSet(vx_filesystem *fsys)
{
    vx_filesystem *old = fw.fsys;
    fw.fsys = fsys ? fsys : &_VxStdioFilesystem;
    return old;
}

vx_allocator *VxAllocatorSet(vx_allocator *allocator)
{
    vx_allocator *old = fw.mem;
    fw.mem = allocator ? allocator : &_VxMallocAllocator;
    return old;
}

vx_loghandler *VxLogHandlerSet(vx_loghandler *handler)
{
    vx_loghandler *old = fw.log;
    fw.log = handler ? handler : &_VxStdioLogHandler;
    return old;
}
