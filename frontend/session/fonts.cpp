#include "frontend/session/fonts.h"

#include <new>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/util/memory.h"
#include "frontend/layout/look.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "platform/uefi/firmware_volume.h"
#include "toolkit/text/text_label.h"

FONT_TABLE gFontTable;

namespace {

constexpr EFI_GUID kFontFiles[kFontSlots] = {Font::Ui, Font::Figures, Font::Mono};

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
