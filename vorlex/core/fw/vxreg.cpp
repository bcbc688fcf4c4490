/*
 * vxreg.cpp -- name patterns and registries.
 */
#include "vorlex/core/fw/vxreg.h"

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"

static int fold(int c)
{
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

static vx_boolean match(const char *p, const char *n)
{
    for (;; p++, n++) {
        switch (*p) {
        case '\0':
        case '/':
            return *n == '\0';
        case '*':
            for (;; n++) {
                if (match(p + 1, n))
                    return 1;
                if (*n == '\0')
                    return 0;
            }
        case '?':
            if (*n == '\0')
                return 0;
            break;
        default:
            if (fold((unsigned char)*p) != fold((unsigned char)*n))
                return 0;
            break;
        }
    }
}

vx_boolean VxNamePatternMatch(const char *pattern, const char *name)
{
    if (!pattern)
        return 1;
    if (!name)
        return 0;
    return match(pattern, name);
}

#define ENTRY(node) ((vx_registry_entry *)(node))
#define FOR_ENTRIES(reg, e) \
    for (vx_registry_entry *e = ENTRY((reg)->list.head); e->node.next; e = ENTRY(e->node.next))

vx_registry *VxRegistryNew(vx_registry *reg)
{
    VX_UASSERT(reg != NULL);
    VxNewList(&reg->list);
    reg->count = 0;
    return reg;
}

vx_registry *VxRegistryClear(vx_registry *reg)
{
    VX_UASSERT(reg != NULL);
    vx_node *n;
    while ((n = VxRemHead(&reg->list)) != NULL)
        VxResFree(n);
    reg->count = 0;
    return reg;
}

void *VxRegistryAdd(vx_registry *reg, void *item)
{
    VX_UASSERT(reg != NULL);
    VX_UASSERT(item != NULL);
    vx_registry_entry *e = (vx_registry_entry *)VxResAllocate(fw.res, sizeof *e, VX_MEMORY_REGISTRY);
    if (!e)
        return NULL;
    e->item = item;
    VxAddHead(&reg->list, &e->node);
    reg->count++;
    return item;
}

int VxRegistryAddMany(vx_registry *reg, void **items, int n)
{
    VX_UASSERT(reg != NULL);
    VX_UASSERT(items != NULL);
    for (int i = 0; i < n; i++)
        VxRegistryAdd(reg, items[i]);
    return n;
}

static vx_registry_entry *entry_of(vx_registry *reg, void *item)
{
    FOR_ENTRIES(reg, e)
        if (e->item == item)
            return e;
    return NULL;
}

void *VxRegistryRemove(vx_registry *reg, void *item)
{
    VX_UASSERT(reg != NULL);
    VX_UASSERT(item != NULL);
    vx_registry_entry *e = entry_of(reg, item);
    if (!e)
        return NULL;
    VxRemove(&e->node);
    VxResFree(e);
    reg->count--;
    return item;
}

int VxRegistryRemoveMany(vx_registry *reg, void **items, int n)
{
    VX_UASSERT(reg != NULL);
    VX_UASSERT(items != NULL);
    int removed = 0;
    for (int i = 0; i < n; i++)
        if (VxRegistryRemove(reg, items[i]))
            removed++;
    return removed;
}

void *VxRegistryFind(vx_registry *reg, const char *pattern)
{
    VX_UASSERT(reg != NULL);
    FOR_ENTRIES(reg, e)
        if (VxNamePatternMatch(pattern, VxRegistryItemName(e->item)))
            return e->item;
    return reg->find_failed_hook ? reg->find_failed_hook(pattern) : NULL;
}

int VxRegistryFindMany(vx_registry *reg, const char *pattern, void **out, int max)
{
    VX_UASSERT(reg != NULL);
    int n = 0;
    FOR_ENTRIES(reg, e) {
        if (n >= max)
            break;
        if (VxNamePatternMatch(pattern, VxRegistryItemName(e->item)))
            out[n++] = e->item;
    }
    return n;
}

int VxRegistryCount(vx_registry *reg, const char *pattern)
{
    VX_UASSERT(reg != NULL);
    if (!pattern)
        return reg->count;
    int n = 0;
    FOR_ENTRIES(reg, e)
        if (VxNamePatternMatch(pattern, VxRegistryItemName(e->item)))
            n++;
    return n;
}

vx_uint32 VxRegistryEnum(vx_registry *reg, const char *pattern, vx_enum_cbfn *callback, void *arg)
{
    VX_UASSERT(reg != NULL);
    VX_UASSERT(callback != NULL);
    for (vx_registry_entry *e = ENTRY(reg->list.head), *next; e->node.next; e = next) {
        next = ENTRY(e->node.next); /* the callback may remove its own item */
        if (pattern && !VxNamePatternMatch(pattern, VxRegistryItemName(e->item)))
            continue;
        vx_uint32 r = callback(e->item, arg);
        if (r)
            return r;
    }
    return 0;
}

vx_registry *VxRegistryNewStatic(vx_registry *reg, vx_registry_entry *entries, int n)
{
    VX_UASSERT(reg != NULL);
    VX_ASSERT_MSG(entries != NULL, "base != NULL");
    VxRegistryNew(reg);
    for (int i = 0; i < n; i++)
        entries[i].node.next = NULL;
    return reg;
}

void *VxRegistryAddStatic(vx_registry *reg, vx_registry_entry *entries, void *item)
{
    VX_UASSERT(reg != NULL);
    VX_ASSERT_MSG(entries != NULL, "base != NULL");
    VX_UASSERT(item != NULL);
    vx_registry_entry *e = entries;
    while (e->node.next)
        e++;
    e->item = item;
    VxAddHead(&reg->list, &e->node);
    reg->count++;
    return item;
}

void *VxRegistryRemoveStatic(vx_registry *reg, void *item)
{
    VX_UASSERT(reg != NULL);
    VX_UASSERT(item != NULL);
    vx_registry_entry *e = entry_of(reg, item);
    if (!e)
        return NULL;
    VxRemove(&e->node);
    e->node.next = NULL;
    reg->count--;
    return item;
}
