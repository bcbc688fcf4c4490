/*
 * tarqdb.cpp -- the game database over SQLite.
 */
#include "source/csource/app/tarqdb.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "source/csource/app/savemanager.h"
#include "vorlex/core/fw/vxdiag.h"

const char *const SupportedLanguages[TARQDB_LANGUAGES] = {"en", "de", "fr", "it", "es"};
int g_LanguageIndex = -1;
uint8_t g_PseudoLocalisation = 0;
TarqDatabase *g_TarqDatabase = NULL;

enum {
    Q_LOOKUP_TOKEN,
    Q_FIND_TOKENS,
    Q_PSEUDO,
    Q_ACHIEVEMENT_HASH,
    Q_TRACK_REMAP,
    Q_TRACK,
    Q_REMAP_MODE_NAME,
    Q_REMAP_MODE_COUNT,
    Q_STRAT_DIRECTORY_COUNT,
    Q_STRAT_DIRECTORY,
    Q_MAP_NAME,
    Q_SUBLEVEL_COUNT,
    Q_STRAT_INDEX,
    Q_BACKGROUND_CLEAR,
    Q_INTRO,
};

static const struct {
    const char *sql;
    int place;
} s_statements[TARQDB_STATEMENTS] = {
    {"SELECT value FROM LangTokens WHERE token = ?1 AND (lang = ?2 OR lang IS NULL) ORDER BY lang DESC LIMIT 1;",
     Q_LOOKUP_TOKEN},
    {"SELECT value FROM LangTokens WHERE token LIKE '%' || ?1 || '%' ORDER BY lang DESC;", Q_FIND_TOKENS},
    {"SELECT ?1;", Q_PSEUDO},
    {"SELECT hash, salt FROM AchievementHash;", Q_ACHIEVEMENT_HASH},
    {"SELECT t.track_id, t.file, t.start_sample, t.end_sample FROM Tracks AS t INNER JOIN TrackRemap AS tr ON "
     "tr.track_id = t.track_id WHERE tr.map_id = ?1 AND tr.mode_id = ?2;",
     Q_TRACK_REMAP},
    {"SELECT track_id, file, start_sample, end_sample FROM Tracks WHERE track_id = ?1;", Q_TRACK},
    {"SELECT t.value FROM LangTokens AS t INNER JOIN TrackRemapModes AS trm ON t.token = trm.token WHERE "
     "trm.mode_id = ?1;",
     Q_REMAP_MODE_NAME},
    {"SELECT COUNT(*) FROM TrackRemapModes;", Q_REMAP_MODE_COUNT},
    {"SELECT COUNT(filename) FROM StratDirectory;", Q_STRAT_DIRECTORY_COUNT},
    {"SELECT filename FROM StratDirectory;", Q_STRAT_DIRECTORY},
    {"SELECT name FROM MapInfo WHERE entry_id = ?1;", Q_MAP_NAME},
    {"SELECT `count` FROM MapInfo WHERE entry_id = ?1;", Q_SUBLEVEL_COUNT},
    {"SELECT name, file_name, pc, dummy, var_size FROM StratIndex WHERE name = ?1;", Q_STRAT_INDEX},
    {"SELECT (screen_red << 16) | (screen_green << 8) | (screen_blue << 0) AS screen_colour, (sky_red    << 16) | "
     "(sky_green    << 8) | (sky_blue    << 0) AS sky_colour, clear_screen FROM BackgroundClear WHERE `index` = "
     "?1;",
     Q_BACKGROUND_CLEAR},
    {"SELECT file, number, map, submap FROM `Intro` WHERE `index` = ?1;", Q_INTRO},
};

#define CAT "TARQDB"

/* Used when the system reports no preferred locale at all. */
static SDL_Locale s_defaultLocales[2] = {{"en", NULL}, {NULL, NULL}};

/* ---------------------------------------------------------------------------------- */
/* Open and close                                                                     */
/* ---------------------------------------------------------------------------------- */

