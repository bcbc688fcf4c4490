-- The game database: every table and column the game reads. The game opens it
-- read-only; texts are UTF-8, integers are read as signed 32-bit values.

-- Localised texts. lang is a code of the supported languages ("en", "de", "fr", "it",
-- "es") or NULL for a text that stands in for every language without its own row.
CREATE TABLE LangTokens (
    token TEXT NOT NULL,
    lang  TEXT,
    value TEXT NOT NULL
);
CREATE INDEX LangTokensByToken ON LangTokens (token, lang);

-- Expected digest of the achievements configuration: the first 8 bytes of hash,
-- little-endian, are the FNV-1 64 hash of salt followed by the file (first row only).
CREATE TABLE AchievementHash (
    hash BLOB,
    salt BLOB
);

-- Music: files in the music folder with their loop points, remapped per level and
-- music mode; each mode's display name is a LangTokens token.
CREATE TABLE Tracks (
    track_id     INTEGER PRIMARY KEY CHECK (track_id >= 0),
    file         TEXT NOT NULL,
    start_sample INTEGER NOT NULL,
    end_sample   INTEGER NOT NULL
);
CREATE TABLE TrackRemap (
    track_id INTEGER NOT NULL,
    map_id   INTEGER NOT NULL,
    mode_id  INTEGER NOT NULL
);
CREATE TABLE TrackRemapModes (
    mode_id INTEGER NOT NULL,
    token   TEXT NOT NULL
);

-- Strat programs: the file directory in row order, and the entry points by name.
CREATE TABLE StratDirectory (
    filename TEXT NOT NULL
);
CREATE TABLE StratIndex (
    name      TEXT NOT NULL,     -- at most 24 characters
    file_name TEXT NOT NULL,     -- at most 8 characters
    pc        INTEGER NOT NULL,  -- entry program counter, signed 16-bit
    dummy     INTEGER NOT NULL,  -- 0..255
    var_size  INTEGER NOT NULL   -- variable-block size class, 0..255
);

-- Levels: name and number of sub-levels by level number.
CREATE TABLE MapInfo (
    entry_id INTEGER NOT NULL,
    name     TEXT NOT NULL,
    `count`  INTEGER NOT NULL
);

-- Levels whose maps in this game folder are only the room a recorded demo replays in:
-- the island names them, but they are no level to play or to be sent to.
CREATE TABLE DemoRooms (
    entry_id INTEGER NOT NULL
);

-- Background colours of the screen and the sky, 0..255 per channel.
CREATE TABLE BackgroundClear (
    `index`      INTEGER NOT NULL,
    screen_red   INTEGER NOT NULL,
    screen_green INTEGER NOT NULL,
    screen_blue  INTEGER NOT NULL,
    sky_red      INTEGER NOT NULL,
    sky_green    INTEGER NOT NULL,
    sky_blue     INTEGER NOT NULL,
    clear_screen INTEGER NOT NULL
);

-- In-engine intro cut-scenes.
CREATE TABLE `Intro` (
    `index` INTEGER NOT NULL,
    file    TEXT NOT NULL,
    number  INTEGER NOT NULL,
    map     INTEGER NOT NULL,
    submap  INTEGER NOT NULL
);
