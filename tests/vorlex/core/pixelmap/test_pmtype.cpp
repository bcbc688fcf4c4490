#include <gmock/gmock.h>

#include "tests/support/test_support.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

namespace {

class PixelmapTypes : public VxLibraryTest {};

TEST_F(PixelmapTypes, Placeholder)
{
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_RGBA_8888, 640, 480, nullptr, 0);
    EXPECT_EQ(pm->row_bytes, 2560);
}

}  // namespace
