/*
 * vxfw.h -- framework and core begin/end, and the installers of the host's services.
 *
 * The host may install its diagnostic handler, file system, allocator and log handler
 * before the framework begins; the begin fills in the defaults for those still null.
 * The end frees every resource the framework owns and clears all its state, installed
 * services included.
 */
#pragma once

#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxlist.h"
#include "vorlex/core/fw/vxreg.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxtypes.h"

struct vx_filesystem;
struct vx_device_entry;

/* The framework state: zero before the first begin and after every end. */
typedef struct vx_framework {
    vx_int32 active;
    vx_registry res_classes;
    vx_resource_class *resource_class_index[256];
    vx_list tokens;
    vx_token next_free_token;
    struct vx_filesystem *fsys;
    vx_allocator *mem;
    vx_diaghandler *diag;
    vx_loghandler *log;
    vx_int32 log_level;
    vx_int32 open_mode; /* data-file write mode */
    void *res;          /* the anchor: parent of everything the framework owns */
    void *scratch_ptr;
    size_t scratch_size;
    size_t scratch_last;
    vx_int32 scratch_inuse;
    vx_int32 last_error;
    vx_intptr last_error_value;
    vx_list images;
    struct vx_device_entry *dev_slots;
    vx_int32 ndev_slots;
    void *sys_config;
    vx_int32 have_loaded_drivers;
} vx_framework;

extern vx_framework fw;

vx_error VxFwBegin(void);
vx_error VxFwEnd(void);
vx_error VxCoreBegin(void);
vx_error VxCoreEnd(void);
vx_boolean VxCoreIsBegun(void);
void VxCoreBeginHook(void);
void VxCoreEndHook(void);
void _PRO(void);
void _EPI(void);

/* Service installers: each returns the record installed before (null if none);
 * null installs the library's default. */
vx_diaghandler *VxDiagHandlerSet(vx_diaghandler *handler);
struct vx_filesystem *VxFilesystemSet(struct vx_filesystem *fsys);
vx_allocator *VxAllocatorSet(vx_allocator *allocator);
vx_loghandler *VxLogHandlerSet(vx_loghandler *handler);
