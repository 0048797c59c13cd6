#include "engine/core/text/popup_menu.h"

#include <string.h>

#include "engine/core/entry/post_status.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/keys/key_map.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"

POPUP_MENU_ITEM* gPopupMenuItems = nullptr;
UINTN gPopupMenuDepth = 0;

namespace {

// An item whose text is string 1 (a language's own name) is never listed among the others.
constexpr EFI_STRING_ID kLanguageNameString = 1;

bool Hidden(const POPUP_MENU_ITEM& item) {
  return item.Kind == MenuItemKind::HiddenReported || item.Kind == MenuItemKind::HiddenOwnerKey;
}

bool Selectable(const POPUP_MENU_ITEM& item) { return item.Kind == MenuItemKind::Normal && item.StringId != 0; }

bool SameItem(const POPUP_MENU_ITEM& a, const POPUP_MENU_ITEM& b) {
  return a.StringId == b.StringId && a.Kind == b.Kind && a.Callback == b.Callback && a.ScanCode == b.ScanCode &&
         a.Character == b.Character && a.ShiftState == b.ShiftState;
}

// One open menu: the caller's items, the list that shows their copies in display order, and
// how the run ends. It is the list's callback container.
class PopupMenu : public OBJECT {
 public:
  PopupMenu(EFI_HII_HANDLE handle, EFI_STRING_ID title, EFI_STRING_ID help, POPUP_MENU_ITEM* items, UINTN count)
      : title_(title), help_(help), items_(items), count_(count) {
    record_.Handle = handle != nullptr ? reinterpret_cast<UINTN>(handle) : ~UINT64{0};
    record_.Flags = CONTROL_FLAG_VALID;
  }
  ~PopupMenu() override {
    delete list_;
    IgnoreStatus(FreePoolAndClear(&copies_));
    IgnoreStatus(FreePoolAndClear(&order_));
    IgnoreStatus(FreePoolAndClear(&opened_));
  }
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  EFI_STATUS Open(UINT16 selection);
  EFI_STATUS Run(UINT16* selection);

 private:
  static void ItemChosen(OBJECT* container, OBJECT* list, void* cookie);
  EFI_STATUS BuildPopupMenuItems();
  EFI_STATUS OrderCopies();
  void ScrollPopupMenu();
  bool HighlightCallerItem(UINT16 callerIndex);
  UINT16 CallerIndexOfHighlight() const { return order_[list_->Selected]; }
  bool ExitKeyPressed(const KEY_CODE_DATA& key) const;
  void End(EFI_STATUS result) {
    done_ = true;
    result_ = result;
  }

