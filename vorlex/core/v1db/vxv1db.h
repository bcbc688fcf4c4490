/*
 * vxv1db.h -- the scene database: actors, models, materials, texture maps and lookup
 * tables. This header holds its life cycle, its one state record and the four name
 * registries (models, materials, maps, tables) through which the game and the file
 * readers find things by name; it includes every other scene-database header, so
 * callers include this one.
 *
 * Everything the scene database allocates hangs under its anchor resource, so ending
 * it frees all of that at once. Registered items are not owned by their registry.
 * A registry whose search finds nothing asks its find-failed hook, which is how the
 * game loads missing materials and texture maps on demand.
 *
 * No renderer is ever attached in this system: every operation that would hand data
 * to one returns at once, and VxRendererQuery answers null.
 *
 * Platform services: none of its own (memory through the framework's resources).
 */
#pragma once

#include "vorlex/core/fw/vxreg.h"
#include "vorlex/core/fw/vxtypes.h"
#include "vorlex/core/math/vxmathtypes.h"
#include "vorlex/core/v1db/vxv1dbtypes.h"

/* Find-failed hooks and enumeration callbacks of the registries. */
typedef vx_model *vx_model_find_cbfn(const char *name);
typedef vx_material *vx_material_find_cbfn(const char *name);
typedef vx_pixelmap *vx_map_find_cbfn(const char *name);
typedef vx_pixelmap *vx_table_find_cbfn(const char *name);
typedef vx_uint32 vx_model_enum_cbfn(vx_model *model, void *arg);
typedef vx_uint32 vx_material_enum_cbfn(vx_material *material, void *arg);
typedef vx_uint32 vx_map_enum_cbfn(vx_pixelmap *map, void *arg);
typedef vx_uint32 vx_table_enum_cbfn(vx_pixelmap *table, void *arg);

/* The scene-database state: zero before VxV1dbBegin and after VxV1dbEnd. */
typedef struct vx_v1db_state {
    vx_int32 active;

    /* Renderer attachment (never used in this system). */
    void *renderer;
    void *geometry_facility, *primitive_state_facility, *order_table_facility;
    vx_int32 rendering; /* set only while a frame is rendered */
    vx_int32 zb_active, zs_active;
    void *primitive_block;
    size_t primitive_block_size;

    /* Valid while a frame is rendered (vxorder.h). */
    vx_matrix34 model_to_view;
    vx_matrix4 view_to_screen;
    vx_matrix4 model_to_screen;
    vx_int32 model_to_screen_valid;
    vx_scalar screen_scale_x, screen_scale_y;
    vx_scalar screen_origin_x, screen_origin_y;
    vx_matrix34 bounds_scratch;

    /* Enables (vxactor.h). */
    vx_enable_table enabled_lights;
    vx_enable_table enabled_clip_planes;
    vx_enable_table enabled_horizon_planes;
    vx_actor *environment;

    /* Registries. */
    vx_registry reg_models;
    vx_registry reg_materials;
    vx_registry reg_maps;
    vx_registry reg_tables;
    /* The typed hooks; each registry calls a forwarder to its own while one is set. */
    vx_model_find_cbfn *model_find_hook;
    vx_material_find_cbfn *material_find_hook;
    vx_map_find_cbfn *map_find_hook;
    vx_table_find_cbfn *table_find_hook;

    void *res; /* the anchor: parent of everything the scene database allocates */
    vx_model *default_model;
    vx_material *default_material;

    /* Order tables met while rendering (vxorder.h). */
    vx_order_table *default_order_table;
    vx_order_table *primary_order_table;
    vx_order_table *order_table_list;
} vx_v1db_state;

extern vx_v1db_state v1db;

/* ---- Life cycle ---- */

vx_error VxBegin(void);     /* the library core, then the scene database */
vx_error VxEnd(void);       /* the scene database when begun, then the core; 4102 when the database was not begun */
vx_error VxV1dbBegin(void); /* 4103 when begun already */
vx_error VxV1dbEnd(void);   /* frees everything the database allocated; 4102 when not begun */
vx_boolean VxV1dbIsBegun(void);
void *VxRendererQuery(void); /* the attached renderer: always null here */

