// Load options and key options as variables hold them: the EFI_LOAD_OPTION reader, the walks
// over its file-path list (size suffix, option text), and the Key#### reader.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/hot_keys.h"
#include "engine/core/util/memory.h"
#include "tests/fake/fake_firmware.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeFirmware* firmware = new FakeFirmware();
  (void)firmware;
  // An exact copy, so that reading one byte past the variable is caught.
  std::vector<UINT8> bytes(data, data + size);
  LoadOptionView view;
  if (ReadLoadOption(bytes.data(), bytes.size(), &view)) {
    std::vector<UINT8> path(reinterpret_cast<const UINT8*>(view.FilePathList),
                            reinterpret_cast<const UINT8*>(view.FilePathList) + view.FilePathListLength);
    CHAR16* suffix = GetDeviceSizeSuffix(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path.data()), path.size());
    IgnoreStatus(FreePoolAndClear(&suffix));
    CHAR16* text = DevicePathToOptionText(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path.data()));
    IgnoreStatus(FreePoolAndClear(&text));
    if (view.OptionalDataSize != 0) {
      volatile UINT8 last = view.OptionalData[view.OptionalDataSize - 1];
      (void)last;
    }
  }
  BOOT_HOT_KEY row;
  (void)ReadKeyOption(bytes.data(), bytes.size(), &row);
  return 0;
}
