#include "update/flash/capsule_hob.h"

#include "engine/core/util/platform_lookup.h"
#include "platform/base/byte_reader.h"
#include "platform/runtime/services.h"
#include "platform/uefi/hob.h"
#include "update/image/image_format.h"

namespace {

// PI 1.8, volume 3, section 5.3: a capsule HOB records where the capsule lies.
struct CapsuleHob {
  UINT16 type;
  UINT16 length;
  UINT32 reserved;
  UINT64 base;
  UINT64 size;
};
static_assert(sizeof(CapsuleHob) == 24);

EFI_GUID ExpectedOuterGuid() {
  EFI_GUID stored{};
  UINTN size = sizeof(stored);
  const EFI_STATUS status = gRT->GetVariable(const_cast<CHAR16*>(u"FwUpdCapGuid"),
                                             const_cast<EFI_GUID*>(&kUpdateCapsuleGuidVendor), nullptr, &size, &stored);
  return !EFI_ERROR(status) && size == sizeof(stored) ? stored : kUpdateCapsuleDefaultGuid;
}

// The update image in one capsule's bytes, as an offset and length, or nothing.
std::optional<std::span<const UINT8>> UpdateImageIn(std::span<const UINT8> capsule, const EFI_GUID& outer) {
  ByteReader reader(capsule);
  if (reader.Peek<EFI_GUID>() == outer) {
    if (!reader.Seek(update_image::kCapsuleHeaderSizeOffset)) return std::nullopt;
    const auto headerSize = reader.Read<UINT32>();
    if (!headerSize || !reader.Seek(*headerSize)) return std::nullopt;
  }
  const auto payload = reader.Rest();
  ByteReader fields(payload);
  if (fields.Peek<EFI_GUID>() != kUpdateImageCapsuleGuid) return std::nullopt;
  if (!fields.Seek(update_image::kCapsuleImageSizeOffset)) return std::nullopt;
  const auto claimed = fields.Read<UINT32>();
  if (!claimed || payload.empty() || payload.size() < *claimed) return std::nullopt;
  return payload;
}

}  // namespace

EFI_STATUS FindUpdateCapsuleInHob(const UINT8** image, UINTN* size) {
  const EFI_GUID outer = ExpectedOuterGuid();
  const void* hob = FindConfigTable(&EFI_HOB_LIST_GUID);
  if (hob == nullptr) return EFI_NOT_FOUND;
  while (!EFI_ERROR(FindNextCapsuleHob(&hob))) {
    // A capsule HOB too short for its own fields says nothing about where a capsule lies.
    ByteReader header(hob, sizeof(UINT32));
    const auto type = header.Read<UINT16>();
    const auto length = header.Read<UINT16>();
    if (!type || !length || *length < sizeof(CapsuleHob)) continue;
    const auto record = ByteReader(hob, sizeof(CapsuleHob)).Peek<CapsuleHob>();
    if (!record || record->base == 0 || record->size == 0) continue;
    const std::span<const UINT8> capsule(reinterpret_cast<const UINT8*>(static_cast<UINTN>(record->base)),
                                         static_cast<size_t>(record->size));
    if (const auto payload = UpdateImageIn(capsule, outer)) {
      *image = payload->data();
      *size = payload->size();
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}
