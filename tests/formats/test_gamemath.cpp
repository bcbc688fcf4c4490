/*
 * The game's fixed-point maths: edge values of the trigonometry, the roundings toward
 * minus infinity, the wrapping matrix accumulator, rotation builders, distances and
 * the piece-frame rotation.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "formats/gamemath.h"
#include "vorlex/core/math/fixed.h"

namespace {

TEST(GameMath, SineCosineAndArcTangentEdgeValues)
{
    const struct {
        vx_int32 angle;
        vx_int16 sin, cos;
    } trig[] = {
        {0, 0, 4096},      {1024, 4096, 0},   {2048, 0, -4096}, {3072, -4096, 0},
        {5120, 4096, 0},   /* only the low 12 bits count */
        {4096, 0, 4096},   {1, 6, 4095},      /* 100 / 16 and 65535 / 16, rounded down */
        {2049, -7, -4096}, /* -100 / 16 = -6.25 rounds down to -7, not -6 */
        {4095, -7, 4095},  {2050, -13, -4096}, /* -201 / 16 */
        {-1024, -4096, 0},
    };
    for (auto &row : trig) {
        EXPECT_EQ(MATH_Sin(row.angle), row.sin) << row.angle;
        EXPECT_EQ(MATH_Cos(row.angle), row.cos) << row.angle;
    }

    const struct {
        vx_int32 a, b, angle;
    } atan[] = {
        {0, 1, 0},       {1, 0, 1023}, /* pi/2 truncates to 16383 */
        {0, -1, 2047},   {-1, 0, 3072}, {-5, -5, 2560}, {4096, 4096, 511}, {123456, 0, 1023},
    };
    for (auto &row : atan)
        EXPECT_EQ(MATH_Atan2(row.a, row.b), row.angle) << row.a << ", " << row.b;
}

TEST(GameMath, SquareRootsSquaresAndSixteenSixteenPassThrough)
{
    const struct {
        vx_int32 in, out;
    } roots[] = {{4096 * 4, 8192}, {4096, 4096}, {0, 0}, {1, 64}, {4096 * 100, 40960}};
    for (auto &row : roots)
        EXPECT_EQ(MATH_Sqrt(row.in), row.out) << row.in;

    const vx_int32 v[3] = {4096, -4096, 4097};
    vx_int32 sq[3];
    MATH_SquareVector(v, sq);
    EXPECT_EQ(sq[0], 4096);
    EXPECT_EQ(sq[1], 4096);
    EXPECT_EQ(sq[2], 4098); /* 4097^2 / 4096 = 4098.0002, rounded down */
    const vx_int32 small[3] = {-1, 63, 64};
    MATH_SquareVector(small, sq);
    EXPECT_EQ(sq[0], 0);
    EXPECT_EQ(sq[1], 0);
    EXPECT_EQ(sq[2], 1);

    EXPECT_EQ(MATH_MulFixed16(-1, 1), -1);
    EXPECT_EQ(MATH_MulFixed16(65536, 65536), 65536);
    EXPECT_EQ(MATH_DivFixed16(3 * 65536, 2 * 65536), 98304);
}

MATH_Matrix Rows(std::initializer_list<std::initializer_list<int>> rows)
{
    MATH_Matrix m = {};
    int i = 0;
    for (auto &r : rows) {
        int j = 0;
        for (int v : r)
            m.m[i][j++] = (vx_int16)v;
        i++;
    }
    return m;
}

void ExpectMatrix(const MATH_Matrix &m, const MATH_Matrix &want, const char *what)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(m.m[i][j], want.m[i][j]) << what << " [" << i << "][" << j << "]";
}

TEST(GameMath, MatrixProductsRoundDownWrapAndMayOverwriteAnOperand)
{
    /* -1 x 1 / 4096 rounds to -1; 1 x 1 / 4096 to 0. */
    MATH_Matrix a = Rows({{-1, 1, 0}, {0, 0, 0}, {0, 0, 0}});
    MATH_Matrix b = Rows({{1, 0, 0}, {1, 0, 0}, {0, 0, 0}});
    MATH_Matrix c;
    MATH_MulMatrixTo(&a, &b, &c);
    EXPECT_EQ(c.m[0][0], -1);

    /* The 16-bit accumulator wraps: 32767 + 32767 is -2. */
    a = Rows({{4096, 4096, 0}, {0, 4096, 0}, {0, 0, 4096}});
    b = Rows({{32767, 0, 0}, {32767, 4096, 0}, {0, 0, 4096}});
    MATH_MulMatrixTo(&a, &b, &c);
    EXPECT_EQ(c.m[0][0], -2);

    /* A = A x B, B = A x B, with the destination an operand. */
    MATH_Matrix ry;
    const vx_uint16 quarter[3] = {0, 1024, 0};
    MATH_RotMatrixYXZ(quarter, &ry);
    MATH_Matrix m = ry;
    MATH_MulMatrix(&m, &ry);
    ExpectMatrix(m, Rows({{-4096, 0, 0}, {0, 4096, 0}, {0, 0, -4096}}), "A = A x A");
    MATH_Matrix n = ry;
    MATH_MulMatrixRight(&ry, &n);
    ExpectMatrix(n, m, "B = A x B");
}

