/*
 * vxdev.cpp -- the device table, device searches, screen begin and facility searches.
 */
#include "vorlex/core/fw/vxdev.h"

#include <string.h>
#include <strings.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vximage.h"
#include "vorlex/core/fw/vxreg.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxsysconf.h"
#include "vorlex/core/fw/vxtoken.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

static struct vx_pixelmap *last_begun;

void _VxDevTableBegin(void)
{
    fw.dev_slots = (vx_device_entry *)VxResAllocate(fw.res, VX_DEVICE_TABLE_STEP * sizeof(vx_device_entry),
                                                    VX_MEMORY_DRIVER);
    fw.ndev_slots = fw.dev_slots ? VX_DEVICE_TABLE_STEP : 0;
    last_begun = NULL;
}

static const char *identifier_of(vx_device *d)
{
    return d->dispatch->identifier ? d->dispatch->identifier(d) : NULL;
}

/* ---- the table ---- */

static vx_error add_device(vx_device **out, vx_device_begin_cbfn *begin, const char *arguments, vx_image *image)
{
    vx_device *device = begin(arguments);
    if (!device) {
        VxImageDereference(image);
        return VX_ERR_FAIL;
    }
    vx_int32 i = 0;
    while (i < fw.ndev_slots && fw.dev_slots[i].device)
        i++;
    if (i == fw.ndev_slots) {
        vx_int32 n = fw.ndev_slots + VX_DEVICE_TABLE_STEP;
        vx_device_entry *grown = (vx_device_entry *)VxResAllocate(fw.res, (size_t)n * sizeof *grown, VX_MEMORY_DRIVER);
        if (!grown) {
            device->dispatch->free(device);
            VxImageDereference(image);
            return VX_ERR_NO_MEMORY;
        }
        if (fw.dev_slots) {
            memcpy(grown, fw.dev_slots, (size_t)fw.ndev_slots * sizeof *grown);
            VxResFree(fw.dev_slots);
        }
        fw.dev_slots = grown;
        fw.ndev_slots = n;
    }
    fw.dev_slots[i].device = device;
    fw.dev_slots[i].image = image;
    if (out)
        *out = device;
    return 0;
}

vx_error VxDevAdd(vx_device **out, const char *image_name, const char *arguments)
{
    vx_image *image = VxImageReference(image_name);
    if (!image)
        return VX_ERR_FAIL;
    vx_device_begin_cbfn *begin = (vx_device_begin_cbfn *)VxImageLookupName(image, "VxDrv1Begin", 0);
    if (!begin) {
        VxImageDereference(image);
        return VX_ERR_FAIL;
    }
    return add_device(out, begin, arguments, image);
}

vx_error VxDevAddStatic(vx_device **out, vx_device_begin_cbfn *begin, const char *arguments)
{
    return add_device(out, begin, arguments, NULL);
}

static char *trim(char *s)
{
    while (*s == ' ' || *s == '\t')
        s++;
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t'))
        s[--n] = '\0';
    return s;
}

/* The driver list, once per framework begin: "image[,arguments];..." with ':' also
 * ending the image name. Failures are skipped: the loader refuses every library. */
static void load_drivers(void)
{
    if (fw.have_loaded_drivers)
        return;
    fw.have_loaded_drivers = 1;
    char list[256];
    if (VxSystemConfigQueryString(VXT_VORLEX_DRIVERS_STR, list, sizeof list) != 0)
        return;
    for (char *element = list; element;) {
        char *end = strchr(element, ';');
        if (end)
            *end++ = '\0';
        char *arguments = strpbrk(element, ",:");
        if (arguments)
            *arguments++ = '\0';
        char *name = trim(element);
        if (*name)
            VxDevAdd(NULL, name, arguments);
        element = end;
    }
}

vx_error VxDevFind(vx_device **out, const char *pattern)
{
    load_drivers();
    for (vx_int32 i = 0; i < fw.ndev_slots; i++) {
        vx_device *d = fw.dev_slots[i].device;
        if (d && VxNamePatternMatch(pattern, identifier_of(d))) {
            *out = d;
            return 0;
        }
    }
    return VX_ERR_FAIL;
}

vx_error VxDevFindMany(vx_device **out, vx_int32 *pcount, vx_int32 max, const char *pattern)
{
    load_drivers();
    vx_int32 n = 0, stored = 0;
    for (vx_int32 i = 0; i < fw.ndev_slots; i++) {
        vx_device *d = fw.dev_slots[i].device;
        if (d && VxNamePatternMatch(pattern, identifier_of(d))) {
            if (stored < max)
                out[stored++] = d;
            n++;
        }
    }
    *pcount = stored;
    return n > max ? VX_ERR_OVERFLOW : 0;
}

