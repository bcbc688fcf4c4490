/*
 * strat_test_support.h -- what the strat system's tests share: a fresh folder with the
 * game arena and the world services (the STRATS archive served from that folder, the
 * other archives from the generated sample world), programs assembled by stratasm from
 * their text and written there, a game database with their strat directory and index,
 * a recording fake of the sound calls, and the log captured at every level.
 */
#pragma once

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/levelmap.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/strat/filelist.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/levelstate.h"
#include "tests/source/csource/world/world_test_support.h"
#include "tools/mkdb/dbbuild.h"
#include "tools/stratasm/stratasm.h"

namespace strattest {

/* The sound calls as the strats made them. */
struct SoundLog {
    std::vector<std::string> loaded; /* names given to loadLevelSample, in order */
    struct Play {
        int slot, volume, third;
        const Strat *strat;
    };
    std::vector<Play> played;
    struct Move {
        int unused, handle;
        const Strat *strat;
    };
    std::vector<Move> moved;
    std::vector<int> stopped;
    std::vector<std::pair<int, int>> pitched; /* handle, pitch */
    int nextSlot = 5; /* slots handed out by the fake loader */
};

inline SoundLog &Sounds()
{
    static SoundLog log;
    return log;
}

inline int fakeLoadSample(const char *name)
{
    Sounds().loaded.push_back(name);
    return Sounds().nextSlot++;
}

inline int fakePlaySfx(int slot, int volume, int third, const Strat *strat)
{
    Sounds().played.push_back({slot, volume, third, strat});
    return slot + 1;
}

inline void fakeMoveSfx(int unused, int handle, const Strat *strat)
{
    Sounds().moved.push_back({unused, handle, strat});
}

inline void fakeStopSfx(int handle)
{
    Sounds().stopped.push_back(handle);
}

inline void fakeSetSfxPitch(int handle, vx_int16 pitch)
{
    Sounds().pitched.push_back({handle, pitch});
}

/* The world's test fixture (fresh folder, arenas, services, captured log) with the
 * STRATS archive served from the test's folder and the sound calls recorded. */
class StratTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        worldtest::Wad().overrides[STRAT_WAD_CONTEXT] = dir_;
        Sounds() = SoundLog();
        StratSound = {fakeLoadSample, fakePlaySfx, fakeMoveSfx, fakeStopSfx, fakeSetSfxPitch};
    }

    /* Assembles a program and writes FILE.BIN; its entries join the strat index. */
    void addProgram(const std::string &file, const std::string &text)
    {
        stratasm::Program p;
        std::string error;
        ASSERT_TRUE(stratasm::Assemble(text, &p, &error)) << error << "\n" << text;
        writeFile(file + ".BIN", std::string(p.bytes.begin(), p.bytes.end()));
        index_ += stratasm::IndexSql(p, file);
        directory_.push_back(file + ".BIN");
        programs_[file] = p;
    }
    /* One program of numbered cases, assembled as FILE.BIN: entry "CaseN" runs case N's
     * commands once, prints "doneN", then idles on its last line, one pass per tick. */
    void addCases(const std::string &file, const std::vector<std::string> &cases)
    {
        std::string text;
        for (size_t i = 0; i < cases.size(); i++)
            text += "entry Case" + std::to_string(i) + " M\n" + cases[i] + "\n    stPrint \"done" + std::to_string(i) +
                    "\"\nidle" + std::to_string(i) + ": stGoto idle" + std::to_string(i) + "\n";
        addProgram(file, text);
    }
    /* Case i's strat, solved and created. */
    Strat *make(int i, int mode = STRAT_MODE_PLAIN, Strat *parent = nullptr)
    {
        return create("Case" + std::to_string(i), mode, parent);
    }
    /* Runs the strat's commands of one tick by itself. */
    static void step(Strat *s)
    {
        s->flags &= ~STRAT_F_YIELD;
        stRunCommands(s);
    }
    /* A name in the strat directory without a file of ours (models, sounds, animations). */
    void addListed(const std::string &name) { directory_.push_back(name); }

    /* The game database of the programs and names given, the file list read from it,
     * and the strat system set up with a new pool. */
    void start()
    {
        std::ifstream in(TestSourceDir() + "/data/db/schema.sql");
        std::stringstream sql;
        sql << in.rdbuf();
        std::vector<std::string> names = directory_;
        /* The file list is grouped by first character, ascending. */
        std::stable_sort(names.begin(), names.end(),
                         [](const std::string &a, const std::string &b) { return a[0] < b[0]; });
        if (!names.empty()) {
            sql << "INSERT INTO StratDirectory (filename) VALUES ";
            for (size_t i = 0; i < names.size(); i++)
                sql << (i ? ", " : "") << "('" << names[i] << "')";
            sql << ";\n";
        }
        sql << index_;
        /* A test may start twice: the first start's database is closed before its file
         * is rewritten. */
        TARQDB_Close(g_TarqDatabase);
        g_TarqDatabase = nullptr;
        std::string error;
        ASSERT_TRUE(DBBUILD_FromText(path("strats.db"), sql.str(), &error)) << error;
        g_TarqDatabase = TARQDB_Open(path("strats.db").c_str());
        ASSERT_NE(g_TarqDatabase, nullptr);
        FILELIST_Load();
        FILELIST_BuildIndex();
        stInitStrategies(0);
    }

    /* Solves a strat by name and creates it (mode plain unless given). */
    Strat *create(const std::string &name, int mode = STRAT_MODE_PLAIN, Strat *parent = nullptr)
    {
        StratSolved solved = {0, 0, -1};
        vx_uint8 *body = stSolveStrat(name.c_str(), STRAT_SOLVE_LEVEL, &solved);
        if (!body)
            return nullptr;
        StratEntry entry = {body, solved.start, solved.varClass};
        return stAddStrategy(name.c_str(), &entry, nullptr, parent, nullptr, nullptr, mode, nullptr);
    }

    /* Lines logged that contain the text (and at that level when given). */
    static int logged(const std::string &text, int level = 0)
    {
        int n = 0;
        for (auto &l : CapturedLog())
            if (l.text.find(text) != std::string::npos && (level == 0 || l.level == level))
                n++;
        return n;
    }
    static std::string allLogs()
    {
        std::string out;
        for (auto &l : CapturedLog())
            out += std::to_string(l.level) + " " + l.category + ": " + l.text + "\n";
        return out;
    }

    std::string index_;
    std::vector<std::string> directory_;
    std::map<std::string, stratasm::Program> programs_;
};

/* Little-endian reads of a loaded program. */
inline vx_int32 I32(const vx_uint8 *p)
{
    return (vx_int32)((vx_uint32)p[0] | ((vx_uint32)p[1] << 8) | ((vx_uint32)p[2] << 16) | ((vx_uint32)p[3] << 24));
}
inline vx_uint32 U16(const vx_uint8 *p)
{
    return (vx_uint32)(p[0] | (p[1] << 8));
}

} // namespace strattest
