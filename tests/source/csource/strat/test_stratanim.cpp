/* The animation, model, eye, wobble and sound commands: references through the file
 * list (a number outside it logged and taken as none), the hero's animation state, the
 * collider flags of a model with collision polygons, blinking over animation frames,
 * the wobble's round trip, and the sound calls with the title scene kept silent. */
#include <string.h>

#include <string>
#include <vector>

#include "formats/animset.h"
#include "formats/modelset.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/world/levelstate.h"
#include "tests/source/csource/strat/strat_test_support.h"

namespace {

class StratAnim : public strattest::StratTest {
protected:
    void SetUp() override
    {
        StratTest::SetUp();
        LevelKind = LEVEL_KIND_NORMAL;
        HeroAnimState = HeroAnimStateRecord();
        g_PadType = PAD_REMASTER;
        g_PadDigital = 0;
        frames_.resize(8);
        memset(frames_.data(), 0, frames_.size() * sizeof frames_[0]);
        walk_.kind = 256;
        walk_.frameCount = (vx_uint32)frames_.size();
        walk_.frames = frames_.data();
        models_[0].floorCount = 1;
        platform_.modelCount = 1;
        platform_.models = models_;
        plain_.modelCount = 1;
        plain_.models = &models_[1];
    }
    void TearDown() override
    {
        LevelKind = 0;
        StratTest::TearDown();
    }
    /* One program with an entry per case (each runs once, then idles), and the names the
     * references use: WALK.ANI, PLAT.MOD, PLAIN.MOD. */
    void program(const std::vector<std::string> &cases, int fillers = 0)
    {
        std::string text;
        for (size_t i = 0; i < cases.size(); i++)
            text += "entry Case" + std::to_string(i) + " M\n" + cases[i] + "\nidle" + std::to_string(i) +
                    ": stGoto idle" + std::to_string(i) + "\n";
        addProgram("ANIMS", text);
        addListed("WALK.ANI");
        addListed("PLAT.MOD");
        addListed("PLAIN.MOD");
        for (int i = 0; i < fillers; i++) {
            char name[16];
            snprintf(name, sizeof name, "X%04d.ANI", i);
            addListed(name);
        }
        start();
        list("WALK.ANI", &walk_, FILELIST_KIND_ANIM);
        list("PLAT.MOD", &platform_, FILELIST_KIND_MODEL);
        list("PLAIN.MOD", &plain_, FILELIST_KIND_MODEL);
    }
    void list(const char *name, void *data, vx_uint32 kind)
    {
        FileListEntry *e = FILELIST_Entry(FILELIST_Find(name));
        e->data = data;
        e->kind = kind;
    }
    std::vector<MATH_AnimFrame> frames_;
    AnimSet walk_ = {};
    SetModel models_[2] = {};
    ModelSet platform_ = {}, plain_ = {};
};

TEST_F(StratAnim, PlaySetStopAndClearAnimations)
{
    program({"    stPlayAnim anim(\"WALK.ANI\")", "    stSetAnim anim(\"WALK.ANI\")\n    stSetAnimSpeed 1.5",
             "    stPlayAnim anim(\"WALK.ANI\")\n    stStopAnim", "    stPlayAnim anim(\"WALK.ANI\")\n    stClearAnim",
             "    stPlayAnim 0"});
    Strat *a = make(0);
    a->animFrame = 5;
    a->animAccum = 100;
    step(a);
    EXPECT_EQ(a->anim, &walk_);
    EXPECT_TRUE(a->flags & STRAT_F_ANIM_PLAYING);
    EXPECT_EQ(a->animFrame, 0u);
    EXPECT_EQ(a->animAccum, 0);

    Strat *b = make(1);
    b->animFrame = 3;
    step(b);
    EXPECT_EQ(b->anim, &walk_);
    EXPECT_FALSE(b->flags & STRAT_F_ANIM_PLAYING);
    EXPECT_EQ(b->animFrame, 0u);
    EXPECT_EQ(b->animSpeed, 384);

    Strat *c = make(2), *d = make(3);
    step(c);
    step(d);
    EXPECT_EQ(c->anim, &walk_);
    EXPECT_FALSE(c->flags & STRAT_F_ANIM_PLAYING);
    EXPECT_EQ(d->anim, nullptr);
    EXPECT_FALSE(d->flags & STRAT_F_ANIM_PLAYING);

    /* Reference 0: no animation but playing, until a tick sees it with a model set. */
    Strat *e = make(4);
    step(e);
    EXPECT_EQ(e->anim, nullptr);
    EXPECT_TRUE(e->flags & STRAT_F_ANIM_PLAYING);
    e->modelSet = &plain_;
    stProcessStrategies();
    EXPECT_FALSE(e->flags & STRAT_F_ANIM_PLAYING);
}

TEST_F(StratAnim, AReferenceOutsideTheFileListIsLoggedAndTakenAsNone)
{
    program({"    stPlayAnim 0x7fff\n    stSetModel 0x7fff\n    stSetAnim 0x7fff\n    stPrint \"on\""});
    Strat *s = make(0);
    s->anim = &walk_;
    s->modelSet = &plain_;
    step(s);
    EXPECT_EQ(s->anim, nullptr);
    EXPECT_EQ(s->modelSet, nullptr);
    EXPECT_FALSE(s->flags & STRAT_F_KILLED);
    EXPECT_EQ(logged("stPlayAnim of file-list number 32766, which is not in the file list.", 2), 1) << allLogs();
    EXPECT_EQ(logged("stSetModel of file-list number 32766", 2), 1);
    EXPECT_EQ(logged("Print \"on\""), 1);
}

TEST_F(StratAnim, TheHerosAnimationStateFollowsItsReferences)
{
    /* Reference r names entry r - 1 of the directory's 1,704 (mostly fillers). */
    program({"    stPlayAnim 0x1cd", "    stPlayAnim 0x1c2", "    stPlayAnim 0x11f", "    stPlayAnim 0x63c",
             "    stPlayAnim 0x1cd"},
            1700);
    Strat *hero = make(0, STRAT_MODE_HERO);
    step(hero);
    EXPECT_EQ(HeroAnimState.current, 461);
    EXPECT_EQ(HeroAnimState.groupA, 1);
    EXPECT_EQ(HeroAnimState.groupB, 0);
    EXPECT_EQ(HeroAnimState.recentre, 0);
    EXPECT_STREQ(HeroAnimState.fileName, std::string(FILELIST_Entry(460)->name, 12).c_str());
    EXPECT_EQ(hero->anim, FILELIST_Entry(460)->data);

    struct Case {
        int entry;
        int current, groupA, groupB, recentre;
        vx_uint32 frame;
        int digital;
        vx_uint8 pending;
    } cases[] = {
        {1, 450, 0, 1, 0, 0, 0, 0},
        {2, 287, 0, 0, 1, 0, 0, 0},
        {3, 1620, 0, 0, 0, 79, 0, 1}, /* the alternate: remaster pad, analogue stick, pending */
        {3, 1596, 0, 0, 0, 0, 1, 1},  /* digital stick: no alternate */
    };
    for (auto &c : cases) {
        Strat *h = make(c.entry);
        h->flags |= STRAT_F_PLAYER;
        g_PadDigital = c.digital;
        HeroAnimState.alternatePending = c.pending;
        step(h);
        EXPECT_EQ(HeroAnimState.current, c.current) << c.entry;
        EXPECT_EQ(HeroAnimState.groupA, c.groupA) << c.entry;
        EXPECT_EQ(HeroAnimState.groupB, c.groupB) << c.entry;
        EXPECT_EQ(HeroAnimState.recentre, c.recentre) << c.entry;
        EXPECT_EQ(h->animFrame, c.frame) << c.entry;
        EXPECT_EQ(HeroAnimState.alternatePending, c.current == 1620 ? 0 : c.pending) << c.entry;
    }

    /* Another strat's animation leaves the state alone. */
    Strat *other = make(4);
    step(other);
    EXPECT_EQ(HeroAnimState.current, 1596);
}

TEST_F(StratAnim, AModelWithCollisionPolygonsGoesFirstAndRemovingItHides)
{
    program({"    stSetModel object(\"PLAT.MOD\")", "    stSetModel object(\"PLAIN.MOD\")",
             "    stSetModel object(\"PLAT.MOD\")\n    stSetModel 0", "    stSetModel object(\"PLAT.MOD\")\n    stRemoveModel",
             "    stHide", "    stHide\n    stUnhide"});
    Strat *platform = make(0);
    Strat *plain = make(1); /* list: plain, platform */
    ASSERT_EQ(StratActiveList, plain);
    StratReorderCountdown = 2;
    for (int t = 0; t < 3; t++)
        stProcessStrategies();
    EXPECT_EQ(platform->modelSet, &platform_);
    EXPECT_EQ(platform->flags2 & 0x30u, 0x30u);
    EXPECT_EQ(plain->modelSet, &plain_);
    EXPECT_EQ(plain->flags2 & 0x30u, 0u);
    EXPECT_EQ(StratActiveList, platform);
    ASSERT_EQ(StratPolygonColliders.size(), 1u);

    Strat *none = make(2), *removed = make(3), *hidden = make(4), *shown = make(5);
    for (Strat *s : {none, removed, hidden, shown})
        step(s);
    EXPECT_EQ(none->modelSet, nullptr);
    EXPECT_EQ(none->flags2 & 0x30u, 0u);
    EXPECT_FALSE(none->flags & STRAT_F_HIDDEN);
    EXPECT_EQ(removed->modelSet, nullptr);
    EXPECT_EQ(removed->flags2 & 0x30u, 0u);
    EXPECT_TRUE(removed->flags & STRAT_F_HIDDEN);
    EXPECT_TRUE(hidden->flags & STRAT_F_HIDDEN);
    EXPECT_FALSE(shown->flags & STRAT_F_HIDDEN);
}

TEST_F(StratAnim, ABlinkRunsForFourAnimationFramesAndEyesCloseAndOpen)
{
    program({"    stPlayAnim anim(\"WALK.ANI\")\n    stBlink 12, -3", "    stCloseEyes 7", "    stCloseEyes 7\n    stOpenEyes",
             "    stBlink 1, 2, 3, 4, 5"});
    Strat *s = make(0);
    s->modelSet = &plain_;
    step(s);
    EXPECT_TRUE(s->flags & STRAT_F_BLINKING);
    EXPECT_EQ(s->eyeFrameCount, 2);
    EXPECT_EQ(s->eyeFrames[0], 12);
    EXPECT_EQ(s->eyeFrames[1], -3);
    std::vector<int> states;
    for (int t = 0; t < 5; t++) {
        stProcessStrategies();
        states.push_back(s->eyeState);
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 0, 0}));
    EXPECT_FALSE(s->flags & STRAT_F_BLINKING);

    Strat *closed = make(1), *opened = make(2), *many = make(3);
    step(closed);
    step(opened);
    step(many);
    EXPECT_EQ(closed->eyeState, 2);
    EXPECT_EQ(closed->eyeFrameCount, 1);
    EXPECT_EQ(opened->eyeState, 0);
    EXPECT_EQ(many->eyeFrameCount, 3);
    EXPECT_EQ(many->eyeFrames[2], 3);
    EXPECT_EQ(logged("5 eye frames listed, the first 3 kept.", 2), 1);
    EXPECT_FALSE(many->flags & STRAT_F_KILLED);
}