vx_error VxDevCount(vx_uint32 *pcount, const char *pattern)
{
    load_drivers();
    vx_uint32 n = 0;
    for (vx_int32 i = 0; i < fw.ndev_slots; i++) {
        vx_device *d = fw.dev_slots[i].device;
        if (d && VxNamePatternMatch(pattern, identifier_of(d)))
            n++;
    }
    *pcount = n;
    return 0;
}

vx_error VxDevCheckAdd(vx_device **out, const char *name, const char *arguments)
{
    vx_device *found;
    if (VxDevFind(&found, name) == 0) {
        if (out)
            *out = found;
        return 0;
    }
    return VxDevAdd(out, name, arguments);
}

vx_error VxDevRemove(vx_device *device)
{
    for (vx_int32 i = 0; i < fw.ndev_slots; i++) {
        if (device && fw.dev_slots[i].device == device) {
            vx_image *image = fw.dev_slots[i].image;
            fw.dev_slots[i].device = NULL;
            fw.dev_slots[i].image = NULL;
            device->dispatch->free(device);
            VxImageDereference(image); /* after the free: the device's code lives in the image */
            return 0;
        }
    }
    return VX_ERR_FAIL;
}

vx_error VxDevContainedFind(vx_object **out, vx_token type, const char *pattern, vx_token_value *tv)
{
    load_drivers();
    for (vx_int32 i = 0; i < fw.ndev_slots; i++) {
        vx_device *d = fw.dev_slots[i].device;
        if (d && d->dispatch->find(d, out, type, pattern, tv) == 0)
            return 0;
    }
    return VX_ERR_FAIL;
}

vx_error VxDevContainedFindMany(vx_object **out, vx_int32 max, vx_int32 *pcount, vx_token type, const char *pattern,
                                vx_token_value *tv)
{
    load_drivers();
    vx_int32 total = 0;
    for (vx_int32 i = 0; i < fw.ndev_slots; i++) {
        vx_device *d = fw.dev_slots[i].device;
        if (!d)
            continue;
        vx_int32 n = 0;
        vx_error r = d->dispatch->findMany(d, out + total, max - total, &n, type, pattern, tv);
        total += n < max - total ? n : max - total;
        if (r != 0) {
            *pcount = total;
            return r;
        }
    }
    *pcount = total;
    return 0;
}

vx_error VxDevContainedCount(vx_uint32 *pcount, vx_token type, const char *pattern, vx_token_value *tv)
{
    load_drivers();
    vx_uint32 total = 0;
    for (vx_int32 i = 0; i < fw.ndev_slots; i++) {
        vx_device *d = fw.dev_slots[i].device;
        vx_uint32 n = 0;
        if (d && d->dispatch->count(d, &n, type, pattern, tv) == 0)
            total += n;
    }
    *pcount = total;
    return 0;
}

/* ---- the screen ---- */

struct vx_pixelmap *VxDevLastBeginQuery(void)
{
    return last_begun;
}

void VxDevLastBeginSet(struct vx_pixelmap *pixelmap)
{
    last_begun = pixelmap;
}

/* The arguments that VORLEX_DEVICES_STR ("name,arguments;...") gives device name, copied
 * into out; null when it names none. */
static const char *device_arguments(const char *name, char *out, size_t size)
{
    if (VxSystemConfigQueryString(VXT_VORLEX_DEVICES_STR, out, size) != 0)
        return NULL;
    for (char *element = out; element;) {
        char *end = strchr(element, ';');
        if (end)
            *end++ = '\0';
        char *arguments = strchr(element, ',');
        if (arguments) {
            *arguments++ = '\0';
            if (strcasecmp(trim(element), name) == 0)
                return arguments;
        }
        element = end;
    }
    return NULL;
}

