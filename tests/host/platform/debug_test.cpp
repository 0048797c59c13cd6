// Debug lines reach the status-code protocol as strings, cut to the line size, and quietly
// go nowhere on a platform without the protocol.

#include "platform/runtime/debug.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

using DebugTest = FirmwareTest;

TEST_F(DebugTest, LinesArriveAsDebugCodesCarryingTheirText) {
  DebugPrint("booting %s in %d ms", "setup", 42);
  DebugPrint("%s", std::string(400, 'x').c_str());
  const auto lines = firmware_.StatusCodes().DebugLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "booting setup in 42 ms");
  EXPECT_EQ(lines[1], std::string(255, 'x'));
  EXPECT_EQ(firmware_.StatusCodes().Reports()[0].type & EFI_STATUS_CODE_TYPE_MASK, EFI_DEBUG_CODE);
}

TEST_F(DebugTest, NothingHappensWithoutTheProtocol) {
  EFI_HANDLE handle = firmware_.Handles().HandlesWith(EFI_STATUS_CODE_PROTOCOL::kGuid).at(0);
  ASSERT_EQ(
      gBS->UninstallProtocolInterface(handle, &EFI_STATUS_CODE_PROTOCOL::kGuid, firmware_.StatusCodes().Protocol()),
      EFI_SUCCESS);
  DebugPrint("lost");
  EXPECT_TRUE(firmware_.StatusCodes().Reports().empty());
}

}  // namespace
