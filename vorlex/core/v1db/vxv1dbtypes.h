/*
 * vxv1dbtypes.h -- the records of the scene database: actors with their light, camera,
 * bounds and clip-plane data; models with vertices, faces and the prepared mesh;
 * materials; order tables. Plain structs, field order as the library has always had
 * it; every record is a resource under the scene database's anchor (vxv1db.h).
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"
#include "vorlex/core/math/vxmathtypes.h"

/* Pixelmaps belong to the pixelmap library; the scene database holds them by pointer
 * and names them through their identifier (the second field, as for every registered
 * item). */
typedef struct vx_pixelmap vx_pixelmap;

/* Resource classes of the scene database. */
#define VX_MEMORY_VERTICES 4
#define VX_MEMORY_FACES 5
#define VX_MEMORY_MODEL 7
#define VX_MEMORY_MATERIAL 8
#define VX_MEMORY_MATERIAL_INDEX 9
#define VX_MEMORY_ACTOR 10
#define VX_MEMORY_LIGHT 13
#define VX_MEMORY_CAMERA 14
#define VX_MEMORY_BOUNDS 15
#define VX_MEMORY_CLIP_PLANE 16
#define VX_MEMORY_TRANSFORM 19
#define VX_MEMORY_ENABLED_ACTORS 40
#define VX_MEMORY_PREPARED_MODEL 42
#define VX_MEMORY_ORDER_TABLE 43

/* ---- Materials ---- */

/* Material flags (the material-script keywords in brackets). */
#define VX_MATF_LIGHT 0x00000001u               /* "light" */
#define VX_MATF_PRELIT 0x00000002u              /* "prelit": colours from the vertices */
#define VX_MATF_SMOOTH 0x00000004u              /* "smooth", "gouraud"; also smooths normals across faces */
#define VX_MATF_ENVIRONMENT_I 0x00000008u       /* "environment", "environment_i" */
#define VX_MATF_ENVIRONMENT_L 0x00000010u       /* "environment_local", "environment_l" */
#define VX_MATF_PERSPECTIVE 0x00000020u         /* "perspective" */
#define VX_MATF_DECAL 0x00000040u               /* "decal" */
#define VX_MATF_ALWAYS_VISIBLE 0x00000800u      /* "always_visible": no back-face culling */
#define VX_MATF_TWO_SIDED 0x00001000u           /* "two_sided" */
#define VX_MATF_FORCE_FRONT 0x00002000u         /* "force_z_0", "force_front" */
#define VX_MATF_DITHER 0x00004000u              /* "dither" */
#define VX_MATF_MAP_ANTIALIASING 0x00010000u    /* "map_antialiasing" */
#define VX_MATF_MAP_INTERPOLATION 0x00020000u   /* "map_interpolation" */
#define VX_MATF_MIP_INTERPOLATION 0x00040000u   /* "mip_interpolation" */
#define VX_MATF_FOG_LOCAL 0x00080000u           /* "fog_local" */
#define VX_MATF_SUBDIVIDE 0x00100000u           /* "subdivide" */
#define VX_MATF_QUAD_MAPPING 0x00400000u        /* "quad_mapping" */
#define VX_MATF_FORCE_BACK 0x00800000u          /* "force_back" */
#define VX_MATF_INHIBIT_DEPTH_WRITE 0x01000000u /* "inhibit_depth_write" */
#define VX_MATF_VERTEX_OPACITY 0x04000000u
#define VX_MATF_SEPARATE_SPECULAR 0x08000000u
#define VX_MATF_MODULATE_ALPHA 0x10000000u
#define VX_MATF_COLOUR_KEY_OFF 0x20000000u
#define VX_MATF_SMOOTH_OPACITY 0x40000000u

/* Material mode: depth test in bits 0-2, blend in 3-4, map width limit in 5-6, map
 * height limit in 7-8. */
#define VX_MATM_DEPTH_TEST_SHIFT 0
#define VX_MATM_DEPTH_TEST_MASK 0x0007
#define VX_MATM_BLEND_SHIFT 3
#define VX_MATM_BLEND_MASK 0x0018
#define VX_MATM_WIDTH_LIMIT_SHIFT 5
#define VX_MATM_WIDTH_LIMIT_MASK 0x0060
#define VX_MATM_HEIGHT_LIMIT_SHIFT 7
#define VX_MATM_HEIGHT_LIMIT_MASK 0x0180

