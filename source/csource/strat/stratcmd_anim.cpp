/*
 * stratcmd_anim.cpp -- the animation, model, eye, bobbing and sound commands: playing,
 * setting and stopping animations (with the hero's animation state), swapping and
 * removing the model set, hiding, blinking and closing the eyes, the wobble, and the
 * sound commands, which reach the game sound interface through StratSound except in
 * the secret round and the title scene (level kind 2), where strats are silent.
 *
 * Animation and model operands are resource references (file-list number + 1). A
 * number that names no entry of the file list is logged and counts as none.
 */
#include <string.h>

#include "formats/modelset.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/strat/filelist.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/levelstate.h"
#include "vorlex/core/fw/vxdiag.h"

#define STRAT_SOUND_VOLUME 100   /* stPlaySound without a volume */
#define STRAT_EYES_CLOSED 2
#define STRAT_WOBBLE_STEPS 61
#define STRAT_MODEL_FLAGS2 (STRAT_F2_COLLIDER_FIRST | STRAT_F2_POLY_COLLIDER)

/* The hero's animations that the pad code and the follow camera single out (positions
 * in the shipped strat directory). */
#define HERO_ANIM_ALTERNATE_FROM 1596 /* swapped for the alternate on the remaster pad */
#define HERO_ANIM_ALTERNATE 1620
#define HERO_ANIM_ALTERNATE_FRAME 79
#define HERO_ANIM_GROUP_B_FIRST 448
#define HERO_ANIM_GROUP_B_LAST 459

static const vx_int32 s_wobble[STRAT_WOBBLE_STEPS] = {
    0, 0, 0, -1, -1, -2, -2, -2, -3, -3, -3, -3, -3, -4, -4, -4, -4, -4, -3, -3, -3, -3, -3, -2, -2, -2, -1, -1, 0, 0, 0,
    0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 2, 2, 2, 1, 1, 0, 0, 0,
};

static int in_list(vx_int32 r, const vx_int32 *list, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (list[i] == r)
            return 1;
    return 0;
}

/* The file-list entry of a resource reference: null for a reference below 1, and null
 * with a warning for one that names no entry. */
static FileListEntry *reference_entry(Strat *s, const char *command, vx_int32 ref, vx_uint32 kind)
{
    if (ref < 1)
        return NULL;
    FileListEntry *e = FILELIST_Entry(ref - 1);
    if (!e) {
        VxLog(2, STRAT_CATEGORY, "%s: %s of file-list number %d, which is not in the file list.", s->name, command,
              ref - 1);
        return NULL;
    }
    /* Only data of the kind the command reads: another kind's bytes are no model set. */
    if (e->data && e->kind != kind) {
        VxLogError(STRAT_CATEGORY, "%s: %s of file-list number %d, which holds another kind of file.", s->name,
                   command, ref - 1);
        return NULL;
    }
    return e;
}

/* ---- animation ---- */

/* The hero's animation state for a reference: returns the reference to play and sets the
 * frame to start at. */
static vx_int32 hero_anim_state(vx_int32 r, vx_uint32 *startFrame)
{
    static const vx_int32 recentre[] = {287, 331, 388, 468, 469, 1598};
    static const vx_int32 groupA[] = {460, 461, 462, 463, 465, 466, 468, 469, 472, 473};
    HeroAnimStateRecord *h = &HeroAnimState;
    if (in_list(r, recentre, sizeof recentre / sizeof recentre[0])) {
        h->recentre = 1;
        if (g_PadType == PAD_REMASTER)
            CAMERA_RecentreBehindTarget();
    } else {
        h->recentre = 0;
        if (r == HERO_ANIM_ALTERNATE_FROM && g_PadType == PAD_REMASTER && !g_PadDigital && h->alternatePending) {
            h->alternatePending = 0;
            r = HERO_ANIM_ALTERNATE;
            *startFrame = HERO_ANIM_ALTERNATE_FRAME;
        }
    }
    h->current = r;
    memset(h->fileName, 0, sizeof h->fileName);
    if (FileListEntry *e = FILELIST_Entry(r - 1))
        memcpy(h->fileName, e->name, FILELIST_NAME_LEN);
    h->groupA = (vx_uint8)in_list(r, groupA, sizeof groupA / sizeof groupA[0]);
    h->groupB = (vx_uint8)(r >= HERO_ANIM_GROUP_B_FIRST && r <= HERO_ANIM_GROUP_B_LAST);
    return r;
}

