/*
 * vxobject.h -- the object interface shared by devices, facilities and pixelmaps, and
 * the container interface of objects that hold others.
 *
 * Every object begins with a pointer to its dispatch table. A table starts with four
 * reserved entries and the common object methods (VX_OBJECT_METHODS); a container's
 * table goes on with the container methods (VX_OBJECT_CONTAINER_METHODS); a kind's own
 * methods follow. The library supplies the query methods, which answer through the
 * kind's token/value template, and every container method but listQuery.
 *
 * A new kind of object declares itself like this:
 *
 *     typedef struct my_thing my_thing;
 *     struct my_thing_dispatch {
 *         VX_OBJECT_METHODS(my_thing)
 *         vx_error (*frob)(my_thing *self, vx_int32 how);   // the kind's own methods
 *     };
 *     struct my_thing {
 *         const struct my_thing_dispatch *dispatch;           // always first
 *         const char *identifier;
 *         vx_int32 width;
 *     };
 *     static vx_tv_template_entry my_thing_entries[] = {
 *         {VXT_IDENTIFIER_CSTR, NULL, offsetof(my_thing, identifier), VX_TV_QUERY | VX_TV_ALL, VX_TVC_DIRECT, 0, 0},
 *         {VXT_WIDTH_I32, NULL, offsetof(my_thing, width), VX_TV_QUERY | VX_TV_ALL, VX_TVC_DIRECT, 0, 0},
 *     };
 *     // templateQuery returns a template made once with VxTVTemplateAllocate over the entries
 *     static const struct my_thing_dispatch my_thing_table = {
 *         .reserved = {},
 *         .free = ..., .identifier = ..., .type = ..., .isType = ..., .device = ..., .space = ...,
 *         .templateQuery = my_thing_template,
 *         VX_OBJECT_QUERY_METHODS(my_thing),
 *         .frob = my_thing_frob,
 *     };
 *
 * Objects allocated as resources of class "OBJECT" get their free method called when
 * the resource is freed. Such a kind's free method releases the object with
 * VxResFreeNoCallback, so that it runs once whether the object is freed through the
 * method or as part of a resource tree.
 *
 * Platform services: none.
 */
#pragma once

#include "vorlex/core/fw/vxlist.h"
#include "vorlex/core/fw/vxtv.h"
#include "vorlex/core/fw/vxtypes.h"

struct vx_object;
struct vx_object_container;
struct vx_device;
struct vx_tv_template;

/* The common methods, typed for objects of type self_t. */
#define VX_OBJECT_METHODS(self_t)                                                                                    \
    void *reserved[4];                                                                                               \
    void (*free)(self_t * self);                                                                                     \
    const char *(*identifier)(self_t * self);                                                                        \
    vx_token (*type)(self_t * self);                          /* the class token */                                \
    vx_boolean (*isType)(self_t * self, vx_token t);          /* its own class or a base class */                  \
    struct vx_device *(*device)(self_t * self);               /* the device that owns it, or null */               \
    vx_int32 (*space)(self_t * self);                         /* memory used: its resource's total size */        \
    struct vx_tv_template *(*templateQuery)(self_t * self);   /* the template of its queryable values */          \
    vx_error (*query)(self_t * self, union vx_value * pvalue, vx_token t);                                            \
    vx_error (*queryBuffer)(self_t * self, union vx_value * pvalue, void *buffer, size_t buffer_size, vx_token t);    \
    vx_error (*queryMany)(self_t * self, struct vx_token_value * tv, void *extra, size_t extra_size,                  \
                          vx_int32 *pcount);                                                                         \
    vx_error (*queryManySize)(self_t * self, size_t * psize, struct vx_token_value * tv);                            \
    vx_error (*queryAll)(self_t * self, struct vx_token_value * buffer, size_t buffer_size);                         \
    vx_error (*queryAllSize)(self_t * self, size_t * psize);

/* The container methods, after the common ones. A find considers the objects of class
 * type (any when 0) whose identifier matches pattern and, when tv is given, whose values
 * of tv's tokens equal tv's values. */
