/*
 * Core types and interfaces: variants, UTF-8, streams, path joining, the texture store,
 * geometry, key numbers.
 */
#include "tests/platform/rml/support/rml_test_support.h"

using namespace RmlTest;

TEST(RmlKeys, NumbersMatchTheFixedTable)
{
    using namespace Rml::Input;
    const struct {
        int key, number;
    } table[] = {{KI_SPACE, 1},   {KI_0, 2},        {KI_9, 11},       {KI_A, 12},          {KI_D, 15},
                 {KI_E, 16},      {KI_J, 21},       {KI_K, 22},       {KI_S, 30},          {KI_W, 34},
                 {KI_X, 35},      {KI_Z, 37},       {KI_OEM_1, 38},   {KI_OEM_7, 48},      {KI_NUMPAD0, 51},
                 {KI_NUMPADENTER, 61}, {KI_SUBTRACT, 65}, {KI_OEM_NEC_EQUAL, 68}, {KI_BACK, 69}, {KI_TAB, 70},
                 {KI_RETURN, 72}, {KI_CAPITAL, 74}, {KI_ESCAPE, 81},  {KI_MODECHANGE, 85}, {KI_PRIOR, 86},
                 {KI_HOME, 89},   {KI_LEFT, 90},    {KI_UP, 91},      {KI_RIGHT, 92},      {KI_DOWN, 93},
                 {KI_INSERT, 98}, {KI_DELETE, 99},  {KI_HELP, 100},   {KI_F1, 107},        {KI_F15, 121},
                 {KI_NUMLOCK, 131}, {KI_SCROLL, 132}, {KI_LSHIFT, 138}, {KI_RCONTROL, 141}, {KI_RMENU, 143},
                 {KI_LMETA, 175}, {KI_RMETA, 176}};
    for (auto &row : table)
        EXPECT_EQ(row.key, row.number);
    EXPECT_EQ(KM_CTRL | KM_SHIFT | KM_ALT | KM_CAPSLOCK | KM_NUMLOCK, 1 | 2 | 4 | 16 | 32);
}
