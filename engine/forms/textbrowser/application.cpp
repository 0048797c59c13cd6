#include "engine/forms/textbrowser/browser.h"

#include <string.h>

#include "engine/core/keys/key_map.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/save.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/textbrowser/key_bindings.h"
#include "engine/forms/textbrowser/page_history.h"
#include "engine/forms/textui/message_box.h"
#include "engine/forms/textui/popup_edit.h"

APPLICATION::~APPLICATION() {
  delete Event;
  if (gCurrentActionEvent == Event) gCurrentActionEvent = nullptr;
  Event = nullptr;
  for (UINT32 i = 0; i < pageCount_; ++i) delete pages_[i];
  IgnoreStatus(FreePoolAndClear(&pages_));
  for (UINTN i = 0; bindings_ != nullptr && i < kKeyBindingCount; ++i) delete bindings_[i];
  for (UINTN i = 0; regions_ != nullptr && i < kClickRegionCount; ++i) delete regions_[i];
  IgnoreStatus(FreePoolAndClear(&bindings_));
  IgnoreStatus(FreePoolAndClear(&regions_));
}

EFI_STATUS APPLICATION::Initialize() {
  Event = ACTION_EVENT::Create();
  if (Event == nullptr) return EFI_OUT_OF_RESOURCES;
  // The boxes that the controls open read their actions from the browser's record.
  gCurrentActionEvent = Event;
  const UINT32 count = ::PageCount();
  if (count == 0) return EFI_OUT_OF_RESOURCES;
  for (UINT32 i = 0; i < count; ++i) {
    const PAGE_RECORD* record = PageAt(i);
    if (record == nullptr) continue;
    CurrentPage = i;
    gCurrentPage = i;
    // A page that cannot be made is left out; the others still browse.
    IgnoreStatus(AddPage(*record));
  }
  CurrentPage = 0;
  gCurrentPage = 0;

  bindings_ = PoolAllocZeroArray<KEY_BINDING*>(kKeyBindingCount);
  regions_ = PoolAllocZeroArray<CLICK_REGION*>(kClickRegionCount);
  if (bindings_ == nullptr || regions_ == nullptr) {
    IgnoreStatus(FreePoolAndClear(&bindings_));
    IgnoreStatus(FreePoolAndClear(&regions_));
    return EFI_SUCCESS;
  }
  for (UINTN i = 0; i < kKeyBindingCount; ++i) {
    bindings_[i] = CreateObject<KEY_BINDING>();
    if (bindings_[i] == nullptr) continue;
    bindings_[i]->Initialize(gHotKeyTable[i]);
    IgnoreStatus(bindings_[i]->SetCallback(this, HotKeyCallback, nullptr));
  }
  for (UINTN i = 0; i < kClickRegionCount; ++i) {
    regions_[i] = CreateObject<CLICK_REGION>();
    if (regions_[i] == nullptr) continue;
    regions_[i]->Initialize(gClickRegionTable[i]);
    IgnoreStatus(regions_[i]->SetCallback(this, gClickRegionTable[i].Handler, nullptr));
  }
  return EFI_SUCCESS;
}

EFI_STATUS APPLICATION::AddPage(const PAGE_RECORD& record) {
  auto* grown = static_cast<PAGE**>(
      ResizePoolBuffer(pages_, sizeof(PAGE*) * pageCount_, sizeof(PAGE*) * (pageCount_ + UINTN{1})));
  if (grown == nullptr) return EFI_OUT_OF_RESOURCES;
  pages_ = grown;
  if (record.Handle == kNoFormSet) {
    pages_[pageCount_++] = nullptr;
    return EFI_SUCCESS;
  }
  PAGE* page = CreateObject<PAGE>();
  if (page == nullptr) return EFI_OUT_OF_RESOURCES;
  pages_[pageCount_] = page;
  const EFI_STATUS status = page->Initialize(record);
  if (EFI_ERROR(status)) {
    delete page;
    pages_[pageCount_] = nullptr;
    return status;
  }
  ++pageCount_;
  return EFI_SUCCESS;
}

EFI_STATUS APPLICATION::HandleAction(ACTION_EVENT& action) {
  EFI_STATUS status = EFI_UNSUPPORTED;
  for (UINTN i = 0; bindings_ != nullptr && i < kKeyBindingCount; ++i) {
    if (bindings_[i] == nullptr) continue;
    status = bindings_[i]->HandleAction(action);
    if (status == EFI_SUCCESS) return status;
  }
  // Each grid has its half of the regions; the end row is never offered.
  UINTN first = 0;
  UINTN end = 0;
  if (gTextRows == kMaxTextRows && gTextColumns == kMaxTextColumns) {
    end = kClickRegionCount / 2;
  } else if (gTextRows == kStandardTextRows && gTextColumns == kStandardTextColumns) {
    first = kClickRegionCount / 2;
    end = kClickRegionCount - 1;
  }
  for (UINTN i = first; regions_ != nullptr && i < end; ++i) {
    if (regions_[i] == nullptr) continue;
    status = regions_[i]->HandleAction(action);
    if (status == EFI_SUCCESS) return status;
  }
  if (action.Kind == ActionKind::Key) {
    const KEY_CODE_DATA& key = action.Payload.Key;
    const bool lockKey =
        key.PhysicalKey == kCapsLockKey || key.PhysicalKey == kNumLockKey || key.PhysicalKey == kScrollLockKey;
    if (lockKey || (key.ScanCode == 0 && key.UnicodeChar == 0)) return EFI_SUCCESS;
  }
  return status;
}

BOOLEAN DiscardChangesAndContinue() {
  if (RunMessageBox(MessageBoxDescriptor(MessageBoxRow::ExitWithoutSaving), button_set::kYesNo) != kMessageBoxYes) {
    return FALSE;
  }
  if (!gChangesSaved) gResetRequired = 0;
  static_cast<void>(DiscardChanges(FALSE));
  gChangesSaved = 0;
  return TRUE;
}