enum { /* depth tests */
    VX_MATM_DEPTH_TEST_GT = 0,
    VX_MATM_DEPTH_TEST_GE = 1,
    VX_MATM_DEPTH_TEST_EQ = 2,
    VX_MATM_DEPTH_TEST_NE = 3,
    VX_MATM_DEPTH_TEST_LE = 4,
    VX_MATM_DEPTH_TEST_LT = 5,
    VX_MATM_DEPTH_TEST_NV = 6,
    VX_MATM_DEPTH_TEST_AL = 7,
};
enum { /* blend modes */
    VX_MATM_BLEND_STANDARD = 0,
    VX_MATM_BLEND_SUMMED = 1,
    VX_MATM_BLEND_DIMMED = 2,
    VX_MATM_BLEND_PREMULTIPLIED = 3,
};
enum { /* map width and height limits */
    VX_MATM_LIMIT_WRAP = 0,
    VX_MATM_LIMIT_CLAMP = 1,
    VX_MATM_LIMIT_MIRROR = 2,
};

typedef struct vx_material {
    void *reserved;
    char *identifier; /* registry name; a string resource under the material */
    vx_colour colour; /* 0x00RRGGBB */
    vx_uint8 opacity; /* 255 opaque */
    vx_ufraction ka, kd, ks;
    vx_scalar power;
    vx_uint32 flags; /* VX_MATF_* */
    vx_matrix23 map_transform;
    vx_uint16 mode; /* VX_MATM_* */
    vx_uint8 index_base, index_range;
    vx_pixelmap *colour_map; /* a registered map */
    vx_pixelmap *screen_door, *index_shade, *index_blend, *index_fog; /* registered tables */
    void *extra_surface, *extra_primitive; /* token/value lists for a renderer; null here */
    vx_scalar fog_min, fog_max;
    vx_colour fog_colour;
    vx_int32 subdivide_tolerance;
    vx_scalar depth_bias;
    void *user;   /* the owner's; never read by the library */
    void *stored; /* a renderer's object; always null in this system */
} vx_material;

/* ---- Models ---- */

/* Model flags. */
#define VX_MODF_DONT_WELD 0x0001         /* merge prepared vertices only from one model vertex */
#define VX_MODF_GENERATE_TAGS 0x0002     /* implies VX_MODF_UPDATEABLE */
#define VX_MODF_KEEP_ORIGINAL 0x0004     /* implies VX_MODF_UPDATEABLE */
#define VX_MODF_INHIBIT_UPDATE 0x0040    /* VxModelUpdate does nothing */
#define VX_MODF_UPDATEABLE 0x0080        /* keep vertices and faces; smoothed normals written back */
#define VX_MODF_CREASE 0x0100            /* smooth by the crease angle */
#define VX_MODF_CUSTOM_NORMALS 0x0200    /* the vertices' own normals, no smoothing */
#define VX_MODF_CUSTOM_BOUNDS 0x0400     /* keep the model's own radius and bounds */
#define VX_MODF_RENDERER_HINT 0x0800
#define VX_MODF_ALWAYS_PREPARE 0x1000    /* every update rebuilds the prepared mesh */
#define VX_MODF_CUSTOM_EQUATIONS 0x2000  /* keep the faces' own plane equations */
#define VX_MODF_HAS_NULL_MATERIAL 0x8000 /* set by the update: some face has no material */

/* Parts named in the `what` argument of VxModelUpdate. */
#define VX_MODU_POSITIONS 0x0001
#define VX_MODU_COLOURS 0x0002
#define VX_MODU_MAPPING 0x0004
#define VX_MODU_NORMALS 0x0008
#define VX_MODU_FACE_COLOURS 0x0020
#define VX_MODU_PIVOT 0x0100
#define VX_MODU_FACE_EQUATIONS 0x0400
#define VX_MODU_FULL_REBUILD_MASK 0xFBD0
#define VX_MODU_ALL 0x7FFF
#define VX_MODU_MATERIALS 0x8000

/* Face flags: edges that are inside a polygon and get no edge entry. */
#define VX_FACEF_COPLANAR_0 0x01 /* vertices[0] - vertices[1] */
#define VX_FACEF_COPLANAR_1 0x02 /* vertices[1] - vertices[2] */
#define VX_FACEF_COPLANAR_2 0x04 /* vertices[2] - vertices[0] */

