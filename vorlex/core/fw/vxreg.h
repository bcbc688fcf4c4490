/*
 * vxreg.h -- name patterns and registries.
 *
 * A registry keeps named items, newest first, and finds them by a name pattern; a
 * find-failed hook may supply (load) an item that is missing. Registered items hold
 * their name as a string pointer in their second pointer-sized field.
 *
 * Patterns: '*' any run, '?' any one character, '/' ends the pattern, ASCII letters
 * compare without case. A null pattern matches everything.
 */
#pragma once

#include "vorlex/core/fw/vxlist.h"
#include "vorlex/core/fw/vxtypes.h"

typedef void *vx_find_failed_cbfn(const char *pattern);
typedef vx_uint32 vx_enum_cbfn(void *item, void *arg);

typedef struct vx_registry {
    vx_list list;
    vx_int32 count;
    vx_find_failed_cbfn *find_failed_hook;
} vx_registry;

typedef struct vx_registry_entry {
    vx_node node;
    void *item;
} vx_registry_entry;

vx_boolean VxNamePatternMatch(const char *pattern, const char *name);

vx_registry *VxRegistryNew(vx_registry *reg);   /* empties it; the hook stays */
vx_registry *VxRegistryClear(vx_registry *reg); /* frees every entry */
void *VxRegistryAdd(vx_registry *reg, void *item);
int VxRegistryAddMany(vx_registry *reg, void **items, int n);
void *VxRegistryRemove(vx_registry *reg, void *item);
int VxRegistryRemoveMany(vx_registry *reg, void **items, int n);
void *VxRegistryFind(vx_registry *reg, const char *pattern);
int VxRegistryFindMany(vx_registry *reg, const char *pattern, void **out, int max);
int VxRegistryCount(vx_registry *reg, const char *pattern);
vx_uint32 VxRegistryEnum(vx_registry *reg, const char *pattern, vx_enum_cbfn *callback, void *arg);
vx_registry *VxRegistryNewStatic(vx_registry *reg, vx_registry_entry *entries, int n);
void *VxRegistryAddStatic(vx_registry *reg, vx_registry_entry *entries, void *item);
void *VxRegistryRemoveStatic(vx_registry *reg, void *item);

/* The name of a registered item: its second pointer-sized field. */
static inline const char *VxRegistryItemName(const void *item)
{
    return ((const char *const *)item)[1];
}
