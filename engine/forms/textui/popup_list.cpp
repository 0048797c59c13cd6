#include "engine/forms/textui/popup_list.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/keys/key_map.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/text/control_colors.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "platform/base/owners.h"

namespace {

constexpr UINT8 kSelectedAttribute = 0x0F;

UINTN MaxListWidth() { return gTextColumns > 6 ? gTextColumns - 6 : gTextColumns; }

}  // namespace

POPUP_LIST::~POPUP_LIST() {
  RestoreTextScreen(savedScreen_);
  savedScreen_ = nullptr;
  IgnoreStatus(FreePoolAndClear(&optionIds_));
  IgnoreStatus(FreePoolAndClear(&items_));
}

void POPUP_LIST::SetOptionStrings(const UINT16* ids, UINT16 count) {
  if (optionIds_ == nullptr || MenuMode()) return;
  for (UINT16 i = 0; i < count && i < count_; ++i) optionIds_[i] = ids[i];
}

void POPUP_LIST::WidenTo(UINT16 columns) {
  if (Width < columns) Width = columns;
}

EFI_STATUS POPUP_LIST::Initialize(const CONTROL_RECORD& record) {
  RETURN_IF_ERROR(POPUP_WINDOW::Initialize(record));
  hiiHandle_ = Record.Handle;
  hiddenCount_ = 0;
  // A check box's two options are the engine's own strings; the list answers which package.
  EFI_HII_HANDLE handle = reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(Record.Handle));
  UINT64* values = nullptr;
  UINTN count = 0;
  UINT8 interactive = 0;
  UINT16 questionId = 0;
  IgnoreStatus(FreePoolAndClear(&optionIds_));
  RETURN_IF_ERROR(GetControlOptionList(&Record, &handle, &optionIds_, &values, &count, &interactive, &questionId));
  IgnoreStatus(FreePoolAndClear(&values));
  hiiHandle_ = reinterpret_cast<UINTN>(handle);
  count_ = static_cast<UINT16>(count);

  UINTN width = 0;
  for (UINTN i = 0; i < count_; ++i) {
    const UINTN columns = GetStringColumns(StringsHandle(hiiHandle_), optionIds_[i]);
    if (columns > width) width = columns;
  }
  Width = static_cast<UINT16>(width < MaxListWidth() ? width : MaxListWidth());
  Height = static_cast<UINT16>(count_ + 2);
  SetListTitle(GetIfrPromptToken(Statement()));
  FinishListLayout();
  return EFI_SUCCESS;
}

EFI_STATUS POPUP_LIST::SetItems(const POPUP_LIST_SETUP& setup) {
  Layout = PopupLayout::Banded;
  if (setup.Record != nullptr) Record = *setup.Record;
  hiiHandle_ = Record.Handle;
  count_ = setup.ItemCount;
  hiddenCount_ = setup.HiddenCount <= count_ ? setup.HiddenCount : count_;
  Height = static_cast<UINT16>(count_ - hiddenCount_ + 2);

  IgnoreStatus(FreePoolAndClear(&items_));
  if (count_ != 0) {
    if (setup.Items == nullptr) return EFI_INVALID_PARAMETER;
    items_ = PoolAllocZeroArray<POPUP_MENU_ITEM>(count_);
    if (items_ == nullptr) return EFI_OUT_OF_RESOURCES;
    memcpy(items_, setup.Items, count_ * sizeof(POPUP_MENU_ITEM));
  }
  UINTN width = 0;
  for (UINTN i = 0; i < count_; ++i) {
    if (items_[i].Kind == MenuItemKind::HiddenReported || items_[i].Kind == MenuItemKind::HiddenOwnerKey) continue;
    const UINTN columns = GetStringColumns(StringsHandle(hiiHandle_), items_[i].StringId);
    if (columns > width) width = columns;
  }
  Width = static_cast<UINT16>(width < MaxListWidth() ? width : MaxListWidth());

  if (setup.TitleStringId != 0) SetListTitle(setup.TitleStringId);
  IgnoreStatus(FreePoolAndClear(&BandText));
  if (setup.LegendStringId != 0 && setup.LegendStringId != kNoStringId) {
    BandText = GetLocalizedString(StringsHandle(hiiHandle_), setup.LegendStringId, nullptr);
    const UINTN widest = GetWidestLineColumns(StringsHandle(hiiHandle_), setup.LegendStringId);
    WidenTo(static_cast<UINT16>(widest + 4));
  }
  FinishListLayout();
  return EFI_SUCCESS;
}

