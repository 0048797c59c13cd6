#include "engine/core/util/platform_lookup.h"

#include "engine/core/util/memory.h"
#include "platform/base/byte_reader.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/services.h"
#include "platform/uefi/block_io.h"
#include "platform/uefi/component_name.h"

namespace {

// PI hand-off block header (PI 1.8, volume 3, section 5.2).
struct HobHeader {
  UINT16 HobType;
  UINT16 HobLength;
  UINT32 Reserved;
};
constexpr UINT16 kHobTypeHandoff = 0x0001;
constexpr UINT16 kHobTypeCapsule = 0x000B;
// The hand-off table leads the list: its header, its version, then the boot mode.
constexpr size_t kHobBootModeOffset = 12;
constexpr size_t kHandoffHobMinimum = 16;
constexpr UINT16 kHobTypeEndOfList = 0xFFFF;

constexpr UINT16 kCmosBank2Index = 0x72;
constexpr UINT16 kCmosBank2Data = 0x73;
constexpr UINT8 kCmosResetFlagRegister = 0x84;
constexpr UINT8 kCmosResetFlagBit = 0x02;

// Asks one driver for the name, in the languages a display name is looked up in.
bool AskDriverForName(EFI_HANDLE agent, EFI_HANDLE controller, EFI_HANDLE child, CHAR16** name) {
  if (auto* names2 = HandleProtocol<EFI_COMPONENT_NAME2_PROTOCOL>(agent)) {
    constexpr const CHAR8* kLanguages[] = {"en-US", "en"};
    for (const CHAR8* language : kLanguages) {
      if (!EFI_ERROR(names2->GetControllerName(names2, controller, child, language, name))) return true;
    }
  }
  if (auto* names = HandleProtocol<EFI_COMPONENT_NAME_PROTOCOL>(agent)) {
    if (!EFI_ERROR(names->GetControllerName(names, controller, child, "eng", name))) return true;
  }
  return false;
}

}  // namespace

void* FindConfigTable(const EFI_GUID* guid) {
  for (UINTN i = 0; i < gST->NumberOfTableEntries; ++i) {
    if (gST->ConfigurationTable[i].VendorGuid == *guid) return gST->ConfigurationTable[i].VendorTable;
  }
  return nullptr;
}

std::optional<UINT32> ReadBootMode() {
  const auto* hob = static_cast<const UINT8*>(FindConfigTable(&EFI_HOB_LIST_GUID));
  if (hob == nullptr) return std::nullopt;
  ByteReader header(hob, kHandoffHobMinimum);
  const auto type = header.Read<UINT16>();
  const auto length = header.Read<UINT16>();
  if (type != kHobTypeHandoff || !length || *length < kHandoffHobMinimum) return std::nullopt;
  header.Seek(kHobBootModeOffset);
  return header.Read<UINT32>();
}

EFI_STATUS FindNextCapsuleHob(const void** hob) {
  if (hob == nullptr || *hob == nullptr) return EFI_INVALID_PARAMETER;
  const auto* header = static_cast<const HobHeader*>(*hob);
  if (header->HobType == kHobTypeEndOfList) return EFI_NOT_FOUND;
  for (;;) {
    // A HOB shorter than its header would hold the walk in place for ever.
    if (header->HobLength < sizeof(HobHeader)) return EFI_NOT_FOUND;
    header = reinterpret_cast<const HobHeader*>(reinterpret_cast<const UINT8*>(header) + header->HobLength);
    if (header->HobType == kHobTypeEndOfList) return EFI_NOT_FOUND;
    if (header->HobType == kHobTypeCapsule) {
      *hob = header;
      return EFI_SUCCESS;
    }
  }
}

BOOLEAN GetControllerDisplayName(EFI_HANDLE controller, EFI_HANDLE child, CHAR16** name, BOOLEAN* isChild) {
  if (isChild != nullptr) *isChild = FALSE;
  EFI_GUID** protocols = nullptr;
  UINTN protocolCount = 0;
  if (EFI_ERROR(gBS->ProtocolsPerHandle(controller, &protocols, &protocolCount))) return FALSE;

  const UINT32 wanted = child == nullptr ? EFI_OPEN_PROTOCOL_BY_DRIVER : EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER;
  bool found = false;
  for (UINTN p = 0; p < protocolCount && !found; ++p) {
    if (*protocols[p] == EFI_DISK_IO_PROTOCOL::kGuid) continue;
    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY* entries = nullptr;
    UINTN entryCount = 0;
    if (EFI_ERROR(gBS->OpenProtocolInformation(controller, protocols[p], &entries, &entryCount))) continue;
    for (UINTN e = 0; e < entryCount && !found; ++e) {
      if ((entries[e].Attributes & wanted) == 0) continue;
      if (child != nullptr && entries[e].ControllerHandle != child) continue;
      if (child != nullptr && isChild != nullptr) *isChild = TRUE;
      found = AskDriverForName(entries[e].AgentHandle, controller, child, name);
    }
    IgnoreStatus(FreePoolAndClear(&entries));
  }
  IgnoreStatus(FreePoolAndClear(&protocols));
  return found ? TRUE : FALSE;
}

void ClearCmosResetFlag() {
  IoWrite8(kCmosBank2Index, kCmosResetFlagRegister);
  const UINT8 value = IoRead8(kCmosBank2Data);
  IoWrite8(kCmosBank2Index, kCmosResetFlagRegister);
  IoWrite8(kCmosBank2Data, static_cast<UINT8>(value & ~kCmosResetFlagBit));
}
