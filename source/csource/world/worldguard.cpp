/*
 * worldguard.cpp -- guarded loads of one file.
 */
#include "source/csource/world/worldguard.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "vorlex/core/fw/vxdatafile.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxlexer.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/v1db/vxv1db.h"

namespace {

struct LoadFailed {};

WorldGuard *innermost;
vx_diaghandler *outer;
char failure_text[VX_DIAG_BUFFER_SIZE];

void guard_warning(const char *message)
{
    for (WorldGuard *g = innermost; g; g = g->outer) {
        snprintf(g->warning, sizeof g->warning, "%s", message ? message : "");
        g->warned = 1;
    }
    vx_diaghandler *to = outer ? outer : &_VxStdioDiagHandler;
    if (to->warning)
        to->warning(message);
}

void guard_failure(const char *message)
{
    snprintf(failure_text, sizeof failure_text, "%s", message ? message : "");
    throw LoadFailed();
}

vx_diaghandler guard_diag = {"world loader", guard_warning, guard_failure};

vx_uint32 collect(void *res, void *arg)
{
    ((std::vector<void *> *)arg)->push_back(res);
    return 0;
}

std::vector<void *> children_of(void *parent)
{
    std::vector<void *> out;
    if (parent)
        VxResChildEnum(parent, collect, &out);
    return out;
}

std::vector<void *> sorted_children(void *parent)
{
    std::vector<void *> v = children_of(parent);
    std::sort(v.begin(), v.end());
    return v;
}

/* Children of parent allocated since before was taken, newest first. */
std::vector<void *> added(void *parent, const std::vector<void *> &before)
{
    std::vector<void *> out;
    for (void *c : children_of(parent))
        if (!std::binary_search(before.begin(), before.end(), c))
            out.push_back(c);
    return out;
}

template <class T> vx_uint32 same(T *item, void *arg)
{
    return item == arg ? 1u : 0u;
}

bool kept(const WorldGuard *guard, void *res)
{
    return guard->keep && guard->keep(res);
}

void roll_back(const WorldGuard *guard, const std::vector<void *> &fw_before,
               const std::vector<void *> &pm_before, const std::vector<void *> &db_before)
{
    /* Data files first (closing one drops its object-stack entries and its file), then
     * lexers with their files, then any file still open. */
    for (;;) {
        void *victim = NULL;
        vx_uint8 victim_class = 0;
        std::vector<void *> now = added(fw.res, fw_before);
        for (vx_uint8 cls : {(vx_uint8)VX_MEMORY_DATAFILE, (vx_uint8)VX_MEMORY_LEXER, (vx_uint8)VX_MEMORY_FILE}) {
            for (void *c : now)
                if (VxResClass(c) == cls) {
                    victim = c;
                    victim_class = cls;
                    break;
                }
            if (victim)
                break;
        }
        if (!victim)
            break;
        if (victim_class == VX_MEMORY_DATAFILE)
            DfClose((vx_datafile *)victim);
        else if (victim_class == VX_MEMORY_LEXER)
            VxLexerFree((vx_lexer *)victim);
        else
            VxFileClose((vx_file *)victim);
    }
    for (void *c : added(VxPixelmapStateQuery()->res, pm_before)) {
        vx_pixelmap *pm = (vx_pixelmap *)c;
        if (VxResClass(c) == VX_MEMORY_PIXELMAP && !kept(guard, c) && VxMapEnum(NULL, same<vx_pixelmap>, pm) == 0 &&
            VxTableEnum(NULL, same<vx_pixelmap>, pm) == 0)
            VxPixelmapFree(pm);
    }
    if (!v1db.active)
        return;
    for (void *c : added(v1db.res, db_before)) {
        vx_uint8 cls = VxResClass(c);
        if ((cls == VX_MEMORY_MODEL || cls == VX_MEMORY_MATERIAL) && kept(guard, c))
            continue;
        if (cls == VX_MEMORY_MODEL && VxModelEnum(NULL, same<vx_model>, c) == 0)
            VxModelFree((vx_model *)c);
        else if (cls == VX_MEMORY_MATERIAL && VxMaterialEnum(NULL, same<vx_material>, c) == 0)
            VxMaterialFree((vx_material *)c);
        else if (cls == VX_MEMORY_MATERIAL_INDEX)
            VxResFree(c);
    }
}

} // namespace

int WORLD_GuardedRun(WorldGuard *guard, WorldLoadFn *load, void *arg)
{
    std::vector<void *> fw_before = sorted_children(fw.res);
    std::vector<void *> pm_before = sorted_children(VxPixelmapStateQuery()->res);
    std::vector<void *> db_before = v1db.active ? sorted_children(v1db.res) : std::vector<void *>();
    guard->warned = 0;
    guard->warning[0] = '\0';
    guard->outer = innermost;
    vx_diaghandler *saved = NULL;
    if (!innermost)
        outer = VxDiagHandlerSet(&guard_diag);
    else
        saved = VxDiagHandlerSet(&guard_diag);
    innermost = guard;
    int ok = 1;
    try {
        load(arg);
    } catch (const LoadFailed &) {
        ok = 0;
    }
    innermost = guard->outer;
    if (!innermost) {
        VxDiagHandlerSet(outer);
        outer = NULL;
    } else {
        VxDiagHandlerSet(saved);
    }
    guard->outer = NULL;
    if (!ok) {
        size_t n = strlen(failure_text);
        while (n > 0 && (failure_text[n - 1] == '\n' || failure_text[n - 1] == '\r'))
            failure_text[--n] = '\0';
        VxLogError(guard->category ? guard->category : "WORLD", "%s: %s", guard->file ? guard->file : "(file)",
                   failure_text);
        roll_back(guard, fw_before, pm_before, db_before);
    }
    return ok;
}

int WORLD_GuardedLoad(const char *category, const char *file, WorldLoadFn *load, void *arg)
{
    WorldGuard guard = {};
    guard.category = category;
    guard.file = file;
    return WORLD_GuardedRun(&guard, load, arg);
}
