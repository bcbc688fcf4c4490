/*
 * vxlist.h -- intrusive lists, sorting, byte swapping, exception frames and the
 * runtime-library wrappers that the rest of the library calls instead of libc.
 *
 * Doubly linked lists use the sentinel header {head, null, tail}: the header doubles
 * as the first node's predecessor and its null field as the last node's successor,
 * so a node is in a list exactly when its next link is not null.
 * Simple lists are singly headed; each node keeps the address of the link that
 * points at it, so it can unlink itself without the header.
 */
#pragma once

#include <setjmp.h>

#include "vorlex/core/fw/vxtypes.h"

typedef struct vx_node {
    struct vx_node *next;
    struct vx_node *prev;
} vx_node;

typedef struct vx_list {
    vx_node *head;
    vx_node *_null; /* always null: the successor of the last node */
    vx_node *tail;
} vx_list;

typedef struct vx_simple_node {
    struct vx_simple_node *next;
    struct vx_simple_node **prev; /* the link that points at this node */
} vx_simple_node;

typedef struct vx_simple_list {
    vx_simple_node *head;
} vx_simple_list;

/* Doubly linked lists. */
void VxNewList(vx_list *list);                          /* makes list empty */
void VxAddHead(vx_list *list, vx_node *node);           /* inserts at the head */
void VxAddTail(vx_list *list, vx_node *node);           /* inserts at the tail */
vx_node *VxRemHead(vx_list *list);                      /* unlinks the head; null when empty */
vx_node *VxRemTail(vx_list *list);                      /* unlinks the tail; null when empty */
void VxInsert(vx_list *list, vx_node *here, vx_node *node); /* inserts node after here */
void VxRemove(vx_node *node);                           /* unlinks node; its links are left */
int VxListIsEmpty(const vx_list *list);                 /* 1 when the list has no node */
vx_node *VxListEnd(vx_list *list);                      /* the sentinel a walk from head stops at */

/* Simple lists; unlinking clears the node's links. */
void VxSimpleNewList(vx_simple_list *list);
void VxSimpleAddHead(vx_simple_list *list, vx_simple_node *node);
void VxSimpleInsert(vx_simple_list *list, vx_simple_node *here, vx_simple_node *node);
vx_simple_node *VxSimpleRemHead(vx_simple_list *list);
vx_simple_node *VxSimpleRemove(vx_simple_node *node);

/* Sorting and searching: the runtime library's. */
typedef int vx_qsort_cbfn(const void *, const void *);
void VxQsort(void *items, size_t count, size_t size, vx_qsort_cbfn *compare);
void *VxBSearch(const void *key, const void *items, size_t count, size_t size, vx_qsort_cbfn *compare);

/* Byte swapping between big-endian files and the little-endian host. */
vx_uint32 VxSwap32(vx_uint32 value);
vx_uint16 VxSwap16(vx_uint16 value);
vx_float VxSwapFloat(vx_float value);
void *VxSwapBlock(void *block, int count, int size); /* swaps count elements of size bytes */

/* Exception frames: a stack of jump contexts. The caller saves its context into the
 * frame that _VxExceptionBegin returns (VX_EXCEPTION_TRY does both). */
typedef struct vx_exception_frame {
    struct vx_exception_frame *prev;
    void *reserved;
    jmp_buf context;
} vx_exception_frame;

vx_exception_frame *_VxExceptionBegin(void);              /* pushes a new frame */
void _VxExceptionEnd(void);                               /* pops and frees the top frame */
[[noreturn]] void _VxExceptionThrow(int type, void *value); /* jumps to the top frame's begin site */
int _VxExceptionValueFetch(int type, void **value);       /* the last thrown value, when type != 0 */
void *_VxExceptionResource(void);                         /* the top frame, as a parent resource */
void _VxExceptionReset(void);                             /* drops every frame (framework end, tests) */

/* Evaluates to 0 on entry, to the thrown type after a throw. */
#define VX_EXCEPTION_TRY() setjmp(_VxExceptionBegin()->context)

/* Runtime-library wrappers. */
int VxMemCmp(const void *a, const void *b, size_t n);
void *VxMemCpy(void *dst, const void *src, size_t n);
void *VxMemSet(void *dst, int c, size_t n);
char *VxStrCat(char *dst, const char *src);
int VxStrCmp(const char *a, const char *b);
int VxStrICmp(const char *a, const char *b);
char *VxStrCpy(char *dst, const char *src);
size_t VxStrLen(const char *s);
int VxStrNCmp(const char *a, const char *b, size_t n);
int VxStrNICmp(const char *a, const char *b, size_t n);
char *VxStrNCpy(char *dst, const char *src, size_t n);
char *VxStrChr(const char *s, int c);
char *VxStrRChr(const char *s, int c);
char *VxGetEnv(const char *name);
float VxStrToF(const char *s, char **end);
double VxStrToD(const char *s, char **end);
long VxStrToL(const char *s, char **end, int base);
unsigned long VxStrToUL(const char *s, char **end, int base);
int VxIsAlpha(int c);
int VxIsDigit(int c);
int VxIsSpace(int c);
int VxIsPrint(int c);
[[noreturn]] void VxAbort(void);