static AnimSet *reference_anim(Strat *s, const char *command, vx_int32 ref)
{
    FileListEntry *e = reference_entry(s, command, ref, FILELIST_KIND_ANIM);
    return e ? (AnimSet *)e->data : NULL;
}

static void stPlayAnim(Strat *s)
{
    s->pc++;
    vx_int32 ref = stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    vx_uint32 startFrame = 0;
    if (s->flags & STRAT_F_PLAYER)
        ref = hero_anim_state(ref, &startFrame);
    s->anim = reference_anim(s, "stPlayAnim", ref);
    s->flags |= STRAT_F_ANIM_PLAYING;
    s->animFrame = startFrame;
    s->animAccum = 0;
}

void stSetAnimation(Strat *s, vx_int32 ref)
{
    s->anim = reference_anim(s, "stSetAnim", ref);
    s->animFrame = 0;
    s->animAccum = 0;
}

static void stSetAnim(Strat *s)
{
    s->pc++;
    vx_int32 ref = stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    stSetAnimation(s, ref);
}

static void stStopAnim(Strat *s)
{
    s->pc++;
    s->flags &= ~STRAT_F_ANIM_PLAYING;
}

static void stClearAnim(Strat *s)
{
    s->pc++;
    s->flags &= ~STRAT_F_ANIM_PLAYING;
    s->anim = NULL;
}

static void stSetAnimSpeed(Strat *s)
{
    s->pc++;
    vx_int32 v = stEvaluate(s);
    if (!(s->flags & STRAT_F_KILLED))
        s->animSpeed = (vx_uint16)(v >> 8);
}

/* ---- models and visibility ---- */

static void stSetModel(Strat *s)
{
    s->pc++;
    vx_int32 ref = stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    FileListEntry *e = reference_entry(s, "stSetModel", ref, FILELIST_KIND_MODEL);
    s->modelSet = e ? (ModelSet *)e->data : NULL;
    s->flags2 &= ~STRAT_MODEL_FLAGS2;
    const ModelSet *set = s->modelSet;
    /* A model with collision polygons is a platform: kept first and swept by the camera. */
    if (set && set->modelCount > 0 && set->models && (set->models[0].floorCount || set->models[0].wallCount))
        s->flags2 |= STRAT_MODEL_FLAGS2;
}

static void stRemoveModel(Strat *s)
{
    s->pc++;
    s->flags |= STRAT_F_HIDDEN;
    s->modelSet = NULL;
    s->flags2 &= ~STRAT_MODEL_FLAGS2;
}

static void stHide(Strat *s)
{
    s->pc++;
    s->flags |= STRAT_F_HIDDEN;
}

static void stUnhide(Strat *s)
{
    s->pc++;
    s->flags &= ~STRAT_F_HIDDEN;
}

/* ---- eyes ---- */

/* u8 n, then n part numbers; the record keeps the first three. Returns 0 when killed. */
static int read_eye_frames(Strat *s)
{
    s->pc++;
    int n = (int)stReadU8(s);
    vx_int32 frames[STRAT_EYE_FRAMES] = {0, 0, 0};
    for (int i = 0; i < n; i++) {
        vx_int32 part = stReadI16(s);
        if (i < STRAT_EYE_FRAMES)
            frames[i] = part;
    }
    if (s->flags & STRAT_F_KILLED)
        return 0;
    if (n > STRAT_EYE_FRAMES)
        VxLog(2, STRAT_CATEGORY, "%s: %d eye frames listed, the first %d kept.", s->name, n, STRAT_EYE_FRAMES);
    s->eyeFrameCount = n > STRAT_EYE_FRAMES ? STRAT_EYE_FRAMES : n;
    memcpy(s->eyeFrames, frames, sizeof frames);
    return 1;
}

static void stBlink(Strat *s)
{
    if (!read_eye_frames(s))
        return;
    s->flags |= STRAT_F_BLINKING;
    s->eyeState = 0;
}

