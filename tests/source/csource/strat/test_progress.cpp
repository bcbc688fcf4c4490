/* The progress record and passwords: a sweep of progress states round-trips through the
 * password, the rejection rules (each leaving the player's progress as it was), the
 * malformed codes, the fixed codes and the three-step sequence, the secret-level rule,
 * and the record's bytes after a password and two codes. */
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "source/csource/app/save.h"
#include "source/csource/strat/progress.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/world/levelstate.h"
#include "tests/source/csource/game_test_support.h"

namespace {

int g_saves;

class Progress : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_saves = 0;
        ProgressSaveOptions = [] { return ++g_saves, 0; };
    }
    /* A state: words 0..last done (creatures 6 on ordinary levels), resume index,
     * jigsaw pieces by bit. */
    static void state(int last, int resume, unsigned pieces)
    {
        for (int i = 0; i < PROGRESSBLOCK_LEVEL_WORD_COUNT; i++)
            ProgressSetLevelWord(&g_progress, i, 0);
        for (int i = 0; i <= last && last >= 0; i++)
            ProgressSetLevelWord(&g_progress, i, (vx_uint16)(LEVEL_WORD_DONE | (i % 5 < 3 ? 6 : 0)));
        for (int i = 0; i < 8; i++)
            PlayerControl[i] = (pieces >> i) & 1;
        CurrentLevelIndex = resume;
    }
    static std::string password()
    {
        return std::string((const char *)PROGRESS_EncodePassword());
    }
    static int decode(const std::string &symbols)
    {
        return PROGRESS_DecodePassword((const vx_uint8 *)symbols.c_str());
    }
    /* Digits "1".."4" to symbols. */
    static std::string code(const char *digits)
    {
        std::string s(digits);
        for (char &c : s)
            c = (char)(c - '0');
        return s;
    }
    static int lastDone()
    {
        int last = 0;
        for (int i = 0; i < PROGRESS_PASSWORD_LEVELS; i++)
            if (ProgressGetLevelWord(&g_progress, i) & LEVEL_WORD_DONE)
                last = i;
        return last;
    }
    /* Everything a password may touch, to compare before and after. */
    struct Snapshot {
        ProgressBlock block;
        vx_int32 control[PLAYER_CONTROL_COUNT];
        vx_int32 world, subLevel, index, lives, sequence;
        vx_int32 codes[CODE_FLAG_COUNT];
        bool operator==(const Snapshot &o) const { return memcmp(this, &o, sizeof *this) == 0; }
    };
    static Snapshot snapshot()
    {
        Snapshot s;
        memset(&s, 0, sizeof s);
        s.block = g_progress;
        memcpy(s.control, PlayerControl, sizeof s.control);
        s.world = CurrentWorld;
        s.subLevel = CurrentSubLevel;
        s.index = CurrentLevelIndex;
        s.lives = lives;
        s.sequence = CodeSequenceCounter;
        memcpy(s.codes, EnteredCodeFlags, sizeof s.codes);
        return s;
    }
};

/* Every consistent progress state encodes to 15 symbols of 1..4 that decode to the same
 * last-done index, resume index (and its world), pieces and groups, and encode again to
 * the same password. */
TEST_F(Progress, PasswordsRoundTripOverASweepOfStates)
{
    int checked = 0;
    for (int last = 0; last < PROGRESS_PASSWORD_LEVELS; last++) {
        if (last % 5 == PROGRESS_GROUP_BOSS)
            continue; /* a done boss level opens its secret level: never the last done */
        for (int resume = 0; resume <= last + 1 && resume <= PROGRESS_RESUME_MAX; resume += 1 + (last > 10) * 3) {
            /* The pieces a state may hold: piece i needs level 5i + 4 done. */
            unsigned allowed = 0;
            for (int i = 0; i < 8; i++)
                if (last >= 5 * i + 4)
                    allowed |= 1u << i;
            std::vector<unsigned> pieceSets = {allowed, allowed & 0x55u, 0};
            for (unsigned pieces : pieceSets) {
                if (last >= 41 && pieces != 0xffu)
                    continue;
                SCOPED_TRACE("last " + std::to_string(last) + " resume " + std::to_string(resume) + " pieces " +
                             std::to_string(pieces));
                state(last, resume, pieces);
                const std::string pw = password();
                ASSERT_EQ(pw.size(), 15u);
                for (char c : pw)
                    ASSERT_TRUE(c >= 1 && c <= 4);
                lives = 7;
                CurrentWorld = -1;
                ASSERT_EQ(decode(pw), PASSWORD_PROGRESS);
                EXPECT_EQ(lastDone(), last);
                EXPECT_EQ(CurrentLevelIndex, resume);
                EXPECT_EQ(CurrentWorld, LevelWorldTable[resume]);
                EXPECT_EQ(CurrentSubLevel, 0);
                EXPECT_EQ(lives, 3);
                for (int i = 0; i < 8; i++)
                    EXPECT_EQ(PlayerControl[i], (vx_int32)((pieces >> i) & 1)) << i;
                for (int k = 0; k < 8; k++)
                    EXPECT_EQ(PlayerControl[8 + k], 5 * k + 3 <= last ? 2 : 0) << k;
                EXPECT_EQ((ProgressGetLevelWord(&g_progress, 40) & LEVEL_WORD_ALL_PIECES) != 0, pieces == 0xffu);
                EXPECT_EQ(password(), pw);
                checked++;
            }
        }
    }
    EXPECT_GT(checked, 150);
}

