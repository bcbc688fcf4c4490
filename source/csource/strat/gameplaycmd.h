/*
 * gameplaycmd.h -- the gameplay command families (hero movement, collectables, waypoints,
 * camera and lights, level ends) as one entry into the command table and one into the
 * game's reset, so that adding a family touches only this module.
 */
#pragma once

/* Registers the opcodes of every gameplay family (run by stBuildCommandTable). */
void stRegisterGameplayCommands(void);
/* Every gameplay module's state back to program start (hero movement, collectables,
 * progress codes, boss trackers, the level-end calls). */
void GAMEPLAY_ResetModules(void);
