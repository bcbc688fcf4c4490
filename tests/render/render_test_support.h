/*
 * render_test_support.h -- what the renderer's tests on the Vulkan device share: the
 * environment that selects lavapipe with validation on and gives it a runtime folder,
 * the built game folder handed to the kit's file layer, and the checks every test on
 * the device ends with (no validation errors, no kit object left behind).
 */
#pragma once

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/forge/kit.h"
#include "render/forgeos.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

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

/* A game folder and its gdata as the kit's file layer asks the app for them (the folder
 * callback of ForgeOSFileSystemInfo). */
struct KitTestFolders {
    std::string game, gdata;

    static const char *Folder(void *user, int folder)
    {
        const KitTestFolders *f = static_cast<const KitTestFolders *>(user);
        return folder == FORGEOS_FOLDER_GAME ? f->game.c_str() : folder == FORGEOS_FOLDER_GDATA ? f->gdata.c_str()
                                                                                                 : nullptr;
    }
    /* Starts the file layer on the folders as they are now; 1 on success. */
    int BeginFiles()
    {
        ForgeOSFileSystemInfo info = {"test", Folder, this};
        return ForgeOSInitFileSystem(&info);
    }
};

/* The built game folder, reached by the kit's file layer. */
struct RenderTestGameFolder : KitTestFolders {

    /* Lavapipe, the cache folder, and the kit's file layer on the game folder. */
    void BeginGameFolder()
    {
        RenderTestGpuEnvironment();
        if (const char *cache = getenv("XDG_CACHE_HOME"))
            std::filesystem::create_directories(cache);
        game = TestGameDir();
        gdata = game + "/gdata";
        BeginFiles();
    }

    /* The kit's host (ForgeOS, with a present hook of the test's own when given), the
     * library begun, logs captured, and the validation count to compare with at the end. */
    void BeginGpuChecks(void (*present)(void *) = nullptr)
    {
        hooks = *ForgeOSGetHooks();
        if (present)
            hooks.present = present;
        kitSetOsHooks(&hooks);
        VxTestBeginLibrary();
        CaptureLogs();
        errorsBefore = kitValidationErrorCount();
    }
    /* After the kit was shut down: no validation errors and no kit object left behind
     * since BeginGpuChecks; then the logs, the library, the host and the file layer go. */
    void EndGpuChecks()
    {
        EXPECT_EQ(kitValidationErrorCount(), errorsBefore) << "validation errors";
        EXPECT_EQ(CountLog("not removed before exitRenderer"), 0) << "kit objects leaked";
        ReleaseLogs();
        VxTestEndLibrary();
        kitSetOsHooks(nullptr);
        ForgeOSInitFileSystem(nullptr);
    }

    KitOsHooks hooks{};
    uint32_t errorsBefore = 0;
};