  EFI_STRING_ID title_;
  EFI_STRING_ID help_;
  POPUP_MENU_ITEM* items_;
  UINTN count_;
  CONTROL_RECORD record_{};
  POPUP_LIST* list_ = nullptr;
  POPUP_MENU_ITEM* copies_ = nullptr;
  UINT16* order_ = nullptr;
  UINT16 hiddenCount_ = 0;
  SCREEN_BUFFER* opened_ = nullptr;
  bool done_ = false;
  UINT16 chosen_ = 0;
  EFI_STATUS result_ = EFI_SUCCESS;
};

EFI_STATUS PopupMenu::OrderCopies() {
  IgnoreStatus(FreePoolAndClear(&copies_));
  IgnoreStatus(FreePoolAndClear(&order_));
  copies_ = PoolAllocZeroArray<POPUP_MENU_ITEM>(count_);
  order_ = PoolAllocZeroArray<UINT16>(count_);
  if (copies_ == nullptr || order_ == nullptr) return EFI_OUT_OF_RESOURCES;
  UINTN next = 0;
  for (UINTN i = 0; i < count_; ++i) {
    if (items_[i].StringId == kLanguageNameString && !Hidden(items_[i])) items_[i].Kind = MenuItemKind::HiddenReported;
    if (Hidden(items_[i])) continue;
    copies_[next] = items_[i];
    order_[next++] = static_cast<UINT16>(i);
  }
  hiddenCount_ = static_cast<UINT16>(count_ - next);
  for (UINTN i = 0; i < count_; ++i) {
    if (!Hidden(items_[i])) continue;
    copies_[next] = items_[i];
    order_[next++] = static_cast<UINT16>(i);
  }
  return EFI_SUCCESS;
}

EFI_STATUS PopupMenu::BuildPopupMenuItems() {
  RETURN_IF_ERROR(OrderCopies());
  if (opened_ != nullptr && gScreenBuffer != nullptr) {
    memcpy(gScreenBuffer->Attributes, opened_->Attributes, sizeof(opened_->Attributes));
    memcpy(gScreenBuffer->Characters, opened_->Characters, sizeof(opened_->Characters));
    MarkAllScreenRowsDirty();
  }
  const POPUP_LIST_SETUP setup = {title_, static_cast<UINT16>(count_), copies_, help_, &record_, hiddenCount_};
  RETURN_IF_ERROR(list_->SetItems(setup));
  // The menu's colours: the scheme's popup pair merged into one bright foreground.
  const UINT8 merged = static_cast<UINT8>(list_->Foreground | list_->Background);
  list_->Foreground = merged & 0x0F;
  list_->Background = merged & 0xF0;
  return EFI_SUCCESS;
}

bool PopupMenu::HighlightCallerItem(UINT16 callerIndex) {
  const UINT16 shown = static_cast<UINT16>(count_ - hiddenCount_);
  for (UINT16 i = 0; i < shown; ++i) {
    if (order_[i] == callerIndex && Selectable(copies_[i])) {
      list_->Selected = i;
      return true;
    }
  }
  for (UINT16 i = 0; i < shown; ++i) {
    if (Selectable(copies_[i])) {
      list_->Selected = i;
      return true;
    }
  }
  return false;
}

EFI_STATUS PopupMenu::Open(UINT16 selection) {
  opened_ = SaveTextScreen();
  list_ = CreateObject<POPUP_LIST>();
  if (list_ == nullptr) return EFI_OUT_OF_RESOURCES;
  RETURN_IF_ERROR(BuildPopupMenuItems());
  if (!HighlightCallerItem(selection)) return EFI_UNSUPPORTED;
  IgnoreStatus(list_->SetCallback(this, ItemChosen, nullptr));
  IgnoreStatus(list_->Draw());
  FlushScreenBuffer();
  return EFI_SUCCESS;
}

// The list reports Enter and hot keys with the index of one of its copies, Esc with none.
void PopupMenu::ItemChosen(OBJECT* container, OBJECT*, void* cookie) {
  auto* menu = static_cast<PopupMenu*>(container);
  if (cookie == nullptr) return;
  const UINT16 copy = *static_cast<const UINT16*>(cookie);
  if (copy >= menu->count_) return;
  UINT16 callerIndex = menu->order_[copy];
  const POPUP_MENU_ITEM& item = menu->items_[callerIndex];
  if (item.Callback == nullptr) {
    menu->chosen_ = callerIndex;
    menu->End(EFI_SUCCESS);
    return;
  }
  item.Callback(item.Context, menu, &callerIndex, callerIndex);
  menu->ScrollPopupMenu();
}

void PopupMenu::ScrollPopupMenu() {
  bool same = true;
  for (UINTN i = 0; i < count_ && same; ++i) same = SameItem(copies_[i], items_[order_[i]]);
  if (same) return;
  const UINT16 highlighted = CallerIndexOfHighlight();
  if (EFI_ERROR(BuildPopupMenuItems())) {
    End(EFI_OUT_OF_RESOURCES);
    return;
  }
  const POPUP_MENU_ITEM& item = items_[highlighted];
  if (Hidden(item) && item.Callback == nullptr) {
    // The menu ends on the item it was on.
    chosen_ = highlighted;
    End(EFI_SUCCESS);
    return;
  }
  if (!HighlightCallerItem(highlighted)) {
    End(EFI_UNSUPPORTED);
    return;
  }
  // The highlighted item was greyed by its callback: the highlight moves on as Down would.
  if (item.Kind == MenuItemKind::Disabled) {
    for (UINTN i = 0; i + hiddenCount_ < count_; ++i) {
      if (order_[i] == highlighted) list_->Selected = static_cast<UINT16>(i);
    }
    list_->MoveDown();
  }
}

bool PopupMenu::ExitKeyPressed(const KEY_CODE_DATA& key) const {
  for (UINTN i = 0; i < count_; ++i) {
    const POPUP_MENU_ITEM& item = items_[i];
    if (item.Kind == MenuItemKind::HiddenOwnerKey && item.HasHotKey() &&
        MatchKey(key, item.ScanCode, item.Character, item.ShiftState)) {
      return true;
    }
  }
  return false;
}

EFI_STATUS PopupMenu::Run(UINT16* selection) {
  ACTION_EVENT* action = ACTION_EVENT::Create();
  if (action == nullptr) return EFI_OUT_OF_RESOURCES;
  while (!done_) {
    if (action->Kind != ActionKind::None) action->ClearAction();
    IgnoreStatus(list_->Draw());
    FlushScreenBuffer();
    if (EFI_ERROR(action->ReadAction())) continue;
    *selection = CallerIndexOfHighlight();
    ACTION_CODE code = action->Code();
    if (action->Kind == ActionKind::Pointer && gPostStatus == kPostStatusFrontEnd) {
      const POINTER_ACTION& at = action->Payload.Pointer;
      const bool inside = at.Row + 2 >= list_->Row && at.Row <= static_cast<UINT32>(list_->Row) + list_->Height &&
                          at.Column >= list_->Column && at.Column < static_cast<UINT32>(list_->Column) + list_->Width;
      if (!inside && (code == ActionEscape || code == ActionPointerClick)) code = ActionEscape;
    }
    IgnoreStatus(list_->HandleAction(*action));
    if (done_) break;
    *selection = CallerIndexOfHighlight();
    if (action->Kind == ActionKind::Key && ExitKeyPressed(action->Payload.Key)) {
      End(EFI_ABORTED);
      break;
    }
    if (code == ActionSelect) {
      list_->SetListTitle(title_);
      ScrollPopupMenu();
    } else if (code == ActionEscape) {
      End(EFI_ABORTED);
    }
  }
  delete action;
  if (result_ == EFI_SUCCESS) *selection = chosen_;
  return result_;
}

}  // namespace

EFI_STATUS ShowPopupMenuText(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleStringId, EFI_STRING_ID helpStringId,
                             POPUP_MENU_ITEM* items, UINTN count, UINT16* selection) {
  if (items == nullptr || selection == nullptr) return EFI_INVALID_PARAMETER;
  if (count == 0 || count > 0xFFFF) return EFI_UNSUPPORTED;
  if (!TextKeyboardPresent()) return EFI_NOT_READY;
  POPUP_MENU_ITEM* outer = gPopupMenuItems;
  gPopupMenuItems = items;
  ++gPopupMenuDepth;
  EFI_STATUS status = EFI_SUCCESS;
  {
    PopupMenu menu(hiiHandle, titleStringId, helpStringId, items, count);
    status = menu.Open(*selection);
    if (!EFI_ERROR(status)) status = menu.Run(selection);
  }
  --gPopupMenuDepth;
  gPopupMenuItems = outer;
  MarkAllScreenRowsDirty();
  FlushScreenBuffer();
  return status;
}
