/*
 * The render feed from the strats: which strats are fed (the drawable, shown ones with a
 * model set, in list order), what an item carries (flags, shadow kind, eyes, animation
 * frames, the nodes' poses at the frame's time), the lights fed (on, not of a name that
 * never lights, at most 64), and the renderer drawing the game's strats through the
 * game's own render link: the items it drew when it walked the strats itself.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "render/hdassets.h"
#include "render/hdmodel.h"
#include "render/hdshadow.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/strat/strat.h"
#include "source/csource/world/interp.h"
#include "source/csource/world/scenefeed.h"
#include "formats/animset.h"
#include "formats/modelset.h"
#include "tests/render/linked_model.h"
#include "tests/source/csource/game_test_support.h"

namespace {

/* A node that moved from `from` to `to` in its last tick (rotation and scale along). */
InterpNode FeedMovedNode(float from, float to)
{
    InterpNode n = {};
    InterpVec3 p0{from, 0, 1}, p1{to, 0, 1}, r0{0, 0.1f, 0}, r1{0, 0.2f, 0}, s0{1, 1, 1}, s1{1.5f, 1, 1};
    INTERP_ResetNode(&n);
    INTERP_SetNode(&n, &p0, &r0, &s0, INTERP_TICK);
    INTERP_SetNode(&n, &p1, &r1, &s1, INTERP_TICK);
    return n;
}

/* The pose the game's interpolation gives a node at t. */
void ExpectFedPose(const RenderFeedPose &fed, const InterpNode &node, float t)
{
    InterpVec3 sc = INTERP_GetScale(&node, t), rot = INTERP_GetRotation(&node, t), pos = INTERP_GetPosition(&node, t);
    EXPECT_EQ(fed.scale[0], sc.x);
    EXPECT_EQ(fed.rotation[1], rot.y);
    EXPECT_EQ(fed.position[0], pos.x);
    EXPECT_EQ(fed.position[2], pos.z);
    EXPECT_EQ(fed.teleported, INTERP_IsTeleported(&node));
}

class SceneFeed : public GameTest {
protected:
    /* Record i, linked after the one before it. */
    Strat &At(size_t i)
    {
        for (size_t k = 0; k + 1 < strats.size(); k++)
            strats[k].next = &strats[k + 1];
        return strats[i];
    }
    std::vector<Strat> strats = std::vector<Strat>(8);
    ModelSet set = {};
};

} // namespace