vx_error VxDevBeginTV(struct vx_pixelmap **out, const char *setup, vx_token_value *tv)
{
    char text[VX_DEVICE_SETUP_MAX + 1];
    if (setup) {
        size_t n = strnlen(setup, VX_DEVICE_SETUP_MAX);
        memcpy(text, setup, n);
        text[n] = '\0';
    } else {
        VxSystemConfigQueryString(VXT_DEFAULT_DEVICE_STR, text, sizeof text);
    }
    char *pairs_text = strchr(text, ',');
    if (pairs_text)
        *pairs_text++ = '\0';
    char *name = trim(text);

    vx_device *device = NULL;
    if (*name && strcmp(name, "*") != 0) {
        char devices[VX_DEVICE_SETUP_MAX + 1];
        if (VxDevCheckAdd(&device, name, device_arguments(name, devices, sizeof devices)) != 0)
            return VX_ERR_FAIL;
    }

    /* The parsed pairs, then the caller's: each replaces the parsed pair of its token or
     * is appended. Parsed strings live after the pairs in the same block. */
    struct {
        vx_token_value pairs[VX_DEVICE_PAIRS_MAX];
        char strings[VX_DEVICE_SETUP_MAX + 1];
    } parsed;
    vx_token_value merged[VX_DEVICE_PAIRS_MAX + 1];
    vx_token_value *list = tv;
    if (pairs_text) {
        vx_error r = VxStringToTokenValue(parsed.pairs, sizeof parsed, pairs_text);
        if (r != 0)
            return r;
        vx_int32 n = 0;
        while (parsed.pairs[n].t && n < VX_DEVICE_PAIRS_MAX)
            n++;
        memcpy(merged, parsed.pairs, (size_t)n * sizeof *merged);
        for (vx_token_value *given = tv; given && given->t; given++) {
            vx_int32 i = 0;
            while (i < n && merged[i].t != given->t)
                i++;
            if (i == n) {
                if (n >= VX_DEVICE_PAIRS_MAX)
                    VxFailure("Too many token value pairs");
                n++;
            }
            merged[i] = *given;
        }
        merged[n].t = 0;
        merged[n].v.u64 = 0;
        list = merged;
    }

    vx_object *facility;
    vx_error r = device ? device->dispatch->find(device, &facility, VXT_OUTPUT_FACILITY, NULL, list)
                        : VxDevContainedFind(&facility, VXT_OUTPUT_FACILITY, NULL, list);
    if (r != 0)
        return VX_ERR_FAIL;
    vx_output_facility *of = (vx_output_facility *)facility;
    struct vx_pixelmap *pm = NULL;
    if (!of->dispatch->pixelmapNew)
        return VX_ERR_FAIL;
    r = of->dispatch->pixelmapNew(of, &pm, list);
    if (r != 0)
        return r;
    last_begun = pm;
    *out = pm;
    return 0;
}

vx_error VxDevBegin(struct vx_pixelmap **out, const char *setup)
{
    return VxDevBeginTV(out, setup, NULL);
}

vx_error VxDevBeginVar(struct vx_pixelmap **out, const char *setup, ...)
{
    vx_token_value tv[VX_DEVICE_PAIRS_MAX];
    vx_int32 n = 0;
    va_list args;
    va_start(args, setup);
    for (;;) {
        vx_token t = va_arg(args, vx_token);
        if (t == 0)
            break;
        if (n >= VX_DEVICE_PAIRS_MAX - 1) {
            va_end(args);
            VxFailure("Too many token value pairs");
        }
        vx_value *v = &tv[n].v;
        tv[n].t = t;
        v->u64 = 0;
        /* Each value is read as the caller's argument arrived: variadic arguments narrower
         * than int come as int, and floats as double. */
        switch (VxTokenType(t)) {
        case VX_TOKEN_BOOLEAN:
        case VX_TOKEN_TOKEN:
        case VX_TOKEN_INT_32:
        case VX_TOKEN_FIXED: v->i32 = va_arg(args, vx_int32); break;
        case VX_TOKEN_UINT_32:
        case VX_TOKEN_COLOUR_RGB: v->u32 = va_arg(args, vx_uint32); break;
        case VX_TOKEN_INT_8: v->i8 = (vx_int8)va_arg(args, int); break;
        case VX_TOKEN_UINT_8: v->u8 = (vx_uint8)va_arg(args, int); break;
        case VX_TOKEN_INT_16: v->i16 = (vx_int16)va_arg(args, int); break;
        case VX_TOKEN_UINT_16:
        case VX_TOKEN_ANGLE: v->u16 = (vx_uint16)va_arg(args, int); break;
        case VX_TOKEN_FLOAT: v->f = (vx_float)va_arg(args, double); break;
        case VX_TOKEN_INT_64:
        case VX_TOKEN_UINT_64:
        case VX_TOKEN_INTPTR:
        case VX_TOKEN_UINTPTR: v->i64 = va_arg(args, vx_int64); break;
        case VX_TOKEN_NONE: v->i64 = va_arg(args, vx_int64); break;
        default: v->p = va_arg(args, void *); break; /* pointers: objects, strings, vectors, lists */
        }
        n++;
    }
    va_end(args);
    tv[n].t = 0;
    tv[n].v.u64 = 0;
    return VxDevBeginTV(out, setup, tv);
}