TEST_F(StratAnim, SixtyOneWobblesComeBackToTheStartAndTheCounterStartsOver)
{
    program({"loop: stWobble var[0]\n    stWait 0\n    stGoto loop"});
    Strat *s = make(0);
    s->vars[0] = 0;
    s->pose.pos[1] = 1000;
    vx_int32 lowest = 1000, highest = 1000;
    for (int t = 0; t < 61; t++) {
        stProcessStrategies();
        lowest = std::min(lowest, s->pose.pos[1]);
        highest = std::max(highest, s->pose.pos[1]);
    }
    EXPECT_EQ(s->pose.pos[1], 1000);
    EXPECT_EQ(s->vars[0], 61);
    EXPECT_EQ(lowest, 1000 - 66);
    EXPECT_EQ(highest, 1000);
    stProcessStrategies(); /* step 0 again */
    EXPECT_EQ(s->vars[0], 1);
    EXPECT_EQ(s->pose.pos[1], 1000);
    s->vars[0] = -5; /* unsigned: far beyond the table, so step 0 */
    stProcessStrategies();
    EXPECT_EQ(s->vars[0], 1);
}

TEST_F(StratAnim, SoundCommandsReachTheSoundInterfaceExceptInTheTitleScene)
{
    program({"    stPlaySound 0, 7\n    stPlaySound 2, 8, 60\n    stPlaySound 4, 9, 90, 12, 3\n"
             "    stPlaySound 4, 9, 90, 12, 0.5\n    stStopSound 0x1234\n    stLoopSound 2.5, 0x44\n"
             "    stPitchShift 0x45, -3\n    stSetEnvelope 1, 2, 3, 4, 5, 6\n    stSpecialFXOn 1\n"
             "    stSpecialFXOff 2\n    stPrint \"end\""});
    stSrand(1);
    int r1 = stRand(), r2 = stRand();
    stSrand(1);
    Strat *s = make(0);
    step(s);
    auto &log = strattest::Sounds();
    ASSERT_EQ(log.played.size(), 4u);
    EXPECT_EQ(log.played[0].slot, 7);
    EXPECT_EQ(log.played[0].volume, 100);
    EXPECT_EQ(log.played[0].third, 0);
    EXPECT_EQ(log.played[0].strat, s);
    EXPECT_EQ(log.played[1].volume, 60);
    EXPECT_EQ(log.played[2].slot, 9);
    EXPECT_EQ(log.played[2].third, 12 - (r1 & 3));
    EXPECT_EQ(log.played[2].volume, 90 - (r2 & 3));
    EXPECT_EQ(log.played[3].third, 12); /* a range below 1.0 draws nothing */
    EXPECT_EQ(log.played[3].volume, 90);
    EXPECT_EQ(log.stopped, (std::vector<int>{0x1234}));
    ASSERT_EQ(log.moved.size(), 1u);
    EXPECT_EQ(log.moved[0].unused, 2);
    EXPECT_EQ(log.moved[0].handle, 0x44);
    EXPECT_EQ(log.moved[0].strat, s);
    ASSERT_EQ(log.pitched.size(), 1u);
    EXPECT_EQ(log.pitched[0].first, 0x45);
    EXPECT_EQ(log.pitched[0].second, -3);
    EXPECT_EQ(logged("Print \"end\""), 1);

    /* The title scene: the same commands run and reach nothing. */
    strattest::Sounds() = strattest::SoundLog();
    LevelKind = LEVEL_KIND_SPECIAL;
    Strat *t = make(0);
    step(t);
    EXPECT_TRUE(log.played.empty());
    EXPECT_TRUE(log.stopped.empty());
    EXPECT_TRUE(log.moved.empty());
    EXPECT_TRUE(log.pitched.empty());
    EXPECT_EQ(logged("Print \"end\""), 2);
}

} // namespace
