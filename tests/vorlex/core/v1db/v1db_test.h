/*
 * v1db_test.h -- what the scene-database tests share: fixtures that begin the library
 * core and the scene database for each test and end both after, and small builders.
 */
#pragma once

#include <string>

#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/v1db/vxv1db.h"

inline void V1dbTestBegin()
{
    if (VxV1dbIsBegun())
        VxV1dbEnd();
    VxTestBeginLibrary();
    ASSERT_EQ(VxV1dbBegin(), 0);
}

inline void V1dbTestEnd()
{
    /* A failure thrown in the middle of an operation may leave the scratch block lent. */
    fw.scratch_inuse = 0;
    if (VxV1dbIsBegun())
        VxV1dbEnd();
    VxTestEndLibrary();
}

class V1dbTest : public ::testing::Test {
protected:
    void SetUp() override { V1dbTestBegin(); }
    void TearDown() override { V1dbTestEnd(); }
};

class V1dbFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        V1dbTestBegin();
    }
    void TearDown() override
    {
        V1dbTestEnd();
        TempDirTest::TearDown();
    }
};

/* Expects statement to raise a library failure whose text contains `text`. */
#define EXPECT_VX_FAILURE(statement, text)                                                       \
    do {                                                                                         \
        try {                                                                                    \
            statement;                                                                           \
            ADD_FAILURE() << "no failure from " #statement;                                      \
        } catch (const VxDiagFailure &e) {                                                       \
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();          \
        }                                                                                        \
    } while (0)
