#include "frontend/dialogs/popup_items.h"

#include "engine/core/util/memory.h"

bool IsOfferedPopupItem(const POPUP_MENU_ITEM& item) {
  if (item.StringId == kUnnamedItemToken) return false;
  return item.Kind != MenuItemKind::HiddenReported && item.Kind != MenuItemKind::HiddenOwnerKey;
}

CPopupItemOrder::~CPopupItemOrder() { IgnoreStatus(FreePoolAndClear(&tokens_)); }

EFI_STATUS CPopupItemOrder::Build(const POPUP_MENU_ITEM* items, UINTN count) {
  IgnoreStatus(FreePoolAndClear(&tokens_));
  count_ = 0;
  hidden_ = 0;
  if (items == nullptr) return EFI_INVALID_PARAMETER;
  if (count == 0) return EFI_SUCCESS;
  tokens_ = PoolAllocZeroArray<UINT16>(count);
  if (tokens_ == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINTN i = 0; i < count; ++i) {
    if (IsOfferedPopupItem(items[i])) tokens_[count_++] = items[i].StringId;
  }
  const UINTN offered = count_;
  for (UINTN i = 0; i < count; ++i) {
    if (!IsOfferedPopupItem(items[i])) tokens_[count_++] = items[i].StringId;
  }
  hidden_ = count_ - offered;
  return EFI_SUCCESS;
}

bool CPopupItemOrder::CallerIndexOfRow(const POPUP_MENU_ITEM* items, UINTN row, UINT16* index) const {
  if (row >= VisibleCount()) return false;
  // Equal tokens name one entry to the caller: the first of them answers.
  for (UINTN i = 0; i < count_; ++i) {
    if (items[i].StringId == tokens_[row]) {
      *index = static_cast<UINT16>(i);
      return true;
    }
  }
  return false;
}