void TARQDB_Reset(void)
{
    TARQDB_Close(g_TarqDatabase);
    g_TarqDatabase = NULL;
    g_LanguageIndex = -1;
    g_PseudoLocalisation = 0;
}

void TARQDB_Close(TarqDatabase *db)
{
    if (!db)
        return;
    for (int i = 0; i < TARQDB_STATEMENTS; i++)
        if (db->statements[i])
            sqlite3_finalize(db->statements[i]);
    if (db->db)
        sqlite3_close(db->db);
    if (db->locales && !db->ownLocales)
        SDL_free(db->locales);
    free(db);
}

TarqDatabase *TARQDB_Open(const char *path)
{
    static uint32_t s_opened;
    TarqDatabase *db = (TarqDatabase *)calloc(1, sizeof(TarqDatabase));
    if (!db)
        return NULL;
    /* Only a plain file: SQLite's open of a FIFO waits for a writer for ever, and a
     * device in the database's place has nothing to offer either. */
    struct stat st;
    if (path && stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        VxLog(VX_LOG_ERROR, CAT, "Error opening database: %s is not a file", path);
        free(db);
        return NULL;
    }
    db->serial = ++s_opened;
    if (!path || sqlite3_open_v2(path, &db->db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK) {
        VxLog(VX_LOG_ERROR, CAT, "Error opening database: %s",
              db->db ? sqlite3_errmsg(db->db) : "no database path");
        TARQDB_Close(db);
        return NULL;
    }
    for (int i = 0; i < TARQDB_STATEMENTS; i++) {
        sqlite3_stmt **place = &db->statements[s_statements[i].place];
        if (sqlite3_prepare_v2(db->db, s_statements[i].sql, -1, place, NULL) != SQLITE_OK) {
            VxLog(VX_LOG_ERROR, CAT, "Error preparing query: %s", sqlite3_errmsg(db->db));
            VxLog(VX_LOG_VERBOSE, CAT, "  %s", s_statements[i].sql);
            TARQDB_Close(db);
            return NULL;
        }
    }
    db->locales = SDL_GetPreferredLocales();
    if (!db->locales || !db->locales[0].language) {
        /* Without locale variables the system names no language: use English. */
        if (db->locales)
            SDL_free(db->locales);
        VxLog(VX_LOG_INFO, CAT, "No system language reported, using \"en\".");
        db->locales = s_defaultLocales;
        db->ownLocales = 1;
    }
    return db;
}

/* ---------------------------------------------------------------------------------- */
/* Queries                                                                            */
/* ---------------------------------------------------------------------------------- */

/* Each query resets its statement at its start, so that the texts of the previous run
 * stay valid until the same statement is used again. */
static sqlite3_stmt *beginQuery(TarqDatabase *db, int which)
{
    sqlite3_stmt *stmt = db->statements[which];
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return stmt;
}

/* The query's text with its values is logged at the verbose level; it is only worked
 * out when that level prints, since strat creation runs one query per strat. */
static int stepQuery(sqlite3_stmt *stmt, int logSql)
{
    if (logSql && VxLogLevelGet() >= VX_LOG_VERBOSE) {
        char *sql = sqlite3_expanded_sql(stmt);
        if (sql) {
            VxLog(VX_LOG_VERBOSE, CAT, "%s", sql);
            sqlite3_free(sql);
        }
    }
    return sqlite3_step(stmt);
}

static const char *columnText(sqlite3_stmt *stmt, int column)
{
    return (const char *)sqlite3_column_text(stmt, column);
}

static const char *errorText(TarqDatabase *db)
{
    return sqlite3_errmsg(db->db);
}

std::string TARQDB_GetLanguage(TarqDatabase *db)
{
    if (g_LanguageIndex >= 0 && g_LanguageIndex < TARQDB_LANGUAGES)
        return SupportedLanguages[g_LanguageIndex];
    if (db && db->locales && db->locales[0].language)
        return db->locales[0].language;
    return "en";
}

int TARQDB_GetLanguageIndex(TarqDatabase *db)
{
    if (!db)
        return 0;
    std::string language = TARQDB_GetLanguage(db);
    for (int i = 0; i < TARQDB_LANGUAGES; i++)
        if (language == SupportedLanguages[i])
            return i;
    return 0;
}

static void appendUtf8(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xF0 | ((cp >> 18) & 0x07));
        out += (char)(0x80 | ((cp >> 12) & 0x3F));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

/* Every code point twice, except line breaks and blanks. */
static std::string pseudoLocalise(const char *text, size_t length)
{
    std::string out;
    size_t i = 0;
    while (i < length) {
        uint8_t lead = (uint8_t)text[i++];
        uint32_t cp;
        int more;
        if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            more = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            more = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            more = 3;
        } else {
            cp = lead;
            more = 0;
        }
        if (i + (size_t)more > length)
            break; /* a sequence cut off by the end of the text */
        for (int k = 0; k < more; k++)
            cp = (cp << 6) | ((uint8_t)text[i++] & 0x3F);
        appendUtf8(out, cp);
        if (cp != 10 && cp != 11 && cp != 13 && cp != 32 && cp != 160)
            appendUtf8(out, cp);
    }
    return out;
}