/* ---- Registries ---- */

/* Models. Add registers the model newest first and prepares it (VxModelUpdate with
 * everything); Remove unregisters it without freeing it (null when it was not there). */
vx_model *VxModelAdd(vx_model *model);
vx_model *VxModelRemove(vx_model *model);
vx_model *VxModelFind(const char *pattern); /* newest match, else the hook's answer, else null */
vx_uint32 VxModelFindMany(const char *pattern, vx_model **items, int max); /* no hook */
vx_uint32 VxModelCount(const char *pattern); /* all when pattern is null */
vx_uint32 VxModelEnum(const char *pattern, vx_model_enum_cbfn *callback, void *arg); /* first non-zero result */
vx_model_find_cbfn *VxModelFindHook(vx_model_find_cbfn *hook); /* returns the previous hook */
vx_uint32 VxModelAddMany(vx_model **items, int n);    /* n, 0 when n <= 0 */
vx_uint32 VxModelRemoveMany(vx_model **items, int n); /* how many were registered */

/* Materials: Add runs VxMaterialUpdate; Remove releases the renderer object. The hook may
 * be null (no hook). */
vx_material *VxMaterialAdd(vx_material *material);
vx_material *VxMaterialRemove(vx_material *material);
vx_material *VxMaterialFind(const char *pattern);
vx_uint32 VxMaterialFindMany(const char *pattern, vx_material **items, int max);
vx_uint32 VxMaterialCount(const char *pattern);
vx_uint32 VxMaterialEnum(const char *pattern, vx_material_enum_cbfn *callback, void *arg);
vx_material_find_cbfn *VxMaterialFindHook(vx_material_find_cbfn *hook);
vx_uint32 VxMaterialAddMany(vx_material **items, int n);
vx_uint32 VxMaterialRemoveMany(vx_material **items, int n);

/* Texture maps (pixelmaps used as colour maps). */
vx_pixelmap *VxMapAdd(vx_pixelmap *pixelmap);
vx_pixelmap *VxMapRemove(vx_pixelmap *pixelmap);
vx_pixelmap *VxMapFind(const char *pattern);
vx_uint32 VxMapFindMany(const char *pattern, vx_pixelmap **items, int max);
vx_uint32 VxMapCount(const char *pattern);
vx_uint32 VxMapEnum(const char *pattern, vx_map_enum_cbfn *callback, void *arg);
vx_map_find_cbfn *VxMapFindHook(vx_map_find_cbfn *hook);
vx_uint32 VxMapAddMany(vx_pixelmap **items, int n);
vx_uint32 VxMapRemoveMany(vx_pixelmap **items, int n);

/* Lookup tables (shade, blend, fog and screen-door pixelmaps). */
vx_pixelmap *VxTableAdd(vx_pixelmap *pixelmap);
vx_pixelmap *VxTableRemove(vx_pixelmap *pixelmap);
vx_pixelmap *VxTableFind(const char *pattern);
vx_uint32 VxTableFindMany(const char *pattern, vx_pixelmap **items, int max);
vx_uint32 VxTableCount(const char *pattern);
vx_uint32 VxTableEnum(const char *pattern, vx_table_enum_cbfn *callback, void *arg);
vx_table_find_cbfn *VxTableFindHook(vx_table_find_cbfn *hook);
vx_uint32 VxTableAddMany(vx_pixelmap **items, int n);
vx_uint32 VxTableRemoveMany(vx_pixelmap **items, int n);

/* Drops item from the model or material registry when it is there (the frees call it). */
void _VxV1dbForget(vx_registry *reg, void *item);

#include "vorlex/core/v1db/vxactor.h"
#include "vorlex/core/v1db/vxdbfile.h"
#include "vorlex/core/v1db/vxmodel.h"
#include "vorlex/core/v1db/vxmatscr.h"
#include "vorlex/core/v1db/vxorder.h"
