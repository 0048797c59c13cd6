#include "engine/core/setup/setup_data.h"

#include <string.h>

#include "engine/core/ifr/ifr_access.h"
#include "engine/core/util/device_path.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/tables.h"
#include "platform/runtime/services.h"
#include "platform/uefi/firmware_volume.h"
#include "platform/uefi/loaded_image.h"

const UINT8* gSetupData = nullptr;
UINTN gSetupDataSize = 0;

namespace {

// The name of our own file: the GUID of the firmware-volume file node in the image's path.
const EFI_GUID* OwnFileName(const EFI_DEVICE_PATH_PROTOCOL* path) {
  for (const EFI_DEVICE_PATH_PROTOCOL* node = path; node != nullptr && node->Type != device_path::kEnd;
       node = NextNode(node)) {
    if (node->NodeLength() < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return nullptr;
    if (node->Type == device_path::kMedia && node->SubType == device_path::kMediaFwVolFile &&
        node->NodeLength() >= sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH)) {
      return &reinterpret_cast<const MEDIA_FW_VOL_FILEPATH_DEVICE_PATH*>(node)->FvFileName;
    }
  }
  return nullptr;
}

}  // namespace

EFI_STATUS FindSetupData(EFI_HANDLE imageHandle) {
  EFI_LOADED_IMAGE_PROTOCOL* image = nullptr;
  RETURN_IF_ERROR(
      gBS->HandleProtocol(imageHandle, &EFI_LOADED_IMAGE_PROTOCOL::kGuid, reinterpret_cast<void**>(&image)));
  EFI_FIRMWARE_VOLUME2_PROTOCOL* volume = nullptr;
  RETURN_IF_ERROR(gBS->HandleProtocol(image->DeviceHandle, &EFI_FIRMWARE_VOLUME2_PROTOCOL::kGuid,
                                      reinterpret_cast<void**>(&volume)));
  const EFI_GUID* fileName = OwnFileName(image->FilePath);
  if (fileName == nullptr) return EFI_NOT_FOUND;

  // Several freeform sections may travel in the file; ours is the one that starts with our GUID.
  for (UINTN instance = 0;; ++instance) {
    void* buffer = nullptr;
    UINTN size = 0;
    UINT32 authentication = 0;
    const EFI_STATUS status = volume->ReadSection(volume, fileName, EFI_SECTION_FREEFORM_SUBTYPE_GUID, instance,
                                                  &buffer, &size, &authentication);
    if (!EFI_ERROR(status) && size >= sizeof(EFI_GUID) &&
        memcmp(buffer, &SETUP_DATA_SECTION_GUID, sizeof(EFI_GUID)) == 0) {
      gSetupData = static_cast<const UINT8*>(buffer) + sizeof(EFI_GUID);
      gSetupDataSize = size - sizeof(EFI_GUID);
      return EFI_SUCCESS;
    }
    IgnoreStatus(FreePoolAndClear(&buffer));
    if (EFI_ERROR(status)) return status;
  }
}

const SETUP_DATA_HEADER* gSetupDataHeader = nullptr;
SCREEN_STRINGS_RECORD* gScreenStrings = nullptr;
const PACKAGE_LENGTH_ENTRY* gPackageLengthTable = nullptr;
UINTN gPackageLengthTableSize = 0;