const char *TARQDB_LookupToken(TarqDatabase *db, const char *token, size_t length)
{
    if (!db || !token || length == 0)
        return NULL;
    int len = (int)length;
    sqlite3_stmt *stmt = beginQuery(db, Q_LOOKUP_TOKEN);
    std::string language = TARQDB_GetLanguage(db);
    sqlite3_bind_text(stmt, 1, token, len, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, language.c_str(), -1, SQLITE_TRANSIENT);
    int rc = stepQuery(stmt, 1);
    if (rc == SQLITE_DONE) {
        VxLog(VX_LOG_DEBUG, CAT, "Unknown language token '%.*s'.", len, token);
        return NULL;
    }
    if (rc != SQLITE_ROW) {
        VxLog(VX_LOG_ERROR, CAT, "Error querying language token: %s", errorText(db));
        return NULL;
    }
    const char *text = columnText(stmt, 0);
    if (!g_PseudoLocalisation || !text)
        return text;

    std::string doubled = pseudoLocalise(text, (size_t)sqlite3_column_bytes(stmt, 0));
    sqlite3_stmt *pseudo = beginQuery(db, Q_PSEUDO);
    sqlite3_bind_text(pseudo, 1, doubled.data(), (int)doubled.size(), SQLITE_TRANSIENT);
    rc = stepQuery(pseudo, 1);
    if (rc == SQLITE_DONE) {
        VxLog(VX_LOG_DEBUG, CAT, "Unknown language token '%.*s'.", len, token);
        return NULL;
    }
    if (rc != SQLITE_ROW) {
        VxLog(VX_LOG_ERROR, CAT, "Error querying language token: %s", errorText(db));
        return NULL;
    }
    return columnText(pseudo, 0);
}

const char *TARQDB_GetText(TarqDatabase *db, const char *token)
{
    if (!token)
        return NULL;
    const char *text = TARQDB_LookupToken(db, token, strlen(token));
    return text ? text : token;
}

const char *GetDbText(const char *token)
{
    return TARQDB_GetText(g_TarqDatabase, token);
}

std::vector<std::string> TARQDB_FindTokens(TarqDatabase *db, const char *text, size_t length)
{
    std::vector<std::string> result;
    if (!db || !text || length == 0)
        return result;
    sqlite3_stmt *stmt = beginQuery(db, Q_FIND_TOKENS);
    sqlite3_bind_text(stmt, 1, text, (int)length, SQLITE_TRANSIENT);
    int rc = stepQuery(stmt, 1);
    while (rc == SQLITE_ROW) {
        const char *value = columnText(stmt, 0);
        result.emplace_back(value ? value : "");
        rc = sqlite3_step(stmt);
    }
    if (rc != SQLITE_DONE)
        VxLog(VX_LOG_ERROR, CAT, "Error querying language tokens: %s", errorText(db));
    return result;
}