/* L = 0 and W = 1 marks word 0 done; L = 0 and W = 0 none. A complete group gets its
 * ordinary levels at six creatures, its boss and secret levels done, so a later
 * secret-level check keeps the boss level done. */
TEST_F(Progress, AcceptedPasswordsRebuildTheLevelWords)
{
    state(-1, 1, 0);
    ASSERT_EQ(decode(password()), PASSWORD_PROGRESS);
    EXPECT_EQ(ProgressGetLevelWord(&g_progress, 0), LEVEL_WORD_DONE);
    EXPECT_EQ(ProgressGetLevelWord(&g_progress, 1), 0);

    state(-1, 0, 0);
    const std::string none = password();
    ProgressSetLevelWord(&g_progress, 30, 0x8003); /* the player's own progress goes */
    ASSERT_EQ(decode(none), PASSWORD_PROGRESS);
    for (int i = 0; i < PROGRESS_PASSWORD_LEVELS; i++)
        EXPECT_EQ(ProgressGetLevelWord(&g_progress, i), 0) << i;

    state(12, 12, 0x3);
    ASSERT_EQ(decode(password()), PASSWORD_PROGRESS);
    std::vector<int> words;
    for (int i = 0; i < 15; i++)
        words.push_back(ProgressGetLevelWord(&g_progress, i));
    EXPECT_EQ(words, (std::vector<int>{0x8006, 0x8006, 0x8006, 0x8000, 0x8000, 0x8006, 0x8006, 0x8006, 0x8000, 0x8000,
                                       0x8000, 0x8000, 0x8000, 0, 0}));
    CurrentLevelIndex = 3;
    EXPECT_EQ(PROGRESS_CheckSecretLevels(), 3);
    EXPECT_EQ(ProgressGetLevelWord(&g_progress, 3), LEVEL_WORD_DONE);
    EXPECT_EQ(ProgressGetLevelWord(&g_progress, 8), LEVEL_WORD_DONE);
}

/* Each rule rejects, with the check bits right; a rejected password, a malformed code
 * and a failed check all leave every part of the player's progress as it was. */
TEST_F(Progress, RejectedPasswordsLeaveTheProgressUntouched)
{
    struct Case {
        const char *name;
        int last, resume;
        unsigned pieces;
        int boss; /* a boss word cleared (-1 none) */
        bool checksumFail;
    } cases[] = {
        {"resume two past the last done", 10, 12, 0, -1, false},
        {"resume past the last level", 44, 46, 0xff, -1, false},
        {"piece 0 without level 4", 3, 3, 0x1, -1, false},
        {"piece 3 without level 19", 18, 3, 0x8, -1, false},
        {"piece 0 without group 1", 9, 3, 0x1, 3, false},
        {"last 41 without all pieces", 41, 3, 0x7f, -1, false},
        {"group 1 complete, its secret level not done", 3, 3, 0, -1, false},
        {"group 3 complete, its secret level not done", 13, 12, 0x3, -1, false},
        {"a flipped check bit", 12, 3, 0x1, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state(c.last, c.resume, c.pieces);
        if (c.boss >= 0)
            ProgressSetLevelWord(&g_progress, c.boss, 0);
        std::string pw = password();
        if (c.checksumFail)
            pw[11] = (char)(((pw[11] - 1) ^ 2) + 1); /* bit 23 */
        /* The player's own progress, different from the password's. */
        state(20, 7, 0x7);
        lives = 12;
        CurrentWorld = 25;
        CurrentSubLevel = 2;
        const Snapshot before = snapshot();
        testing::internal::CaptureStdout();
        EXPECT_EQ(decode(pw), PASSWORD_REJECTED);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.checksumFail ? "Checksum fail.\n" : "");
        EXPECT_TRUE(snapshot() == before);
    }

    const char *malformed[] = {"", "12341234123412", "1234123412341234", "1234123412341204", "1234123412341254"};
    for (const char *digits : malformed) {
        SCOPED_TRACE(digits);
        std::string pw = code(digits);
        const Snapshot before = snapshot();
        EXPECT_EQ(PROGRESS_DecodePassword((const vx_uint8 *)pw.data()), PASSWORD_REJECTED);
        EXPECT_TRUE(snapshot() == before);
    }
    EXPECT_EQ(PROGRESS_DecodePassword(nullptr), PASSWORD_REJECTED);
}