static void stCloseEyes(Strat *s)
{
    if (read_eye_frames(s))
        s->eyeState = STRAT_EYES_CLOSED;
}

static void stOpenEyes(Strat *s)
{
    s->pc++;
    s->eyeState = 0;
}

/* ---- bobbing ---- */

static void stWobble(Strat *s)
{
    s->pc++;
    int kind, index;
    stReadVarRef(s, &kind, &index);
    if (s->flags & STRAT_F_KILLED)
        return;
    vx_uint32 counter = (vx_uint32)stGetVar(s, kind, index);
    vx_uint32 step = counter < STRAT_WOBBLE_STEPS ? counter : 0;
    stSetVar(s, kind, index, (vx_int32)(step + 1));
    s->pose.pos[1] += s_wobble[step];
}

/* ---- sound ---- */

static int silent(void)
{
    return LevelKind == LEVEL_KIND_SPECIAL;
}

static void stPlaySound(Strat *s)
{
    s->pc++;
    int form = (int)stReadU8(s);
    int count = form < 2 ? 1 : form < 4 ? 2 : 4;
    vx_int32 values[4] = {0, 0, 0, 0};
    for (int k = 0; k < count; k++)
        values[k] = stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    int slot = values[0] >> 16;
    int volume = count >= 2 ? values[1] >> 16 : STRAT_SOUND_VOLUME;
    int t = 0;
    if (count == 4) {
        t = values[2] >> 16;
        vx_int32 range = values[3];
        if (range >= 0x10000) {
            t -= stRand() & (range >> 16);
            volume -= stRand() & (range >> 16);
        }
    }
    if (!silent() && StratSound.playSfxAt)
        StratSound.playSfxAt(slot, volume, t, s);
}

static void stStopSound(Strat *s)
{
    s->pc++;
    vx_int32 handle = stEvaluate(s);
    if (!(s->flags & STRAT_F_KILLED) && !silent() && StratSound.stopSfx)
        StratSound.stopSfx(handle);
}

static void stLoopSound(Strat *s)
{
    s->pc++;
    vx_int32 a = stEvaluate(s);
    vx_int32 handle = stEvaluate(s);
    if (!(s->flags & STRAT_F_KILLED) && !silent() && StratSound.moveSfx)
        StratSound.moveSfx(a >> 16, handle, s);
}

static void stPitchShift(Strat *s)
{
    s->pc++;
    vx_int32 handle = stEvaluate(s);
    vx_int32 pitch = stEvaluate(s);
    if (!(s->flags & STRAT_F_KILLED) && !silent() && StratSound.setSfxPitch)
        StratSound.setSfxPitch(handle, (vx_int16)(vx_uint16)((vx_uint32)pitch >> 16));
}

/* Evaluates n expressions and does nothing else. */
static void evaluate_only(Strat *s, int n)
{
    s->pc++;
    for (int i = 0; i < n && !(s->flags & STRAT_F_KILLED); i++)
        stEvaluate(s);
}

static void stSetEnvelope(Strat *s)
{
    evaluate_only(s, 6);
}

static void stSpecialFXOn(Strat *s)
{
    evaluate_only(s, 1);
}

static void stSpecialFXOff(Strat *s)
{
    evaluate_only(s, 1);
}

void stRegisterAnimCommands(void)
{
    static const struct {
        int opcode;
        StratCommand *handler;
    } commands[] = {
        {0x09, stPlaySound},   {0x0a, stStopSound},    {0x0b, stPlayAnim},     {0x0c, stStopAnim},
        {0x0f, stSpecialFXOn}, {0x3a, stSetModel},     {0x3c, stBlink},        {0x3f, stSetAnim},
        {0x4b, stClearAnim},   {0x5c, stHide},         {0x5d, stUnhide},       {0x65, stSetAnimSpeed},
        {0x6e, stSpecialFXOff}, {0x6f, stOpenEyes},    {0x70, stCloseEyes},    {0x93, stLoopSound},
        {0x94, stWobble},      {0xa1, stPitchShift},   {0xc1, stSetEnvelope},  {0xca, stRemoveModel},
    };
    for (const auto &c : commands)
        stRegisterCommand(c.opcode, c.handler);
}
