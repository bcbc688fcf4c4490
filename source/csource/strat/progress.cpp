/*
 * progress.cpp -- the player's live progress record, its secret levels, and the
 * passwords with the fixed codes of the secret modes.
 */
#include "source/csource/strat/progress.h"

#include <stdio.h>
#include <string.h>

#include "source/csource/app/save.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/world/levelstate.h"

ProgressBlock g_progress;
vx_uint8 ProgressPassword[PROGRESS_PASSWORD_LENGTH + 1];
int (*ProgressSaveOptions)(void) = SAVE_SaveGlobalData;

const vx_int32 LevelWorldTable[PROGRESS_RESUME_MAX + 1] = {
    10, 11, 12, 13, 18, 14, 15, 16, 17, 19, 20, 21, 22, 23, 28, 24, 25, 26, 27, 29, 30, 31, 32,
    33, 38, 34, 35, 36, 37, 39, 40, 41, 42, 43, 48, 44, 45, 46, 47, 49, 50, 51, 52, 53, 54, 0,
};

/* The scramble words, by the first symbol. Bits 0, 1 and 10 travel unscrambled (the
 * first symbol, and the resume index's bit 3), so those bits are clear here, and so are
 * bits 30 and 31, which no symbol carries. */
static const vx_uint32 s_scramble[4] = {0x2b5c93a4u, 0x1d6a4270u, 0x36c1e1d8u, 0x0ba7716cu};

/* Where the plain value keeps each field. */
static const int s_lastDoneBits[6] = {0, 1, 18, 9, 11, 2};    /* bit k of the last-done index */
static const int s_resumeBits[6] = {21, 17, 4, 10, 16, 20};   /* bit k of the resume index */
static const int s_pieceBits[8] = {19, 8, 22, 13, 5, 15, 12, 6};
static const int s_groupBits[PROGRESS_GROUPS] = {14, 7, 24, 25, 26, 27, 28, 29};
#define CHECK_BIT_LOW 23  /* the set-bit count's bit 0 */
#define CHECK_BIT_HIGH 3  /* its bit 1 */
#define UNSCRAMBLED_MASK ((1u << 0) | (1u << 1) | (1u << 10))

/* The fixed codes, as their symbols' digits. */
static const char *const s_fixedCodes[] = {
    "432114321143211", "144332211443322", "311224411322441", "223311442233114", "341122334411223",
    "211433122114331", "242413131424241", "124431124431124", "331144223311442", "413322413322413",
};
/* The secret mode each of the first five codes unlocks. */
static const vx_uint32 s_codeModes[5] = {SECRET_MODE_CODE1, SECRET_MODE_CODE2, SECRET_MODE_CODE3, SECRET_MODE_CODE4,
                                         SECRET_MODE_CODE5};
static_assert(SECRET_MODE_COUNT == SAVE_SECRETS && SAVE_CODE_FLAGS == CODE_FLAG_COUNT,
              "every secret mode has its entered-code flag");
#define CODE_SEQUENCE_FIRST 5 /* codes 6, 7 and 8: the three steps */
#define CODE_SEQUENCE_SECOND 6
#define CODE_SEQUENCE_LAST 7

void PROGRESS_Reset(void)
{
    memset(&g_progress, 0, sizeof g_progress);
    memset(ProgressPassword, 0, sizeof ProgressPassword);
    ProgressSaveOptions = SAVE_SaveGlobalData;
}

static vx_uint16 word(int index)
{
    return ProgressGetLevelWord(&g_progress, index);
}

static void set_word(int index, vx_uint16 value)
{
    ProgressSetLevelWord(&g_progress, index, value);
}

static int done(int index)
{
    return (word(index) & LEVEL_WORD_DONE) != 0;
}

static vx_uint32 bit(vx_uint32 value, int n)
{
    return (value >> n) & 1u;
}

static int bit_count(vx_uint32 v)
{
    int n = 0;
    for (; v; v &= v - 1)
        n++;
    return n;
}

int STRAT_SecretModeOn(vx_uint32 bit)
{
    for (int k = 0; k < SECRET_MODE_COUNT; k++)
        if (bit == (1u << k))
            return EnteredCodeFlags[SaveSecretCodeFlag[k]] != 0;
    return 0;
}

void PROGRESS_SetSecretModes(vx_uint32 mask)
{
    for (int k = 0; k < SECRET_MODE_COUNT; k++)
        EnteredCodeFlags[SaveSecretCodeFlag[k]] = (vx_int32)((mask >> k) & 1u);
    PROGRESS_CodeFlagsChanged();
}

void PROGRESS_CodeFlagsChanged(void)
{
    if (!STRAT_SecretModeOn(SECRET_MODE_NO_COLLISION) && PlayerStrat)
        PlayerStrat->flags &= ~STRAT_F_NO_PLAYER_COLLISION;
}

