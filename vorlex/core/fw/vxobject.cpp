/*
 * vxobject.cpp -- the common object query methods, object lists and the library's
 * container methods.
 */
#include "vorlex/core/fw/vxobject.h"

#include <string.h>

#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxreg.h"
#include "vorlex/core/fw/vxres.h"

/* ---- common object methods ---- */

static vx_tv_template *template_of(vx_object *self)
{
    return self->dispatch->templateQuery ? self->dispatch->templateQuery(self) : NULL;
}

vx_error __M_vx_object_query(vx_object *self, vx_value *pvalue, vx_token t)
{
    return VxTokenValueQuery(pvalue, NULL, 0, t, self, template_of(self));
}

vx_error __M_vx_object_queryBuffer(vx_object *self, vx_value *pvalue, void *buffer, size_t buffer_size, vx_token t)
{
    return VxTokenValueQuery(pvalue, buffer, buffer_size, t, self, template_of(self));
}

vx_error __M_vx_object_queryMany(vx_object *self, vx_token_value *tv, void *extra, size_t extra_size,
                                 vx_int32 *pcount)
{
    return VxTokenValueQueryMany(tv, extra, extra_size, pcount, self, template_of(self));
}

vx_error __M_vx_object_queryManySize(vx_object *self, size_t *psize, vx_token_value *tv)
{
    return VxTokenValueQueryManySize(psize, tv, self, template_of(self));
}

vx_error __M_vx_object_queryAll(vx_object *self, vx_token_value *buffer, size_t buffer_size)
{
    vx_tv_template *tpl = template_of(self);
    if (!tpl)
        return VX_ERR_FAIL;
    return VxTokenValueQueryAll(buffer, buffer_size, self, tpl);
}

vx_error __M_vx_object_queryAllSize(vx_object *self, size_t *psize)
{
    vx_tv_template *tpl = template_of(self);
    if (!tpl)
        return VX_ERR_FAIL;
    return VxTokenValueQueryAllSize(psize, self, tpl);
}

void _VxObjectFreeCallback(void *res, vx_uint8 res_class, vx_uint64 size)
{
    (void)res_class;
    (void)size;
    vx_object *o = (vx_object *)res;
    if (o->dispatch && o->dispatch->free)
        o->dispatch->free(o);
}

/* ---- object lists ---- */

vx_object_list *VxObjectListAllocate(void *parent)
{
    vx_object_list *list = (vx_object_list *)VxResAllocate(parent, sizeof *list, VX_MEMORY_OBJECT_LIST);
    if (list)
        VxSimpleNewList(&list->list);
    return list;
}

static vx_object_list *list_of(vx_object_container *self)
{
    return self->dispatch->listQuery ? self->dispatch->listQuery(self) : NULL;
}

#define FOR_ENTRIES(list, e)                                                                                         \
    for (vx_object_list_entry *e = (vx_object_list_entry *)(list)->list.head; e;                                     \
         e = (vx_object_list_entry *)e->node.next)

vx_error __M_vx_object_container_addFront(vx_object_container *self, vx_object *h)
{
    vx_object_list *list = list_of(self);
    if (!list)
        return VX_ERR_FAIL;
    vx_object_list_entry *e = (vx_object_list_entry *)VxResAllocate(list, sizeof *e, VX_MEMORY_OBJECT_LIST_ENTRY);
    if (!e)
        return VX_ERR_NO_MEMORY;
    e->h = h;
    VxSimpleAddHead(&list->list, &e->node);
    return 0;
}

vx_error __M_vx_object_container_removeFront(vx_object_container *self, vx_object **ph)
{
    vx_object_list *list = list_of(self);
    vx_object_list_entry *e = list ? (vx_object_list_entry *)VxSimpleRemHead(&list->list) : NULL;
    if (!e) {
        *ph = NULL;
        return VX_ERR_FAIL;
    }
    *ph = e->h;
    VxResFree(e);
    return 0;
}

vx_error __M_vx_object_container_remove(vx_object_container *self, vx_object *h)
{
    vx_object_list *list = list_of(self);
    if (!list)
        return VX_ERR_FAIL;
    FOR_ENTRIES(list, e) {
        if (e->h == h) {
            VxSimpleRemove(&e->node);
            VxResFree(e);
            return 0;
        }
    }
    return VX_ERR_FAIL;
}

/* ---- token matching ---- */

typedef struct token_match {
    vx_token_value *original; /* the caller's list */
    vx_token_value *query;    /* a copy whose values each object fills in */
    vx_token type;
    vx_int32 n;
    void *extra;
    size_t extra_size;
} token_match;

void *__M_vx_object_container_tokensMatchBegin(vx_object_container *self, vx_token type, vx_token_value *tv)
{
    (void)self;
    if (!tv)
        return NULL;
    token_match *m = (token_match *)VxResAllocate(fw.res, sizeof *m, VX_MEMORY_APPLICATION);
    if (!m)
        return NULL;
    vx_int32 n = 0;
    while (tv[n].t)
        n++;
    m->query = (vx_token_value *)VxResAllocate(m, ((size_t)n + 1) * sizeof *tv, VX_MEMORY_APPLICATION);
    if (!m->query) {
        VxResFree(m);
        return NULL;
    }
    memcpy(m->query, tv, ((size_t)n + 1) * sizeof *tv);
    m->original = tv;
    m->type = type;
    m->n = n;
    return m;
}

