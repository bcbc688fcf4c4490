#include "tests/platform/forge/kit_fixture.h"

#include <SDL.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "platform/forge/kit_os_default.h"

namespace {

std::vector<std::string> g_log;
std::mutex g_logMutex; /* the kit logs from its loader thread and the tests' own threads */

void Capture(void *, int, SDL_LogPriority priority, const char *message)
{
    if (priority >= SDL_LOG_PRIORITY_WARN) {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_log.emplace_back(message);
    }
    if (priority >= SDL_LOG_PRIORITY_WARN && getenv("KIT_TEST_VERBOSE"))
        fprintf(stderr, "%s\n", message);
}

} // namespace

void KitTestEnvironment()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    /* The loader complains without a runtime folder; give it a private one. */
    char tmpl[] = "/tmp/kit-runtime-XXXXXX";
    if (mkdtemp(tmpl)) {
        chmod(tmpl, 0700);
        setenv("XDG_RUNTIME_DIR", tmpl, 0);
    }
    setenv("KIT_VALIDATION", "1", 0);
    setenv("KIT_SHADER_DIR", KIT_TEST_SHADER_DIR, 0);
    const char *lvp = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    if (access(lvp, R_OK) == 0)
        setenv("VK_ICD_FILENAMES", lvp, 0);
    /* Keep Mesa's software driver loaded for the whole run, so that what it allocates
     * and never frees is reported under its name (and suppressed) rather than as an
     * unknown module once the Vulkan loader has closed it. */
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_GLOBAL);
    SDL_LogSetOutputFunction(Capture, nullptr);
    kitSetOsHooks(kitDefaultOsHooks());
}

std::vector<std::string> &KitTestLog()
{
    return g_log;
}

int KitTestLogCount(const std::string &text)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    int n = 0;
    for (const std::string &line : g_log)
        if (line.find(text) != std::string::npos)
            n++;
    return n;
}

Shader *KitLoadShader(Renderer *renderer, const char *vert, const char *frag)
{
    ShaderLoadDesc d{};
    d.mStages[SHADER_STAGE_VERT].pFileName = vert;
    d.mStages[SHADER_STAGE_FRAG].pFileName = frag;
    Shader *s = nullptr;
    addShader(renderer, &d, &s);
    return s;
}

void KitTest::StartKit(bool threadless)
{
    KitTestEnvironment();
    /* Mesa keeps its shader cache under XDG_CACHE_HOME, which the folder fixture moved. */
    if (const char *cache = getenv("XDG_CACHE_HOME"))
        std::filesystem::create_directories(cache);
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_log.clear();
    }
    errorsBefore = kitValidationErrorCount();
    initRenderer("kit-test", nullptr, &renderer);
    ASSERT_NE(renderer, nullptr) << "no Vulkan device";
    QueueDesc qd{};
    addQueue(renderer, &qd, &queue);
    ASSERT_NE(queue, nullptr);
    ResourceLoaderDesc ld{};
    ld.mSingleThreaded = threadless;
    initResourceLoaderInterface(renderer, &ld);
}

void KitTest::StopKit()
{
    if (!renderer)
        return;
    exitResourceLoaderInterface(renderer);
    removeQueue(renderer, queue);
    MemoryStats stats = getMemoryStats(renderer);
    EXPECT_EQ(stats.liveAllocations, 0u) << "device memory leaked";
    exitRenderer(renderer);
    EXPECT_EQ(KitTestLogCount("not removed before exitRenderer"), 0) << "kit objects leaked";
    renderer = nullptr;
    EXPECT_EQ(kitValidationErrorCount(), errorsBefore) << "validation errors";
}
