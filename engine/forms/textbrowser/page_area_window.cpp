// The window of a page area: which of its controls take room and are drawn, the scroll bar of
// the controls area, and the focus moves and page scrolling of the navigation keys.

#include "engine/core/hooks/hooks.h"
#include "engine/core/keys/key_map.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/forms/expr/conditions.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/textbrowser/key_bindings.h"
#include "engine/forms/textui/text_block.h"
#include "engine/forms/values/question_values.h"

namespace {

constexpr UINT8 kScrollBarAttribute = 0x71;
constexpr CHAR16 kUpArrow = 0x25B2;
constexpr CHAR16 kDownArrow = 0x25BC;
constexpr CHAR16 kThumb = 0x2588;
constexpr CHAR16 kTrack = 0x2591;

bool TakesRoomState(UINT8 state) { return state == CONTROL_STATE_SHOWN || state == CONTROL_STATE_GREYED; }

}  // namespace

bool PAGE_AREA::TakesRoom(UINT32 index) const {
  const CONTROL* control = Control(index);
  return control != nullptr && TakesRoomState(EvaluateControlConditions(&control->Record));
}

UINT16 PAGE_AREA::MeasureControl(CONTROL& control) {
  UINT16 height = 0;
  if (EFI_ERROR(control.GetControlHeight(Layout.Width, &height)) || height == 0) height = 1;
  IgnoreStatus(control.SetDimensions(ControlWidth(), height));
  return height;
}

bool PAGE_AREA::SizeControls() {
  UINTN total = 0;
  for (UINT32 i = 0; i < count_; ++i) {
    if (!TakesRoom(i)) continue;
    total += Layout.Kind == PageAreaKind::Controls ? MeasureControl(*controls_[i]) : controls_[i]->Height;
  }
  return total < Layout.Height;
}

void PAGE_AREA::ComputeWindow(bool downwards) {
  if (count_ == 0) return;
  UINTN used = 0;
  if (downwards) {
    UINT32 i = FirstShown;
    LastShown = FirstShown;
    for (; i < count_; ++i) {
      if (TakesRoom(i)) {
        const UINTN height = RowsOf(i);
        if (used + height >= Layout.Height) break;
        used += height;
      }
      LastShown = i;
    }
    return;
  }
  UINT32 i = LastShown;
  FirstShown = LastShown;
  for (;; --i) {
    if (TakesRoom(i)) {
      const UINTN height = RowsOf(i);
      if (used + height >= Layout.Height) break;
      used += height;
    }
    FirstShown = i;
    if (i == 0) break;
  }
}

bool PAGE_AREA::FocusFirstIn(UINT32 from, UINT32 to) {
  if (from <= to) {
    for (UINT32 i = from; i <= to && i < count_; ++i) {
      if (FocusControl(i)) return true;
    }
    return false;
  }
  for (UINT32 i = from;; --i) {
    if (FocusControl(i)) return true;
    if (i == to || i == 0) return false;
  }
}

EFI_STATUS PAGE_AREA::Draw() {
  if (!Layout.Visible || count_ == 0) return EFI_UNSUPPORTED;
  bool chooseFocus = false;
  CONTROL* current = CurrentControl();
  if (current != nullptr) {
    if (current->Editing) {
      IgnoreStatus(current->Draw());
      return EFI_SUCCESS;
    }
    if (EvaluateControlConditions(&current->Record) == CONTROL_STATE_SHOWN) {
      if (EFI_ERROR(current->SetFocus(TRUE)) && Layout.Kind != PageAreaKind::Help) Current = kNoControl;
    }
  }
  if (Current == kNoControl) chooseFocus = true;

  const UINT8 attribute = static_cast<UINT8>(Layout.Foreground | Layout.Background);
  if (blankRow_ != nullptr) {
    for (UINTN r = 0; r + 1 < Layout.Height; ++r) WriteScreenString(Layout.Left, Layout.Top + r, blankRow_, attribute);
  }
  // Content that fits again starts at the top; content still taller than the area keeps the
  // window where the user scrolled it.
  if (SizeControls() && ScrollBarShown) FirstShown = 0;

  // Layout pass: each control kept in the window gets its row.
  const bool controlsArea = Layout.Kind == PageAreaKind::Controls;
  UINTN row = Layout.Top;
  LastShown = FirstShown;
  for (UINT32 i = FirstShown; i < count_; ++i) {
    CONTROL* control = controls_[i];
    if (control == nullptr) {
      if (gApplication != nullptr) gApplication->Redraw = 1;
      return EFI_UNSUPPORTED;
    }
    const UINT8 state = EvaluateControlConditions(&control->Record);
    const UINTN top = row;
    if (TakesRoomState(state)) row += controlsArea ? MeasureControl(*control) : control->Height;
    if (count_ > 1 && row >= UINTN{Layout.Top} + Layout.Height) break;
    if (TakesRoomState(state)) LastShown = i;
    if (i == Current && state != CONTROL_STATE_SHOWN) {
      IgnoreStatus(control->SetFocus(FALSE));
      Current = kNoControl;
      chooseFocus = true;
    }
    IgnoreStatus(control->SetPosition(control->Column, static_cast<UINT16>(top)));
  }
  if (chooseFocus) {
    Current = kNoControl;
    static_cast<void>(FocusFirstIn(FirstShown, LastShown));
  }
  for (UINT32 i = FirstShown; i <= LastShown && i < count_; ++i) IgnoreStatus(controls_[i]->Draw());
  if (controlsArea) DrawScrollBar();
  MarkScreenRowsDirty(Layout.Top, UINT64{Layout.Top} + Layout.Height);
  return EFI_SUCCESS;
}

