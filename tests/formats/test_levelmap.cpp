/*
 * Level maps: the sample level's maps read through the wad file system, the two
 * piece-record versions, the maps with built-in lights, and every corrupt twin
 * rejected with its error while the process goes on.
 */
#include <float.h>

#include <string>

#include "formats/levelmap.h"
#include "tests/formats/formats_test_support.h"

namespace {

using namespace worldtest;

class LevelMapTest : public FormatsTest {};

void Put16(std::string &b, size_t at, unsigned v)
{
    b[at] = (char)(v & 0xff);
    b[at + 1] = (char)((v >> 8) & 0xff);
}

void Put32(std::string &b, size_t at, unsigned v)
{
    Put16(b, at, v & 0xffff);
    Put16(b, at + 2, v >> 16);
}

LevelMap *ReadMap(const std::string &bytes, const char *name = "test.MAP", int slot = 0)
{
    return MAP_ReadBuffer(name, bytes.data(), bytes.size(), slot);
}

TEST_F(LevelMapTest, SampleFirstLevelThroughTheWadFileSystem)
{
    Sample("maps/MP010_00.MAP");
    vx_filesystem *before = VxFilesystemSet(NULL);
    VxFilesystemSet(before);

    LevelMap *map = MAP_Load(10, 0, 3);
    ASSERT_NE(map, nullptr) << WORLD_LastErrorText();

    /* The maps WAD was selected, the wad file system installed and put back. */
    ASSERT_EQ(Wad().selections, std::vector<int>{29});
    EXPECT_EQ(VxFilesystemSet(before), before);
    ASSERT_EQ(Links().size(), 1u);
    EXPECT_EQ(Links()[0].name, "MP010_00.MAP");
    EXPECT_EQ(Links()[0].record, map);
    EXPECT_EQ(Links()[0].generation, 1);

    EXPECT_EQ(map->version, 21u);
    EXPECT_EQ(map->style, 3);
    EXPECT_EQ(map->startAngle, 1024);
    EXPECT_EQ(map->word[0], 1u);
    EXPECT_EQ(map->word[2], 3u);
    const vx_uint32 values[6] = {0, 3, 1, 0, 0, 2};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(map->value[i], values[i]) << "header value " << i + 1;

    /* Pieces: cells to 20.12, y steps by the desert's 512, yaw kept, matrices built. */
    ASSERT_EQ(map->pieceCount, 7);
    struct {
        vx_int32 x, y, z;
        vx_uint16 yaw;
        vx_uint16 model;
    } pieces[7] = {{32768, 0, 32768, 0, 0},        {36864, 0, 32768, 0, 0},    {40960, 0, 32768, 1024, 2},
                   {45056, 2048, 32768, 0, 0},     {32768, 0, 36864, 0, 1},    {36864, 0, 36864, 2048, 1},
                   {53248, 0, 32768, 0, 0}};
    for (int i = 0; i < 7; i++) {
        SCOPED_TRACE(i);
        const MapPiece &p = map->pieces[i];
        EXPECT_EQ(p.x, pieces[i].x);
        EXPECT_EQ(p.y, pieces[i].y);
        EXPECT_EQ(p.z, pieces[i].z);
        EXPECT_EQ(p.angle[0], 0);
        EXPECT_EQ(p.angle[1], pieces[i].yaw);
        EXPECT_EQ(p.angle[2], 0);
        EXPECT_EQ(map->pieceModels[i], pieces[i].model);
        EXPECT_EQ(map->pieceMatrices[i].t[0], p.x);
        EXPECT_EQ(map->pieceMatrices[i].t[1], p.y);
        EXPECT_EQ(map->pieceMatrices[i].t[2], p.z);
        EXPECT_EQ(map->pieceActors[i], nullptr);
    }
    const vx_int16 quarter[3][3] = {{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}};
    const vx_int16 half[3][3] = {{-4096, 0, 0}, {0, 4096, 0}, {0, 0, -4096}};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(map->pieceMatrices[2].m.m[r][c], quarter[r][c]);
            EXPECT_EQ(map->pieceMatrices[5].m.m[r][c], half[r][c]);
            EXPECT_EQ(map->pieceMatrices[0].m.m[r][c], r == c ? 4096 : 0);
        }
    /* The raw table of slot 3 holds the file's values. */
    EXPECT_EQ(MapRawPieces[3][3][0], 11);
    EXPECT_EQ(MapRawPieces[3][3][1], 4);
    EXPECT_EQ(MapRawPieces[3][3][2], 8);
    EXPECT_EQ(MapRawPieces[3][5][3], 2048);

