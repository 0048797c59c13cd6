#include "board/drivers/signature_hash.h"

#include "board/drivers/sha256.h"
#include "platform/protocols/platform_extensions.h"
#include "platform/runtime/services.h"

namespace {

EFI_STATUS EFIAPI Hash(SIGNATURE_HASH_PROTOCOL*, const EFI_GUID* algorithm, UINTN pieceCount,
                       const UINT8* const* pieces, const UINTN* sizes, UINT8* digest) {
  if (algorithm == nullptr || digest == nullptr || (pieceCount != 0 && (pieces == nullptr || sizes == nullptr))) {
    return EFI_INVALID_PARAMETER;
  }
  if (*algorithm != kSha256HashAlgorithmGuid) return EFI_UNSUPPORTED;
  Sha256 sha;
  for (UINTN i = 0; i < pieceCount; ++i) {
    if (pieces[i] == nullptr && sizes[i] != 0) return EFI_INVALID_PARAMETER;
    if (sizes[i] != 0) sha.Add({pieces[i], sizes[i]});
  }
  sha.Finish(digest);
  return EFI_SUCCESS;
}

SIGNATURE_HASH_PROTOCOL gSignatureHash = {nullptr, nullptr, Hash};
EFI_HANDLE gHandle = nullptr;

}  // namespace

EFI_STATUS InstallSignatureHash() {
  gHandle = nullptr;
  return gBS->InstallProtocolInterface(&gHandle, &SIGNATURE_HASH_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                       &gSignatureHash);
}