#define VX_OBJECT_CONTAINER_METHODS(self_t)                                                                          \
    struct vx_object_list *(*listQuery)(self_t * self);                                                              \
    void *(*tokensMatchBegin)(self_t * self, vx_token type, struct vx_token_value * tv);                            \
    vx_boolean (*tokensMatch)(self_t * self, struct vx_object * h, void *arg);                                       \
    void (*tokensMatchEnd)(self_t * self, void *arg);                                                                \
    const vx_token *(*tokensMatchInfoQuery)(self_t * self, vx_token type); /* tokens not compared, 0-ended */        \
    vx_error (*addFront)(self_t * self, struct vx_object * h);                                                       \
    vx_error (*removeFront)(self_t * self, struct vx_object * *ph);                                                  \
    vx_error (*remove)(self_t * self, struct vx_object * h);                                                         \
    vx_error (*find)(self_t * self, struct vx_object * *ph, vx_token type, const char *pattern,                      \
                     struct vx_token_value *tv);                                                                     \
    vx_error (*findMany)(self_t * self, struct vx_object * *objects, vx_int32 max_objects, vx_int32 *pnum,           \
                         vx_token type, const char *pattern, struct vx_token_value *tv);                             \
    vx_error (*count)(self_t * self, vx_uint32 * pcount, vx_token type, const char *pattern,                         \
                      struct vx_token_value *tv);

/* Casts a library method to the slot type of a table for objects of type self_t. */
#define VX_OBJECT_METHOD_CAST(ret, self_t, fn, ...) ((ret(*)(self_t * __VA_OPT__(, ) __VA_ARGS__))(void (*)(void))(fn))

/* Designated initialisers of the six query methods, for a table of objects of type
 * self_t (place them right after .templateQuery). */
#define VX_OBJECT_QUERY_METHODS(self_t)                                                                              \
    .query = VX_OBJECT_METHOD_CAST(vx_error, self_t, __M_vx_object_query, union vx_value *, vx_token),              \
    .queryBuffer = VX_OBJECT_METHOD_CAST(vx_error, self_t, __M_vx_object_queryBuffer, union vx_value *, void *,      \
                                         size_t, vx_token),                                                          \
    .queryMany = VX_OBJECT_METHOD_CAST(vx_error, self_t, __M_vx_object_queryMany, struct vx_token_value *, void *,   \
                                       size_t, vx_int32 *),                                                          \
    .queryManySize = VX_OBJECT_METHOD_CAST(vx_error, self_t, __M_vx_object_queryManySize, size_t *,                  \
                                           struct vx_token_value *),                                                 \
    .queryAll = VX_OBJECT_METHOD_CAST(vx_error, self_t, __M_vx_object_queryAll, struct vx_token_value *, size_t),   \
    .queryAllSize = VX_OBJECT_METHOD_CAST(vx_error, self_t, __M_vx_object_queryAllSize, size_t *)

/* Designated initialisers of every container method but listQuery (place them right
 * after .listQuery). */
#define VX_OBJECT_CONTAINER_LIBRARY_METHODS(self_t)                                                                  \
    .tokensMatchBegin = VX_OBJECT_METHOD_CAST(void *, self_t, __M_vx_object_container_tokensMatchBegin, vx_token,   \
                                              struct vx_token_value *),                                              \
    .tokensMatch = VX_OBJECT_METHOD_CAST(vx_boolean, self_t, __M_vx_object_container_tokensMatch,                    \
                                         struct vx_object *, void *),                                                \
    .tokensMatchEnd = VX_OBJECT_METHOD_CAST(void, self_t, __M_vx_object_container_tokensMatchEnd, void *),           \
    .tokensMatchInfoQuery = VX_OBJECT_METHOD_CAST(const vx_token *, self_t,                                          \
                                                  __M_vx_object_container_tokensMatchInfoQuery, vx_token),           \
    .addFront = VX_OBJECT_METHOD_CAST(vx_error, self_t, __M_vx_object_container_addFront, struct vx_object *),       \
    .removeFront = VX_OBJECT_METHOD_CAST(vx_error, self_t, __M_vx_object_container_removeFront,                      \
                                         struct vx_object **),                                                       \
    .remove = VX_OBJECT_METHOD_CAST(vx_error, self_t, __M_vx_object_container_remove, struct vx_object *),           \
    .find = VX_OBJECT_METHOD_CAST(vx_error, self_t, __M_vx_object_container_find, struct vx_object **, vx_token,     \
                                  const char *, struct vx_token_value *),                                            \
    .findMany = VX_OBJECT_METHOD_CAST(vx_error, self_t, __M_vx_object_container_findMany, struct vx_object **,       \
                                      vx_int32, vx_int32 *, vx_token, const char *, struct vx_token_value *),        \
    .count = VX_OBJECT_METHOD_CAST(vx_error, self_t, __M_vx_object_container_count, vx_uint32 *, vx_token,           \
                                   const char *, struct vx_token_value *)