    /* Objects with their parameters and paths from the pool, in file order. */
    ASSERT_EQ(map->objectCount, 9u); /* then two more of the crystal trail, the level end and the crawler */
    ASSERT_EQ(map->waypointCount, 7u);
    struct {
        const char *name;
        vx_int32 x, y, z;
        vx_uint16 yaw;
        vx_uint32 param0;
        int path;
    } objects[5] = {{"Crystal", 32768, 1024, 32768, 0, 1, 0},
                    {"MovingPlatform", 49152, 2048, 32768, 1024, 2, 3},
                    {"Gate", 36864, 0, 38912, 2048, 3, 0},
                    {"PlatSign", 34816, 12288, 36864, 0, 0, 0},
                    {"Bird", 40960, 10240, 36864, 0, 4, 2}};
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(objects[i].name);
        const MapObject &o = map->objects[i];
        EXPECT_STREQ(o.name, objects[i].name);
        EXPECT_EQ(o.x, objects[i].x);
        EXPECT_EQ(o.y, objects[i].y);
        EXPECT_EQ(o.z, objects[i].z);
        EXPECT_EQ(o.angle[1], objects[i].yaw);
        EXPECT_EQ(o.params[0], objects[i].param0);
        EXPECT_EQ(o.flags, 0u);
        int n = 0;
        for (MapWaypoint *w = o.firstWaypoint; w; w = w->next)
            n++;
        EXPECT_EQ(n, objects[i].path);
    }
    EXPECT_EQ(map->objects[0].params[7], 7u);

    const MapObject &platform = map->objects[1];
    ASSERT_EQ(platform.firstWaypoint, &map->waypoints[0]);
    const vx_int32 path[3][3] = {{49152, 2048, 32768}, {49152, 4096, 32768}, {49152, 3072, 32768}};
    const vx_uint32 pathValues[3] = {0, 30, 60};
    for (int k = 0; k < 3; k++) {
        const MapWaypoint &w = map->waypoints[k];
        EXPECT_EQ(w.state.x, path[k][0]);
        EXPECT_EQ(w.state.y, path[k][1]);
        EXPECT_EQ(w.state.z, path[k][2]);
        EXPECT_EQ(w.initial.x, w.state.x);
        EXPECT_EQ(w.initial.y, w.state.y);
        EXPECT_EQ(w.initial.z, w.state.z);
        EXPECT_EQ(w.value, pathValues[k]);
        EXPECT_EQ(w.prev, k ? &map->waypoints[k - 1] : nullptr);
        EXPECT_EQ(w.next, k < 2 ? &map->waypoints[k + 1] : nullptr);
    }
    EXPECT_EQ(map->objects[4].firstWaypoint, &map->waypoints[3]);
    EXPECT_EQ(map->waypoints[4].state.x, 32768);
    EXPECT_EQ(map->waypoints[4].value, 2u);
    EXPECT_EQ(map->waypoints[4].next, nullptr);

    /* Heights: the raised piece is 0.5 up; "MovingPlatform" counts, "PlatSign" does not;
     * the piece's reach is now above the lift's. */
    EXPECT_EQ(map->highestPiece, 0.5f);
    EXPECT_EQ(map->highestPlatform, 0.5f);
    EXPECT_EQ(map->topHeight, 0.5f + 1.0f - 0.045f);

    ASSERT_EQ(map->doorCount, 2u);
    const vx_int32 doors[2][7] = {{8, 0, 8, 10, 0, 8, 0}, {11, 0, 8, 10, 1, 0, 1}};
    for (int i = 0; i < 2; i++) {
        const MapDoor &d = map->doors[i];
        const vx_int32 got[7] = {d.x, d.y, d.z, d.targetWorld, d.targetSubLevel, d.flags, d.link};
        for (int k = 0; k < 7; k++)
            EXPECT_EQ(got[k], doors[i][k]) << "door " << i << " field " << k;
    }

    /* Lights: positions and radii to 20.12; "MP010_00" lowers its fifth light by 204. */
    ASSERT_EQ(map->lightCount, 5u);
    EXPECT_EQ(map->lights[0].x, 32768);
    EXPECT_EQ(map->lights[0].y, 4096);
    EXPECT_EQ(map->lights[0].innerRadius, 4096);
    EXPECT_EQ(map->lights[0].outerRadius, 16384);
    EXPECT_EQ(map->lights[0].red, 255);
    EXPECT_EQ(map->lights[0].green, 200);
    EXPECT_EQ(map->lights[0].blue, 150);
    EXPECT_EQ(map->lights[1].innerRadius, 2048);
    EXPECT_EQ(map->lights[4].x, 38912);
    EXPECT_EQ(map->lights[4].y, 6144 - 204);
    EXPECT_EQ(map->lights[4].z, 34816);
    EXPECT_EQ(map->lights[4].outerRadius, 10240);

    vx_int16 dir[3];
    vx_uint8 colour[3];
    MAP_GetDirectional(map, 1, dir, colour);
    EXPECT_EQ(dir[0], 1024);
    EXPECT_EQ(dir[2], 2047);
    EXPECT_EQ(colour[1], 240);
    MAP_GetDirectional(map, 2, dir, colour);
    EXPECT_EQ(dir[1], -2047);
    EXPECT_EQ(colour[2], 40);
    MAP_GetAmbient(map, colour);
    EXPECT_EQ(colour[0], 100);
    EXPECT_EQ(colour[1], 90);
    EXPECT_EQ(colour[2], 80);

    EXPECT_TRUE(ErrorsOf(MAP_CATEGORY).empty());
}