int TARQDB_CheckAchievementHash(TarqDatabase *db, std::vector<uint8_t> &&file)
{
    std::vector<uint8_t> bytes = std::move(file);
    file.clear();
    file.shrink_to_fit();
    if (!db || bytes.empty())
        return 0;
    sqlite3_stmt *stmt = beginQuery(db, Q_ACHIEVEMENT_HASH);
    int rc = stepQuery(stmt, 0);
    if (rc == SQLITE_DONE) {
        VxLog(VX_LOG_WARNING, CAT, "No entries in AchievementHash.");
        return 0;
    }
    if (rc != SQLITE_ROW) {
        VxLog(VX_LOG_ERROR, CAT, "Error querying AchievementHash.");
        return 0;
    }
    const uint8_t *hash = (const uint8_t *)sqlite3_column_blob(stmt, 0);
    int hashBytes = sqlite3_column_bytes(stmt, 0);
    const uint8_t *salt = (const uint8_t *)sqlite3_column_blob(stmt, 1);
    int saltBytes = sqlite3_column_bytes(stmt, 1);
    if (sqlite3_column_type(stmt, 0) == SQLITE_NULL || sqlite3_column_type(stmt, 1) == SQLITE_NULL ||
        hashBytes < 8) {
        VxLog(VX_LOG_WARNING, CAT, "Missing entries in AchievementHash.");
        return 0;
    }
    bytes.insert(bytes.begin(), salt, salt + saltBytes);
    uint64_t expected = 0;
    for (int i = 7; i >= 0; i--)
        expected = (expected << 8) | hash[i];
    int match = HashFnv1_64(bytes.data(), bytes.size()) == expected;
    return match;
}

const char *TARQDB_GetTrack(TarqDatabase *db, int mode, uint32_t number, int32_t *track_id,
                            int32_t *start_sample, int32_t *end_sample)
{
    if (!db)
        return NULL;
    sqlite3_stmt *stmt;
    if (mode >= 0) {
        stmt = beginQuery(db, Q_TRACK_REMAP);
        sqlite3_bind_int64(stmt, 1, number);
        sqlite3_bind_int(stmt, 2, mode);
    } else {
        stmt = beginQuery(db, Q_TRACK);
        sqlite3_bind_int64(stmt, 1, number);
    }
    int rc = stepQuery(stmt, 1);
    if (rc == SQLITE_DONE) {
        VxLog(VX_LOG_WARNING, CAT, "Unknown track for mode(%d, %d)", mode, (int)number);
        return NULL;
    }
    if (rc != SQLITE_ROW) {
        VxLog(VX_LOG_ERROR, CAT, "Error querying track for mode(%d, %d): %s", mode, (int)number, errorText(db));
        return NULL;
    }
    int32_t id = sqlite3_column_int(stmt, 0);
    if (track_id && id < 0) {
        VxLog(VX_LOG_ERROR, CAT, "Invalid track mapping %d for mode(%d, %d)", id, mode, (int)number);
        return NULL;
    }
    if (track_id)
        *track_id = id;
    if (start_sample)
        *start_sample = sqlite3_column_int(stmt, 2);
    if (end_sample)
        *end_sample = sqlite3_column_int(stmt, 3);
    return columnText(stmt, 1);
}

int TARQDB_GetTrackRemapModeCount(TarqDatabase *db)
{
    if (!db)
        return -1;
    sqlite3_stmt *stmt = beginQuery(db, Q_REMAP_MODE_COUNT);
    int rc = stepQuery(stmt, 1);
    if (rc == SQLITE_DONE) {
        VxLog(VX_LOG_ERROR, CAT, "No track remap modes found.");
        return -1;
    }
    if (rc != SQLITE_ROW) {
        VxLog(VX_LOG_ERROR, CAT, "Error querying remap modes: %s", errorText(db));
        return -1;
    }
    return sqlite3_column_int(stmt, 0);
}

