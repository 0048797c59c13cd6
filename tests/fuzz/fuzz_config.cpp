// Configuration strings as drivers and the routing send them: the keyword check, the hex
// decoders and the application of OFFSET/WIDTH/VALUE blocks to a variable's bytes.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "engine/core/util/memory.h"
#include "engine/forms/values/config_strings.h"
#include "tests/fake/fake_firmware.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeFirmware* firmware = new FakeFirmware();
  (void)firmware;
  std::vector<CHAR16> text(size / 2 + 1, 0);
  memcpy(text.data(), data, size / 2 * 2);
  std::vector<UINT8> variable(64, 0);
  IgnoreStatus(ApplyConfigToCache(variable.data(), variable.size(), text.data()));
  IgnoreStatus(CheckConfigKeywordOrder(text.data(), TRUE));
  IgnoreStatus(CheckConfigKeywordOrder(text.data(), FALSE));
  for (const UINTN width : {UINTN{4}, UINTN{16}}) {
    void* buffer = nullptr;
    UINTN decoded = 0;
    IgnoreStatus(ConfigHexToBuffer(&buffer, &decoded, text.data(), width));
    IgnoreStatus(FreePoolAndClear(&buffer));
  }
  return 0;
}