TEST_F(LevelMapTest, SecondMapInTheOlderVersionAndWithoutObjects)
{
    Sample("maps/MP010_01.MAP");
    LevelMap *map = MAP_Load(10, 1, 1);
    ASSERT_NE(map, nullptr) << WORLD_LastErrorText();
    EXPECT_EQ(map->version, 20u);
    ASSERT_EQ(map->pieceCount, 4);
    EXPECT_EQ(map->pieces[2].x, 4 << 12);
    EXPECT_EQ(map->pieces[2].z, 5 << 12);
    EXPECT_EQ(map->pieces[2].angle[1], 3072);
    EXPECT_EQ(map->pieceModels[2], 1);
    EXPECT_EQ(map->objectCount, 0u);
    EXPECT_EQ(map->objects, nullptr);
    EXPECT_EQ(map->waypoints, nullptr);
    EXPECT_EQ(map->highestPlatform, -FLT_MAX);
    EXPECT_EQ(map->topHeight, 0.0f + 1.0f - 0.045f);
    ASSERT_EQ(map->doorCount, 2u);
    EXPECT_EQ(map->doors[1].targetSubLevel, 0);
    EXPECT_EQ(map->doors[1].link, 1);
    ASSERT_EQ(map->lightCount, 1u);
    EXPECT_EQ(map->lights[0].x, 18432);
}

/* The same map in 10-byte piece records reads to the same record as in 14-byte ones. */
TEST_F(LevelMapTest, BothPieceRecordVersionsReadAlike)
{
    std::string v21 = ReadBytes(Sample("maps/MP010_00.MAP"));
    ASSERT_GT(v21.size(), 200u);
    /* prefix 4, version/platform/skip1 5 + 2 skipped, header 39 + 3 skipped, angle 2 */
    const size_t piecesAt = 4 + 5 + 2 + 39 + 3 + 2;
    std::string v20 = v21.substr(0, piecesAt);
    for (int i = 0; i < 7; i++)
        v20 += v21.substr(piecesAt + i * 14, 10);
    v20 += v21.substr(piecesAt + 7 * 14);
    Put16(v20, 4, 20);
    Put32(v20, 0, (unsigned)v20.size() - 4);

    LevelMap *a = ReadMap(v21, "MP010_00.MAP", 0);
    LevelMap *b = ReadMap(v20, "MP010_00.MAP", 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr) << WORLD_LastErrorText();
    EXPECT_EQ(b->version, 20u);
    ASSERT_EQ(a->pieceCount, b->pieceCount);
    for (int i = 0; i < a->pieceCount; i++) {
        EXPECT_EQ(memcmp(&a->pieces[i], &b->pieces[i], sizeof(MapPiece)), 0) << i;
        EXPECT_EQ(memcmp(&a->pieceMatrices[i], &b->pieceMatrices[i], sizeof(MATH_Transform)), 0) << i;
        EXPECT_EQ(a->pieceModels[i], b->pieceModels[i]);
        EXPECT_EQ(memcmp(MapRawPieces[0][i], MapRawPieces[1][i], sizeof MapRawPieces[0][i]), 0);
    }
    ASSERT_EQ(a->objectCount, b->objectCount);
    for (vx_uint32 i = 0; i < a->objectCount; i++)
        EXPECT_STREQ(a->objects[i].name, b->objects[i].name);
    EXPECT_EQ(a->doorCount, b->doorCount);
    EXPECT_EQ(a->lightCount, b->lightCount);
    EXPECT_EQ(a->lights[4].y, b->lights[4].y);
    EXPECT_EQ(a->topHeight, b->topHeight);
}

