// NVAR images: every entry is walked, matched and read, and a few names are looked up.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engine/core/nvar/nvar_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that reading one byte past the image is caught.
  std::vector<UINT8> image(data, data + size);
  NVAR_STORE store;
  store.Base = image.data();
  store.Size = image.size();
  NvarStoreInit(&store, 0, 0, 0);
  size_t entries = 0;
  for (const UINT8* entry = FirstNvarEntry(&store); entry != nullptr && entries < 100000;
       entry = NextNvarEntry(entry, &store), ++entries) {
    UINTN dataSize = 0;
    const UINT8* bytes = NvarRecordGetData(entry, 0, &dataSize, &store);
    if (bytes != nullptr && dataSize != 0) {
      volatile UINT8 last = bytes[dataSize - 1];
      (void)last;
    }
  }
  static const EFI_GUID kGuid = {0x4599D26F, 0x1A11, 0x49B8, {0xB9, 0x1F, 0x85, 0x87, 0x45, 0xCF, 0xF8, 0x24}};
  for (const CHAR16* name : {u"Setup", u"A", u""}) {
    UINT8 buffer[64];
    UINTN bufferSize = sizeof(buffer);
    IgnoreStatus(NvarGetVariable(name, &kGuid, nullptr, &bufferSize, buffer, &store));
  }
  return 0;
}
