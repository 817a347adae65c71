/*
 * SetUp records the live counts that TearDown compares; a derived fixture that overrides SetUp
 * without calling it compares with zeros.
 */
#include "support/gdi_balance.h"

#include "gdi/wingdi.h"

namespace testsupport {

void GdiBalanceTest::SetUp() {
    Objects_ = GdiLiveObjectCount();
    DCs_ = GdiLiveDCCount();
}

void GdiBalanceTest::TearDown() {
    EXPECT_EQ(GdiLiveObjectCount(), Objects_) << "GDI objects leaked or freed twice";
    EXPECT_EQ(GdiLiveDCCount(), DCs_) << "device contexts leaked";
}

}  // namespace testsupport