typedef struct vx_object_dispatch {
    VX_OBJECT_METHODS(struct vx_object)
} vx_object_dispatch;

typedef struct vx_object {
    const vx_object_dispatch *dispatch;
} vx_object;

typedef struct vx_object_container_dispatch {
    VX_OBJECT_METHODS(struct vx_object_container)
    VX_OBJECT_CONTAINER_METHODS(struct vx_object_container)
} vx_object_container_dispatch;

typedef struct vx_object_container {
    const vx_object_container_dispatch *dispatch;
} vx_object_container;

/* The objects a container holds: an 8-byte resource of class "OBJECT_LIST". */
typedef struct vx_object_list {
    vx_simple_list list;
} vx_object_list;

/* One held object: a resource of class "OBJECT_LIST_ENTRY" under the list. */
typedef struct vx_object_list_entry {
    vx_simple_node node;
    vx_object *h;
} vx_object_list_entry;

/* The common query methods: through the object's template (templateQuery). */
vx_error __M_vx_object_query(vx_object *self, vx_value *pvalue, vx_token t);
vx_error __M_vx_object_queryBuffer(vx_object *self, vx_value *pvalue, void *buffer, size_t buffer_size, vx_token t);
vx_error __M_vx_object_queryMany(vx_object *self, vx_token_value *tv, void *extra, size_t extra_size,
                                 vx_int32 *pcount);
vx_error __M_vx_object_queryManySize(vx_object *self, size_t *psize, vx_token_value *tv);
vx_error __M_vx_object_queryAll(vx_object *self, vx_token_value *buffer, size_t buffer_size);
vx_error __M_vx_object_queryAllSize(vx_object *self, size_t *psize);

/* A new empty object list under parent; null when out of memory. */
vx_object_list *VxObjectListAllocate(void *parent);

/* The container methods. */
/* A new entry for h at the head; VX_ERR_FAIL without a list, VX_ERR_NO_MEMORY. */
vx_error __M_vx_object_container_addFront(vx_object_container *self, vx_object *h);
/* Takes the head entry's object; VX_ERR_FAIL (and null) when empty. */
vx_error __M_vx_object_container_removeFront(vx_object_container *self, vx_object **ph);
/* Removes the entry of h; VX_ERR_FAIL when absent. */
vx_error __M_vx_object_container_remove(vx_object_container *self, vx_object *h);
/* The matching object added earliest; VX_ERR_FAIL when none matches. */
vx_error __M_vx_object_container_find(vx_object_container *self, vx_object **ph, vx_token type, const char *pattern,
                                      vx_token_value *tv);
/* The matching objects in list order, at most max_objects stored; *pnum is how many
 * matched; VX_ERR_OVERFLOW when more than max_objects did. */
vx_error __M_vx_object_container_findMany(vx_object_container *self, vx_object **objects, vx_int32 max_objects,
                                          vx_int32 *pnum, vx_token type, const char *pattern, vx_token_value *tv);
vx_error __M_vx_object_container_count(vx_object_container *self, vx_uint32 *pcount, vx_token type,
                                       const char *pattern, vx_token_value *tv);