void PAGE_AREA::DrawScrollBar() {
  const UINTN top = Layout.Top;
  const UINTN height = Layout.Height;
  const UINTN column = UINTN{Layout.Left} + Layout.Width;
  UINTN total = 0;
  UINTN above = 0;
  UINTN upto = 0;
  UINT32 lastIndex = 0;
  for (UINT32 i = 0; i < count_; ++i) {
    if (!TakesRoom(i)) continue;
    const UINTN h = RowsOf(i);
    total += h;
    if (i < FirstShown) above += h;
    if (i < LastShown) upto += h;
    lastIndex = i;
  }
  if (ScrollBarShown && total + 1 <= height) {
    ScrollBarShown = 0;
    for (UINTN r = top; r + 1 < top + height; ++r) WriteScreenString(column, r, u" ", kScrollBarAttribute);
  } else if (!ScrollBarShown && count_ > 1 && total >= height) {
    ScrollBarShown = 1;
  }
  if (!ScrollBarShown || height < 3) return;

  UINTN content = total;
  const UINTN bar = height - 2;
  const UINTN span = height - 1;
  bool adjusted = false;
  if (content == height) {
    ++content;
    adjusted = true;
  }
  UINTN start = top;
  UINTN end = top;
  UINTN thumb = 0;
  UINTN extra = 0;
  if (content != 0) {
    start = top + span * above / content;
    end = top + span * upto / content;
    thumb = span * bar / content;
    extra = bar / 2 < (span * bar % content) * bar ? 1 : 0;
  }
  if (((LastShown + 1u < count_ && height - 2 < start) || LastShown == lastIndex ||
       (FirstShown != 0 && start == top)) &&
      top + above < height - 2 && adjusted) {
    start = top + above;
    end = thumb + 1 + start;
  }
  if (end < start + 2 || thumb == 0) thumb = 1;
  if (end - start - 1 != thumb) {
    if (top + height - 2 < thumb + 1 + start) start = top + height - thumb - 3;
    end = thumb + 1 + start;
  }
  UINTN cells = thumb + extra;
  const UINTN last = top + height - 2;
  for (UINTN r = top; r <= last; ++r) {
    CHAR16 glyph[2] = {kTrack, 0};
    if (r == top) {
      glyph[0] = kUpArrow;
    } else if (r == last) {
      glyph[0] = kDownArrow;
    } else if (r > start && r < end && cells != 0) {
      glyph[0] = kThumb;
      --cells;
    }
    WriteScreenString(column, r, glyph, kScrollBarAttribute);
  }
}

