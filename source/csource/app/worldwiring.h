/*
 * worldwiring.h -- the world loaders' services taken from the game's platform layer.
 */
#pragma once

/* Installs the platform layer's arenas, WAD selection, wad file system and game-data
 * path (after PLATFORM_Init), keeping the links already installed. */
void WORLD_UsePlatform(void);
