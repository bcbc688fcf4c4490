/*
 * Tests of the pointer and aliasing checks: each is reported as a failed assertion
 * naming the module's source and the check's own text.
 */
#include <functional>
#include <string>

#include "tests/support/test_support.h"
#include "tests/vorlex/core/math/math_golden.h"

namespace {

class MathChecks : public VxLibraryTest {};

struct Check {
    const char *source;
    const char *text;
    std::function<void()> call;
};

TEST_F(MathChecks, FailedChecksReportTheirText)
{
    vx_matrix34 m = golden::Filled34(1.0f), m2 = m;
    vx_matrix4 m4 = {}, n4 = {};
    vx_matrix23 m23 = {}, n23 = {};
    vx_vector3 v3 = {1, 2, 3}, w3 = {};
    vx_vector4 v4 = {1, 2, 3, 1}, w4 = {};
    vx_vector2 v2 = {1, 2}, w2 = {};
    vx_bounds3 b = {};
    vx_quat q = {0, 0, 0, 1}, r = q;
    vx_euler e = {0, 0, 0, VX_EULER_XYZ_S}, bad = {0, 0, 0, 32};
    vx_transform x = {};
    /* Storage shared by a 4-vector destination and a 3-vector source. */
    vx_vector4 overlap = {};

    const Check checks[] = {
        {"matrix34", "Destination matrix is NULL : A != NULL", [&] { VxMatrix34Copy(NULL, &m); }},
        {"matrix34", "Source matrix is NULL : B != NULL", [&] { VxMatrix34Copy(&m, NULL); }},
        {"matrix34", "Left Hand Source matrix is NULL : B != NULL", [&] { VxMatrix34Mul(&m, NULL, &m2); }},
        {"matrix34", "Right Hand Source matrix is NULL : C != NULL", [&] { VxMatrix34Mul(&m, &m2, NULL); }},
        {"matrix34", "Destination matrix is NULL : mat != NULL", [&] { VxMatrix34Identity(NULL); }},
        {"matrix34", "Matrix is NULL : mat != NULL", [&] { VxMatrix34RotateX(NULL, 0); }},
        {"matrix34", "Matrix is NULL : mat != NULL", [&] { VxMatrix34Roll(NULL, 1, 1, 1); }},
        {"matrix34", "Vector is NULL : a != NULL", [&] { VxMatrix34Rotate(&m, 0, NULL); }},
        {"matrix34", "Destination Matrix is NULL : A != NULL", [&] { VxMatrix34Inverse(NULL, &m); }},
        {"matrix34", "Source Matrix is NULL : B != NULL", [&] { VxMatrix34LPNormalise(&m, NULL); }},
        {"matrix34", "Source Matrix may not be Destination : A != B", [&] { VxMatrix34Inverse(&m, &m); }},
        {"matrix34", "Source Matrix may not be Destination : A != B", [&] { VxMatrix34LPInverse(&m, &m); }},
        {"matrix34", "Bounds is NULL : bounds != NULL", [&] { VxBoundsToMatrix34(&m, NULL); }},
        {"matrix34", "Destination Vector is NULL : A != NULL", [&] { VxMatrix34ApplyPoint(NULL, &v3, &m); }},
        {"matrix34", "Source Vector is NULL : B != NULL", [&] { VxMatrix34ApplyVector(&w3, NULL, &m); }},
        {"matrix34", "Transform Matrix is NULL : C != NULL", [&] { VxMatrix34TApply(&w4, &v4, NULL); }},
        {"matrix34", "Source vector may not be destination : A != (vx_vector3 *)B",
         [&] { VxMatrix34Apply((vx_vector3 *)&v4, &v4, &m); }},
        {"matrix34", "Source and Destination vector may not be the same. : A != B",
         [&] { VxMatrix34ApplyPoint(&v3, &v3, &m); }},
        {"matrix34", "Source and Destination vector may not be the same. : A != B",
         [&] { VxMatrix34ApplyBounds(&b, &b, &m); }},
        {"matrix34", "Subject matrix is NULL : mat != NULL", [&] { VxMatrix34PreRotateX(NULL, 0); }},
        {"matrix34", "Pre-multiplying matrix is NULL : A != NULL", [&] { VxMatrix34Pre(&m, NULL); }},
        {"matrix34", "Post-multiplying matrix is NULL : A != NULL", [&] { VxMatrix34Post(&m, NULL); }},

        {"transfrm", "Source transform is NULL : xform != NULL", [&] { VxTransformToMatrix34(&m, NULL); }},
        {"transfrm", "Pre-multiplying Transform is NULL : xform != NULL", [&] { VxMatrix34PreTransform(&m, NULL); }},
        {"transfrm", "Post-multiplying Transform is NULL : xform != NULL",
         [&] { VxMatrix34PostTransform(&m, NULL); }},
        {"transfrm", "Pre-multiplying Transform is NULL : xform != NULL", [&] { VxMatrix4PreTransform(&m4, NULL); }},
        {"transfrm", "Source matrix is NULL : mat != NULL", [&] { VxMatrix34ToTransform(&x, NULL); }},
        {"transfrm", "Destination Transform is NULL : xform != NULL", [&] { VxMatrix34ToTransform(NULL, &m); }},
        {"transfrm", "Source transform is NULL : src != NULL", [&] { VxTransformToTransform(&x, NULL); }},
        {"transfrm", "Destination transform is NULL : dest != NULL", [&] { VxTransformToTransform(NULL, &x); }},

        {"matrix4", "Source may not be destination : A != B", [&] { VxMatrix4Inverse(&m4, &m4); }},
        {"matrix4", "Source may not be destination. : A != B", [&] { VxMatrix4Apply(&v4, &v4, &m4); }},
        {"matrix4", "Source may not be destination. : (vx_vector3 *)A != B",
         [&] { VxMatrix4ApplyPoint(&overlap, (vx_vector3 *)&overlap, &m4); }},
        {"matrix4", "Destination vector is NULL : A != NULL", [&] { VxMatrix4TApply(NULL, &v4, &m4); }},
        {"matrix4", "Source vector is NULL : B != NULL", [&] { VxMatrix4ApplyPoint(&w4, NULL, &m4); }},
        {"matrix4", "Transformation matrix is NULL : C != NULL", [&] { VxMatrix4TApplyVector(&w4, &v3, NULL); }},
        {"matrix4", "Left Hand Source matrix is NULL : B != NULL", [&] { VxMatrix4Mul(&n4, NULL, &m4); }},

        {"quat", "Destination Quaternion is NULL : q != NULL", [&] { VxQuatMul(NULL, &q, &r); }},
        {"quat", "Left Hand Source Quaternion is NULL : l != NULL", [&] { VxQuatMul(&q, NULL, &r); }},
        {"quat", "Right Hand Source Quaternion is NULL : r != NULL", [&] { VxQuatSlerp(&q, &r, NULL, 0.5f, 0); }},
        {"quat", "Source Quaternion is NULL : qq != NULL", [&] { VxQuatNormalise(&q, NULL); }},
        {"quat", "Destination Matrix is NULL : mat != NULL", [&] { VxQuatToMatrix34(NULL, &q); }},
        {"quat", "Source Quaternion is NULL : q != NULL", [&] { VxQuatToMatrix34(&m, NULL); }},
        {"quat", "Source Matrix is NULL : mat != NULL", [&] { VxMatrix34ToQuat(&q, NULL); }},

        {"angles", "mat != NULL", [&] { VxEulerToMatrix34(NULL, &e); }},
        {"angles", "q != NULL", [&] { VxEulerToQuat(NULL, &e); }},
        {"angles", "euler->order < VX_ASIZE(OrderAxes)", [&] { VxEulerToMatrix34(&m, &bad); }},
        {"angles", "euler->order < VX_ASIZE(OrderAxes)", [&] { VxMatrix34ToEuler(&bad, &m); }},
        {"angles", "euler->order < VX_ASIZE(OrderAxes)", [&] { VxEulerToQuat(&q, &bad); }},

        {"matrix23", "Source may not be destination : A != B", [&] { VxMatrix23Inverse(&m23, &m23); }},
        {"matrix23", "Source may not be Destination : A != B", [&] { VxMatrix23ApplyPoint(&v2, &v2, &m23); }},
        {"matrix23", "Transform matrix is NULL : C != NULL", [&] { VxMatrix23TApplyPoint(&w2, &v2, NULL); }},
        {"matrix23", "Matrix is NULL : A != NULL", [&] { VxMatrix23PostTranslate(NULL, 1, 2); }},
        {"matrix23", "Subject matrix is NULL : mat != NULL", [&] { VxMatrix23PreRotate(NULL, 0); }},
        {"matrix23", "Right Hand Source matrix is NULL : C != NULL", [&] { VxMatrix23Mul(&n23, &m23, NULL); }},

        {"plane", "Plane Equation is NULL : eqn != NULL", [&] { VxPlaneEquation(NULL, &v3, &v3, &v3); }},
        {"plane", "VxPlaneEquation: Vector 0 is NULL : v0 != NULL", [&] { VxPlaneEquation(&w4, NULL, &v3, &v3); }},
        {"plane", "VxPlaneEquation: Vector 1 is NULL : v1 != NULL", [&] { VxPlaneEquation(&w4, &v3, NULL, &v3); }},
        {"plane", "VxPlaneEquation: Vector 2 is NULL : v2 != NULL", [&] { VxPlaneEquation(&w4, &v3, &v3, NULL); }},
    };
    for (const auto &c : checks) {
        std::string message;
        try {
            c.call();
        } catch (const VxDiagFailure &f) {
            message = f.what();
        }
        const std::string where = std::string("ASSERTION FAILED vorlex/core/math/") + c.source + ".cpp:";
        EXPECT_EQ(message.rfind(where, 0), 0u) << c.text << "\n  got: " << message;
        EXPECT_NE(message.find(std::string("\"") + c.text + "\"\n"), std::string::npos)
            << c.text << "\n  got: " << message;
    }
}

TEST_F(MathChecks, PassingChecksReportNothing)
{
    vx_matrix34 a, b;
    VxMatrix34Identity(&b);
    VxMatrix34Inverse(&a, &b);
    vx_euler e = {0, 0, 0, VX_EULER_ZYZ_R};
    VxEulerToMatrix34(&a, &e);
    EXPECT_TRUE(VxTestWarnings().empty());
}

} // namespace
