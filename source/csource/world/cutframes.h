/*
 * cutframes.h -- in-engine cut-scene frames (".an2") and the ring of frames around the
 * one being shown, which smooths the recorded camera and hands it to the follow camera.
 *
 * An ".an2" file ("ani2/NAME.an2", opened by CUTSCENE_OpenFile through the one-file
 * reader) holds frames back to back without a header, little-endian, one run of frames
 * per sub-level, each run ending with a frame of tag 0. A frame: u32 tag (at most 4096),
 * the camera (i32 x, y, z, w in world units relative to the sub-level's origin piece;
 * i16 pitch, yaw, roll as 12-bit angles; i16 lens, field of view atan2(1, lens / 256)),
 * u32 object count (at most 1024) and the 36-byte objects, u32 block count (at most
 * 1024) and the blocks (an object, u32 vertex count, 8-byte vertices).
 *
 * CUTSCENE_ReadFrame checks every count against those limits and against the bytes
 * left in the file before it sizes anything, so a lying or truncated file is refused
 * with a log line and never makes the reader allocate beyond the file.
 *
 * The ring keeps 2n + 1 frames: up to n behind the shown one and n read ahead. Each
 * advance averages the camera over the frames on both sides, walking outward while the
 * camera turns the same way and slowly (a frame turning 0.25 degrees or less counts
 * fully, one turning 1.5 degrees or more not at all); a side stops at a reversal, and a
 * reversal within five frames of the shown one adds to FrameTickCount so the renderer
 * does not blend across it.
 *
 * Platform services: the one-file reader (app/onefile.h); the follow camera
 * (SetEyeAndLookAt); the current map's origin piece; FrameTickCount of the strats.
 * Main thread only.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

#include <glm/vec3.hpp>

#include <vector>

#define CUTSCENE_MAX_TAG 4096
#define CUTSCENE_MAX_OBJECTS 1024
#define CUTSCENE_MAX_BLOCKS 1024
#define CUTSCENE_OBJECT_BYTES 36
#define CUTSCENE_VERTEX_BYTES 8
#define CUTSCENE_RING_HALF 12 /* the game's ring: 25 frames */

#define CUTSCENE_FRAME_OK 0
#define CUTSCENE_FRAME_LAST 1  /* tag 0: the last frame of a run */
#define CUTSCENE_FRAME_BAD (-1)

typedef struct CutsceneCamera {
    vx_int32 x, y, z, w;
    vx_int16 pitch, yaw, roll, lens;
} CutsceneCamera;

/* An object's pose: model number in the sub-level's cut-scene set, the rotation
 * (4096 = 1.0) column by column, its position relative to the camera position. */
typedef struct CutsceneObject {
    vx_uint32 model;
    vx_int16 rotation[9];
    vx_uint8 pad[2];
    vx_int32 x, y, z;
} CutsceneObject;
static_assert(sizeof(CutsceneObject) == CUTSCENE_OBJECT_BYTES, "cut-scene objects are 36 bytes");

typedef struct CutsceneVertex {
    vx_int16 x, y, z, pad;
} CutsceneVertex;
static_assert(sizeof(CutsceneVertex) == CUTSCENE_VERTEX_BYTES, "cut-scene vertices are 8 bytes");

/* An object whose vertex positions are recorded per frame. */
struct CutsceneBlock {
    CutsceneObject object;
    vx_uint32 vertexCount = 0;
    std::vector<CutsceneVertex> vertices;
};

/* One frame; its arrays keep their storage from frame to frame. */
struct CutsceneFrame {
    vx_uint32 tag = 0;
    CutsceneCamera camera = {};
    vx_uint32 objectCount = 0;
    std::vector<CutsceneObject> objects;
    vx_uint32 blockCount = 0;
    std::vector<CutsceneBlock> blocks;
};

/* Reads the next frame of the open cut-scene file: CUTSCENE_FRAME_OK, _LAST for tag 0,
 * _BAD (logged) for a tag or count over its limit, a count the rest of the file cannot
 * hold, or a file that ends inside the frame. */
int CUTSCENE_ReadFrame(CutsceneFrame *frame);

/* Running sums of one smoothing pass. */
struct CutsceneCameraSums {
    glm::vec3 position{0.0f};
    float positionWeight = 0.0f;
    glm::vec3 angles{0.0f};
    glm::vec3 angleWeights{0.0f};
};

class CutsceneRing {
public:
    /* A ring of 2n + 1 frames, nothing shown yet. */
    explicit CutsceneRing(int n);

    /* Starts a new file: reads the first n frames (fewer when the run ends). */
    bool Fill();
    /* Shows the next frame and hands its smoothed camera to the follow camera; false
     * once no frame is left after the one now shown, and at once when none was. */
    bool Advance();
    /* The frame at offset k from the shown one (k clamped to the frames held); throws
     * std::out_of_range "Offset out of range" when |k| > n. */
    CutsceneFrame &At(int k);
    /* The shown frame's camera, averaged with its neighbours, into the follow camera
     * (placed by the current map's origin piece); throws "Offset out of range" on a
     * ring of n <= 0. */
    void ApplyCamera();
    /* One side (dir -1 behind, +1 ahead) of the smoothing over up to count frames. */
    void SmoothSide(int dir, const glm::vec3 &basePosition, const glm::vec3 &baseAngles, int count,
                    CutsceneCameraSums *sums);
    /* For x, y, z, pitch, yaw, roll: the first frame in direction dir (up to count
     * frames) whose value differs from the base, its value and offset (-1: none). */
    void FindChanges(int dir, const glm::vec3 &basePosition, const glm::vec3 &baseAngles, int count,
                     float values[6], int offsets[6]);

    std::vector<CutsceneFrame> frames;
    vx_int32 current;   /* the frame shown, from 0; -1 before the first advance */
    vx_int32 size;      /* 2n + 1 */
    vx_int32 n;
    vx_int32 lookBack;  /* lowest valid offset behind current (0 down to -n) */
    vx_int32 ahead;     /* frames held after current */
    vx_uint8 endReached;

private:
    int ReadSlot(int slot);
};

/* The game's ring (n = 12). */
extern CutsceneRing g_cutsceneRing;
/* The game's ring as at program start (its frames' storage released). */
void CUTSCENE_ResetRing(void);