struct vx_pixelmap *VxDevBeginScreen(const char *setup)
{
    if (last_begun)
        VxFailure("Device already active");
    struct vx_pixelmap *pm = NULL;
    if (VxDevBegin(&pm, setup) != 0)
        VxFailure("Could not start driver");
    return pm;
}

void VxDevEndScreen(void)
{
    struct vx_pixelmap *pm = last_begun;
    if (!pm)
        return;
    last_begun = NULL;
    VxObjectFree(pm); /* a pixelmap's free method also lets go of its renderer buffer */
}

void VxDevScreenPaletteSet(struct vx_pixelmap *palette)
{
    if (last_begun)
        VxPixelmapPaletteSet(last_begun, palette);
}

void VxDevScreenPaletteEntrySet(vx_int32 index, vx_colour colour)
{
    if (last_begun)
        VxPixelmapPaletteEntrySet(last_begun, index, colour);
}

/* ---- facility searches ---- */

typedef struct facility_kind {
    vx_token own;       /* the destination's facility: RENDERER_FACILITY_O, PRIMITIVE_LIBRARY_O */
    vx_token own_list;  /* its list: RENDERER_FACILITY_OL, PRIMITIVE_LIBRARY_OL */
    vx_token type;      /* the facility class */
    const char *name_default, *name_float, *name_fixed;
    const char *image_default, *image_float, *image_fixed;
    const char *alternatives, *alternatives_float, *alternatives_fixed;
} facility_kind;

static const facility_kind renderer_kind = {
    VXT_RENDERER_FACILITY_O,  VXT_RENDERER_FACILITY_OL, VXT_RENDERER_FACILITY,
    "Default-Renderer",       "Default-Renderer-Float", "Default-Renderer-Fixed",
    "softrend",               "softrndf",               "softrndx",
    "*-Renderer",             "*-Renderer-Float",       "*-Renderer-Fixed",
};

static const facility_kind primitive_kind = {
    VXT_PRIMITIVE_LIBRARY_O,  VXT_PRIMITIVE_LIBRARY_OL,  VXT_PRIMITIVE_LIBRARY,
    "Default-Primitives",     "Default-Primitives-Float", "Default-Primitives-Fixed",
    "softprim",               "softprmf",                 "softprmx",
    "*-Primitives",           "*-Primitives-Float",       "*-Primitives-Fixed",
};

static vx_object *query_object(vx_object *o, vx_token t)
{
    vx_object *value = NULL;
    if (o && VxObjectQuery(o, &value, t) == 0)
        return value;
    return NULL;
}

static vx_error facility_find(vx_object **out, vx_object *destination, vx_token scalar, const facility_kind *k)
{
    vx_object *f = query_object(destination, k->own);
    if (!f)
        f = query_object(query_object(destination, VXT_OUTPUT_FACILITY_O), k->own);
    if (f) {
        *out = f;
        return 0;
    }
    const char *typed = scalar == VX_TOKEN_FLOAT ? k->name_float : scalar == VX_TOKEN_FIXED ? k->name_fixed : NULL;
    const char *typed_image =
        scalar == VX_TOKEN_FLOAT ? k->image_float : scalar == VX_TOKEN_FIXED ? k->image_fixed : NULL;
    if (typed && VxDevContainedFind(out, k->type, typed, NULL) == 0)
        return 0;
    if (VxDevContainedFind(out, k->type, k->name_default, NULL) == 0)
        return 0;
    if (typed && VxDevCheckAdd(NULL, typed_image, NULL) == 0 && VxDevContainedFind(out, k->type, typed, NULL) == 0)
        return 0;
    if (VxDevCheckAdd(NULL, k->image_default, NULL) == 0 &&
        VxDevContainedFind(out, k->type, k->name_default, NULL) == 0)
        return 0;
    return VX_ERR_FAIL;
}

vx_error VxRendererFacilityFind(vx_object **out, vx_object *destination, vx_token scalar_type)
{
    return facility_find(out, destination, scalar_type, &renderer_kind);
}

vx_error VxPrimitiveLibraryFind(vx_object **out, vx_object *destination, vx_token scalar_type)
{
    return facility_find(out, destination, scalar_type, &primitive_kind);
}

/* Geometry formats: asked of the renderer, then of its facility, then the devices'
 * default formats, adding the software format images when none is found. */