void POPUP_LIST::SetListTitle(UINT16 stringId) {
  if (stringId == kNoStringId) return;
  CHAR16* title = GetLocalizedString(StringsHandle(hiiHandle_), stringId, nullptr);
  if (title == nullptr) return;
  const UINTN limit = gTextColumns > 9 ? gTextColumns - 9 : 0;
  if (TextColumnsOf(title) + 3 > limit && StringLength(title) > limit) title[limit] = 0;
  IgnoreStatus(FreePoolAndClear(&Title));
  Title = title;
  WidenTo(static_cast<UINT16>(TextColumnsOf(Title) + 7));
}

void POPUP_LIST::FinishListLayout() {
  Width = static_cast<UINT16>(Width + 4);
  Selected = 0;
  FirstVisible = 0;
  const UINTN tallest = gTextRows > 10 ? gTextRows - 10 : 1;
  if (Height > tallest) {
    Height = static_cast<UINT16>(tallest);
    Width = static_cast<UINT16>(Width + 1);
    LastVisible = static_cast<UINT16>(gTextRows > 13 ? gTextRows - 13 : 0);
  } else {
    LastVisible = static_cast<UINT16>(Height >= 3 ? Height - 3 : 0);
  }
  GetPopupColors(&Foreground, &Background);
  Framed = 1;
  if (savedScreen_ == nullptr) savedScreen_ = SaveTextScreen();
}

bool POPUP_LIST::Skipped(UINT16 index) const {
  if (!MenuMode() || items_ == nullptr || index >= count_) return false;
  return items_[index].StringId == 0 || items_[index].Kind == MenuItemKind::Disabled;
}

CHAR16* POPUP_LIST::ItemText(UINT16 index) const {
  const UINT16 id = MenuMode() ? (items_ != nullptr ? items_[index].StringId : 0) : optionIds_[index];
  CHAR16* text = id != 0 ? GetLocalizedString(StringsHandle(hiiHandle_), id, nullptr) : nullptr;
  return text != nullptr ? text : DuplicateString(u"");
}

void POPUP_LIST::FollowSelection(UINT16 shown) {
  const UINTN rows = Height > 3 ? Height - 3 : 0;
  if (Selected < FirstVisible) {
    FirstVisible = Selected;
    LastVisible = static_cast<UINT16>(FirstVisible + rows);
  } else if (Selected > LastVisible) {
    if (Selected + rows <= static_cast<UINTN>(shown - 1) && Selected > LastVisible + 1) {
      FirstVisible = Selected;
      LastVisible = static_cast<UINT16>(Selected + rows);
    } else if (Selected + 1 < shown) {
      LastVisible = Selected;
      FirstVisible = static_cast<UINT16>(Selected - rows);
    } else {
      FirstVisible = static_cast<UINT16>(shown > rows + 1 ? shown - rows - 1 : 0);
      LastVisible = static_cast<UINT16>(shown - 1);
    }
  }
  if (shown != 0 && LastVisible >= shown) LastVisible = static_cast<UINT16>(shown - 1);
}

void POPUP_LIST::DrawScrollColumn(UINT16 shown) {
  const UINTN column = Column + Width - 2;
  const UINT8 attribute = Attribute();
  WriteScreenString(column, Row + 1, u"\x25B2", attribute);
  WriteScreenString(column, Row + Height - 2, u"\x25BC", attribute);
  const UINTN track = Height - 2;
  const UINTN thumbStart = Row + 2 + FirstVisible * track / shown;
  const UINTN thumbEnd = Row + 2 + LastVisible * track / shown;
  for (UINTN r = Row + 2; r + 3 <= static_cast<UINTN>(Row) + Height; ++r) {
    WriteScreenString(column, r, r >= thumbStart && r < thumbEnd ? u"\x2588" : u"\x2591", attribute);
  }
}

void POPUP_LIST::DrawItem(UINT16 index) {
  const UINTN row = Row + 1 + (index - FirstVisible);
  const UINTN textColumns = Width > 4 + ScrollColumnShown ? Width - 4 - ScrollColumnShown : 0;
  const bool disabled = MenuMode() && items_ != nullptr && items_[index].Kind == MenuItemKind::Disabled;
  if (MenuMode() && items_ != nullptr && items_[index].StringId == 0) {
    if (!Framed || index == Selected) return;
    const UINTN dashes = ScrollColumnShown ? (Width > 4 ? Width - 4 : 0) : (Width > 2 ? Width - 2 : 0);
    PoolPtr<CHAR16> line(PoolAllocZeroArray<CHAR16>(dashes + 3));
    if (!line) return;
    line.Get()[0] = u'\x251C';
    for (UINTN i = 1; i <= dashes; ++i) line.Get()[i] = u'\x2500';
    if (!ScrollColumnShown) line.Get()[dashes + 1] = u'\x2524';
    WriteScreenString(Column, row, line.Get(), 0);
    return;
  }
  UINT8 attribute = Attribute();
  if (index == Selected)
    attribute = disabled ? static_cast<UINT8>(Background | 0x07) : kSelectedAttribute;
  else if (disabled)
    attribute = static_cast<UINT8>(Background | 0x07);

  PoolPtr<CHAR16> text(ItemText(index));
  if (!text) return;
  // The item fills its row, so the highlight runs across the list.
  PoolPtr<CHAR16> cell(PoolAllocZeroArray<CHAR16>(textColumns + 1));
  if (!cell) return;
  const UINTN keep = CountCharsThatFit(text.Get(), textColumns);
  for (UINTN i = 0; i < keep; ++i) cell.Get()[i] = text.Get()[i];
  for (UINTN used = TextColumnsOf(cell.Get()), i = keep; used < textColumns; ++used, ++i) cell.Get()[i] = u' ';
  WriteScreenString(Column + 2, row, cell.Get(), attribute);
}