int PROGRESS_CheckSecretLevels(void)
{
    const vx_int32 island = CurrentLevelIndex / PROGRESS_ISLAND_LEVELS;
    if (CurrentLevelIndex < 0 || island > 3)
        return 0;
    int result = 0;
    for (int group = 0; group < 2; group++) {
        const int g = PROGRESS_ISLAND_LEVELS * island + PROGRESS_GROUP_SIZE * group;
        if (!done(g + PROGRESS_GROUP_SECRET))
            continue;
        vx_uint32 creatures = 0;
        for (int k = 0; k < 3; k++)
            creatures += word(g + k) & LEVEL_WORD_CREATURES;
        if (creatures == 18) {
            set_word(g + PROGRESS_GROUP_BOSS, LEVEL_WORD_DONE);
            result |= 1 << group;
        } else {
            set_word(g + PROGRESS_GROUP_BOSS, 0);
        }
    }
    return result;
}

const vx_uint8 *PROGRESS_EncodePassword(void)
{
    vx_uint32 last = 0;
    for (int i = 0; i < PROGRESS_PASSWORD_LEVELS; i++)
        if (done(i))
            last = (vx_uint32)i;
    const vx_uint32 resume = (vx_uint32)CurrentLevelIndex;
    vx_uint32 p = 0;
    for (int k = 0; k < 6; k++) {
        p |= bit(last, k) << s_lastDoneBits[k];
        p |= bit(resume, k) << s_resumeBits[k];
    }
    for (int i = 0; i < 8; i++)
        if (PlayerControl[PLAYER_CONTROL_JIGSAW + i])
            p |= 1u << s_pieceBits[i];
    for (int k = 0; k < PROGRESS_GROUPS; k++)
        if (done(PROGRESS_GROUP_SIZE * k + PROGRESS_GROUP_BOSS))
            p |= 1u << s_groupBits[k];
    const int n = bit_count(p);
    vx_uint32 e = p ^ s_scramble[p & 3];
    e ^= (vx_uint32)(n & 1) << CHECK_BIT_LOW;
    e ^= (vx_uint32)((n >> 1) & 1) << CHECK_BIT_HIGH;
    ProgressPassword[0] = (vx_uint8)((p & 3) + 1);
    for (int k = 1; k < PROGRESS_PASSWORD_LENGTH; k++)
        ProgressPassword[k] = (vx_uint8)(((e >> (2 * k)) & 3) + 1);
    ProgressPassword[PROGRESS_PASSWORD_LENGTH] = 0;
    return ProgressPassword;
}

static int fixed_code(const vx_uint8 *code)
{
    for (int c = 0; c < (int)(sizeof s_fixedCodes / sizeof s_fixedCodes[0]); c++) {
        int same = 1;
        for (int i = 0; i <= PROGRESS_PASSWORD_LENGTH && same; i++) {
            const vx_uint8 want = s_fixedCodes[c][i] ? (vx_uint8)(s_fixedCodes[c][i] - '0') : 0;
            same = code[i] == want;
        }
        if (same)
            return c;
    }
    return -1;
}

static int take_fixed_code(int c)
{
    if (c < 5) {
        const vx_uint32 mode = s_codeModes[c];
        for (int k = 0; k < SECRET_MODE_COUNT; k++)
            if (mode == 1u << k)
                EnteredCodeFlags[SaveSecretCodeFlag[k]] = 1;
        ProgressSetI32(&g_progress, PROGRESSBLOCK_UNLOCKED,
                       (vx_int32)((vx_uint32)ProgressGetI32(&g_progress, PROGRESSBLOCK_UNLOCKED) | mode));
        return PASSWORD_PROGRESS;
    }
    switch (c) {
    case CODE_SEQUENCE_FIRST: CodeSequenceCounter = 1; break;
    case CODE_SEQUENCE_SECOND: CodeSequenceCounter = CodeSequenceCounter == 1 ? 2 : 0; break;
    case CODE_SEQUENCE_LAST:
        if (CodeSequenceCounter == 2) {
            ((vx_uint8 *)&g_OptionBlock)[PROGRESS_SEQUENCE_OPTION_BYTE] = 1;
            if (ProgressSaveOptions)
                ProgressSaveOptions();
        }
        CodeSequenceCounter = 0;
        break;
    default: break;
    }
    return PASSWORD_OTHER_CODE;
}

/* 1 when the code is exactly 15 symbols of 1..4. */
static int well_formed(const vx_uint8 *code)
{
    for (int i = 0; i < PROGRESS_PASSWORD_LENGTH; i++)
        if (code[i] < 1 || code[i] > PROGRESS_SYMBOL_MAX)
            return 0;
    return code[PROGRESS_PASSWORD_LENGTH] == 0;
}

