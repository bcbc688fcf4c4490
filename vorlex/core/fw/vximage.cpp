/*
 * vximage.cpp -- the image list, look-ups, loaded images and the host image.
 */
#include "vorlex/core/fw/vximage.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "platform/win/winloader.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxreg.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxsysconf.h"
#include "vorlex/core/fw/vxtoken.h"

vx_image _VxCoreImage = {{NULL, NULL}, "VXCORE1", VX_IMAGE_BUILTIN, 0, VX_CORE_IMAGE_FUNCTIONS, _VxCoreImageNames,
                         NULL};

static const vx_image_name host_names[] = {
    {"_HostInfo", (void *)&_HostInfo},
};

vx_image _VxHostImage = {{NULL, NULL}, "VXHOST1", VX_IMAGE_BUILTIN, 0, 1, host_names, NULL};

vx_int32 VxImageAdd(vx_image *image)
{
    VxAddHead(&fw.images, &image->node);
    return 1;
}

vx_int32 VxImageRemove(vx_image *image)
{
    if (image->node.next)
        VxRemove(&image->node);
    image->node.next = NULL;
    image->node.prev = NULL;
    return 1;
}

vx_image *VxImageLoad(const char *name)
{
    WinLibrary *library = WinLibraryLoad(name);
    if (!library)
        return NULL;
    vx_image *image = (vx_image *)VxResAllocate(fw.res, sizeof *image, VX_MEMORY_IMAGE);
    char *identifier = image ? VxResStrDup(image, name) : NULL;
    if (!identifier) {
        if (image)
            VxResFree(image);
        WinLibraryFree(library);
        return NULL;
    }
    identifier[strcspn(identifier, ".")] = '\0';
    image->identifier = identifier;
    image->type = VX_IMAGE_LOADED;
    image->host_handle = library;
    return image;
}

static int has_driver_extension(const char *dot)
{
    return dot && (strcasecmp(dot, ".dll") == 0 || strcasecmp(dot, ".vdd") == 0 || strcasecmp(dot, ".ved") == 0);
}

vx_image *VxImageReference(const char *name)
{
    char base[256];
    if (!name || strlen(name) >= sizeof base)
        return NULL;
    strcpy(base, name);
    char *dot = strrchr(base, '.');
    if (has_driver_extension(dot))
        *dot = '\0';

    for (vx_node *n = fw.images.head; n && n->next; n = n->next) {
        vx_image *image = (vx_image *)n;
        if (VxNamePatternMatch(base, image->identifier)) {
            image->ref_count++;
            return image;
        }
    }

    vx_image *image;
    if (!strchr(base, '.')) {
        char file[264];
        VxSprintfN(file, sizeof file, "%s.VDD", base);
        image = VxImageLoad(file);
        if (!image) {
            VxSprintfN(file, sizeof file, "%s.DLL", base);
            image = VxImageLoad(file);
        }
    } else {
        image = VxImageLoad(name);
    }
    if (!image)
        return NULL;
    image->ref_count = 1;
    VxImageAdd(image);
    return image;
}

void VxImageDereference(vx_image *image)
{
    if (!image)
        return;
    vx_int32 had = image->ref_count;
    if (had > 0)
        image->ref_count = had - 1;
    if (had > 1 || image->type != VX_IMAGE_LOADED)
        return;
    WinLibraryFree((WinLibrary *)image->host_handle);
    VxImageRemove(image);
    VxResFree(image);
}

static int compare_names(const void *key, const void *entry)
{
    return strcmp((const char *)key, ((const vx_image_name *)entry)->name);
}

static void *lookup_once(vx_image *image, const char *name, vx_uint32 hint)
{
    if (image->type == VX_IMAGE_LOADED)
        return WinLibrarySymbol((WinLibrary *)image->host_handle, name);
    if (!image->names)
        return NULL;
    if (hint < (vx_uint32)image->function_count && strcmp(image->names[hint].name, name) == 0)
        return image->names[hint].function;
    const vx_image_name *found = (const vx_image_name *)VxBSearch(
        name, image->names, (size_t)image->function_count, sizeof *image->names, compare_names);
    return found ? found->function : NULL;
}

void *VxImageLookupName(vx_image *image, const char *name, vx_uint32 hint)
{
    void *p = lookup_once(image, name, hint);
    if (!p && name[0] == '_')
        p = lookup_once(image, name + 1, hint);
    if (!p) {
        char *prefixed = VxScratchString();
        int n = VxSprintfN(prefixed, VX_SCRATCH_STRING_SIZE, "_%s", name);
        if (n > 0 && n < VX_SCRATCH_STRING_SIZE)
            p = lookup_once(image, prefixed, hint);
    }
    return p;
}

void *VxImageLookupOrdinal(vx_image *image, vx_uint32 ordinal)
{
    if (image->type != VX_IMAGE_BUILTIN || !image->names || ordinal >= (vx_uint32)image->function_count)
        return NULL;
    return image->names[ordinal].function;
}

static const vx_host_info host_record = {
    sizeof(vx_host_info), "Microsoft WIN32", VX_HOST_CAPS_MMX | VX_HOST_CAPS_0800 | VX_HOST_CAPS_CMOV,
    VXT_INTEL,            VXT_INTEL_PENTIUM_PRO,
};

static int switched_off(vx_token t)
{
    vx_uintptr v;
    return VxSystemConfigQuery(t, &v) == 0 && (vx_uint32)v == 0;
}

vx_error _HostInfo(void *buffer, size_t size)
{
    if (size < sizeof host_record) {
        memcpy(buffer, &host_record, size);
        return VX_ERR_OVERFLOW;
    }
    vx_host_info *info = (vx_host_info *)buffer;
    *info = host_record;
    info->processor_type = VXT_INTEL_PENTIUM_PRO;
    info->capabilities |= VX_HOST_CAPS_MMX | VX_HOST_CAPS_0800 | VX_HOST_CAPS_CMOV;
    if (switched_off(VXT_VORLEX_USE_MMX_B))
        info->capabilities &= ~(vx_uint32)VX_HOST_CAPS_MMX;
    if (switched_off(VXT_VORLEX_USE_CMOV_B))
        info->capabilities &= ~(vx_uint32)VX_HOST_CAPS_CMOV;
    return 0;
}
