/*
 * dbbuild.cpp -- the game database writer.
 */
#include "tools/mkdb/dbbuild.h"

#include <sqlite3.h>
#include <stdio.h>

#include <fstream>
#include <sstream>

static bool fail(std::string *error, const std::string &text)
{
    if (error)
        *error = text;
    return false;
}

bool DBBUILD_FromText(const std::string &out, const std::string &sql, std::string *error)
{
    std::string temp = out + ".tmp";
    remove(temp.c_str());
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return fail(error, "cannot create " + temp + ": " + why);
    }
    std::string script = "BEGIN;\n" + sql + "\nCOMMIT;\n";
    char *message = nullptr;
    int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message);
    std::string why = message ? message : "";
    sqlite3_free(message);
    if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK)
        rc = SQLITE_ERROR, why = "cannot close the database";
    if (rc != SQLITE_OK) {
        remove(temp.c_str());
        return fail(error, "SQL error: " + why);
    }
    if (rename(temp.c_str(), out.c_str()) != 0) {
        remove(temp.c_str());
        return fail(error, "cannot write " + out);
    }
    return true;
}

bool DBBUILD_FromFiles(const std::string &out, const std::vector<std::string> &files, std::string *error)
{
    std::string sql;
    for (const std::string &file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return fail(error, "cannot read " + file);
        std::stringstream text;
        text << in.rdbuf();
        sql += "-- " + file + "\n" + text.str() + "\n";
    }
    return DBBUILD_FromText(out, sql, error);
}