/* The rotation and forward vector as first written, kept here as the reference for the
 * faster builders: the Vorlex float sine and cosine, and every product of the three
 * axis matrices through VxFixedMul with a wrapping 16-bit accumulator. */
namespace reference {

vx_int16 Sin(vx_int32 a)
{
    return (vx_int16)(VxFixedSin((vx_angle)(a * 16)) >> 4);
}

vx_int16 Cos(vx_int32 a)
{
    return (vx_int16)(VxFixedCos((vx_angle)(a * 16)) >> 4);
}

vx_int32 Term(vx_int32 p, vx_int32 q)
{
    return VxFixedMul((vx_int32)((vx_uint32)p << 4), (vx_int32)((vx_uint32)q << 4)) >> 4;
}

MATH_Matrix Product(const MATH_Matrix &a, const MATH_Matrix &b)
{
    MATH_Matrix c;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            vx_int16 acc = 0;
            for (int k = 0; k < 3; k++)
                acc = (vx_int16)(acc + Term(a.m[i][k], b.m[k][j]));
            c.m[i][j] = acc;
        }
    return c;
}

MATH_Matrix RotYXZ(const vx_uint16 angles[3])
{
    const vx_int16 cx = Cos(angles[0]), sx = Sin(angles[0]);
    const vx_int16 cy = Cos(angles[1]), sy = Sin(angles[1]);
    const vx_int16 cz = Cos(angles[2]), sz = Sin(angles[2]);
    const MATH_Matrix ry = Rows({{cy, 0, sy}, {0, 4096, 0}, {(vx_int16)-sy, 0, cy}});
    const MATH_Matrix rx = Rows({{4096, 0, 0}, {0, cx, (vx_int16)-sx}, {0, sx, cx}});
    const MATH_Matrix rz = Rows({{cz, sz, 0}, {(vx_int16)-sz, cz, 0}, {0, 0, 4096}});
    return Product(Product(ry, rx), rz);
}

void Forward(const vx_uint16 angles[3], vx_int32 d, vx_int32 out[3])
{
    const MATH_Matrix m = RotYXZ(angles);
    for (int i = 0; i < 3; i++)
        out[i] = Term(m.m[i][0], 0) + Term(m.m[i][1], 0) + Term(m.m[i][2], d);
}

} // namespace reference

TEST(GameMath, TablesMatchTheFloatSineAndCosineAtEveryAngle)
{
    /* Every angle, and the same angles with high bits set or negative. */
    for (vx_int32 a = 0; a < 4096; a++)
        for (vx_int32 angle : {a, a + 4096 * 3, a - 4096, a | 0x7ffff000}) {
            ASSERT_EQ(MATH_Sin(angle), reference::Sin(angle)) << angle;
            ASSERT_EQ(MATH_Cos(angle), reference::Cos(angle)) << angle;
        }
}

TEST(GameMath, RotationAndForwardVectorMatchTheFullProductToTheBit)
{
    /* The quarter turns and their neighbours, where the roundings and the signs of the
     * products change, every combination of them; then a spread of other angles. */
    const vx_uint16 notable[] = {0,    1,    2,    511,  512,  1023, 1024, 1025, 1536,
                                 2047, 2048, 2049, 3071, 3072, 3073, 4095, 0xf400, 0xffff};
    std::vector<std::array<vx_uint16, 3>> table;
    for (vx_uint16 x : notable)
        for (vx_uint16 y : notable)
            for (vx_uint16 z : notable)
                table.push_back({x, y, z});
    vx_uint32 seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return (vx_uint16)(seed >> 16);
    };
    for (int i = 0; i < 20000; i++)
        table.push_back({next(), next(), next()});

    /* Lengths whose 16.16 forms wrap, as well as everyday ones. */
    const vx_int32 lengths[] = {0, 1, -1, 4096, -4096, 123456, 0x7ffffff, -0x8000000, 0x7fffffff, INT32_MIN};
    for (const auto &angles : table) {
        MATH_Matrix got;
        MATH_RotMatrixYXZ(angles.data(), &got);
        const MATH_Matrix want = reference::RotYXZ(angles.data());
        ASSERT_EQ(memcmp(&got, &want, sizeof got), 0) << angles[0] << " " << angles[1] << " " << angles[2];
        for (vx_int32 d : lengths) {
            vx_int32 v[3], w[3];
            MATH_ForwardYXZ(angles.data(), d, v);
            reference::Forward(angles.data(), d, w);
            for (int i = 0; i < 3; i++)
                ASSERT_EQ(v[i], w[i]) << angles[0] << " " << angles[1] << " " << angles[2] << " d " << d << " [" << i << "]";
        }
    }
}

