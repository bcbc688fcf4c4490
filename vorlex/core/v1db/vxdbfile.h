/*
 * vxdbfile.h -- model, material and actor files: the scene database's objects in the
 * data-file layer's chunk files (vxdatafile.h), in either encoding.
 *
 *  - A model file (file type 0xFACE) holds per model: MODEL, VERTICES with VERTEX_UV,
 *    VERTEX_COLOUR and VERTEX_NORMAL where they carry anything, FACES with FACE_COLOUR
 *    and FACE_EQUATION likewise, MATERIAL_INDEX (the names of the faces' materials) and
 *    FACE_MATERIAL (one 16-bit entry per face: 0 none, k the k-th name), END.
 *  - A material file (6): MATERIAL, then COLOUR_MAP_REF, INDEX_SHADE_REF,
 *    INDEX_BLEND_REF, SCREENDOOR_REF, INDEX_FOG_REF for the maps and tables it names, END.
 *  - An actor file (1): per tree ACTOR, its transform chunk and ACTOR_TRANSFORM,
 *    ACTOR_MATERIAL, ACTOR_MODEL, its light, camera, bounds or plane with the matching
 *    ACTOR_ chunk, then each child (last first) followed by ACTOR_ADD_CHILD; END.
 *
 * Names of materials, maps, tables and models are resolved through the registries
 * (VxMaterialFind, VxMapFind, VxTableFind, VxModelFind), so their find-failed hooks may
 * load what is missing; what nothing provides reads as null. Loaded objects are handed
 * out unregistered, under the scene-database anchor.
 *
 * Everything read is checked before it is used: counts against the arrays they index
 * ("Vertex UV: too many entries" and the like), face corners against the vertex count
 * ("face references invalid vertex f=%d v=%d"), material numbers against the material
 * index. Malformed files stop with the failure that names the fault.
 *
 * Platform services: none of its own (the data-file layer's files).
 */
#pragma once

#include "vorlex/core/fw/vxdatafile.h"
#include "vorlex/core/fw/vxtypes.h"
#include "vorlex/core/v1db/vxv1dbtypes.h"

/* Models: the first of a file (null when none was completed or the file does not open);
 * up to n into models; save one (1, or 0 when the file could not be written); save n
 * (with models null: every registered model, returning their count); count them (0, or
 * 4098 when the file does not open). */
vx_model *VxModelLoad(const char *name);
vx_uint32 VxModelLoadMany(const char *name, vx_model **models, vx_uint32 n);
vx_uint32 VxModelSave(const char *name, vx_model *model);
vx_uint32 VxModelSaveMany(const char *name, vx_model **models, vx_uint32 n);
vx_error VxModelFileCount(const char *name, vx_uint32 *count);

/* Materials, likewise (file type 6). */
vx_material *VxMaterialLoad(const char *name);
vx_uint32 VxMaterialLoadMany(const char *name, vx_material **materials, vx_uint32 n);
vx_uint32 VxMaterialSave(const char *name, vx_material *material);
vx_uint32 VxMaterialSaveMany(const char *name, vx_material **materials, vx_uint32 n);
vx_error VxMaterialFileCount(const char *name, vx_uint32 *count);

/* Actor trees, likewise (file type 1; the array of VxActorSaveMany is required). */
vx_actor *VxActorLoad(const char *name);
vx_uint32 VxActorLoadMany(const char *name, vx_actor **actors, vx_uint32 n);
vx_uint32 VxActorSave(const char *name, vx_actor *actor);
vx_uint32 VxActorSaveMany(const char *name, vx_actor **actors, vx_uint32 n);
vx_error VxActorFileCount(const char *name, vx_uint32 *count);

/* The templates and enums of these files, for tools that look into them. */
extern const vx_file_enum VxActorTypesEnum, VxRenderStylesEnum, VxEulerOrdersEnum, VxLightTypesEnum,
    VxCameraTypesEnum;
extern const vx_file_struct VxModelFileStruct, VxVertexFileStruct, VxFaceFileStruct, VxMaterialFileStruct,
    VxActorFileStruct, VxLightFileStruct, VxCameraFileStruct;
