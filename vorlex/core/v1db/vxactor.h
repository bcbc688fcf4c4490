/*
 * vxactor.h -- actors, the nodes of the scene graph, and the enables.
 *
 * An actor is a typed record with a transform into its parent's space, an optional
 * model and material, and type data (a light, a camera, a box, a clip plane). Trees are
 * linked through next/prev/children/parent; new children go first. Every actor is a
 * resource under the scene-database anchor, so a tree not freed by its owner goes when
 * the database ends.
 *
 * The enable tables say which light (at most 48), clip-plane (6) and horizon-plane (6)
 * actors are switched on; an actor that is freed leaves them by itself.
 *
 * Matrices take row vectors on the left (vxmathtypes.h). Operations that multiply
 * transforms along a path also give the kind of the product: identity with T is T,
 * translation with T is T, a general matrix with anything is general, any two of the
 * rotation kinds are length preserving. Such a product is inverted with the length-
 * preserving inverse unless it is general.
 *
 * Platform services: none.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"
#include "vorlex/core/math/vxmathtypes.h"
#include "vorlex/core/v1db/vxv1dbtypes.h"

/* ---- Tree ---- */

/* A new unlinked actor of type with type_data, or the type's default data (a child of
 * the actor) when type_data is null; identity transform, no name. */
vx_actor *VxActorAllocate(vx_uint8 type, void *type_data);
/* Frees an unlinked actor and its whole subtree, each leaving the enable tables. */
void VxActorFree(vx_actor *a);
/* Links a as the first child of parent and renumbers the depths of a's subtree. */
vx_actor *VxActorAdd(vx_actor *parent, vx_actor *a);
/* Unlinks a from its parent; a becomes a root of depth 0. */
vx_actor *VxActorRemove(vx_actor *a);
/* Moves a under parent keeping its place in the world. */
void VxActorRelink(vx_actor *parent, vx_actor *a);
typedef vx_uint32 vx_actor_enum_cbfn(vx_actor *a, void *arg);
/* Calls callback for each child of parent (the callback may unlink it); first non-zero
 * result, else 0. */
vx_uint32 VxActorEnum(vx_actor *parent, vx_actor_enum_cbfn *callback, void *arg);
/* Stores up to max actors below root that a "/"-separated path of name patterns names,
 * depth first in child order; returns how many. */
vx_uint32 VxActorSearchMany(vx_actor *root, const char *path, vx_actor **actors, int max);
vx_actor *VxActorSearch(vx_actor *root, const char *path); /* the first, or null */

/* ---- Matrices ---- */

/* Product of two transform kinds (VX_TRANSFORM_*). */
vx_uint16 VxTransformCombineTypes(vx_uint16 a, vx_uint16 b);
/* m takes points of a's space into b's space; returns the kind of m. Actors of different
 * trees are treated as if their roots were one. */
vx_uint16 VxActorToActorMatrix34(vx_matrix34 *m, vx_actor *a, vx_actor *b);
/* m = the transforms from a up to (not including) world; whether world was reached. */
vx_boolean VxActorToRootMatrix34(vx_actor *a, vx_actor *world, vx_matrix34 *m);
/* The same, also giving the kind of m through type (may be null). */
vx_boolean VxActorToRootTypedMatrix34(vx_actor *a, vx_actor *world, vx_matrix34 *m, vx_uint16 *type);
/* The box around ap's subtree in ap's own space; the empty box (min above max) when no
 * model actor is in it. */
vx_bounds3 *VxActorToBounds(vx_bounds3 *b, vx_actor *ap);

/* ---- Cameras (no caller in this system) ---- */

/* Perspective projection: cot = cos(fov/2)/sin(fov/2); hither and yon are negative
 * (camera space looks down -z); the screen-origin offsets go into row 2. */
void VxCameraPerspectiveMatrix4(vx_matrix4 *mat, vx_angle field_of_view, vx_scalar aspect, vx_scalar hither,
                                vx_scalar yon, vx_scalar origin_x, vx_scalar origin_y);
/* The camera's view-to-screen matrix; returns the token PARALLEL or PERSPECTIVE. */
vx_token VxCameraToScreenMatrix4(vx_matrix4 *mat, vx_actor *camera);
/* Camera-to-screen, premultiplied by actor-to-camera when actor is not the camera. */
vx_token VxActorToScreenMatrix4(vx_matrix4 *mat, vx_actor *actor, vx_actor *camera);

/* ---- Enables ---- */

/* Switches an actor on in a table (once); the 49th light fails "too many enabled lights". */
void VxLightEnable(vx_actor *l);
void VxLightDisable(vx_actor *l);
void VxClipPlaneEnable(vx_actor *c);
void VxClipPlaneDisable(vx_actor *c);
void VxHorizonPlaneEnable(vx_actor *h);
void VxHorizonPlaneDisable(vx_actor *h);
vx_actor *VxEnvironmentActorSet(vx_actor *a); /* returns the previous one */

/* Set-up of the enable tables (called by VxV1dbBegin). */
void _VxEnablesBegin(void);