/* Passwords whose fields the encoder never writes, as a player may type them: each
 * describes progress no game reaches, and taking it would mark done levels it never
 * named (the first was shown back as 414222412312323, levels 32 and 34 done). */
TEST_F(Progress, PasswordsOfImpossibleProgressAreRefused)
{
    struct Case {
        const char *digits, *what;
    } cases[] = {
        {"444244412314323", "group 7 complete although the last level done is 31"},
        {"213412113414142", "group 3 complete although the last level done is 13"},
        {"123321243442433", "the last level done is group 2's boss level, group 2 not complete"},
        {"341221331214233", "the last level done is group 8's boss level, group 8 not complete"},
        {"241322433243313", "the last level done is 45, which resumes nowhere"},
    };
    state(20, 7, 0x7);
    lives = 12;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.digits) + ": " + c.what);
        const Snapshot before = snapshot();
        testing::internal::CaptureStdout();
        const int result = decode(code(c.digits));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "its check bits are right";
        EXPECT_EQ(result, PASSWORD_REJECTED);
        EXPECT_TRUE(snapshot() == before);
    }
}

/* What the game shows back after a password is the password: 60,000 random codes (of
 * which about 1 in 1,000 is taken) and every progress the encoder can write, with any
 * set of complete groups (their boss words done or not) and of pieces, decode to a
 * progress that encodes to the same 15 symbols. */
TEST_F(Progress, EveryAcceptedPasswordEncodesBackToItself)
{
    auto symbols = [](const std::string &pw) {
        std::string s(pw);
        for (char &c : s)
            c = (char)('0' + c);
        return s;
    };
    unsigned long long seed = 62;
    int accepted = 0;
    std::vector<std::string> changed; /* "typed -> shown" */
    testing::internal::CaptureStdout(); /* the "Checksum fail." lines of the random codes */
    for (int n = 0; n < 60000; n++) {
        std::string pw(PROGRESS_PASSWORD_LENGTH, '\1');
        for (char &c : pw) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            c = (char)(1 + (seed >> 62));
        }
        if (decode(pw) != PASSWORD_PROGRESS)
            continue;
        accepted++;
        if (password() != pw)
            changed.push_back(symbols(pw) + " -> " + symbols(password()));
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(changed, std::vector<std::string>());
    EXPECT_GT(accepted, 20);

    int written = 0;
    for (int last = 0; last < PROGRESS_PASSWORD_LEVELS; last++)
        for (int resume = 0; resume <= last + 1; resume++)
            for (unsigned groups = 0; groups < 256; groups++)
                for (unsigned pieces : {0u, groups, groups & 0x55u}) {
                    state(last, resume, pieces);
                    for (int k = 0; k < PROGRESS_GROUPS; k++)
                        ProgressSetLevelWord(&g_progress, 5 * k + 3, (groups >> k) & 1 ? LEVEL_WORD_DONE : 0);
                    const std::string pw = password();
                    if (decode(pw) != PASSWORD_PROGRESS)
                        continue;
                    written++;
                    ASSERT_EQ(symbols(password()), symbols(pw))
                        << "last " << last << " resume " << resume << " groups " << groups << " pieces " << pieces;
                }
    EXPECT_GT(written, 10000);
}

/* The fixed codes: five secret modes (code 3 unlocks 0x8, code 4 0x4), each with its code
 * flag of the game's six (secret 0 the first, 1 the fourth, 2 the second, 3 the fifth,
 * 4 the sixth; the third, all levels, is no secret's), two codes that do nothing, and
 * the three-step sequence, which sets the option-block byte and saves the option block
 * only in its order. */
