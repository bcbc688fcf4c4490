/*
 * scenefeed.cpp -- the render feed from the strats (scenefeed.h).
 */
#include "source/csource/world/scenefeed.h"

#include <string.h>

#include "render/renderer.h"
#include "source/csource/strat/strat.h"
#include "source/csource/world/interp.h"

#define SCENEFEED_POSITION_ONE 4096.0f /* 20.12 positions to render units */

/* Strat names whose lights are never drawn (the electric barriers light nothing). */
static const char *const s_unlitNames[] = {"ElecLight"};

static RenderFeedItem s_items[STRAT_POOL_SIZE];
static RenderFeed s_feed = {s_items, 0};

static int is_fed(const Strat *s)
{
    return !(s->flags & STRAT_F_HIDDEN) && (s->flags & STRAT_F_DRAWABLE) && s->modelSet;
}

static void node_pose(const InterpNode *node, float t, RenderFeedPose *out)
{
    InterpVec3 sc = INTERP_GetScale(node, t), rot = INTERP_GetRotation(node, t), pos = INTERP_GetPosition(node, t);
    out->scale[0] = sc.x, out->scale[1] = sc.y, out->scale[2] = sc.z;
    out->rotation[0] = rot.x, out->rotation[1] = rot.y, out->rotation[2] = rot.z;
    out->position[0] = pos.x, out->position[1] = pos.y, out->position[2] = pos.z;
    out->teleported = INTERP_IsTeleported(node);
}

const RenderFeed *SCENEFEED_Items(const Strat *head, float t)
{
    vx_uint32 n = 0;
    for (const Strat *s = head; s && n < STRAT_POOL_SIZE; s = s->next) {
        if (!is_fed(s))
            continue;
        RenderFeedItem *item = &s_items[n++];
        item->modelSet = s->modelSet;
        item->anim = s->anim;
        item->prevAnim = s->prevAnim;
        item->animFrame = s->animFrame;
        item->prevAnimFrame = s->prevAnimFrame;
        item->flags = ((s->flags & STRAT_F_SHADOW) ? RENDER_FEED_SHADOW : 0u) |
                      ((s->flags & STRAT_F_SPRITE) ? RENDER_FEED_SPRITE : 0u) |
                      ((s->flags & STRAT_F_BLINKING) ? RENDER_FEED_BLINK : 0u);
        item->squareShadow = s->rendererVariant != 0 ? 1u : 0u;
        item->eyeState = s->eyeState;
        item->eyeFrameCount = s->eyeFrameCount;
        item->eyeFrames[0] = s->eyeFrames[0];
        item->eyeFrames[1] = s->eyeFrames[1];
        node_pose(&s->bodyNode, t, &item->body);
        if (s->flags & STRAT_F_SHADOW)
            node_pose(&s->shadowNode, t, &item->shadow);
        else
            memset(&item->shadow, 0, sizeof item->shadow);
    }
    s_feed.count = n;
    return &s_feed;
}

int SCENEFEED_IsUnlitName(const char *name)
{
    if (!name)
        return 0;
    for (size_t i = 0; i < sizeof s_unlitNames / sizeof s_unlitNames[0]; i++)
        if (strcmp(name, s_unlitNames[i]) == 0)
            return 1;
    return 0;
}

vx_uint32 SCENEFEED_Lights(const Strat *head, RenderFeedLight out[RENDER_FEED_MAX_LIGHTS])
{
    vx_uint32 n = 0;
    for (const Strat *s = head; s && n < RENDER_FEED_MAX_LIGHTS; s = s->next) {
        if (!s->light.on || SCENEFEED_IsUnlitName(s->name))
            continue;
        RenderFeedLight *l = &out[n++];
        for (int i = 0; i < 3; i++) {
            l->position[i] = (float)s->pose.pos[i] / SCENEFEED_POSITION_ONE;
            l->colour[i] = s->light.colour[i];
        }
        l->radius = s->light.radius;
    }
    return n;
}

void SCENEFEED_UpdateMorphFrames(const Strat *head)
{
    for (const Strat *s = head; s; s = s->next)
        if (is_fed(s))
            RendererSetMorphFrame(s->modelSet, s->anim, s->animFrame);
}

void SCENEFEED_Reset(void)
{
    memset(s_items, 0, sizeof s_items);
    s_feed.count = 0;
}
