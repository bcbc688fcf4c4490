/*
 * onefile.cpp -- the one-file reader and the missing-file list.
 */
#include "source/csource/app/onefile.h"

#include <SDL.h>
#include <stdio.h>
#include <string.h>

#include "source/csource/app/gameproc.h"
#include "source/csource/app/platformlayer.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"

static OneFileServices s_services;
static FILE *s_file;
static long s_length; /* of the open file */
static char s_name[FILE_NAME_SIZE];
static FILE *s_missing;

void FILE_SetServices(const OneFileServices *services)
{
    if (services)
        s_services = *services;
    else
        memset(&s_services, 0, sizeof s_services);
}

static void listMissing(const char *path)
{
    if (!s_missing) {
        /* Beside the log and the settings, whatever folder the game was started from. */
        const char *list = s_services.missingListPath ? s_services.missingListPath()
                           : g_platform ? PLATFORM_MakePath(g_platform, PLATFORM_PATH_CONFDIR, FILE_MISSING_LIST)
                                        : FILE_MISSING_LIST;
        if (list)
            s_missing = fopen(list, "w+");
    }
    if (!s_missing)
        return;
    int level = s_services.level ? *s_services.level : g_levelNumber;
    int subLevel = s_services.subLevel ? *s_services.subLevel : g_subLevel;
    fprintf(s_missing, "%d:%d - %s\n", level, subLevel, path);
    fflush(s_missing);
}

int FILE_Open(const char *name)
{
    if (!name)
        return 0;
    const char *path = s_services.dataPath ? s_services.dataPath(name)
                       : g_platform        ? PLATFORM_MakePath(g_platform, PLATFORM_PATH_GDATA, name)
                                           : name;
    if (!path)
        return 0;
    /* The path may live in a scratch buffer that the log reuses: keep a copy. */
    char full[FILE_NAME_SIZE];
    SDL_strlcpy(full, path, sizeof full);
    if (s_file) {
        VxLog(VX_LOG_WARNING, "FILE", "Attempting to open %s, file %s not closed!", full, s_name);
        FILE_Close();
    }
    VxLog(VX_LOG_VERBOSE, "TARQ", "Opening: %s", full);
    FILE *fp = VxHostFileOpen(full, "rb");
    if (!fp) {
        /* The old developer line goes to the log: standard output belongs to the
         * headless tools that print results there. */
        VxLog(VX_LOG_DEBUG, "FILE", "we have a file load error man");
        listMissing(full);
        VxLog(VX_LOG_ERROR, "FILE", "Couldn't open file: \"%s\"", full);
        return 0;
    }
    long length = -1;
    if (fseek(fp, 0, SEEK_END) == 0)
        length = ftell(fp);
    fseek(fp, 0, SEEK_SET);
    s_file = fp;
    s_length = length;
    SDL_strlcpy(s_name, full, sizeof s_name);
    if (length <= 3) {
        FILE_Close();
        VxLog(VX_LOG_WARNING, "FILE", "%%Zero length file: \"%s\"", full);
        VxLog(VX_LOG_ERROR, "FILE", "Couldn't open file: \"%s\"", full);
        return 0;
    }
    return 1;
}

size_t FILE_Read(void *buffer, size_t count)
{
    if (!s_file || !buffer)
        return 0;
    /* A short read leaves the rest of the buffer as it was; the loaders check their
     * own records by the count. */
    return fread(buffer, 1, count, s_file);
}

size_t FILE_Remaining(void)
{
    if (!s_file)
        return 0;
    const long at = ftell(s_file);
    return at >= 0 && at < s_length ? (size_t)(s_length - at) : 0;
}

int FILE_Close(void)
{
    if (s_file)
        fclose(s_file);
    s_file = NULL;
    s_length = 0;
    s_name[0] = '\0';
    return 1;
}

const char *FILE_CurrentName(void)
{
    return s_name;
}

void FILE_Shutdown(void)
{
    FILE_Close();
    if (s_missing)
        fclose(s_missing);
    s_missing = NULL;
}

void FILE_Reset(void)
{
    FILE_Shutdown();
    FILE_SetServices(NULL);
}

int CUTSCENE_OpenFile(const char *name)
{
    return FILE_Open(name);
}

int CUTSCENE_CloseFile(void)
{
    return FILE_Close();
}
