/*
 * vxorder.h -- z-sort order tables, texture-map and lookup-table updates, and the
 * projections between model, camera and screen space.
 *
 * An order table is an array of buckets into which a depth-sorting renderer drops
 * primitives; it is attached to an actor as its render data. The game gives its scene
 * root one table of 1024 buckets. Map and table updates hand a changed pixelmap to a
 * renderer, and so return at once in this system.
 *
 * The projections are valid only while a frame is rendered (between VxV1dbRenderBegin
 * and VxV1dbRenderEnd, which a renderer would call); the depth conversions work at any
 * time from a camera's values.
 *
 * Platform services: none.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"
#include "vorlex/core/math/vxmathtypes.h"
#include "vorlex/core/v1db/vxv1dbtypes.h"

/* ---- Order tables ---- */

/* A zero-filled table of size empty buckets with flags (VX_OTF_*) and sort type. */
vx_order_table *VxZsOrderTableAllocate(vx_uint16 size, vx_uint32 flags, vx_uint16 type);
void VxZsOrderTableFree(vx_order_table *order_table);
vx_order_table *VxZsActorOrderTableSet(vx_actor *actor, vx_order_table *order_table); /* returns order_table */
vx_order_table *VxZsActorOrderTableGet(vx_actor *actor);
void VxZsOrderTableClear(vx_order_table *order_table); /* empties every bucket */
/* Drops primitive into bucket: at its head, or with VX_OTF_SORTED before the first
 * primitive of no smaller depth. */
void VxZsOrderTablePrimitiveInsert(vx_order_table *order_table, vx_order_table_primitive *primitive,
                                   vx_uint16 bucket);
/* The bucket of a primitive whose vertex depths are z (1, 2 or 3 of them by
 * primitive_type: the tokens POINT, LINE, TRIANGLE) combined by sort type; depths past
 * the range go to the first or the last bucket. */
vx_uint16 VxZsPrimitiveBucketSelect(const vx_scalar *z, vx_token primitive_type, vx_scalar min_z, vx_scalar max_z,
                                    vx_uint16 size, vx_uint16 type);

/* Per-frame handling, for a depth-sorting renderer. */
vx_order_table *VxZsPrimaryOrderTableSet(vx_order_table *order_table); /* null: the default table */
vx_order_table *VxZsPrimaryOrderTableGet(void);
void VxZsPrimaryOrderTableClear(void);
/* Adds a table met in this frame to the frame's list, in descending sort_z (never the
 * primary table); counts the visit. */
void VxZsOrderTableMet(vx_order_table *order_table, vx_actor *owner);
vx_order_table *VxZsOrderTableListQuery(void); /* head of the frame's list */
void VxZsOrderTableListReset(void);             /* empties the list, visits back to 0 */

/* ---- Map and table updates ---- */

void VxMapUpdate(vx_pixelmap *map, vx_uint16 flags);     /* returns at once without a renderer */
void VxTableUpdate(vx_pixelmap *table, vx_uint16 flags); /* the same */
/* New planes of a video-frame pixelmap (type VX_PMT_YUV_I420, or NV12/NV21). */
void VxMapUpdateYUV(vx_pixelmap *pm, const void *y_data, vx_uint32 y_stride, const void *u_data, vx_uint32 u_stride,
                    const void *v_data, vx_uint32 v_stride);
void VxMapUpdateNV(vx_pixelmap *pm, const void *y_data, vx_uint32 y_stride, const void *uv_data,
                   vx_uint32 uv_stride);
/* Releases a pixelmap's renderer buffer (none in this system). */
void _VxPixelmapBufferRelease(vx_pixelmap *pm);

/* ---- Projections (only while rendering) ---- */

/* Frame state for a renderer: the current viewport and the model-to-view matrix of the
 * model being drawn (which drops the cached model-to-screen matrix). */
void VxV1dbRenderBegin(const vx_matrix4 *view_to_screen, vx_scalar scale_x, vx_scalar scale_y, vx_scalar origin_x,
                       vx_scalar origin_y);
void VxV1dbModelToViewSet(const vx_matrix34 *model_to_view);
void VxV1dbRenderEnd(void);

/* Outcode bits: the six outside bits and their complements in the upper half. */
#define VX_OUTCODE_LEFT 0x01
#define VX_OUTCODE_RIGHT 0x02
#define VX_OUTCODE_TOP 0x04
#define VX_OUTCODE_BOTTOM 0x08
#define VX_OUTCODE_HITHER 0x10
#define VX_OUTCODE_YON 0x20
#define VX_OUTCODE_START 0x0FFF0000u
#define VX_OUTCODE_OUTSIDE_MASK 0x0FFFu

void VxModelToScreenQuery(vx_matrix4 *dest);
void VxModelToViewQuery(vx_matrix34 *dest);
vx_boolean VxOriginToScreenXY(vx_vector2 *screen);    /* whether the origin is ahead */
vx_uint32 VxOriginToScreenXYZO(vx_vector3 *screen);   /* outcode; screen set when inside */
void VxPointToScreenXY(vx_vector2 *screen, const vx_vector3 *point);
vx_uint32 VxPointToScreenXYZO(vx_vector3 *screen, const vx_vector3 *point);
void VxPointToScreenXYMany(vx_vector2 *screens, const vx_vector3 *points, vx_uint32 n);
void VxPointToScreenXYZOMany(vx_vector3 *screens, vx_uint32 *outcodes, const vx_vector3 *points, vx_uint32 n);

/* ---- Depth conversions ---- */

vx_scalar VxZbDepthToScreenZ(vx_uint32 depth, const vx_camera *camera); /* (depth - 2^31) / 65536 */
vx_uint32 VxZbScreenZToDepth(vx_scalar sz, const vx_camera *camera);    /* 65536 sz + 2^31, clamped */
vx_scalar VxZsDepthToScreenZ(vx_scalar depth, const vx_camera *camera); /* hither..yon onto -32768..32768 */
vx_scalar VxZsScreenZToDepth(vx_scalar sz, const vx_camera *camera);    /* the inverse */
vx_scalar VxScreenZToCamera(vx_actor *camera, vx_scalar sz);            /* camera-space z, negative ahead */
/* The camera-space point under pixel (x, y) of screen at screen depth sz; returns point. */
vx_vector3 *VxScreenXYZToCamera(vx_vector3 *point, vx_actor *camera, vx_pixelmap *screen, vx_int32 x, vx_int32 y,
                                vx_scalar sz);
