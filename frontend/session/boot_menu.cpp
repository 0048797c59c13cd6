#include "engine/core/boot/boot_menu.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/hooks/hook_ids.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/trivial_handlers.h"
#include "engine/forms/textui/popup_list.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/setup_entry.h"
#include "frontend/session/pointer.h"
#include "frontend/session/session.h"
#include "platform/runtime/services.h"
#include "toolkit/tree/compositor.h"

#include "string_ids.h"

namespace {

// An item whose id is 1 is not offered.
constexpr UINT16 kHiddenItem = 1;

}  // namespace

EFI_STATUS ShowGuiBootMenu() {
  const UINTN count = gBootNowCount;
  auto* items = PoolAllocZeroArray<POPUP_MENU_ITEM>(count + 1);
  if (items == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINTN i = 0; i < count; ++i) {
    items[i].StringId = kHiddenItem;
    if (IsBootMenuEntryDisabled(i, OrderCheck::CachedOrder)) continue;
    const CHAR16* name = GetBootMenuEntryName(i);
    if (name == nullptr) continue;
    const EFI_STRING_ID id = AddStringToAllLanguages(EngineStringsHandle(), name);
    if (id != 0xFFFF) items[i].StringId = id;
  }
  items[count].StringId = Str::EnterSetup;
  gBootMenuChoice = 0;
  ShowPage(&gEmptyPage, nullptr);
  EFI_STATUS status = EFI_UNSUPPORTED;
  UINT16 selection = 0;
  if (const GRAPHICAL_POST_OPERATIONS* operations = FrontEndDialogs().PostOperations()) {
    status = operations->ShowPopupMenu(EngineStringsHandle(), Str::SelectBootDevice, Str::BootMenuHelp, items,
                                       count + 1, &selection);
  }
  if (!EFI_ERROR(status)) {
    if (selection <= count && items[selection].StringId == Str::EnterSetup) {
      gEnterSetup = 1;
    } else {
      gBootMenuChoice = selection;
    }
  } else if (status == EFI_ABORTED) {
    // Left without a choice: the boot goes on by the defaults.
    BeforeBootHook();
  }
  IgnoreStatus(FreePoolAndClear(&items));
  return status;
}

void RunGuiBootMenu() {
  UINT32 width = gScreenWidth;
  UINT32 height = gScreenHeight;
  if (auto* gop = LocateProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>()) {
    width = gop->Mode->Info->HorizontalResolution;
    height = gop->Mode->Info->VerticalResolution;
  }
  IgnoreStatus(CScreenBlitter::Instance()->SaveScreen());
  IgnoreStatus(PrepareBootNowList());
  IgnoreStatus(ShowGuiBootMenu());
  CSetupPointerDevice* pointer = SetupPointer();
  if (pointer != nullptr) pointer->Suspend();
  BootMenuSelectionHook();
  if (pointer != nullptr) pointer->Resume();
  SetNearestGraphicsMode(width, height);
  IgnoreStatus(CScreenBlitter::Instance()->RestoreScreen());
}