TEST_F(LevelMapTest, TwoMapsCarryBuiltInLightsAndIgnoreTheFiles)
{
    std::string bytes = ReadBytes(Sample("maps/MP010_01.MAP"));
    struct {
        const char *name;
        vx_uint32 lights;
        vx_int32 firstX, firstZ, lastY;
    } rows[] = {{"MP010_03.MAP", 16, 819, 9011, 1404}, {"MP034_06.MAP", 15, 17408, 24576, -1171}};
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        /* The light section is not even read: a file cut right after its doors loads. */
        std::string cut = bytes.substr(0, 122);
        Put32(cut, 0, (unsigned)cut.size() - 4);
        for (const std::string *b : {&bytes, &cut}) {
            LevelMap *map = ReadMap(*b, row.name);
            ASSERT_NE(map, nullptr) << WORLD_LastErrorText();
            ASSERT_EQ(map->lightCount, row.lights);
            EXPECT_EQ(map->lights[0].x, row.firstX);
            EXPECT_EQ(map->lights[0].y, -1171);
            EXPECT_EQ(map->lights[0].z, row.firstZ);
            EXPECT_EQ(map->lights[0].red, 255);
            EXPECT_EQ(map->lights[0].innerRadius, 4096);
            EXPECT_EQ(map->lights[0].outerRadius, 6144);
            EXPECT_EQ(map->lights[row.lights - 1].y, row.lastY);
            vx_int16 dir[3];
            vx_uint8 colour[3];
            MAP_GetDirectional(map, 2, dir, colour);
            EXPECT_EQ(dir[1], 2047);
            EXPECT_EQ(dir[2], -1);
            EXPECT_EQ(colour[0], 56);
            MAP_GetAmbient(map, colour);
            EXPECT_EQ(colour[0], 112);
            EXPECT_EQ(colour[2], 96);
        }
    }
    /* The same bytes under another name use the file's light. */
    LevelMap *plain = ReadMap(bytes, "MP010_02.MAP");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->lightCount, 1u);
}

/* Whether a level's map is there, asked without reading it: the sample's levels have
 * theirs (the boss's lair three), the fifth level and a sub-level past a level's last
 * have none. */
TEST_F(LevelMapTest, AMapIsFoundThereWithoutBeingRead)
{
    const struct {
        int level, subLevel;
        bool there;
    } cases[] = {{10, 0, true}, {10, 1, true}, {11, 0, true}, {10, 2, false}, {12, 0, true},
                 {13, 2, true}, {13, 3, false}, {14, 0, false}, {54, 0, false}};
    for (const auto &c : cases)
        EXPECT_EQ(MAP_Exists(c.level, c.subLevel) != 0, c.there) << c.level << "." << c.subLevel;
    EXPECT_TRUE(Links().empty()) << "nothing was loaded, so nothing was linked";
    EXPECT_TRUE(ErrorsOf(MAP_CATEGORY).empty());
}

TEST_F(LevelMapTest, ConsoleFormatMarkIsLoggedAndReadingGoesOn)
{
    std::string bytes = ReadBytes(Sample("maps/MP010_01.MAP"));
    Put16(bytes, 6, 1);
    LevelMap *map = ReadMap(bytes);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->pieceCount, 4);
    EXPECT_EQ(ErrorsOf(MAP_CATEGORY), std::vector<std::string>{"Trying to load saturn map."});
}

