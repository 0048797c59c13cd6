// The board marks each network card with the old IP4 configuration protocol, once, and only
// cards: the internet update counts the marked handles.

#include "board/drivers/network_markers.h"

#include <gtest/gtest.h>

#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "platform/uefi/managed_network.h"
#include "tests/fake/firmware_test.h"

namespace {

class NetworkMarkersTest : public FirmwareTest {
 protected:
  EFI_HANDLE NewHandle(const EFI_GUID& protocol) {
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(gBS->InstallProtocolInterface(&handle, &protocol, EFI_NATIVE_INTERFACE, &dummy_), EFI_SUCCESS);
    return handle;
  }
  UINTN Marked() {
    UINTN count = 0;
    PoolPtr<EFI_HANDLE> handles;
    if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &kIp4ConfigProtocolGuid, nullptr, &count, handles.Out()))) {
      return 0;
    }
    return count;
  }
  UINT8 dummy_ = 0;
};

TEST_F(NetworkMarkersTest, EveryCardIsMarkedOnceAndNothingElse) {
  EXPECT_EQ(MarkNetworkCards(), EFI_NOT_FOUND);
  const EFI_HANDLE first = NewHandle(EFI_MANAGED_NETWORK_PROTOCOL::kServiceBindingGuid);
  NewHandle(EFI_MANAGED_NETWORK_PROTOCOL::kServiceBindingGuid);
  NewHandle(EFI_MANAGED_NETWORK_PROTOCOL::kGuid);  // a child, not a card
  ASSERT_EQ(MarkNetworkCards(), EFI_SUCCESS);
  EXPECT_EQ(Marked(), 2u);
  void* marker = nullptr;
  EXPECT_EQ(gBS->HandleProtocol(first, &kIp4ConfigProtocolGuid, &marker), EFI_SUCCESS);
  // Marking again (another start of the board) adds nothing.
  ASSERT_EQ(MarkNetworkCards(), EFI_SUCCESS);
  EXPECT_EQ(Marked(), 2u);
}

}  // namespace