EFI_STATUS POPUP_LIST::Draw() {
  RETURN_IF_ERROR(POPUP_WINDOW::Draw());
  const UINT16 shown = ShownCount();
  ScrollColumnShown = shown + 12 > gTextRows ? 1 : 0;
  if (shown != 0) {
    FollowSelection(shown);
    if (ScrollColumnShown) DrawScrollColumn(shown);
    for (UINT16 i = FirstVisible; i <= LastVisible && i < shown; ++i) DrawItem(i);
  }
  MarkScreenRowsDirty(Row >= 2 ? Row - 2 : 0, static_cast<UINT64>(Row) + Height + 3);
  return EFI_SUCCESS;
}

void POPUP_LIST::MoveUp() {
  const UINT16 shown = ShownCount();
  for (UINTN guard = 0; guard <= shown; ++guard) {
    if (Selected > 0) {
      --Selected;
      if (Skipped(Selected)) continue;
      return;
    }
    if (!MenuMode()) {
      Selected = static_cast<UINT16>(count_ != 0 ? count_ - 1 : 0);
      return;
    }
    for (UINT16 i = shown; i-- > 0;) {
      if (items_[i].Kind == MenuItemKind::Normal && items_[i].StringId != 0) {
        Selected = i;
        return;
      }
    }
    return;
  }
}

void POPUP_LIST::MoveDown() {
  const UINT16 shown = ShownCount();
  for (UINTN guard = 0; guard <= shown; ++guard) {
    if (Selected + 1 < shown) {
      ++Selected;
      if (Skipped(Selected)) continue;
      return;
    }
    Selected = 0;
    if (!MenuMode()) return;
    for (UINT16 i = 0; i < shown; ++i) {
      if (items_[i].Kind == MenuItemKind::Normal && items_[i].StringId != 0) {
        Selected = i;
        return;
      }
    }
    return;
  }
}

void POPUP_LIST::MatchHotKey(const KEY_CODE_DATA& key) {
  if (items_ == nullptr || count_ == 0) return;
  for (UINT16 step = 0; step < count_; ++step) {
    const UINT16 i = static_cast<UINT16>((Selected + step) % count_);
    const POPUP_MENU_ITEM& item = items_[i];
    if (item.Kind != MenuItemKind::Normal && item.Kind != MenuItemKind::HiddenReported) continue;
    if (!item.HasHotKey() || !MatchKey(key, item.ScanCode, item.Character, item.ShiftState)) continue;
    if (item.Kind == MenuItemKind::Normal) {
      Selected = i;
      Report(&Selected);
    } else {
      reported_ = i;
      Report(&reported_);
    }
    return;
  }
}

EFI_STATUS POPUP_LIST::HandleAction(ACTION_EVENT& action) {
  if (action.Kind == ActionKind::Tick || action.Kind == ActionKind::Pointer) return EFI_UNSUPPORTED;
  if (action.Kind != ActionKind::Key) return EFI_SUCCESS;
  const UINTN page = Height > 3 ? Height - 3 : 0;
  switch (action.Code()) {
    case ActionUp:
      MoveUp();
      break;
    case ActionDown:
      MoveDown();
      break;
    case ActionPageUp:
      if (!MenuMode()) Selected = static_cast<UINT16>(Selected < page ? 0 : Selected - page);
      break;
    case ActionPageDown:
      if (!MenuMode() && count_ != 0) {
        Selected = static_cast<UINT16>(Selected + page < count_ ? Selected + page : count_ - 1);
      }
      break;
    case ActionSelect:
      Report(&Selected);
      break;
    case ActionEscape:
      Report(nullptr);
      break;
    default:
      if (MenuMode()) MatchHotKey(action.Payload.Key);
      break;
  }
  return EFI_SUCCESS;
}