TEST(GameMath, RotationBuilders)
{
    const struct {
        vx_uint16 angles[3];
        bool yxz;
        MATH_Matrix want;
        const char *what;
    } rows[] = {
        {{0, 0, 0}, true, Rows({{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}), "YXZ of nothing"},
        {{0, 1024, 0}, true, Rows({{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}), "YXZ y"},
        {{1024, 0, 0}, true, Rows({{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}}), "YXZ x"},
        {{0, 0, 1024}, true, Rows({{0, 4096, 0}, {-4096, 0, 0}, {0, 0, 4096}}), "YXZ z"},
        {{0, 0, 1024}, false, Rows({{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}}), "XYZ z turns the other way"},
        {{0, 1024, 1024}, true, Rows({{0, 0, 4096}, {-4096, 0, 0}, {0, -4096, 0}}), "YXZ y then z"},
        {{1024, 1024, 0}, false, Rows({{0, 0, 4096}, {4096, 0, 0}, {0, 4096, 0}}), "XYZ x then y"},
    };
    for (auto &row : rows) {
        MATH_Matrix m;
        if (row.yxz)
            MATH_RotMatrixYXZ(row.angles, &m);
        else
            MATH_RotMatrixXYZ(row.angles, &m);
        ExpectMatrix(m, row.want, row.what);
    }
}

TEST(GameMath, MatrixTimesVectorAndTransforms)
{
    MATH_Matrix ry;
    const vx_uint16 quarter[3] = {0, 1024, 0};
    MATH_RotMatrixYXZ(quarter, &ry);
    const vx_int32 v[3] = {4096, 8192, 0};
    vx_int32 out[3];
    MATH_ApplyMatrix(&ry, v, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 8192);
    EXPECT_EQ(out[2], -4096);

    /* Each term rounds down: half of -1 is -1, half of 1 is 0. */
    MATH_Matrix half = Rows({{2048, 0, 0}, {0, 2048, 0}, {2048, 2048, 0}});
    const vx_int32 odd[3] = {-1, 1, 0};
    MATH_ApplyMatrix(&half, odd, out);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], -1);

    MATH_Transform t = {ry, {100, 200, 300}};
    const vx_int16 point[3] = {16, -32, 0};
    MATH_TransformPoint(&t, point, out);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], 200 - 32);
    EXPECT_EQ(out[2], 300 - 16);

    MATH_AnimFrame frame = {};
    frame.point[0] = 16;
    frame.point[1] = -32;
    MATH_TransformAnimPoint(&t, &frame, out);
    EXPECT_EQ(out[1], 168);
    EXPECT_EQ(out[2], 284);
}

MATH_PosBlock At(vx_int32 x, vx_int32 y, vx_int32 z)
{
    MATH_PosBlock p = {};
    p.pos[0] = x;
    p.pos[1] = y;
    p.pos[2] = z;
    return p;
}