EFI_STATUS ParseSetupDataHeader() {
  if (gSetupData == nullptr || gSetupDataSize < sizeof(SETUP_DATA_HEADER)) return EFI_VOLUME_CORRUPTED;
  const auto* header = reinterpret_cast<const SETUP_DATA_HEADER*>(gSetupData);
  const UINT32 offsets[] = {header->ScreenStringsOffset,      header->PageListOffset,
                            header->ControlAreaOffset,        header->VariableListOffset,
                            header->PackageLengthTableOffset, header->SpecialVariableListOffset,
                            header->PageIdListOffset};
  for (const UINT32 offset : offsets) {
    if (offset > gSetupDataSize || gSetupDataSize - offset < sizeof(UINT32)) return EFI_VOLUME_CORRUPTED;
  }
  if (gSetupDataSize - header->ScreenStringsOffset < sizeof(SCREEN_STRINGS_RECORD) ||
      header->SpecialVariableListOffset < header->PackageLengthTableOffset) {
    return EFI_VOLUME_CORRUPTED;
  }
  UINT8* data = const_cast<UINT8*>(gSetupData);
  gSetupDataHeader = header;
  gScreenStrings = reinterpret_cast<SCREEN_STRINGS_RECORD*>(data + header->ScreenStringsOffset);
  gPageBase = data;
  gSetupPageList = reinterpret_cast<OFFSET_LIST*>(data + header->PageListOffset);
  gSetupControlArea = data + header->ControlAreaOffset;
  gSetupVariableList = reinterpret_cast<OFFSET_LIST*>(data + header->VariableListOffset);
  gSpecialGuidList = reinterpret_cast<OFFSET_LIST*>(data + header->SpecialVariableListOffset);
  gSetupPageIdList = reinterpret_cast<OFFSET_LIST*>(data + header->PageIdListOffset);
  gPackageLengthTable = reinterpret_cast<const PACKAGE_LENGTH_ENTRY*>(data + header->PackageLengthTableOffset);
  gPackageLengthTableSize = header->SpecialVariableListOffset - header->PackageLengthTableOffset;

  gTableBounds.PageBaseSize = gSetupDataSize;
  gTableBounds.PageListSize = gSetupDataSize - header->PageListOffset;
  gTableBounds.SetupControlAreaSize = gSetupDataSize - header->ControlAreaOffset;
  gTableBounds.VariableListSize = gSetupDataSize - header->VariableListOffset;
  gTableBounds.SpecialGuidListSize = gSetupDataSize - header->SpecialVariableListOffset;
  gTableBounds.PageIdListSize = gSetupDataSize - header->PageIdListOffset;
  gPageList = gSetupPageList;
  gVariableList = gSetupVariableList;
  gPageIdList = gSetupPageIdList;
  gFirstPageIdRecord = nullptr;
  const TableView pageIds = PageIdTable();
  gFirstPageIdRecord = reinterpret_cast<PAGE_ID_RECORD*>(const_cast<UINT8*>(pageIds.Record(0, sizeof(PAGE_ID_RECORD))));
  RememberSetupTables();
  return EFI_SUCCESS;
}

EFI_STATUS GetPageRecord(UINT32 pageIndex, PAGE_RECORD** record) {
  if (gPageList == nullptr && !gParseTables.Active) return EFI_NOT_READY;
  if (pageIndex >= PageCount()) return EFI_INVALID_PARAMETER;
  PAGE_RECORD* page = PageAt(pageIndex);
  if (page == nullptr) return EFI_VOLUME_CORRUPTED;
  *record = page;
  return EFI_SUCCESS;
}

BOOLEAN IsModalPage(UINT32 pageIndex) {
  PAGE_RECORD* page = nullptr;
  if (gPageBase == nullptr || EFI_ERROR(GetPageRecord(pageIndex, &page))) return FALSE;
  return (page->Flags & PAGE_FLAG_MODAL) != 0 ? TRUE : FALSE;
}

EFI_STATUS StoreControlDefaults(const PAGE_RECORD* page, UINT32 lowestSlot) {
  for (UINT32 i = 0; i < page->ControlCount; ++i) {
    const CONTROL_RECORD* control = ControlAtOffset(page->ControlOffsets[i]);
    if (control == nullptr || !HasStorableDefault(*control)) continue;
    const UINT16 offset = GetIfrVarOffset(control->OpcodeBytes());
    const UINT16 size = control->DefaultSize;
    // The cache grows the slot as needed; a slot that cannot be had keeps its defaults.
    IgnoreStatus(AccessCacheBytes(CacheAccess::Write, gManufacturingDefaults, control->VariableSlot, offset, size,
                                  const_cast<UINT8*>(control->ManufacturingDefault())));
    IgnoreStatus(AccessCacheBytes(CacheAccess::Write, gStandardDefaults, control->VariableSlot, offset, size,
                                  const_cast<UINT8*>(control->StandardDefault())));
    if (control->VariableSlot > lowestSlot) {
      IgnoreStatus(AccessCacheBytes(CacheAccess::Write, gCurrentValues, control->VariableSlot, offset, size,
                                    const_cast<UINT8*>(control->StandardDefault())));
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS StorePageDefaults(UINT32 pageNumber, UINT32 lowestSlot) {
  const PAGE_RECORD* page = PageAt(pageNumber);
  if (page == nullptr) return EFI_INVALID_PARAMETER;
  const UINT32 savedPage = gCurrentPage;
  gCurrentPage = pageNumber;
  const EFI_STATUS status = StoreControlDefaults(page, lowestSlot);
  gCurrentPage = savedPage;
  return status;
}