TEST_F(SceneFeed, TheShownStratsWithAModelSetAreFedInListOrder)
{
    AnimSet anim = {}, previous = {};
    const struct {
        const char *what;
        vx_uint32 flags;
        bool modelSet;
        bool fed;
    } rows[] = {
        {"drawable", STRAT_F_DRAWABLE | STRAT_F_RISING, true, true},
        {"hidden, with a shadow", STRAT_F_DRAWABLE | STRAT_F_HIDDEN | STRAT_F_SHADOW, true, false},
        {"not drawable, with a shadow", STRAT_F_SHADOW, true, false},
        {"no model set", STRAT_F_DRAWABLE | STRAT_F_SHADOW, false, false},
        {"shadow, sprite, blinking", STRAT_F_DRAWABLE | STRAT_F_SHADOW | STRAT_F_SPRITE | STRAT_F_BLINKING, true,
         true},
    };
    strats.resize(std::size(rows));
    for (size_t i = 0; i < std::size(rows); i++) {
        Strat &s = At(i);
        s.flags = rows[i].flags;
        s.modelSet = rows[i].modelSet ? &set : nullptr;
        s.bodyNode = FeedMovedNode((float)i, (float)i + 1.0f);
        s.shadowNode = FeedMovedNode((float)i + 0.25f, (float)i + 0.5f);
    }
    Strat &last = strats.back();
    last.rendererVariant = 2;
    last.eyeState = 1;
    last.eyeFrameCount = 2;
    last.eyeFrames[0] = 3;
    last.eyeFrames[1] = 4;
    last.anim = &anim;
    last.animFrame = 7;
    last.prevAnim = &previous;
    last.prevAnimFrame = 5;

    const float t = 0.01f;
    const RenderFeed *feed = SCENEFEED_Items(&strats[0], t);
    ASSERT_NE(feed, nullptr);
    ASSERT_EQ(feed->count, 2u) << "the drawable strat and the shadowed sprite";
    const RenderFeedItem &plain = feed->items[0], &full = feed->items[1];
    EXPECT_EQ(plain.modelSet, &set);
    EXPECT_EQ(plain.flags, 0u) << "only the bits the renderer draws by";
    EXPECT_EQ(plain.squareShadow, 0u);
    EXPECT_EQ(plain.anim, nullptr);
    ExpectFedPose(plain.body, strats[0].bodyNode, t);
    EXPECT_EQ(plain.shadow.scale[0], 0.0f) << "no shadow pose without a shadow";

    EXPECT_EQ(full.flags, RENDER_FEED_SHADOW | RENDER_FEED_SPRITE | RENDER_FEED_BLINK);
    EXPECT_EQ(full.squareShadow, 1u);
    EXPECT_EQ(full.eyeState, 1);
    EXPECT_EQ(full.eyeFrameCount, 2);
    EXPECT_EQ(full.eyeFrames[0], 3);
    EXPECT_EQ(full.eyeFrames[1], 4);
    EXPECT_EQ(full.anim, &anim);
    EXPECT_EQ(full.animFrame, 7u);
    EXPECT_EQ(full.prevAnim, &previous);
    EXPECT_EQ(full.prevAnimFrame, 5u);
    {
        SCOPED_TRACE("body");
        ExpectFedPose(full.body, last.bodyNode, t);
    }
    {
        SCOPED_TRACE("shadow");
        ExpectFedPose(full.shadow, last.shadowNode, t);
    }

    /* The next frame's feed starts afresh; an empty list feeds nothing. */
    last.flags |= STRAT_F_HIDDEN;
    EXPECT_EQ(SCENEFEED_Items(&strats[0], t)->count, 1u);
    EXPECT_EQ(SCENEFEED_Items(nullptr, t)->count, 0u);
}

/* A list longer than the pool (none the game makes) fills the feed's table and no more. */
TEST_F(SceneFeed, AListLongerThanThePoolFeedsThePoolsWorth)
{
    strats.resize(STRAT_POOL_SIZE + 20);
    for (size_t i = 0; i < strats.size(); i++) {
        At(i).flags = STRAT_F_DRAWABLE;
        strats[i].modelSet = &set;
    }
    EXPECT_EQ(SCENEFEED_Items(&strats[0], 0.0f)->count, (vx_uint32)STRAT_POOL_SIZE);
}

TEST_F(SceneFeed, LightsOnAndNotOfAnUnlitNameAreFedUpToTheBlocksRoom)
{
    const struct {
        const char *name;
        vx_uint32 on;
        bool fed;
    } rows[] = {
        {"Torch", 1, true},      {"Torch", 0, false},     {"ElecLight", 1, false},
        {"ElecLight2", 1, true}, {"eleclight", 1, true},  {"", 1, true},
    };
    strats.resize(std::size(rows));
    for (size_t i = 0; i < std::size(rows); i++) {
        Strat &s = At(i);
        strncpy(s.name, rows[i].name, sizeof s.name - 1);
        s.light.on = rows[i].on;
        s.light.colour[1] = 0.25f * (float)i;
        s.light.radius = 1.0f + (float)i;
        s.pose.pos[0] = 4096 * (vx_int32)i + 2048;
        s.pose.pos[1] = -4096;
    }
    RenderFeedLight out[RENDER_FEED_MAX_LIGHTS];
    vx_uint32 n = SCENEFEED_Lights(&strats[0], out);
    vx_uint32 k = 0;
    for (size_t i = 0; i < std::size(rows); i++) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(SCENEFEED_IsUnlitName(rows[i].name), strcmp(rows[i].name, "ElecLight") == 0 ? 1 : 0);
        if (!rows[i].fed)
            continue;
        ASSERT_LT(k, n);
        EXPECT_EQ(out[k].position[0], (float)i + 0.5f);
        EXPECT_EQ(out[k].position[1], -1.0f);
        EXPECT_EQ(out[k].colour[1], 0.25f * (float)i);
        EXPECT_EQ(out[k].radius, 1.0f + (float)i);
        k++;
    }
    EXPECT_EQ(n, k);
    EXPECT_EQ(SCENEFEED_IsUnlitName(nullptr), 0);

    /* More lit strats than the block holds: the first 64. */
    strats.assign(RENDER_FEED_MAX_LIGHTS + 6, Strat{});
    for (size_t i = 0; i < strats.size(); i++)
        At(i).light.on = 1;
    EXPECT_EQ(SCENEFEED_Lights(&strats[0], out), (vx_uint32)RENDER_FEED_MAX_LIGHTS);
}

