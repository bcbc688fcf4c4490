/*
 * GeometryUtilities.h -- quad generation (declared with Geometry).
 */
#pragma once

#include "Geometry.h"
