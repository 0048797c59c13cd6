#pragma once
// The popup list's view of a caller's menu items: the offered items first, in the caller's
// order, then those not offered (disabled, hidden, unnamed), which are never shown as rows.
// A chosen row maps back to the caller's array by its string token.

#include "engine/forms/textui/popup_list.h"
#include "platform/uefi/types.h"

// The engine's token for an entry that has no name of its own.
inline constexpr UINT16 kUnnamedItemToken = 1;

class CPopupItemOrder {
 public:
  CPopupItemOrder() = default;
  CPopupItemOrder(const CPopupItemOrder&) = delete;
  CPopupItemOrder& operator=(const CPopupItemOrder&) = delete;
  ~CPopupItemOrder();

  EFI_STATUS Build(const POPUP_MENU_ITEM* items, UINTN count);
  // Tokens of every item in view order; the first VisibleCount() are the rows.
  const UINT16* Tokens() const { return tokens_; }
  UINTN Count() const { return count_; }
  UINTN HiddenCount() const { return hidden_; }
  UINTN VisibleCount() const { return count_ - hidden_; }
  // The index in the caller's array of the first item with the row's token; FALSE for a row
  // that is not shown.
  bool CallerIndexOfRow(const POPUP_MENU_ITEM* items, UINTN row, UINT16* index) const;

 private:
  UINT16* tokens_ = nullptr;
  UINTN count_ = 0;
  UINTN hidden_ = 0;
};

// Whether the list offers the item as a row.
bool IsOfferedPopupItem(const POPUP_MENU_ITEM& item);