TEST_F(Progress, FixedCodesAndTheirSequence)
{
    struct Mode {
        const char *digits;
        vx_uint32 bit;
        int flag;
    } modes[] = {
        {"432114321143211", 0x1, 0}, {"144332211443322", 0x2, 3}, {"311224411322441", 0x8, 4},
        {"223311442233114", 0x4, 1}, {"341122334411223", 0x10, 5},
    };
    vx_uint32 unlocked = 0;
    for (const Mode &m : modes) {
        SCOPED_TRACE(m.digits);
        ASSERT_EQ(decode(code(m.digits)), PASSWORD_PROGRESS);
        unlocked |= m.bit;
        EXPECT_EQ((vx_uint32)ProgressGetI32(&g_progress, PROGRESSBLOCK_UNLOCKED), unlocked);
        EXPECT_EQ(STRAT_SecretModeOn(m.bit), 1);
        EXPECT_EQ(EnteredCodeFlags[m.flag], 1);
        EXPECT_EQ(EnteredCodeFlags[CODE_FLAG_ALL_LEVELS], 0);
    }
    const Snapshot before = snapshot();
    EXPECT_EQ(decode(code("331144223311442")), PASSWORD_OTHER_CODE);
    EXPECT_EQ(decode(code("413322413322413")), PASSWORD_OTHER_CODE);
    EXPECT_TRUE(snapshot() == before);

    const char *six = "211433122114331", *seven = "242413131424241", *eight = "124431124431124";
    struct Sequence {
        std::vector<const char *> codes;
        int set;
    } sequences[] = {
        {{six, seven, eight}, 1},        {{six, seven, seven, eight}, 0}, {{seven, six, eight}, 0},
        {{six, eight}, 0},               {{seven, eight}, 0},             {{six, six, seven, eight}, 1},
        {{six, seven, eight, eight}, 1},
    };
    for (const Sequence &s : sequences) {
        SCOPED_TRACE(s.codes.size());
        g_OptionBlock = OptionBlockDefaults;
        g_saves = 0;
        CodeSequenceCounter = 0;
        for (const char *c : s.codes)
            EXPECT_EQ(decode(code(c)), PASSWORD_OTHER_CODE);
        EXPECT_EQ(((vx_uint8 *)&g_OptionBlock)[PROGRESS_SEQUENCE_OPTION_BYTE], s.set);
        EXPECT_EQ(g_OptionBlock.debugUnlocked, s.set);
        EXPECT_EQ(g_saves, s.set);
        EXPECT_EQ(CodeSequenceCounter, 0);
    }
}

/* The secret-level rule, by the current island's two groups. */
TEST_F(Progress, SecretLevelsOpenTheBossLevelWithAllCreatures)
{
    struct Case {
        int levelIndex;
        std::vector<std::pair<int, int>> words; /* index, value */
        int result;
        int bossIndex, bossWord;
    } cases[] = {
        {12, {{10, 0x8006}, {11, 0x8006}, {12, 0x8006}, {14, 0x8000}}, 1, 13, 0x8000},
        {10, {{10, 0x8006}, {11, 0x8006}, {12, 0x8005}, {13, 0x8000}, {14, 0x8000}}, 0, 13, 0},
        {19, {{15, 6}, {16, 6}, {17, 6}, {18, 0x1234}, {19, 0x8000}}, 2, 18, 0x8000},
        {11, {{10, 6}, {11, 6}, {12, 6}, {13, 0x1234}}, 0, 13, 0x1234}, /* secret level not done */
        {40, {{40, 6}, {41, 6}, {42, 6}, {44, 0x8000}}, 0, 43, 0},        /* island 4 */
        {3, {{0, 6}, {1, 6}, {2, 6}, {4, 0x8000}, {5, 6}, {6, 6}, {7, 6}, {9, 0x8000}}, 3, 8, 0x8000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.levelIndex);
        PROGRESS_Reset();
        for (auto &w : c.words)
            ProgressSetLevelWord(&g_progress, w.first, (vx_uint16)w.second);
        CurrentLevelIndex = c.levelIndex;
        EXPECT_EQ(PROGRESS_CheckSecretLevels(), c.result);
        EXPECT_EQ(ProgressGetLevelWord(&g_progress, c.bossIndex), c.bossWord);
    }
}

/* The record's bytes after an accepted password (levels 0 to 9 done, pieces 0 and 1)
 * and the codes of modes 0x1 and 0x4: the level words and the unlocked-modes word; the
 * live fields travel into the record only when a slot is saved. */
TEST_F(Progress, RecordBytesAfterAPasswordAndTwoCodes)
{
    state(9, 10, 0x3);
    const std::string pw = password();
    PROGRESS_Reset();
    ProgressSaveOptions = [] { return ++g_saves, 0; };
    ASSERT_EQ(decode(pw), PASSWORD_PROGRESS);
    ASSERT_EQ(decode(code("432114321143211")), PASSWORD_PROGRESS);
    ASSERT_EQ(decode(code("223311442233114")), PASSWORD_PROGRESS);
    vx_uint8 expected[202] = {};
    const vx_uint8 words[] = {0x06, 0x80, 0x06, 0x80, 0x06, 0x80, 0x00, 0x80, 0x00, 0x80,
                              0x06, 0x80, 0x06, 0x80, 0x06, 0x80, 0x00, 0x80, 0x00, 0x80};
    memcpy(expected + 25, words, sizeof words);
    expected[193] = 0x05;
    EXPECT_EQ(std::vector<vx_uint8>(g_progress.bytes, g_progress.bytes + 202),
              std::vector<vx_uint8>(expected, expected + 202));
    EXPECT_EQ(CurrentWorld, 20);
    EXPECT_EQ(CurrentLevelIndex, 10);
}

} // namespace
