/*
 * vxmath.h -- the Vorlex maths library in one include: the shared records and every
 * module (3x4, 4x4 and 2x3 matrices, transforms, quaternions, Euler angles, 16.16 fixed
 * point with 16-bit angles, planes).
 */
#pragma once

#include "vorlex/core/math/angles.h"
#include "vorlex/core/math/fixed.h"
#include "vorlex/core/math/matrix23.h"
#include "vorlex/core/math/matrix34.h"
#include "vorlex/core/math/matrix4.h"
#include "vorlex/core/math/plane.h"
#include "vorlex/core/math/quat.h"
#include "vorlex/core/math/transfrm.h"
#include "vorlex/core/math/vxmathtypes.h"
