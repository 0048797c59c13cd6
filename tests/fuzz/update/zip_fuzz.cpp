// Archives of any shape: header checks, bounded inflation and the member's file name.
#include <vector>

#include "update/net/zip_member.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto member = zip::ReadFirstMember({data, size});
  if (!member) return 0;
  (void)zip::SafeFileName(member->name);
  // Keep each run small; the cap itself is checked by the host tests.
  if (member->uncompressedSize > (1u << 20)) return 0;
  std::vector<UINT8> output(member->uncompressedSize);
  (void)zip::Inflate(*member, output);
  return 0;
}