const char *TARQDB_GetTrackRemapModeName(TarqDatabase *db, int mode)
{
    if (!db)
        return NULL;
    sqlite3_stmt *stmt = beginQuery(db, Q_REMAP_MODE_NAME);
    sqlite3_bind_int(stmt, 1, mode);
    int rc = stepQuery(stmt, 1);
    if (rc == SQLITE_DONE) {
        VxLog(VX_LOG_WARNING, CAT, "Invalid remap mode.");
        return NULL;
    }
    if (rc != SQLITE_ROW) {
        VxLog(VX_LOG_ERROR, CAT, "Error querying remap mode %d: %s", mode, errorText(db));
        return NULL;
    }
    return columnText(stmt, 0);
}

int TARQDB_GetStratDirectoryCount(TarqDatabase *db)
{
    if (!db)
        return -1;
    sqlite3_stmt *stmt = beginQuery(db, Q_STRAT_DIRECTORY_COUNT);
    int rc = stepQuery(stmt, 1);
    if (rc == SQLITE_DONE) {
        VxLog(VX_LOG_ERROR, CAT, "No strat directory entries found.");
        return -1;
    }
    if (rc != SQLITE_ROW) {
        VxLog(VX_LOG_ERROR, CAT, "Error strat directory entries: %s", errorText(db));
        return -1;
    }
    return sqlite3_column_int(stmt, 0);
}

int TARQDB_ForEachStratDirectoryEntry(TarqDatabase *db, TarqStratEntryFn *fn, void *user)
{
    if (!db || !fn)
        return -1;
    sqlite3_stmt *stmt = beginQuery(db, Q_STRAT_DIRECTORY);
    int index = 0;
    int rc = stepQuery(stmt, 1);
    while (rc == SQLITE_ROW) {
        const char *name = columnText(stmt, 0);
        fn(db, user, index++, name ? name : "");
        rc = sqlite3_step(stmt);
    }
    if (rc != SQLITE_DONE) {
        VxLog(VX_LOG_ERROR, CAT, "Error querying strat entries at index %d: %s", index, errorText(db));
        return -1;
    }
    return 0;
}

const char *TARQDB_GetMapName(TarqDatabase *db, int level)
{
    if (!db)
        return NULL;
    sqlite3_stmt *stmt = beginQuery(db, Q_MAP_NAME);
    sqlite3_bind_int64(stmt, 1, level);
    int rc = stepQuery(stmt, 1);
    if (rc == SQLITE_DONE) {
        VxLog(VX_LOG_WARNING, CAT, "Unknown level number %d.", level);
        return NULL;
    }
    if (rc != SQLITE_ROW) {
        VxLog(VX_LOG_ERROR, CAT, "Error querying level name: %s", errorText(db));
        return NULL;
    }
    return columnText(stmt, 0);
}

int TARQDB_GetSublevelCount(TarqDatabase *db, int level)
{
    if (!db)
        return 0;
    sqlite3_stmt *stmt = beginQuery(db, Q_SUBLEVEL_COUNT);
    sqlite3_bind_int64(stmt, 1, level);
    int rc = stepQuery(stmt, 1);
    if (rc == SQLITE_DONE) {
        VxLog(VX_LOG_WARNING, CAT, "Unknown level number %d.", level);
        return 0;
    }
    if (rc != SQLITE_ROW) {
        VxLog(VX_LOG_ERROR, CAT, "Error querying sublevel count for %u: %s", (unsigned)level, errorText(db));
        return 0;
    }
    return sqlite3_column_int(stmt, 0);
}

int TARQDB_IsDemoRoom(TarqDatabase *db, int level)
{
    if (!db || !db->db)
        return 0;
    /* A game's own database has no such table: the query does not prepare, and every
     * level it lists is one to play. */
    sqlite3_stmt *stmt = NULL;
    if (sqlite3_prepare_v2(db->db, "SELECT 1 FROM DemoRooms WHERE entry_id = ?1;", -1, &stmt, NULL) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return 0;
    }
    sqlite3_bind_int64(stmt, 1, level);
    const int found = stepQuery(stmt, 1) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return found;
}