typedef struct vx_vertex {
    vx_vector3 p;
    vx_vector2 map;
    vx_uint8 index, red, grn, blu;
    vx_fvector3 n;
} vx_vertex;

typedef struct vx_face {
    vx_uint16 vertices[3];
    vx_uint16 smoothing; /* smoothing-group bits; 0 becomes 0xFFFF at the next full update */
    vx_material *material; /* null: the actor's material */
    vx_uint8 index, red, grn, blu;
    vx_uint8 flags; /* VX_FACEF_* */
    vx_fvector3 n;
    vx_scalar d;
} vx_face;

/* One run of faces with the same material in the prepared mesh. Face corners number the
 * group's own prepared vertices. */
typedef struct vx_prepared_group {
    void *stored;              /* the material's renderer object, or null */
    vx_uint16 *faces;          /* 3 prepared-vertex numbers per face */
    vx_uint16 *face_edges;     /* 3 per face: edge number + 1, 0 for an internal edge */
    vx_vector4 *eqn;           /* face planes (n, d) */
    vx_uint32 *face_colours;   /* index << 24 | red << 16 | grn << 8 | blu */
    vx_uint16 *face_numbers;   /* the model face each came from */
    vx_uint8 *face_flags;
    vx_vector3 *positions;     /* model position - pivot */
    vx_vector2 *maps;
    vx_vector3 *normals;       /* unit length */
    vx_uint32 *vertex_colours; /* packed as face colours */
    vx_uint16 *vertex_numbers; /* the model vertex each came from */
    vx_uint16 nfaces;
    vx_uint16 nvertices;
    vx_uint16 nedges; /* edge count + 1 */
    vx_material *material; /* the group's material (null: the actor's), for a renderer */
} vx_prepared_group;

/* The prepared mesh: one block, every array on a 32-byte boundary. */
typedef struct vx_prepared_model {
    vx_uint64 size; /* bytes in the block */
    vx_uint16 ngroups;
    vx_prepared_group *groups;
    vx_bounds3 bounds;
    vx_scalar radius;
    vx_vector3 centre;        /* bounding sphere */
    vx_scalar sphere_radius;
} vx_prepared_model;

typedef struct vx_model {
    void *reserved0;
    char *identifier; /* registry name; a string resource under the model */
    vx_vertex *vertices;
    vx_face *faces;
    vx_uint16 nvertices;
    vx_uint16 nfaces;
    vx_vector3 pivot; /* subtracted from every position in the prepared mesh */
    vx_uint16 flags;  /* VX_MODF_* */
    void *reserved1;
    void *user; /* the owner's; never read by the library */
    vx_uint32 reserved2;
    vx_angle crease_angle;
    vx_scalar radius;
    vx_bounds3 bounds;
    vx_prepared_model *prepared; /* null until the first update */
    void *stored;                /* a renderer's object; always null in this system */
    void *reserved3, *reserved4;
} vx_model;

/* Map types of VxModelApplyMap and axes of VxModelFitMap. */
enum {
    VX_APPLYMAP_PLANE = 0,
    VX_APPLYMAP_SPHERE = 1,
    VX_APPLYMAP_CYLINDER = 2,
    VX_APPLYMAP_DISC = 3,
    VX_APPLYMAP_NONE = 4,
};
enum {
    VX_FITMAP_PLUS_X = 0,
    VX_FITMAP_PLUS_Y = 1,
    VX_FITMAP_PLUS_Z = 2,
    VX_FITMAP_MINUS_X = 3,
    VX_FITMAP_MINUS_Y = 4,
    VX_FITMAP_MINUS_Z = 5,
};

/* ---- Actors ---- */

enum {
    VX_ACTOR_NONE = 0,
    VX_ACTOR_MODEL = 1,
    VX_ACTOR_LIGHT = 2,
    VX_ACTOR_CAMERA = 3,
    _VX_ACTOR_RESERVED = 4,
    VX_ACTOR_BOUNDS = 5,
    VX_ACTOR_BOUNDS_CORRECT = 6,
    VX_ACTOR_CLIP_PLANE = 7,
    VX_ACTOR_HORIZON_PLANE = 8,
    VX_ACTOR_MAX = 9,
};

