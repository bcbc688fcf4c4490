/*
 * vxmatscr.h -- material scripts: hand-written text descriptions of materials, read
 * with the library's lexer.
 *
 *     # a comment to the end of the line
 *     material = [
 *         identifier = "floor";
 *         flags = [light, smooth, map_interpolation];
 *         colour = [255, 128, 0];
 *         colour_map = "floor_tex";
 *         depth_test = less;
 *     ];
 *
 * Each material starts from fixed defaults (lit, white, opaque, ka 0.1, kd 0.7, power 20,
 * depth test "le", index range 63) and the members named override them. Texture maps and
 * lookup tables are found by name through the registries (VxMapFind, VxTableFind), so
 * their find-failed hooks may load them on demand. Unknown members are warned about and
 * skipped; errors inside values are failures that name the file and line.
 *
 * Platform services: none (files through the installed file system).
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"
#include "vorlex/core/v1db/vxv1dbtypes.h"

/* Reads up to n materials of the script name into materials (unregistered, under the
 * scene-database anchor); the number read, 0 when the file does not open. */
vx_uint32 VxMaterialScriptLoadMany(const char *name, vx_material **materials, vx_uint32 n);
/* The script's first material, or null when it holds none or does not open. */
vx_material *VxMaterialScriptLoad(const char *name);
