/*
 * render_test_support.h -- what the renderer's tests on the Vulkan device share: the
 * environment that selects lavapipe with validation on and gives it a runtime folder.
 */
#pragma once

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

/* Once per process: lavapipe, validation, a private XDG_RUNTIME_DIR. */
inline void RenderTestGpuEnvironment()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    char tmpl[] = "/tmp/render-runtime-XXXXXX";
    if (mkdtemp(tmpl)) {
        chmod(tmpl, 0700);
        setenv("XDG_RUNTIME_DIR", tmpl, 0);
    }
    setenv("KIT_VALIDATION", "1", 0);
    const char *lvp = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    if (access(lvp, R_OK) == 0)
        setenv("VK_ICD_FILENAMES", lvp, 0);
    /* Keep Mesa's software driver loaded, so what it never frees is reported under its
     * name (and suppressed) rather than as an unknown module. */
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_GLOBAL);
}