enum {
    VX_RSTYLE_DEFAULT = 0,
    VX_RSTYLE_NONE = 1,
    VX_RSTYLE_POINTS = 2,
    VX_RSTYLE_EDGES = 3,
    VX_RSTYLE_FACES = 4,
    VX_RSTYLE_BOUNDING_POINTS = 5,
    VX_RSTYLE_BOUNDING_EDGES = 6,
    VX_RSTYLE_BOUNDING_FACES = 7,
};

typedef struct vx_actor vx_actor;
struct vx_order_table;

struct vx_actor {
    vx_actor *next;     /* next sibling */
    vx_actor **prev;    /* the link pointing at this actor; null outside a hierarchy */
    vx_actor *children; /* first child, newest first */
    vx_actor *parent;
    vx_uint16 depth; /* 0 for a root */
    vx_uint8 type;   /* VX_ACTOR_* */
    char *identifier;
    vx_model *model;
    vx_material *material;
    vx_uint8 render_style; /* VX_RSTYLE_* */
    struct vx_order_table *render_data;
    vx_transform t; /* placement in the parent's space */
    void *type_data; /* vx_light, vx_camera, vx_bounds3 or a plane (vx_vector4), by type */
    void *reserved;
};

/* Light kinds in bits 0-1 of vx_light.type, and the two modifier bits. */
#define VX_LIGHT_POINT 0
#define VX_LIGHT_DIRECT 1
#define VX_LIGHT_SPOT 2
#define VX_LIGHT_AMBIENT 3
#define VX_LIGHT_TYPE_MASK 3
#define VX_LIGHT_VIEW 4
#define VX_LIGHT_LINEAR_FALLOFF 8

typedef struct vx_convex_region {
    vx_vector4 *planes;
    vx_uint32 nplanes;
} vx_convex_region;

typedef struct vx_light {
    char *identifier;
    vx_uint8 type;
    vx_colour colour;
    vx_scalar attenuation_c, attenuation_l, attenuation_q;
    vx_angle cone_outer, cone_inner;
    vx_scalar radius_outer, radius_inner;
    struct {
        vx_scalar falloff_distance;
        vx_convex_region *regions;
        vx_uint32 nregions;
    } volume;
} vx_light;

#define VX_CAMERA_PARALLEL 0
#define VX_CAMERA_PERSPECTIVE 1
#define VX_CAMERA_ORTHOGRAPHIC_BOX 3   /* known to the camera-to-screen matrix only */
#define VX_CAMERA_PERSPECTIVE_4 4      /* the same */

typedef struct vx_camera {
    char *identifier;
    vx_uint8 type;
    vx_angle field_of_view;
    vx_scalar hither_z, yon_z, aspect;
    vx_scalar width, height; /* view volume of a parallel camera */
} vx_camera;

/* ---- Order tables ---- */

#define VX_OTF_BOUNDS_ALWAYS 0x01 /* min_z, max_z from the owner's bounds whenever met */
#define VX_OTF_BOUNDS_FIRST 0x02  /* the same, first visit in a frame only */
#define VX_OTF_SORT_MIN 0x08      /* sort_z = min_z */
#define VX_OTF_SORT_MAX 0x10      /* sort_z = max_z */
#define VX_OTF_SORT_MIDDLE 0x20   /* sort_z = (min_z + max_z) / 2 */
#define VX_OTF_SORTED 0x40        /* keep each bucket in ascending primitive depth */

/* How a primitive's depth comes from its vertices. */
#define VX_SORT_AVERAGE 1
#define VX_SORT_MIN 2
#define VX_SORT_MAX 3

/* Every primitive dropped into a bucket starts like this. */
typedef struct vx_order_table_primitive {
    struct vx_order_table_primitive *next;
    vx_scalar z;
} vx_order_table_primitive;

typedef struct vx_order_table {
    vx_order_table_primitive **buckets; /* size list heads */
    vx_uint16 size;
    struct vx_order_table *next; /* in the list of tables met while rendering a frame */
    vx_scalar min_z, max_z;
    vx_scalar sort_z;
    vx_scalar scale; /* size / (max_z - min_z), or 999.99994 for a range not above 0.001 */
    vx_uint32 flags; /* VX_OTF_* */
    vx_uint16 type;  /* VX_SORT_* */
    vx_uint16 visits;
} vx_order_table;

/* One enable table: the switched-on lights, clip planes or horizon planes. */
typedef struct vx_enable_table {
    vx_int32 max;
    vx_int32 count;
    vx_int32 type;
    const char *name;
    vx_actor **enabled; /* max slots, allocated on first use */
} vx_enable_table;