EFI_STATUS PAGE_AREA::MoveFocus(bool up) {
  if (count_ == 0) return EFI_UNSUPPORTED;
  UINT32 start = Current != kNoControl ? Current : FirstShown;
  if (start < FirstShown) start = FirstShown;
  if (up) {
    for (UINT32 i = start; i > FirstShown;) {
      --i;
      if (FocusControl(i)) return EFI_SUCCESS;
    }
    bool scrolled = false;
    for (UINT32 k = FirstShown; k > 0 && !scrolled;) {
      --k;
      if (!TakesRoom(k)) continue;
      FirstShown = k;
      static_cast<void>(FocusControl(k));
      ComputeWindow(true);
      scrolled = true;
    }
    // Nothing above: the window wraps to the end of the list.
    for (UINT32 k = count_; k > 0 && !scrolled;) {
      --k;
      if (!TakesRoom(k)) continue;
      LastShown = k;
      ComputeWindow(false);
      static_cast<void>(FocusFirstIn(k, FirstShown));
      break;
    }
  } else {
    for (UINT32 i = start + 1; i <= LastShown && i < count_; ++i) {
      if (FocusControl(i)) return EFI_SUCCESS;
    }
    bool scrolled = false;
    for (UINT32 k = LastShown + 1; k < count_ && !scrolled; ++k) {
      if (!TakesRoom(k)) continue;
      LastShown = k;
      static_cast<void>(FocusControl(k));
      ComputeWindow(false);
      scrolled = true;
    }
    if (!scrolled) FirstShown = 0;
    for (UINT32 k = 0; k < count_ && !scrolled; ++k) {
      if (!TakesRoom(k)) continue;
      FirstShown = k;
      ComputeWindow(true);
      static_cast<void>(FocusFirstIn(k, LastShown));
      break;
    }
  }
  bool any = false;
  for (UINT32 k = 0; k < count_ && !any; ++k) any = TakesRoom(k);
  if (!any) {
    FirstShown = LastShown = 0;
    return EFI_UNSUPPORTED;
  }
  if (Current != kNoControl && (Current < FirstShown || Current > LastShown)) {
    IgnoreStatus(controls_[Current]->SetFocus(FALSE));
    Current = kNoControl;
  }
  return EFI_SUCCESS;
}

EFI_STATUS PAGE_AREA::ScrollPageUp() {
  if (FirstShown != 0) {
    LastShown = FirstShown - 1;
    ComputeWindow(false);
    if (FirstShown == 0) ComputeWindow(true);
  }
  if (!FocusFirstIn(FirstShown, LastShown)) Current = kNoControl;
  return EFI_SUCCESS;
}

EFI_STATUS PAGE_AREA::ScrollPageDown() {
  if (LastShown + 1 < count_) {
    FirstShown = LastShown + 1;
    ComputeWindow(true);
    if (LastShown + 1 == count_) ComputeWindow(false);
  }
  if (!FocusFirstIn(LastShown, FirstShown)) Current = kNoControl;
  return EFI_SUCCESS;
}

EFI_STATUS PAGE_AREA::HandleAction(ACTION_EVENT& action) {
  if (count_ == 0) return EFI_UNSUPPORTED;
  if (action.Kind == ActionKind::Tick) {
    bool taken = false;
    for (UINT32 i = 0; i < count_; ++i) {
      if (controls_[i] != nullptr && controls_[i]->HandleAction(action) == EFI_SUCCESS) taken = true;
    }
    return taken ? EFI_SUCCESS : EFI_UNSUPPORTED;
  }
  if (action.Kind != ActionKind::Key) return EFI_UNSUPPORTED;
  if (CONTROL* current = CurrentControl(); current != nullptr) {
    const EFI_STATUS status = current->HandleAction(action);
    if (!EFI_ERROR(status)) return status;
  }
  const ACTION_CODE mapped = action.Code();
  if ((mapped != ActionNone || IsSetupHotKey(action.Payload.Key)) && gApplication != nullptr) {
    const PAGE* page = gApplication->CurrentPageObject();
    const PAGE_RECORD* record = page != nullptr ? PageAt(page->Record.PageNumber) : nullptr;
    if (record != nullptr && ReportInconsistentControl(record)) action.ClearAction();
  }
  switch (action.Code()) {
    case ActionUp:
      return MoveFocus(true);
    case ActionDown:
      return MoveFocus(false);
    case ActionPageUp:
      return ScrollPageUp();
    case ActionPageDown:
      return ScrollPageDown();
    case ActionHome:
      while (FirstShown > 0) IgnoreStatus(ScrollPageUp());
      return EFI_SUCCESS;
    case ActionEnd:
      while (LastShown + 1 < count_) IgnoreStatus(ScrollPageDown());
      return EFI_SUCCESS;
    default:
      return EFI_UNSUPPORTED;
  }
}
