// A test suite that builds a data set's archives and opens the engine's window once for all its tests.
#pragma once
#include "tests/support/Screen.h"

#include <gtest/gtest.h>

namespace TestSupport {

// Archives: a class whose constructor builds the data set (its ok() tells whether it did).
template <class Archives>
class ArchivesSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        data = new Archives();
        screen_ = new Screen();
    }
    // A test stops here when its data did not build or the engine's window could not be opened (no
    // display), rather than reaching a renderer that is not there.
    void SetUp() override
    {
        ASSERT_TRUE(data->ok()) << "the test data did not build";
        ASSERT_TRUE(screen_->ok()) << "no window or OpenGL context";
    }
    static void TearDownTestSuite()
    {
        delete screen_;
        screen_ = nullptr;
        delete data;
        data = nullptr;
    }

    static inline Archives* data = nullptr;
    static inline Screen* screen_ = nullptr;
};

} // namespace TestSupport
