/*
 * vxdbreg.cpp -- the scene database's four registries: models, materials, texture maps
 * and lookup tables, each with its typed find-failed hook.
 */
#include <stddef.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxreg.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/v1db/vxv1db.h"

#define ASSERT_BEGUN() VX_ASSERT_MSG(v1db.active, "v1db.active")

void _VxV1dbForget(vx_registry *reg, void *item)
{
    if (v1db.active && item)
        VxRegistryRemove(reg, item);
}

/*
 * What the four kinds share: the search operations (which answer nothing while the
 * database is not begun, as its registries do not exist then), the forwarder from the
 * registry's untyped hook to the typed one, and the typed enumeration.
 */
#define REGISTRY_QUERIES(Kind, type_t, reg, hook)                                                       \
    static void *Kind##HookForward(const char *name)                                                 \
    {                                                                                                \
        return v1db.hook ? (void *)v1db.hook(name) : NULL;                                           \
    }                                                                                                \
    type_t *Vx##Kind##Find(const char *pattern)                                                      \
    {                                                                                                \
        return v1db.active ? (type_t *)VxRegistryFind(&v1db.reg, pattern) : NULL;                    \
    }                                                                                                \
    vx_uint32 Vx##Kind##FindMany(const char *pattern, type_t **items, int max)                        \
    {                                                                                                \
        if (!v1db.active || max <= 0)                                                                \
            return 0;                                                                                \
        VX_UASSERT(items != NULL);                                                                   \
        return (vx_uint32)VxRegistryFindMany(&v1db.reg, pattern, (void **)items, max);               \
    }                                                                                                \
    vx_uint32 Vx##Kind##Count(const char *pattern)                                                   \
    {                                                                                                \
        return v1db.active ? (vx_uint32)VxRegistryCount(&v1db.reg, pattern) : 0;                     \
    }                                                                                                \
    struct Kind##EnumArg {                                                                           \
        vx_uint32 (*callback)(type_t *, void *);                                                     \
        void *arg;                                                                                   \
    };                                                                                               \
    static vx_uint32 Kind##EnumForward(void *item, void *arg)                                        \
    {                                                                                                \
        struct Kind##EnumArg *ea = (struct Kind##EnumArg *)arg;                                      \
        return ea->callback((type_t *)item, ea->arg);                                                \
    }                                                                                                \
    vx_uint32 Vx##Kind##Enum(const char *pattern, vx_uint32 (*callback)(type_t *, void *), void *arg) \
    {                                                                                                \
        VX_UASSERT(callback != NULL);                                                                \
        if (!v1db.active)                                                                            \
            return 0;                                                                                \
        struct Kind##EnumArg ea = {callback, arg};                                                   \
        return VxRegistryEnum(&v1db.reg, pattern, Kind##EnumForward, &ea);                           \
    }                                                                                                \
    static void Kind##HookInstall(void)                                                              \
    {                                                                                                \
        v1db.reg.find_failed_hook = v1db.hook ? Kind##HookForward : NULL;                            \
    }

REGISTRY_QUERIES(Model, vx_model, reg_models, model_find_hook)
REGISTRY_QUERIES(Material, vx_material, reg_materials, material_find_hook)
REGISTRY_QUERIES(Map, vx_pixelmap, reg_maps, map_find_hook)
REGISTRY_QUERIES(Table, vx_pixelmap, reg_tables, table_find_hook)

/* Add-many and remove-many: the single operation for each item in order. */
#define REGISTRY_MANY(Kind, type_t, items_text_add, item_text_add, items_text_remove, item_text_remove) \
    vx_uint32 Vx##Kind##AddMany(type_t **items, int n)                                               \
    {                                                                                                \
        VX_ASSERT_MSG(items != NULL, items_text_add);                                                \
        if (n <= 0)                                                                                  \
            return 0;                                                                                \
        for (int i = 0; i < n; i++) {                                                                \
            VX_ASSERT_MSG(items[i] != NULL, item_text_add);                                          \
            Vx##Kind##Add(items[i]);                                                                 \
        }                                                                                            \
        return (vx_uint32)n;                                                                         \
    }                                                                                                \
    vx_uint32 Vx##Kind##RemoveMany(type_t **items, int n)                                            \
    {                                                                                                \
        VX_ASSERT_MSG(items != NULL, items_text_remove);                                             \
        vx_uint32 removed = 0;                                                                       \
        for (int i = 0; i < n; i++) {                                                                \
            VX_ASSERT_MSG(items[i] != NULL, item_text_remove);                                       \
            if (Vx##Kind##Remove(items[i]))                                                          \
                removed++;                                                                           \
        }                                                                                            \
        return removed;                                                                              \
    }

/* ---- Models ---- */

vx_model *VxModelAdd(vx_model *model)
{
    ASSERT_BEGUN();
    VX_ASSERT_MSG(model != NULL && VxResCheck(model), "VxResCheck(model, 1)");
    VX_ASSERT_MSG(VxResClass(model) == VX_MEMORY_MODEL, "VxResClass(model) == VX_MEMORY_MODEL");
    VxRegistryAdd(&v1db.reg_models, model);
    VxModelUpdate(model, VX_MODU_ALL);
    return model;
}

vx_model *VxModelRemove(vx_model *model)
{
    VX_ASSERT_MSG(model != NULL, "Invalid VxModelRemove pointer : model != NULL");
    if (!v1db.active)
        return NULL;
    VxModelClear(model);
    return (vx_model *)VxRegistryRemove(&v1db.reg_models, model);
}

vx_model_find_cbfn *VxModelFindHook(vx_model_find_cbfn *hook)
{
    VX_ASSERT_MSG(hook != NULL, "Invalid VxModelFindHook pointer : hook != NULL");
    ASSERT_BEGUN();
    vx_model_find_cbfn *old = v1db.model_find_hook;
    v1db.model_find_hook = hook;
    ModelHookInstall();
    return old;
}

REGISTRY_MANY(Model, vx_model, "Invalid VxModelAddMany pointer : items != NULL",
              "Invalid VxModelAddMany pointer : *items != NULL",
              "Invalid VxModelRemoveMany pointer to an array of pointers : items != NULL",
              "Invalid VxModelRemoveMany pointer : *items != NULL")

/* ---- Materials ---- */

vx_material *VxMaterialAdd(vx_material *material)
{
    ASSERT_BEGUN();
    VX_ASSERT_MSG(material != NULL, "material != NULL");
    VX_ASSERT_MSG(VxResCheck(material), "VxResCheck(material, 1)");
    VX_ASSERT_MSG(VxResClass(material) == VX_MEMORY_MATERIAL, "VxResClass(material) == VX_MEMORY_MATERIAL");
    VxRegistryAdd(&v1db.reg_materials, material);
    VxMaterialUpdate(material, 0xFF);
    return material;
}

vx_material *VxMaterialRemove(vx_material *material)
{
    VX_ASSERT_MSG(material != NULL, "material != NULL");
    if (!v1db.active)
        return NULL;
    VxMaterialClear(material);
    return (vx_material *)VxRegistryRemove(&v1db.reg_materials, material);
}

vx_material_find_cbfn *VxMaterialFindHook(vx_material_find_cbfn *hook)
{
    ASSERT_BEGUN();
    vx_material_find_cbfn *old = v1db.material_find_hook;
    v1db.material_find_hook = hook; /* null removes the hook */
    MaterialHookInstall();
    return old;
}

REGISTRY_MANY(Material, vx_material, "Invalid VxMaterialAddMany pointer : items != NULL",
              "Invalid VxMaterialAddMany pointer : *items != NULL",
              "Invalid VxMaterialRemoveMany pointer : items != NULL",
              "Invalid VxMaterialRemoveMany pointer : *items != NULL")

/* ---- Texture maps ---- */

vx_pixelmap *VxMapAdd(vx_pixelmap *pixelmap)
{
    ASSERT_BEGUN();
    VX_ASSERT_MSG(pixelmap != NULL, "Invalid VxMapAdd pointer : pixelmap != NULL");
    VxRegistryAdd(&v1db.reg_maps, pixelmap);
    VxMapUpdate(pixelmap, 0x0FFF);
    return pixelmap;
}

vx_pixelmap *VxMapRemove(vx_pixelmap *pixelmap)
{
    VX_ASSERT_MSG(pixelmap != NULL, "Invalid VxMapRemove pointer : pixelmap != NULL");
    if (!v1db.active)
        return NULL;
    _VxPixelmapBufferRelease(pixelmap);
    return (vx_pixelmap *)VxRegistryRemove(&v1db.reg_maps, pixelmap);
}

vx_map_find_cbfn *VxMapFindHook(vx_map_find_cbfn *hook)
{
    VX_ASSERT_MSG(hook != NULL, "Invalid VxMapFindHook pointer : hook != NULL");
    ASSERT_BEGUN();
    vx_map_find_cbfn *old = v1db.map_find_hook;
    v1db.map_find_hook = hook;
    MapHookInstall();
    return old;
}

REGISTRY_MANY(Map, vx_pixelmap, "Invalid VxMapAddMany pointer : items != NULL",
              "Invalid VxMapAddMany pointer : *items != NULL", "Invalid VxMapRemoveMany pointer : items != NULL",
              "Invalid VxMapRemoveMany pointer : *items != NULL")

/* ---- Lookup tables ---- */

vx_pixelmap *VxTableAdd(vx_pixelmap *pixelmap)
{
    ASSERT_BEGUN();
    VX_ASSERT_MSG(pixelmap != NULL, "Invalid VxTableAdd pointer : pixelmap != NULL");
    VxRegistryAdd(&v1db.reg_tables, pixelmap);
    VxTableUpdate(pixelmap, 0x7FFF);
    return pixelmap;
}

vx_pixelmap *VxTableRemove(vx_pixelmap *pixelmap)
{
    VX_ASSERT_MSG(pixelmap != NULL, "Invalid VxTableRemove pointer : pixelmap != NULL");
    if (!v1db.active)
        return NULL;
    _VxPixelmapBufferRelease(pixelmap);
    return (vx_pixelmap *)VxRegistryRemove(&v1db.reg_tables, pixelmap);
}

vx_table_find_cbfn *VxTableFindHook(vx_table_find_cbfn *hook)
{
    VX_ASSERT_MSG(hook != NULL, "Invalid VxTableFindHook pointer : hook != NULL");
    ASSERT_BEGUN();
    vx_table_find_cbfn *old = v1db.table_find_hook;
    v1db.table_find_hook = hook;
    TableHookInstall();
    return old;
}

REGISTRY_MANY(Table, vx_pixelmap, "Invalid VxTableAddMany pointer : items != NULL",
              "Invalid VxTableAddMany pointer : *items != NULL", "Invalid VxTableRemoveMany pointer : items != NULL",
              "Invalid VxTableRemoveMany pointer : *items != NULL")