/* Through the game's own render link, the renderer draws what it drew when it walked the
 * strats itself: the two parts of the drawable strat at its pose, the blob of the
 * shadowed one (square for a renderer variant) before its part, nothing of the hidden,
 * the not drawable or the strat without a model set. */
TEST_F(SceneFeed, TheRendererDrawsTheFedStratsThroughTheGamesLink)
{
    HDModel figure = UnitBoxModel(2), oneDrawn = UnitBoxModel(1), circle = UnitBoxModel(1), square = UnitBoxModel(1);
    LinkedObjectModel figureLink(&figure), oneLink(&oneDrawn);
    SetModel setModels[2] = {};
    set.modelCount = 2;
    set.models = setModels;
    set.hdModel = figureLink.handle;
    ModelSet one = {};
    one.modelCount = 1;
    one.models = setModels;
    one.hdModel = oneLink.handle;
    const BlobShadows shadowsBefore = g_blobShadows;
    g_blobShadows.circle = &circle;
    g_blobShadows.square = &square;

    strats.resize(5);
    const struct {
        vx_uint32 flags;
        ModelSet *set;
    } rows[] = {
        {STRAT_F_DRAWABLE, &set},
        {STRAT_F_DRAWABLE | STRAT_F_HIDDEN | STRAT_F_SHADOW, &set},
        {STRAT_F_SHADOW, &set},
        {STRAT_F_DRAWABLE | STRAT_F_SHADOW, nullptr},
        {STRAT_F_DRAWABLE | STRAT_F_SHADOW, &one},
    };
    for (size_t i = 0; i < std::size(rows); i++) {
        Strat &s = At(i);
        s.flags = rows[i].flags;
        s.modelSet = rows[i].set;
        InterpVec3 p{(float)i, 0.0f, 5.0f}, r{0, 0, 0}, sc{1, 1, 1};
        INTERP_ResetNode(&s.bodyNode);
        INTERP_SetNode(&s.bodyNode, &p, &r, &sc, INTERP_TICK);
        p.y = -0.5f;
        INTERP_ResetNode(&s.shadowNode);
        INTERP_SetNode(&s.shadowNode, &p, &r, &sc, INTERP_TICK);
    }
    strats[4].rendererVariant = 1;
    StratActiveList = &strats[0];

    AppGameLinks links;
    APP_BuildGameLinks(&links);
    RendererSetGameLink(&links.render);
    RendererBuildDrawList();
    const std::vector<DrawItem> list = RendererGetDrawList();
    RendererSetGameLink(nullptr);
    RendererSceneReset();
    g_blobShadows = shadowsBefore;

    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].part, &figure.parts[0]);
    EXPECT_EQ(list[1].part, &figure.parts[1]);
    EXPECT_EQ(list[0].world[12], 0.0f);
    EXPECT_EQ(list[0].world[14], 5.0f);
    EXPECT_EQ(list[2].part, &square.parts[0]) << "the blob first, square for the variant";
    EXPECT_EQ(list[2].blendMode, (uint32_t)DRAW_BLEND_SHADOW);
    EXPECT_EQ(list[2].world[12], 4.0f);
    EXPECT_EQ(list[2].world[13], -0.5f);
    EXPECT_EQ(list[3].part, &oneDrawn.parts[0]);
    EXPECT_EQ(list[3].world[12], 4.0f);
    EXPECT_EQ(list[3].world[13], 0.0f);
}
