/*
 * scenecmd.h -- vxdata's scene-database commands: model, material and actor files made
 * from small JSON descriptions, and the conversion of such files between encodings.
 */
#pragma once

#include <string>
#include <vector>

/* The commands' lines of the usage text. */
extern const char *const SceneUsage;

/* Runs command when it is one of the scene commands (model, material, actor) and sets
 * *handled; the exit status (0 done, 1 a file failed, 2 bad arguments). */
int SceneCommand(const std::string &command, const std::vector<std::string> &args, bool *handled);

/* Converts a model (0xFACE), material (6) or actor (1) file into mode; false for other
 * file types. */
bool SceneConvert(unsigned file_type, const char *in, const char *out, int mode);