vx_error VxGeometryFormatFind(vx_object **out, vx_object *renderer, vx_object *facility, vx_token scalar_type,
                              vx_token format_type)
{
    *out = NULL;
    if (!facility)
        facility = query_object(renderer, VXT_RENDERER_FACILITY_O);
    vx_object *holders[] = {renderer, facility};
    for (vx_object *holder : holders) {
        if (holder && VxObjectIsType(holder, VXT_OBJECT_CONTAINER) && VxContainerFind(holder, out, format_type, NULL, NULL) == 0)
            return 0;
    }
    const char *typed = scalar_type == VX_TOKEN_FLOAT   ? "Default-Format-Float"
                        : scalar_type == VX_TOKEN_FIXED ? "Default-Format-Fixed"
                                                        : NULL;
    const char *typed_image = scalar_type == VX_TOKEN_FLOAT ? "softfrmf" : "softfrmx";
    if (typed && VxDevContainedFind(out, format_type, typed, NULL) == 0)
        return 0;
    if (VxDevContainedFind(out, format_type, "Default-Format", NULL) == 0)
        return 0;
    if (typed && VxDevCheckAdd(NULL, typed_image, NULL) == 0 && VxDevContainedFind(out, format_type, typed, NULL) == 0)
        return 0;
    if (VxDevCheckAdd(NULL, "softform", NULL) == 0 && VxDevContainedFind(out, format_type, "Default-Format", NULL) == 0)
        return 0;
    return VX_ERR_FAIL;
}

typedef struct candidates {
    vx_object **out;
    vx_int32 max;
    vx_int32 n; /* how many were found; at most max are stored */
} candidates;

static void add_candidate(candidates *c, vx_object *o)
{
    const char *name = VxObjectIdentifier(o);
    for (vx_int32 i = 0; i < c->n && i < c->max; i++) {
        const char *other = VxObjectIdentifier(c->out[i]);
        if (c->out[i] == o || (name && other && strcasecmp(name, other) == 0))
            return;
    }
    if (c->n < c->max)
        c->out[c->n] = o;
    c->n++;
}

static void add_contained(candidates *c, const facility_kind *k, const char *pattern, int alternatives_only)
{
    vx_uint32 count = 0;
    VxDevContainedCount(&count, k->type, pattern, NULL);
    if (count == 0)
        return;
    vx_object **found = (vx_object **)VxResAllocate(fw.res, count * sizeof *found, VX_MEMORY_APPLICATION);
    if (!found)
        return;
    vx_int32 n = 0;
    VxDevContainedFindMany(found, (vx_int32)count, &n, k->type, pattern, NULL);
    for (vx_int32 i = 0; i < n; i++) {
        vx_boolean alternative = 0;
        if (alternatives_only &&
            (VxObjectQuery(found[i], &alternative, VXT_ALTERNATIVE_TO_DEFAULT_B) != 0 || !alternative))
            continue;
        add_candidate(c, found[i]);
    }
    VxResFree(found);
}

static vx_error facility_list_find(vx_object **out, vx_int32 *pcount, vx_int32 max, vx_object *destination,
                                   vx_token scalar, const facility_kind *k)
{
    candidates c = {out, max, 0};
    vx_object **own = (vx_object **)query_object(destination, k->own_list);
    if (!own)
        own = (vx_object **)query_object(query_object(destination, VXT_OUTPUT_FACILITY_O), k->own_list);
    if (own) {
        for (; *own; own++) {
            if (c.n < max)
                out[c.n] = *own;
            c.n++;
        }
    } else {
        vx_object *def;
        if (facility_find(&def, destination, scalar, k) == 0)
            add_candidate(&c, def);
        if (scalar == VX_TOKEN_FLOAT)
            add_contained(&c, k, k->alternatives_float, 0);
        else if (scalar == VX_TOKEN_FIXED)
            add_contained(&c, k, k->alternatives_fixed, 0);
        add_contained(&c, k, k->alternatives, 1);
    }
    *pcount = c.n < max ? c.n : max;
    return c.n > max ? VX_ERR_OVERFLOW : 0;
}

vx_error VxRendererFacilityListFind(vx_object **out, vx_int32 *pcount, vx_int32 max, vx_object *destination,
                                    vx_token scalar_type)
{
    VX_ASSERT_MSG(out != NULL, "prf != NULL");
    VX_ASSERT_MSG(max >= 1, "max_rf >= 1");
    return facility_list_find(out, pcount, max, destination, scalar_type, &renderer_kind);
}

vx_error VxPrimitiveLibraryListFind(vx_object **out, vx_int32 *pcount, vx_int32 max, vx_object *destination,
                                    vx_token scalar_type)
{
    VX_ASSERT_MSG(out != NULL, "ppl != NULL");
    VX_ASSERT_MSG(max >= 1, "max_pl >= 1");
    return facility_list_find(out, pcount, max, destination, scalar_type, &primitive_kind);
}