int TARQDB_GetStratIndex(TarqDatabase *db, const char *name, StratIndexEntry *entry)
{
    if (!db || !name || !entry)
        return -1;
    sqlite3_stmt *stmt = beginQuery(db, Q_STRAT_INDEX);
    sqlite3_bind_text(stmt, 1, name, -1, SQLITE_TRANSIENT);
    int rc = stepQuery(stmt, 1);
    if (rc == SQLITE_DONE) {
        VxLog(VX_LOG_WARNING, CAT, "Unknown strat '%s'.", name);
        return -1;
    }
    if (rc != SQLITE_ROW) {
        VxLog(VX_LOG_ERROR, CAT, "Error querying strat '%s': %s", name, errorText(db));
        return -1;
    }
    const char *stratName = columnText(stmt, 0);
    const char *fileName = columnText(stmt, 1);
    /* Bounded copies: the rest of each field zero-filled, no terminator when full. */
    memset(entry, 0, sizeof *entry);
    if (stratName)
        memcpy(entry->name, stratName, strnlen(stratName, sizeof entry->name));
    if (fileName)
        memcpy(entry->file_name, fileName, strnlen(fileName, sizeof entry->file_name));
    entry->pc = (int16_t)sqlite3_column_int(stmt, 2);
    entry->dummy = (uint8_t)sqlite3_column_int(stmt, 3);
    entry->var_size = (uint8_t)sqlite3_column_int(stmt, 4);
    return 1;
}

int TARQDB_GetBackgroundClear(TarqDatabase *db, int index, int32_t *screen_colour, int32_t *sky_colour,
                              int32_t *clear_screen)
{
    int rc = SQLITE_ERROR;
    if (db) {
        sqlite3_stmt *stmt = beginQuery(db, Q_BACKGROUND_CLEAR);
        sqlite3_bind_int(stmt, 1, index);
        rc = stepQuery(stmt, 1);
        if (rc == SQLITE_ROW) {
            if (screen_colour)
                *screen_colour = sqlite3_column_int(stmt, 0);
            if (sky_colour)
                *sky_colour = sqlite3_column_int(stmt, 1);
            if (clear_screen)
                *clear_screen = sqlite3_column_int(stmt, 2);
            return 0;
        }
        if (rc == SQLITE_DONE)
            VxLog(VX_LOG_WARNING, CAT, "Unknown background %d.", index);
        else
            VxLog(VX_LOG_ERROR, CAT, "Error querying background %d: %s", index, errorText(db));
    }
    if (screen_colour)
        *screen_colour = 0;
    if (sky_colour)
        *sky_colour = 0;
    if (clear_screen)
        *clear_screen = 1;
    return -1;
}

int TARQDB_GetIntro(TarqDatabase *db, int index, const char **file, int32_t *number, int32_t *map,
                    int32_t *submap)
{
    if (!db)
        return -1;
    sqlite3_stmt *stmt = beginQuery(db, Q_INTRO);
    sqlite3_bind_int(stmt, 1, index);
    int rc = stepQuery(stmt, 1);
    if (rc == SQLITE_DONE) {
        VxLog(VX_LOG_WARNING, CAT, "Unknown intro %d.", index);
        return -1;
    }
    if (rc != SQLITE_ROW) {
        VxLog(VX_LOG_ERROR, CAT, "Error querying intro %d: %s", index, errorText(db));
        return -1;
    }
    if (number)
        *number = sqlite3_column_int(stmt, 1);
    if (map)
        *map = sqlite3_column_int(stmt, 2);
    if (submap)
        *submap = sqlite3_column_int(stmt, 3);
    if (file)
        *file = columnText(stmt, 0);
    return 0;
}
