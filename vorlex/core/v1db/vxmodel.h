/*
 * vxmodel.h -- models, materials and the prepared mesh.
 *
 * A model is a triangle mesh (vertices and faces); VxModelUpdate checks it, computes its
 * face planes, radius and bounds, and builds its prepared mesh: faces grouped by
 * material, shared vertices welded, smoothed vertex normals, an edge list. The groups
 * come in a fixed order: faces without a material first, then each material in the
 * order of its first face, so the mesh is the same from run to run. After an update a
 * model keeps its vertex and face arrays only with VX_MODF_UPDATEABLE.
 *
 * A material describes how faces are shaded; new materials start as copies of the
 * default material. Handing models and materials to a renderer does nothing here.
 *
 * Faces that name a vertex the model does not have are refused before anything is read
 * through them ("face references invalid vertex f=%d v=%d").
 *
 * Platform services: none (working arrays come from the framework's scratch block).
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"
#include "vorlex/core/math/vxmathtypes.h"
#include "vorlex/core/v1db/vxv1dbtypes.h"

/* ---- Models ---- */

/* A zero-filled model under the anchor with name copied and zero-filled arrays of the
 * given sizes (none for a count of 0). */
vx_model *VxModelAllocate(const char *name, int nvertices, int nfaces);
/* Frees the model with its arrays, name and prepared mesh (and drops it from the
 * registry when still registered). */
void VxModelFree(vx_model *m);
/* Brings the prepared mesh up to date after the parts named in what (VX_MODU_*)
 * changed. */
void VxModelUpdate(vx_model *model, vx_uint16 what);
/* Releases the renderer object (nothing here: there is none). */
void VxModelClear(vx_model *model);
/* Frees the prepared mesh. */
void VxModelPreparedFree(vx_model *model);
/* Sets every vertex's map coordinates by projecting its position (through transform
 * when given) by map_type (VX_APPLYMAP_*). */
void VxModelApplyMap(vx_model *model, int map_type, const vx_matrix34 *transform);
/* A transform for VxModelApplyMap that fits the model's bounds to the two axes
 * (VX_FITMAP_*); returns transform. */
vx_matrix34 *VxModelFitMap(vx_model *model, int axis_0, int axis_1, vx_matrix34 *transform);

/* ---- Materials ---- */

/* A copy of the default material under the anchor, named name (null: no name). */
vx_material *VxMaterialAllocate(const char *name);
/* Frees the material with its children (and drops it from the registry when still
 * registered). */
void VxMaterialFree(vx_material *m);
/* Hands the parts in what (0xFF all) to a renderer; returns at once here. */
void VxMaterialUpdate(vx_material *material, vx_uint16 what);
/* Releases the renderer object (nothing here: there is none). */
void VxMaterialClear(vx_material *material);
