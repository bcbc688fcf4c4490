/*
 * forgeos.h -- the rendering kit's file-system start and end, called by the platform
 * layer once its paths exist (the kit resolves its resource folders from them).
 */
#pragma once

struct PlatformContext;

typedef struct ForgeOSFileSystemInfo {
    const char *appName;
    struct PlatformContext *platform;
} ForgeOSFileSystemInfo;

/* Starts the kit's file system; 1 on success. */
int ForgeOSInitFileSystem(const ForgeOSFileSystemInfo *info);
void ForgeOSExitFileSystem(void);
