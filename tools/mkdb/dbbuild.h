/*
 * dbbuild.h -- writes an SQLite game database from readable SQL: the whole text runs in
 * one transaction into a temporary file, which replaces the output only when every
 * statement succeeded. Used by the mkdb tool and by the tests' fixtures.
 *
 * Platform services: SQLite 3, the host's C library (read, rename, remove).
 */
#pragma once

#include <string>
#include <vector>

/* Runs the SQL text into a new database at `out`; true, or false with the cause. */
bool DBBUILD_FromText(const std::string &out, const std::string &sql, std::string *error);
/* The same with the concatenated contents of the files, in the order given. */
bool DBBUILD_FromFiles(const std::string &out, const std::vector<std::string> &files, std::string *error);
