#pragma once
// The engine's scrolling selection list in a popup window. In option mode it lists the options
// of a one-of, checkbox or ordered-list statement; in menu mode the owner gives it items with
// hot keys, separators, disabled and hidden entries, a title and a legend. Enter (with the
// selected index) and Esc (with none) go to the owner's callback.

#include "engine/forms/textui/popup_window.h"
#include "platform/protocols/post_services.h"

struct POPUP_LIST_SETUP {
  UINT16 TitleStringId;  // 0 = none
  UINT16 ItemCount;
  const POPUP_MENU_ITEM* Items;
  UINT16 LegendStringId;  // 0 or kNoStringId = none
  // Gives the HII handle of the strings; NULL = the list's own record.
  const CONTROL_RECORD* Record;
  // The last HiddenCount items are never shown; they only carry hot keys.
  UINT16 HiddenCount;
};

class POPUP_LIST : public POPUP_WINDOW {
 public:
  ~POPUP_LIST() override;
  // Option mode: the options of the record's statement.
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  // Menu mode, in place of Initialize. EFI_OUT_OF_RESOURCES when the items cannot be copied.
  EFI_STATUS SetItems(const POPUP_LIST_SETUP& setup);
  EFI_STATUS Draw() override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  EFI_STATUS SetFocus(BOOLEAN focused) override { return StoreFocus(focused); }

  bool MenuMode() const { return Layout == PopupLayout::Banded; }
  UINT16 ShownCount() const { return static_cast<UINT16>(count_ - hiddenCount_); }
  UINT16 ItemCount() const { return count_; }
  const POPUP_MENU_ITEM* Items() const { return items_; }
  // Option mode: the strings of the items in a new order (an ordered list moved an entry). The
  // count must be the list's own.
  void SetOptionStrings(const UINT16* ids, UINT16 count);
  // The list's own width grows to at least `columns`.
  void WidenTo(UINT16 columns);
  // The title read anew from the list's strings; nothing for kNoStringId.
  void SetListTitle(UINT16 stringId);
  // What Up and Down do: in menu mode separators and disabled items are passed over.
  void MoveUp();
  void MoveDown();

  UINT16 Selected = 0;
  UINT16 FirstVisible = 0;
  UINT16 LastVisible = 0;
  UINT8 ScrollColumnShown = 0;

 private:
  void FinishListLayout();
  void FollowSelection(UINT16 shown);
  void DrawScrollColumn(UINT16 shown);
  void DrawItem(UINT16 index);
  bool Skipped(UINT16 index) const;
  void MatchHotKey(const KEY_CODE_DATA& key);
  CHAR16* ItemText(UINT16 index) const;

  SCREEN_BUFFER* savedScreen_ = nullptr;
  UINT64 hiiHandle_ = 0;
  UINT16 count_ = 0;
  UINT16* optionIds_ = nullptr;
  POPUP_MENU_ITEM* items_ = nullptr;
  UINT16 hiddenCount_ = 0;
  UINT16 reported_ = 0;
};
