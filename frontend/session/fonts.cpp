#include "frontend/session/fonts.h"

#include <new>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/util/memory.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "platform/uefi/firmware_volume.h"
#include "toolkit/text/text_label.h"

FONT_TABLE gFontTable;

namespace {

constexpr EFI_GUID kFontFiles[kFontSlots] = {
    {0x10131007, 0x9EDD, 0x469F, {0xA0, 0x7A, 0x6D, 0x87, 0x5C, 0x1F, 0xF8, 0x5F}},
    {0x5C617E2E, 0xB148, 0x41C2, {0xA6, 0xBA, 0x88, 0x6B, 0xC6, 0xA0, 0x94, 0x20}},
    {0xF1D5B606, 0xABF8, 0x4DD1, {0x93, 0xF3, 0x16, 0x5E, 0xFB, 0x07, 0xC8, 0xA1}},
};

LABEL_FONT gLabelFonts[kFontSlots];

}  // namespace

EFI_STATUS LoadFrontEndFonts() {
  FreeFrontEndFonts();
  for (const EFI_GUID& file : kFontFiles) {
    // The section reader takes the handle buffer and frees it: each font gets a list of its own.
    UINTN handleCount = 0;
    EFI_HANDLE* handles = nullptr;
    if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_FIRMWARE_VOLUME2_PROTOCOL::kGuid, nullptr, &handleCount,
                                          &handles))) {
      break;
    }
    void* data = nullptr;
    UINTN size = 0;
    if (EFI_ERROR(ReadFvRawSection(&file, &data, &size, handleCount, handles)) || data == nullptr) {
      DebugPrint("setup: font file %08x is in no volume\n", static_cast<unsigned>(file.Data1));
      continue;
    }
    auto typeface = gfx::Typeface::FromMemory({static_cast<const std::uint8_t*>(data), size});
    if (typeface == nullptr) {
      DebugPrint("setup: font file %08x (%u bytes) holds no face\n", static_cast<unsigned>(file.Data1),
                 static_cast<unsigned>(size));
      IgnoreStatus(FreePoolAndClear(&data));
      continue;
    }
    FONT_ENTRY& entry = gFontTable.entries[gFontTable.count];
    entry = {file, data, size, typeface.release()};
    gLabelFonts[gFontTable.count] = {file, entry.typeface};
    ++gFontTable.count;
  }
  SetLabelFonts({gLabelFonts, gFontTable.count});
  return EFI_SUCCESS;
}

void FreeFrontEndFonts() {
  SetLabelFonts({});
  for (UINT16 i = 0; i < gFontTable.count; ++i) {
    FONT_ENTRY& entry = gFontTable.entries[i];
    delete entry.typeface;
    IgnoreStatus(FreePoolAndClear(&entry.data));
    entry = {};
  }
  gFontTable.count = 0;
}
