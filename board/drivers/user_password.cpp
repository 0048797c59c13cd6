#include "board/drivers/user_password.h"

#include "board/drivers/test_devices.h"
#include "platform/runtime/services.h"

namespace {

USER_PASSWORD_PROTOCOL gUserPassword = {0, u"Board owner", 0, 0, {}};
EFI_HANDLE gUserPasswordHandle = nullptr;

}  // namespace

EFI_STATUS InstallUserPasswordProtocol() {
  gUserPassword.PlatformChecked = ReadBoardTestDevices().PlatformChecksUserPassword != 0 ? 1 : 0;
  return gBS->InstallProtocolInterface(&gUserPasswordHandle, &USER_PASSWORD_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                       &gUserPassword);
}