TEST_F(LevelMapTest, MissingMapIsNoneWithoutAMessage)
{
    EXPECT_EQ(MAP_Load(10, 7, 0), nullptr);
    EXPECT_EQ(WORLD_LastError(), WORLD_ERR_OPEN);
    EXPECT_TRUE(ErrorsOf(MAP_CATEGORY).empty());
    /* The link still hears of it, with none. */
    ASSERT_EQ(Links().size(), 1u);
    EXPECT_EQ(Links()[0].name, "MP010_07.MAP");
    EXPECT_EQ(Links()[0].record, nullptr);
}

/* Each corrupt map is refused with its error and a log line, the game arena is rolled
 * back, and the next good map still loads. */
TEST_F(LevelMapTest, CorruptMapsAreRejected)
{
    std::string good = ReadBytes(Sample("maps/MP010_00.MAP"));
    std::string small = ReadBytes(Sample("maps/MP010_01.MAP"));
    size_t crystal = good.find("\x07" "Crystal");
    ASSERT_NE(crystal, std::string::npos);

    struct Case {
        const char *what;
        std::string bytes;
        int slot;
        int error;
        const char *text;
    };
    std::vector<Case> cases = {
        {"generated: truncated", ReadBytes(Sample("corrupt/MP010_00_truncate.MAP")), 0, WORLD_ERR_TRUNCATED,
         "body of 1002 bytes, the file holds 666"},
        {"generated: object count", ReadBytes(Sample("corrupt/MP010_00_count.MAP")), 0, WORLD_ERR_BAD_COUNT,
         "object count 65535 needs at least"},
        {"generated: skip past the body", ReadBytes(Sample("corrupt/MP010_00_offset.MAP")), 0,
         WORLD_ERR_BAD_OFFSET, "skip of 255 bytes in the header passes the end of the body"},
        {"empty", "", 0, WORLD_ERR_TRUNCATED, "ends inside the body size"},
        {"body size only", std::string("\x00\x00\x00\x00", 4), 0, WORLD_ERR_TRUNCATED, "ends inside the version"},
    };
    auto patched = [](std::string b, size_t at, unsigned v, int width) {
        if (width == 1)
            b[at] = (char)v;
        else if (width == 2)
            Put16(b, at, v);
        else
            Put32(b, at, v);
        return b;
    };
    auto cutBody = [](std::string b, size_t length) {
        b.resize(length);
        Put32(b, 0, (unsigned)length - 4);
        return b;
    };
    cases.push_back({"skip1 past the body", patched(cutBody(small, 20), 8, 200, 1), 0, WORLD_ERR_BAD_OFFSET,
                     "skip of 200 bytes after the version"});
    cases.push_back({"header cut", cutBody(small, 30), 0, WORLD_ERR_TRUNCATED, "ends inside the header"});
    cases.push_back({"style 25", patched(small, 17, 25, 2), 0, WORLD_ERR_BAD_VALUE, "level style 25 outside 0..24"});
    cases.push_back({"513 pieces", patched(small, 45, 513, 2), 0, WORLD_ERR_BAD_COUNT, "piece count 513 above 512"});
    cases.push_back({"pieces past the body", patched(small, 45, 40, 2), 0, WORLD_ERR_BAD_COUNT,
                     "piece count 40 needs 400 bytes"});
    cases.push_back({"door count", patched(small, 92, 100, 2), 0, WORLD_ERR_BAD_COUNT, "door count 100 needs 1400"});
    cases.push_back({"light count", patched(small, 122, 1000, 2), 0, WORLD_ERR_BAD_COUNT,
                     "light count 1000 needs 24000"});
    cases.push_back({"lighting cut", cutBody(small, 180), 0, WORLD_ERR_TRUNCATED,
                     "body ends inside the directional lights"});
    cases.push_back({"name of 26 bytes", patched(good, crystal, 26, 1), 0, WORLD_ERR_BAD_VALUE,
                     "object 0: strat name of 26 bytes, at most 25 fit"});
    cases.push_back({"path beyond the header's waypoints", patched(good, crystal + 8, 8, 2), 0, WORLD_ERR_BAD_COUNT,
                     "object 0: path of 8 waypoints, only 7 of the header's 7 are left"});
    cases.push_back({"name past the body", patched(cutBody(good, crystal + 3), crystal - 52, 1, 2), 0,
                     WORLD_ERR_TRUNCATED,
                     "body ends inside the name of object 0"});
    cases.push_back({"slot 64", small, 64, WORLD_ERR_BAD_VALUE, "slot 64 outside 0..63"});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog().clear();
        void *mark = GameArena().mark();
        EXPECT_EQ(MAP_ReadBuffer("bad.MAP", c.bytes.data(), c.bytes.size(), c.slot), nullptr);
        EXPECT_EQ(WORLD_LastError(), c.error);
        EXPECT_NE(std::string(WORLD_LastErrorText()).find(c.text), std::string::npos) << WORLD_LastErrorText();
        std::vector<std::string> errors = ErrorsOf(MAP_CATEGORY);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], WORLD_LastErrorText());
        EXPECT_EQ(errors[0].rfind("bad.MAP: ", 0), 0u);
        EXPECT_EQ(GameArena().mark(), mark) << "the arena is rolled back";
    }

    /* A failed read leaves the slot's raw pieces as the last good map left them. */
    ASSERT_NE(ReadMap(good, "MP010_00.MAP", 5), nullptr);
    std::string bad = patched(good, crystal, 26, 1);
    EXPECT_EQ(ReadMap(bad, "MP010_00.MAP", 5), nullptr);
    EXPECT_EQ(MapRawPieces[5][3][1], 4);
    EXPECT_EQ(MapRawPieces[5][5][3], 2048);

    /* The file readers refuse the twins the same way and the game goes on. */
    EXPECT_EQ(MAP_Read(Sample("corrupt/MP010_00_count.MAP").c_str(), 0), nullptr);
    EXPECT_EQ(WORLD_LastError(), WORLD_ERR_BAD_COUNT);
    EXPECT_NE(MAP_Load(10, 0, 0), nullptr);
}