int PROGRESS_DecodePassword(const vx_uint8 *code)
{
    if (!code)
        return PASSWORD_REJECTED;
    /* Fixed codes are whole 15-symbol strings: compared only once the length is known,
     * so a short code is never read past its end. */
    size_t length = 0;
    while (length <= PROGRESS_PASSWORD_LENGTH && code[length])
        length++;
    if (length == PROGRESS_PASSWORD_LENGTH) {
        const int c = fixed_code(code);
        if (c >= 0)
            return take_fixed_code(c);
    }
    if (!well_formed(code))
        return PASSWORD_REJECTED;

    vx_uint32 r = 0;
    for (int i = 0; i < PROGRESS_PASSWORD_LENGTH; i++)
        r |= (vx_uint32)(code[i] - 1) << (2 * i);
    const vx_uint32 p = r ^ s_scramble[r & 3];

    /* The parity over the carried bits: R's unscrambled ones, P's others. */
    const vx_uint32 carried = 0x3f7ffff7u & ~UNSCRAMBLED_MASK & ~(1u << CHECK_BIT_LOW);
    const int s = bit_count(r & UNSCRAMBLED_MASK) + bit_count(p & carried);
    const int consistent = (s & 3) == (int)(bit(p, CHECK_BIT_HIGH) * 2 + bit(p, CHECK_BIT_LOW));
    if (!consistent) {
        printf("Checksum fail.\n");
        fflush(stdout);
    }

    /* Everything is worked out before anything of the player's is touched: a rejected
     * password leaves the progress as it was. */
    vx_int32 pieces[8];
    int held = 0;
    for (int i = 0; i < 8; i++) {
        pieces[i] = (vx_int32)bit(p, s_pieceBits[i]);
        held += pieces[i];
    }
    vx_uint32 last = r & 3, resume = 0;
    for (int k = 2; k < 6; k++)
        last |= bit(p, s_lastDoneBits[k]) << k;
    for (int k = 0; k < 6; k++)
        resume |= bit(s_resumeBits[k] == 10 ? r : p, s_resumeBits[k]) << k;
    int complete[PROGRESS_GROUPS];
    for (int k = 0; k < PROGRESS_GROUPS; k++)
        complete[k] = (int)bit(p, s_groupBits[k]);

    /* Index 45 only ever resumes (at world 0); no level of that index is ever done. */
    int rejected = !consistent || resume > PROGRESS_RESUME_MAX || last >= PROGRESS_PASSWORD_LEVELS || resume > last + 1;
    for (int i = 0; i < 8 && !rejected; i++)
        if (pieces[i] && (last < (vx_uint32)(PROGRESS_GROUP_SIZE * i + 4) || !complete[i]))
            rejected = 1;
    if (last >= 41 && held < 8)
        rejected = 1;
    /* A group is complete once its boss level is done, and the boss level is marked done
     * only with the group's secret level (PROGRESS_CheckSecretLevels): a complete group's
     * five levels all lie within the levels done, and the last level done is never a
     * boss level. Anything else describes progress no game reaches, and taking it would
     * mark done levels the password never named. */
    for (int k = 0; k < PROGRESS_GROUPS && !rejected; k++) {
        const vx_uint32 g = (vx_uint32)(PROGRESS_GROUP_SIZE * k);
        if ((complete[k] && last < g + PROGRESS_GROUP_SECRET) || last == g + PROGRESS_GROUP_BOSS)
            rejected = 1;
    }
    if (rejected)
        return PASSWORD_REJECTED;

    for (int i = 0; i < 8; i++)
        PlayerControl[PLAYER_CONTROL_JIGSAW + i] = pieces[i];
    for (int i = 0; i < 8; i++)
        PlayerControl[PLAYER_CONTROL_ISLAND + i] = 0;
    for (int i = 0; i < PROGRESS_PASSWORD_LEVELS; i++)
        set_word(i, 0);
    if (last > 0) {
        for (vx_uint32 i = 0; i <= last; i++)
            set_word((int)i, LEVEL_WORD_DONE);
    } else if (resume == 1) {
        set_word(0, LEVEL_WORD_DONE);
    }
    if (held == 8)
        set_word(PROGRESS_ALL_PIECES_WORD, (vx_uint16)(word(PROGRESS_ALL_PIECES_WORD) | LEVEL_WORD_ALL_PIECES));
    for (int k = 0; k < PROGRESS_GROUPS; k++) {
        const int g = PROGRESS_GROUP_SIZE * k;
        if (complete[k]) {
            PlayerControl[PLAYER_CONTROL_ISLAND + k] = 2;
            set_word(g, LEVEL_WORD_FULL);
            set_word(g + 1, LEVEL_WORD_FULL);
            set_word(g + 2, LEVEL_WORD_FULL);
            set_word(g + PROGRESS_GROUP_BOSS, LEVEL_WORD_DONE);
            set_word(g + PROGRESS_GROUP_SECRET, LEVEL_WORD_DONE);
        } else {
            set_word(g + PROGRESS_GROUP_BOSS, 0);
        }
    }
    CurrentLevelIndex = (vx_int32)resume;
    CurrentWorld = LevelWorldTable[resume];
    CurrentSubLevel = 0;
    lives = PROGRESS_START_LIVES;
    return PASSWORD_PROGRESS;
}
