/*
 * tarqdb.h -- the game database `tarq.db`: localised texts of every language, music
 * tracks and their remapping per level and music mode, the strat file directory and
 * strat index, level names and sub-level counts, background colours, in-engine intro
 * records and the expected digest of the achievements configuration.
 *
 * The database is opened read-only once and all look-ups go through fifteen statements
 * prepared at open time; every outside value is bound as a parameter. Texts returned
 * point into the statement's result and stay valid until the same statement is used
 * again (each query resets its statement at its start) or the handle is closed:
 * callers copy what they keep. Texts of the database are data, never format strings.
 *
 * Platform services, all in one place: SQLite 3 (read-only connection, prepared
 * statements, expanded SQL for the log), SDL2's preferred-locale list (with "en" when
 * the system reports none), the levelled log (category "TARQDB"; every query logs its
 * expanded SQL at level 5).
 */
#pragma once

#include <SDL.h>
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

#define TARQDB_STATEMENTS 15
#define TARQDB_LANGUAGES 5

typedef struct TarqDatabase {
    sqlite3 *db;
    sqlite3_stmt *statements[TARQDB_STATEMENTS];
    SDL_Locale *locales; /* the system's preferred locales, ended by an empty pair */
    int ownLocales;      /* 1: `locales` is our own "en" list, not SDL's */
    uint32_t serial;     /* different for every database opened in this run */
} TarqDatabase;

/* One entry of the strat index. Both names are not terminated when the text fills them. */
typedef struct StratIndexEntry {
    char name[24];
    char file_name[8];
    int16_t pc;
    uint8_t dummy;
    uint8_t var_size;
} StratIndexEntry;

/* "en", "de", "fr", "it", "es": positions are the language indices. */
extern const char *const SupportedLanguages[TARQDB_LANGUAGES];
/* The language in use: an index of SupportedLanguages, -1 until start-up sets it. */
extern int g_LanguageIndex;
/* Pseudo-localisation: every looked-up text has its characters doubled. */
extern uint8_t g_PseudoLocalisation;
/* The handle of the run, opened by start-up (GetDbText reads it). */
extern TarqDatabase *g_TarqDatabase;
/* Closes the game's database and clears the language choice, as at program start. */
void TARQDB_Reset(void);

TarqDatabase *TARQDB_Open(const char *path); /* handle, or null on any failure (logged) */
void TARQDB_Close(TarqDatabase *db);         /* null allowed */

std::string TARQDB_GetLanguage(TarqDatabase *db); /* code of the language in use */
int TARQDB_GetLanguageIndex(TarqDatabase *db);    /* its index, 0 when not supported */

/* Localised text of a token, or the token itself when there is none. */
const char *TARQDB_GetText(TarqDatabase *db, const char *token);
/* TARQDB_GetText on the run's handle. */
const char *GetDbText(const char *token);
/* Localised text of a token given as pointer and length; null when there is none. */
const char *TARQDB_LookupToken(TarqDatabase *db, const char *token, size_t length);
/* Texts of every token containing the search text, in every language. */
std::vector<std::string> TARQDB_FindTokens(TarqDatabase *db, const char *text, size_t length);
/* 1 when the salted FNV-1 64 digest of the file matches the stored one; file is consumed. */
int TARQDB_CheckAchievementHash(TarqDatabase *db, std::vector<uint8_t> &&file);

/* Music file of a track: mode >= 0 remaps level `number` for that music mode, mode < 0
 * takes `number` as the track id. Null when unknown. Outputs may be null. */
const char *TARQDB_GetTrack(TarqDatabase *db, int mode, uint32_t number, int32_t *track_id,
                            int32_t *start_sample, int32_t *end_sample);
int TARQDB_GetTrackRemapModeCount(TarqDatabase *db);           /* -1 on failure */
const char *TARQDB_GetTrackRemapModeName(TarqDatabase *db, int mode); /* null when unknown */

typedef void TarqStratEntryFn(TarqDatabase *db, void *user, int index, const char *file_name);
int TARQDB_GetStratDirectoryCount(TarqDatabase *db); /* -1 on failure */
/* Calls fn for every row in order; 0 at the end, -1 on failure or a null fn. */
int TARQDB_ForEachStratDirectoryEntry(TarqDatabase *db, TarqStratEntryFn *fn, void *user);

const char *TARQDB_GetMapName(TarqDatabase *db, int level);  /* null when unknown */
int TARQDB_GetSublevelCount(TarqDatabase *db, int level);    /* 0 when unknown */
/* 1 when the database names the level's maps a room that only a recorded demo plays in
 * (table DemoRooms), not a level to play; 0 otherwise, also for a database without that
 * table, whose levels are all played. Prepared on each call, outside the fifteen. */
int TARQDB_IsDemoRoom(TarqDatabase *db, int level);
/* 1 found, -1 unknown or failure. */
int TARQDB_GetStratIndex(TarqDatabase *db, const char *name, StratIndexEntry *entry);
/* 0, or -1 with screen 0, sky 0, clear 1. Colours are 0xRRGGBB. */
int TARQDB_GetBackgroundClear(TarqDatabase *db, int index, int32_t *screen_colour,
                              int32_t *sky_colour, int32_t *clear_screen);
/* 0, or -1 (outputs untouched). */
int TARQDB_GetIntro(TarqDatabase *db, int index, const char **file, int32_t *number, int32_t *map,
                    int32_t *submap);