TEST_F(LevelMapTest, NoArenaIsAnErrorNotACrash)
{
    WORLD_SetServices(nullptr);
    std::string bytes = ReadBytes(Sample("maps/MP010_01.MAP"));
    EXPECT_EQ(ReadMap(bytes), nullptr);
    EXPECT_EQ(WORLD_LastError(), WORLD_ERR_NO_MEMORY);

    /* An arena too small for the map fails the same way and gives its memory back. */
    WorldServices s = *WORLD_GetServices();
    s.gameAlloc = [](size_t n) { return GameArena().alloc(n); };
    s.gameMark = [] { return GameArena().mark(); };
    s.gameRelease = [](void *m) { GameArena().release(m); };
    WORLD_SetServices(&s);
    GameArena().reset(400);
    EXPECT_EQ(ReadMap(bytes), nullptr);
    EXPECT_EQ(WORLD_LastError(), WORLD_ERR_NO_MEMORY);
    EXPECT_EQ(GameArena().pos, 0u);
}

TEST_F(LevelMapTest, HeightScalesOfTheStyles)
{
    const struct {
        int style;
        vx_int32 scale;
        const char *name;
    } rows[] = {{0, 608, "ice"},      {1, 896, "water"},        {2, 768, "castle"},  {3, 512, "desert"},
                {5, 614, "wood"},     {11, 896, "boss5"},       {16, 512, "***unused***"},
                {23, 896, "boulder"}, {24, 896, "icecave"},     {25, 0, nullptr},    {-1, 0, nullptr}};
    for (auto &row : rows) {
        EXPECT_EQ(MAP_HeightScale(row.style), row.scale) << row.style;
        if (row.name) {
            EXPECT_STREQ(MapStyleName[row.style], row.name);
        }
    }
    /* A water map's piece stands at its y step x 896. */
    std::string bytes = ReadBytes(Sample("maps/MP010_01.MAP"));
    Put16(bytes, 17, 1);
    Put16(bytes, 52, 3); /* piece 0's y step */
    LevelMap *map = ReadMap(bytes);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->pieces[0].y, 3 * 896);
    EXPECT_EQ(map->topHeight, 2688.0f / 4096.0f + 1.75f - 0.045f);
}

} // namespace