vx_boolean __M_vx_object_container_tokensMatch(vx_object_container *self, vx_object *h, void *arg)
{
    token_match *m = (token_match *)arg;
    if (!m)
        return 1;
    size_t size = 0;
    if (h->dispatch->queryManySize((vx_object *)h, &size, m->query) != 0)
        return 0;
    if (size > m->extra_size) {
        if (m->extra)
            VxResFree(m->extra);
        m->extra_size = 0;
        m->extra = VxResAllocate(m, size, VX_MEMORY_APPLICATION);
        if (!m->extra)
            return 0;
        m->extra_size = size;
    }
    vx_int32 count = 0;
    if (h->dispatch->queryMany((vx_object *)h, m->query, m->extra, m->extra_size, &count) != 0 || count != m->n)
        return 0;
    const vx_token *ignore =
        self->dispatch->tokensMatchInfoQuery ? self->dispatch->tokensMatchInfoQuery(self, m->type) : NULL;
    if (ignore && *ignore)
        return VxTokenValueComparePartial(m->original, m->query, ignore);
    return VxTokenValueCompare(m->original, m->query);
}

void __M_vx_object_container_tokensMatchEnd(vx_object_container *self, void *arg)
{
    (void)self;
    if (arg)
        VxResFree(arg);
}

const vx_token *__M_vx_object_container_tokensMatchInfoQuery(vx_object_container *self, vx_token type)
{
    (void)self;
    (void)type;
    static const vx_token none[] = {0};
    return none;
}

/* ---- finding ---- */

static int matches(vx_object_container *self, vx_object *h, vx_token type, const char *pattern, void *arg)
{
    if (type && !h->dispatch->isType(h, type))
        return 0;
    if (pattern && !VxNamePatternMatch(pattern, h->dispatch->identifier(h)))
        return 0;
    return self->dispatch->tokensMatch(self, h, arg);
}

vx_error __M_vx_object_container_find(vx_object_container *self, vx_object **ph, vx_token type, const char *pattern,
                                      vx_token_value *tv)
{
    vx_object_list *list = list_of(self);
    if (!list)
        return VX_ERR_FAIL;
    void *arg = self->dispatch->tokensMatchBegin(self, type, tv);
    vx_object *found = NULL;
    FOR_ENTRIES(list, e)
        if (matches(self, e->h, type, pattern, arg))
            found = e->h; /* the last in list order: the earliest added */
    self->dispatch->tokensMatchEnd(self, arg);
    if (!found)
        return VX_ERR_FAIL;
    *ph = found;
    return 0;
}

vx_error __M_vx_object_container_findMany(vx_object_container *self, vx_object **objects, vx_int32 max_objects,
                                          vx_int32 *pnum, vx_token type, const char *pattern, vx_token_value *tv)
{
    vx_object_list *list = list_of(self);
    vx_int32 n = 0;
    if (list) {
        void *arg = self->dispatch->tokensMatchBegin(self, type, tv);
        FOR_ENTRIES(list, e) {
            if (matches(self, e->h, type, pattern, arg)) {
                if (n < max_objects)
                    objects[n] = e->h;
                n++;
            }
        }
        self->dispatch->tokensMatchEnd(self, arg);
    }
    *pnum = n;
    return n > max_objects ? VX_ERR_OVERFLOW : 0;
}

vx_error __M_vx_object_container_count(vx_object_container *self, vx_uint32 *pcount, vx_token type,
                                       const char *pattern, vx_token_value *tv)
{
    vx_object_list *list = list_of(self);
    vx_uint32 n = 0;
    if (list) {
        void *arg = self->dispatch->tokensMatchBegin(self, type, tv);
        FOR_ENTRIES(list, e)
            if (matches(self, e->h, type, pattern, arg))
                n++;
        self->dispatch->tokensMatchEnd(self, arg);
    }
    *pcount = n;
    return 0;
}

vx_error VxObjectContainerFree(vx_object_container *container, vx_token type, const char *pattern,
                               vx_token_value *tv)
{
    vx_uint32 count = 0;
    vx_error r = container->dispatch->count(container, &count, type, pattern, tv);
    if (r != 0 || count == 0)
        return r;
    vx_object **objects = (vx_object **)VxResAllocate(fw.res, count * sizeof *objects, VX_MEMORY_APPLICATION);
    if (!objects)
        return VX_ERR_NO_MEMORY;
    vx_int32 n = 0;
    r = container->dispatch->findMany(container, objects, (vx_int32)count, &n, type, pattern, tv);
    if (n > (vx_int32)count)
        n = (vx_int32)count;
    for (vx_int32 i = 0; i < n; i++) {
        container->dispatch->remove(container, objects[i]);
        objects[i]->dispatch->free(objects[i]);
    }
    VxResFree(objects);
    return r;
}
