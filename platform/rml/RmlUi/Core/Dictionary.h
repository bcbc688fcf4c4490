/*
 * Dictionary.h -- string-keyed Variant maps (attributes, event parameters).
 */
#pragma once

#include "Types.h"
#include "Variant.h"
