// A fixture that fails a test which ends with more or fewer live GDI
// objects or device contexts than it started with.
#pragma once

#include <gtest/gtest.h>

namespace testsupport {

class GdiBalanceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    int Objects_ = 0;
    int DCs_ = 0;
};

}  // namespace testsupport