TEST(GameMath, DistancesRangesAndHeadings)
{
    MATH_PosBlock origin = At(0, 0, 0);
    MATH_PosBlock far = At(3 * 4096, 12 * 4096, 4 * 4096);
    vx_int32 out = 0;
    EXPECT_EQ(MATH_Distance(&far, &origin, &out), 13 * 4096);
    EXPECT_EQ(out, 13 * 4096);
    EXPECT_EQ(MATH_DistanceXZ(&far, &origin, nullptr), 5 * 4096);
    EXPECT_EQ(MATH_VecDistance(far.pos, origin.pos, &out), 13 * 4096);
    EXPECT_EQ(MATH_VecDistanceXZ(far.pos, origin.pos, &out), 5 * 4096);

    const struct {
        vx_int32 x;
        int in;
    } range[] = {{2047, 1}, {2048, 0}, {2049, 0}, {-2047, 1}, {0, 1}};
    for (auto &row : range) {
        MATH_PosBlock p = At(row.x, 0, 0);
        EXPECT_EQ(MATH_InRange(&p, &origin, 2048), row.in) << row.x;
    }
    MATH_PosBlock corner = At(1500, 1500, 0); /* each axis within, the sum not */
    EXPECT_EQ(MATH_InRange(&corner, &origin, 2048), 0);

    /* Distances come in steps: the smallest above 0 is 64. */
    const struct {
        vx_int32 x;
        int distance, cls;
    } classes[] = {{0, 0, 0}, {63, 0, 0}, {64, 64, 1}, {1024, 1024, 1}, {1026, 1025, 2}};
    for (auto &row : classes) {
        const vx_int32 p[3] = {row.x, 0, 0};
        EXPECT_EQ(MATH_VecDistance(p, origin.pos, nullptr), row.distance) << row.x;
        EXPECT_EQ(MATH_DistanceClass(p, origin.pos), row.cls) << row.x;
    }
    const vx_int32 near64[3] = {64, 0, 0}, beyond[3] = {91, 0, 0};
    EXPECT_EQ(MATH_FartherThan64XZ(near64, origin.pos), 0);
    EXPECT_EQ(MATH_FartherThan64XZ(beyond, origin.pos), 1);

    vx_int32 yaw = -1, pitch = -1;
    MATH_PosBlock east = At(4096, 4096, 0);
    EXPECT_EQ(MATH_AngleTo(&east, &origin, &yaw), 1023);
    EXPECT_EQ(yaw, 1023);
    MATH_PosBlock behind = At(0, 0, -4096);
    EXPECT_EQ(MATH_AngleTo(&behind, &origin, nullptr), 2047);
    MATH_PosBlock west = At(-4096, 0, 0);
    EXPECT_EQ(MATH_AngleTo(&west, &origin, nullptr), 3072);
    EXPECT_EQ(MATH_AnglesTo(&east, &origin, &yaw, &pitch), 511);
    EXPECT_EQ(pitch, 511);
    EXPECT_EQ(yaw, 1023);
    MATH_PosBlock below = At(0, -4096, 4096);
    EXPECT_EQ(MATH_AnglesTo(&below, &origin, &yaw, &pitch), (4096 - 512) & 0xfff);
}

TEST(GameMath, CameraRelativeDistances)
{
    const vx_uint16 yaw = 1024;
    const vx_int32 camera[3] = {4096, 0, 4096};
    MATH_SetCameraSource(&yaw, camera);
    MATH_PosBlock p = At(4096 + 3 * 4096, 0, 4096 + 4 * 4096);
    vx_int32 distance = 0, angle = 0;
    vx_int32 heading = MATH_CameraDistanceXZ(&p, &distance, &angle);
    EXPECT_EQ(distance, 5 * 4096);
    EXPECT_EQ(heading, angle);
    EXPECT_EQ(heading, MATH_Atan2(3 * 4096, 4 * 4096) & 0xfff);

    vx_int32 range = 0;
    vx_int32 relative = MATH_CameraRangeAngle(&p, &range, &angle);
    EXPECT_EQ(range, 2 * (5 * 4096 / 2));
    EXPECT_EQ(relative, (MATH_Atan2(3 * 2048, 4 * 2048) - 1024) & 0xfff);
    MATH_SetCameraSource(nullptr, nullptr);
    EXPECT_EQ(MATH_CameraDistanceXZ(&p, &distance, nullptr), MATH_Atan2(4 * 4096, 5 * 4096) & 0xfff);
}

TEST(GameMath, PieceFrameRotationGoesThereAndBack)
{
    const struct {
        vx_int32 yaw, dx, dz, lx, lz;
    } rows[] = {
        {0, 300, -700, 300, -700},
        {1024, 300, -700, 700, 300},
        {2048, 300, -700, -300, 700},
        {3072, 300, -700, -700, -300},
    };
    for (auto &row : rows) {
        vx_int32 lx, lz, wx, wz;
        MATH_ToPieceLocal(row.dx, row.dz, row.yaw, &lx, &lz);
        EXPECT_EQ(lx, row.lx) << row.yaw;
        EXPECT_EQ(lz, row.lz) << row.yaw;
        MATH_FromPieceLocal(lx, lz, row.yaw, &wx, &wz);
        EXPECT_EQ(wx, row.dx) << row.yaw;
        EXPECT_EQ(wz, row.dz) << row.yaw;
    }
    /* Products are 32-bit and the shift arithmetic: a small odd offset rounds down. */
    vx_int32 lx, lz;
    MATH_ToPieceLocal(1, -1, 1, &lx, &lz);
    EXPECT_EQ(lx, ((-1) * MATH_Sin(-1) + 1 * MATH_Cos(-1)) >> 12);
    EXPECT_EQ(lz, ((-1) * MATH_Cos(-1) - 1 * MATH_Sin(-1)) >> 12);
}

} // namespace