/* A record for matching objects against tv (null for a null tv); freed by tokensMatchEnd. */
void *__M_vx_object_container_tokensMatchBegin(vx_object_container *self, vx_token type, vx_token_value *tv);
/* 1 when arg is null, or when h's values of the record's tokens equal the record's. */
vx_boolean __M_vx_object_container_tokensMatch(vx_object_container *self, vx_object *h, void *arg);
void __M_vx_object_container_tokensMatchEnd(vx_object_container *self, void *arg);
/* The default: every token is compared (an empty list). */
const vx_token *__M_vx_object_container_tokensMatchInfoQuery(vx_object_container *self, vx_token type);

/* Removes every matching object from container and calls its free method. */
vx_error VxObjectContainerFree(vx_object_container *container, vx_token type, const char *pattern,
                               vx_token_value *tv);

/* The "OBJECT" class's free callback: calls the object's free method. */
void _VxObjectFreeCallback(void *res, vx_uint8 res_class, vx_uint64 size);

/* Calls through an object's table (any object, whatever its kind). */
static inline const vx_object_dispatch *VxObjectDispatch(const void *o)
{
    return ((const vx_object *)o)->dispatch;
}
static inline void VxObjectFree(void *o)
{
    VxObjectDispatch(o)->free((vx_object *)o);
}
static inline const char *VxObjectIdentifier(void *o)
{
    return VxObjectDispatch(o)->identifier((vx_object *)o);
}
static inline vx_token VxObjectType(void *o)
{
    return VxObjectDispatch(o)->type((vx_object *)o);
}
static inline vx_boolean VxObjectIsType(void *o, vx_token t)
{
    return VxObjectDispatch(o)->isType((vx_object *)o, t);
}
static inline vx_error VxObjectQuery(void *o, void *pvalue, vx_token t)
{
    return VxObjectDispatch(o)->query((vx_object *)o, (vx_value *)pvalue, t);
}
static inline vx_error VxObjectQueryBuffer(void *o, void *pvalue, void *buffer, size_t buffer_size, vx_token t)
{
    return VxObjectDispatch(o)->queryBuffer((vx_object *)o, (vx_value *)pvalue, buffer, buffer_size, t);
}
static inline vx_error VxObjectQueryMany(void *o, vx_token_value *tv, void *extra, size_t extra_size,
                                         vx_int32 *pcount)
{
    return VxObjectDispatch(o)->queryMany((vx_object *)o, tv, extra, extra_size, pcount);
}
static inline vx_error VxObjectQueryManySize(void *o, size_t *psize, vx_token_value *tv)
{
    return VxObjectDispatch(o)->queryManySize((vx_object *)o, psize, tv);
}
static inline vx_error VxObjectQueryAll(void *o, vx_token_value *buffer, size_t buffer_size)
{
    return VxObjectDispatch(o)->queryAll((vx_object *)o, buffer, buffer_size);
}
static inline vx_error VxObjectQueryAllSize(void *o, size_t *psize)
{
    return VxObjectDispatch(o)->queryAllSize((vx_object *)o, psize);
}

/* Calls through a container's table. */
static inline const vx_object_container_dispatch *VxContainerDispatch(const void *c)
{
    return ((const vx_object_container *)c)->dispatch;
}
static inline vx_error VxContainerAddFront(void *c, void *h)
{
    return VxContainerDispatch(c)->addFront((vx_object_container *)c, (vx_object *)h);
}
static inline vx_error VxContainerRemove(void *c, void *h)
{
    return VxContainerDispatch(c)->remove((vx_object_container *)c, (vx_object *)h);
}
static inline vx_error VxContainerFind(void *c, vx_object **ph, vx_token type, const char *pattern,
                                       vx_token_value *tv)
{
    return VxContainerDispatch(c)->find((vx_object_container *)c, ph, type, pattern, tv);
}
static inline vx_error VxContainerFindMany(void *c, vx_object **objects, vx_int32 max_objects, vx_int32 *pnum,
                                           vx_token type, const char *pattern, vx_token_value *tv)
{
    return VxContainerDispatch(c)->findMany((vx_object_container *)c, objects, max_objects, pnum, type, pattern,
                                            tv);
}
static inline vx_error VxContainerCount(void *c, vx_uint32 *pcount, vx_token type, const char *pattern,
                                        vx_token_value *tv)
{
    return VxContainerDispatch(c)->count((vx_object_container *)c, pcount, type, pattern, tv);
}
