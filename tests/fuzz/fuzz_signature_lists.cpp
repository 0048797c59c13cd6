// Secure Boot key variables as they are stored: the signature-list check, then the classes of a
// db whose default is the input's first half, read in place.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engine/core/handlers/secure_boot_keys.h"
#include "tests/fake/fake_firmware.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeFirmware* firmware = new FakeFirmware();
  std::vector<UINT8> bytes(data, data + size);
  UINTN count = 0;
  IgnoreStatus(ValidateSignatureLists(bytes.data(), bytes.size(), &count));
  firmware->Variables().Write(u"db", kImageSecurityDatabaseGuid, 0x27, bytes);
  firmware->Variables().Write(u"dbDefault", EFI_GLOBAL_VARIABLE, 0x27,
                              std::vector<UINT8>(bytes.begin(), bytes.begin() + bytes.size() / 2));
  ClassifySecureBootKeys();
  return 0;
}
