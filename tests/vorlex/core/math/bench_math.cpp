/*
 * bench_math.cpp -- speed of the maths hot paths: matrix products and fixed-point
 * trigonometry. Run by hand: bench_vx_math [--benchmark_filter=...].
 */
#include <benchmark/benchmark.h>

#include "vorlex/core/math/vxmath.h"

static void BM_Matrix34Mul(benchmark::State &state)
{
    vx_matrix34 a, b, c;
    VxMatrix34RotateY(&a, 1234);
    VxMatrix34PostTranslate(&a, 1.0f, 2.0f, 3.0f);
    VxMatrix34RotateX(&b, 4321);
    for (auto _ : state) {
        VxMatrix34Mul(&c, &a, &b);
        benchmark::DoNotOptimize(c);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Matrix34Mul);

static void BM_Matrix34PreRotateY(benchmark::State &state)
{
    vx_matrix34 a;
    VxMatrix34Identity(&a);
    vx_angle r = 0;
    for (auto _ : state) {
        VxMatrix34PreRotateY(&a, r);
        r = (vx_angle)(r + 97);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_Matrix34PreRotateY);

static void BM_Matrix4Mul(benchmark::State &state)
{
    vx_matrix4 a, b, c;
    VxMatrix4Perspective(&a, 16384, 1.333f, 1.0f, 1000.0f);
    VxEulerToMatrix4(&b, &(const vx_euler &)vx_euler{100, 200, 300, VX_EULER_XYZ_S});
    for (auto _ : state) {
        VxMatrix4Mul(&c, &a, &b);
        benchmark::DoNotOptimize(c);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Matrix4Mul);

static void BM_FixedSinCos(benchmark::State &state)
{
    vx_angle a = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VxFixedSin(a) + VxFixedCos(a));
        a = (vx_angle)(a + 131);
    }
}
BENCHMARK(BM_FixedSinCos);

static void BM_FixedAtan2(benchmark::State &state)
{
    vx_fixed y = -3 * 65536, x = 65536;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VxFixedAtan2(y, x));
        y += 1237;
        x -= 311;
    }
}
BENCHMARK(BM_FixedAtan2);

static void BM_FixedMulDiv(benchmark::State &state)
{
    vx_fixed a = 123456, b = 65536 * 3 + 17;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VxFixedDiv(VxFixedMul(a, b), b));
        a += 7;
    }
}
BENCHMARK(BM_FixedMulDiv);

BENCHMARK_MAIN();
