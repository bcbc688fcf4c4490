/*
 * vxlist.cpp -- lists, sorting, byte swapping, exception frames, runtime wrappers.
 */
#include "vorlex/core/fw/vxlist.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxres.h"

/* The header seen as a node: its head is the node's next, its null field the prev. */
#define LIST_AS_NODE(list) ((vx_node *)(list))
/* The header's null field seen as a node: next is null, prev is the tail. */
#define LIST_END(list) ((vx_node *)&(list)->_null)

void VxNewList(vx_list *list)
{
    list->head = LIST_END(list);
    list->_null = NULL;
    list->tail = LIST_AS_NODE(list);
}

void VxAddHead(vx_list *list, vx_node *node)
{
    node->prev = LIST_AS_NODE(list);
    node->next = list->head;
    list->head->prev = node;
    list->head = node;
}

void VxAddTail(vx_list *list, vx_node *node)
{
    node->next = LIST_END(list);
    node->prev = list->tail;
    list->tail->next = node;
    list->tail = node;
}

void VxRemove(vx_node *node)
{
    node->next->prev = node->prev;
    node->prev->next = node->next;
}

vx_node *VxRemHead(vx_list *list)
{
    if (list->head == LIST_END(list))
        return NULL;
    vx_node *node = list->head;
    VxRemove(node);
    return node;
}

vx_node *VxRemTail(vx_list *list)
{
    if (list->tail == LIST_AS_NODE(list))
        return NULL;
    vx_node *node = list->tail;
    VxRemove(node);
    return node;
}

void VxInsert(vx_list *list, vx_node *here, vx_node *node)
{
    (void)list;
    node->next = here->next;
    node->prev = here;
    here->next->prev = node;
    here->next = node;
}

int VxListIsEmpty(const vx_list *list)
{
    return list->head == (const vx_node *)&list->_null;
}

vx_node *VxListEnd(vx_list *list)
{
    return LIST_END(list);
}

void VxSimpleNewList(vx_simple_list *list)
{
    list->head = NULL;
}

void VxSimpleAddHead(vx_simple_list *list, vx_simple_node *node)
{
    node->next = list->head;
    node->prev = &list->head;
    if (list->head)
        list->head->prev = &node->next;
    list->head = node;
}

void VxSimpleInsert(vx_simple_list *list, vx_simple_node *here, vx_simple_node *node)
{
    (void)list;
    node->next = here->next;
    node->prev = &here->next;
    if (here->next)
        here->next->prev = &node->next;
    here->next = node;
}

vx_simple_node *VxSimpleRemove(vx_simple_node *node)
{
    *node->prev = node->next;
    if (node->next)
        node->next->prev = node->prev;
    node->next = NULL;
    node->prev = NULL;
    return node;
}

vx_simple_node *VxSimpleRemHead(vx_simple_list *list)
{
    if (!list->head)
        return NULL;
    return VxSimpleRemove(list->head);
}

void VxQsort(void *items, size_t count, size_t size, vx_qsort_cbfn *compare)
{
    if (count > 1)
        qsort(items, count, size, compare);
}

void *VxBSearch(const void *key, const void *items, size_t count, size_t size, vx_qsort_cbfn *compare)
{
    if (count == 0)
        return NULL;
    return bsearch(key, items, count, size, compare);
}

vx_uint32 VxSwap32(vx_uint32 value)
{
    return __builtin_bswap32(value);
}

vx_uint16 VxSwap16(vx_uint16 value)
{
    return (vx_uint16)((value >> 8) | (value << 8));
}

vx_float VxSwapFloat(vx_float value)
{
    vx_uint32 bits;
    memcpy(&bits, &value, 4);
    bits = __builtin_bswap32(bits);
    memcpy(&value, &bits, 4);
    return value;
}

void *VxSwapBlock(void *block, int count, int size)
{
    vx_uint8 *p = (vx_uint8 *)block;
    if (count <= 0 || size <= 1)
        return block;
    for (int i = 0; i < count; i++, p += size) {
        for (int a = 0, b = size - 1; a < b; a++, b--) {
            vx_uint8 t = p[a];
            p[a] = p[b];
            p[b] = t;
        }
    }
    return block;
}

/* The exception-frame stack and the last thrown value: one thread only. */
static vx_exception_frame *exception_top;
static void *exception_value;

vx_exception_frame *_VxExceptionBegin(void)
{
    vx_exception_frame *frame =
        (vx_exception_frame *)VxResAllocate(NULL, sizeof(vx_exception_frame), VX_MEMORY_EXCEPTION_HANDLER);
    frame->prev = exception_top;
    exception_top = frame;
    return frame;
}

void _VxExceptionEnd(void)
{
    vx_exception_frame *frame = exception_top;
    if (!frame) {
        VxFailure("Unhandled exception: %d", 0);
        return;
    }
    exception_top = frame->prev;
    VxResFree(frame);
}

void _VxExceptionThrow(int type, void *value)
{
    vx_exception_frame *frame = exception_top;
    if (!frame) {
        VxFailure("Unhandled exception: %d", type);
        VxAbort(); /* the failure entry does not return in this system */
    }
    vx_exception_frame copy;
    memcpy(&copy, frame, sizeof copy);
    exception_top = frame->prev;
    VxResFree(frame);
    exception_value = value;
    longjmp(copy.context, type);
}

int _VxExceptionValueFetch(int type, void **value)
{
    if (type != 0 && value)
        *value = exception_value;
    return type;
}

void *_VxExceptionResource(void)
{
    return exception_top;
}

void _VxExceptionReset(void)
{
    exception_top = NULL;
    exception_value = NULL;
}

int VxMemCmp(const void *a, const void *b, size_t n) { return memcmp(a, b, n); }
void *VxMemCpy(void *dst, const void *src, size_t n) { return memcpy(dst, src, n); }
void *VxMemSet(void *dst, int c, size_t n) { return memset(dst, c, n); }
char *VxStrCat(char *dst, const char *src) { return strcat(dst, src); }
int VxStrCmp(const char *a, const char *b) { return strcmp(a, b); }
int VxStrICmp(const char *a, const char *b) { return strcasecmp(a, b); }
char *VxStrCpy(char *dst, const char *src) { return strcpy(dst, src); }
size_t VxStrLen(const char *s) { return strlen(s); }
int VxStrNCmp(const char *a, const char *b, size_t n) { return strncmp(a, b, n); }
int VxStrNICmp(const char *a, const char *b, size_t n) { return strncasecmp(a, b, n); }
char *VxStrNCpy(char *dst, const char *src, size_t n) { return strncpy(dst, src, n); }
char *VxStrChr(const char *s, int c) { return (char *)strchr(s, c); }
char *VxStrRChr(const char *s, int c) { return (char *)strrchr(s, c); }
char *VxGetEnv(const char *name) { return getenv(name); }
float VxStrToF(const char *s, char **end) { return (float)strtod(s, end); }
double VxStrToD(const char *s, char **end) { return strtod(s, end); }
long VxStrToL(const char *s, char **end, int base) { return strtol(s, end, base); }
unsigned long VxStrToUL(const char *s, char **end, int base) { return strtoul(s, end, base); }
int VxIsAlpha(int c) { return isalpha(c); }
int VxIsDigit(int c) { return isdigit(c); }
int VxIsSpace(int c) { return isspace(c); }
int VxIsPrint(int c) { return isprint(c); }
void VxAbort(void) { abort(); }
