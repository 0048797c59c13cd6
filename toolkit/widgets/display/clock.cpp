#include "toolkit/widgets/display/clock.h"

#include <new>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/text/day_of_week.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "toolkit/widgets/base/value_text.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/buttons/button.h"

namespace {

// The day names in the current language; the English ones when the program's strings lack them.
constexpr UINT16 kWeekdayIds[] = {Str::Sunday,   Str::Monday, Str::Tuesday, Str::Wednesday,
                                  Str::Thursday, Str::Friday, Str::Saturday};
constexpr const CHAR16* kWeekdays[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                       u"Thursday", u"Friday", u"Saturday"};

CHAR16* WeekdayName(UINT8 day) {
  CHAR16* name = GetLocalizedString(EngineStringsHandle(), kWeekdayIds[day % 7], nullptr);
  return name != nullptr ? name : DuplicateString(kWeekdays[day % 7]);
}
constexpr UINT32 kLabelColor = 0xFFFFFFFF;

bool SameText(const CHAR16* a, const CHAR16* b) { return a != nullptr && b != nullptr && CompareString(a, b) == 0; }

}  // namespace

CClock::CClock(CRenderNode* parent) : CControl(parent) {
  date_ = MakeLabel(dateNode_, 12);
  time_ = MakeLabel(timeNode_, 32);
  weekday_ = MakeLabel(weekdayNode_, 12);
  if (CRenderNode* node = Node()) node->SetSelectable(true);
  if (CRenderNode* frame = FrameNode()) {
    button_ = new (std::nothrow) CButton(frame);
    if (button_ != nullptr) {
      buttonNode_ = button_->GetNode();
      button_->SetItemData(this);
      button_->SetEventHandler(OnButtonEvent);
      if (CRenderNode* button = buttonNode_.Get()) {
        button->SetWidth(ScaleX(18));
        button->SetHeight(ScaleY(18));
        button->SetX(ScaleX(kDateWidth + kTimeWidth));
        button->SetY(0);
      }
      button_->Release();
    }
  }
  timerId_ = CTimerService::Instance()->AddCallbackTimer(&tick_, 1);
}

CClock::~CClock() {
  // The timer service must never call a clock that is gone.
  if (timerId_ != -1) CTimerService::Instance()->RemoveTimer(timerId_);
  FreeMember(&dateText_);
  FreeMember(&timeText_);
  FreeMember(&weekdayText_);
}

CTextLabel* CClock::MakeLabel(NodeRef& node, INT32 size) {
  CRenderNode* frame = FrameNode();
  if (frame == nullptr) return nullptr;
  auto* label = new (std::nothrow) CTextLabel(frame);
  if (label == nullptr) return nullptr;
  node = label->GetNode();
  label->fontSize = ScaleY(size);
  label->horizontalMode = 1;
  if (CRenderNode* labelNode = node.Get()) labelNode->SetForegroundColor(kLabelColor);
  label->Release();
  return label;
}

void CClock::ReadTexts(CHAR16** date, CHAR16** time, CHAR16** weekday) const {
  EFI_TIME now = {};
  // The status does not matter: the texts show what the record holds.
  IgnoreStatus(gRT->GetTime(&now, nullptr));
  const UINT8 day = CalculateDayOfWeek(now);
  FormatValueText(&now, date, VALUE_TYPE::Date, static_cast<UINT8>(DisplayFlag::Signed));
  *time = nullptr;
  FormatTimeValue(&now, time, VALUE_TYPE::TimeNoSeconds);
  *weekday = WeekdayName(day);
}

void CClock::ShowPair(UINT32 guidSlot, UINT32 indexSlot, Attr guidId) {
  CRenderNode* button = buttonNode_.Get();
  const PICTURE_SLOT& file = pictures[kExtraPictureSlot + guidSlot];
  const PICTURE_SLOT& index = pictures[kExtraPictureSlot + indexSlot];
  if (button == nullptr || FindAttribute(attributes, guidId) == nullptr || index.index == 0) return;
  button->SetShowImage(true);
  button->SetImageFromResource(file.file, index.index);
}

void CClock::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    const UINT32 id = static_cast<UINT32>(a->Id);
    const UINT32 guid0 = static_cast<UINT32>(Attr::ExtraImageGuid);
    const UINT32 index0 = static_cast<UINT32>(Attr::ExtraImageIndex);
    if (id == guid0 || id == index0) {
      ShowPair(0, 0, Attr::ExtraImageGuid);
    } else if (id == guid0 + 1 || id == index0 + 1) {
      ShowPair(1, 1, AttrAt(Attr::ExtraImageGuid, 1));
    } else if (id == guid0 + 4 || id == index0 + 4) {
      // The last pair's ids show the third pair's picture.
      ShowPair(2, 2, AttrAt(Attr::ExtraImageGuid, 2));
    }
  }
  if (fontGuid.present) {
    for (CTextLabel* label : {DateLabel(), TimeLabel(), WeekdayLabel()}) {
      if (label != nullptr) label->fontGuid = &fontGuid.guid;
    }
  }
  FreeMember(&dateText_);
  FreeMember(&timeText_);
  FreeMember(&weekdayText_);
  ReadTexts(&dateText_, &timeText_, &weekdayText_);
  Place();
}

// The date and the weekday share a column left of the time. The column is as wide as the
// current language's longest day name needs (the date's 70 pixels at least), so the time
// moves only when the language changes, never at midnight. The widget's horizontal text
// alignment places the column and the time together: from the left, centred or ending at
// the right edge.
INT32 CClock::TextColumnWidth() const {
  INT32 widest = 0;
  if (CTextLabel* weekday = WeekdayLabel()) {
    for (UINT8 day = 0; day < 7; ++day) {
      CHAR16* name = WeekdayName(day);
      const INT32 wide = weekday->LineWidth(name);
      FreeMember(&name);
      if (wide > widest) widest = wide;
    }
  }
  const INT32 column = widest + ScaleX(kColumnGap);
  return column > ScaleX(kDateWidth) ? column : ScaleX(kDateWidth);
}

// Sizes and places the labels and gives them the texts. The widget's width and height are
// screen pixels already (the page code scaled them); the clock's own lengths are scaled here.
void CClock::Place() {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  const INT32 h = node->GetHeight();
  const INT32 column = TextColumnWidth();
  const INT32 timeWidth = ScaleX(kTimeWidth);
  const INT32 spare = node->GetWidth() - column - timeWidth;
  INT32 left = 0;
  if (spare > 0 && textAlignH == 1) left = spare / 2;
  if (spare > 0 && textAlignH == 2) left = spare;
  struct Slot {
    CTextLabel* label;
    CRenderNode* node;
    const CHAR16* text;
    INT32 width, height, x;
  };
  const Slot slots[] = {
      {DateLabel(), dateNode_.Get(), dateText_, column, ScaleY(15), left},
      {TimeLabel(), timeNode_.Get(), timeText_, timeWidth, ScaleY(36), left + column},
      {WeekdayLabel(), weekdayNode_.Get(), weekdayText_, column, ScaleY(15), left},
  };
  for (const Slot& slot : slots) {
    if (slot.label == nullptr || slot.node == nullptr) continue;
    if (slot.text != nullptr) slot.label->SetText(slot.text);
    slot.node->SetWidth(slot.width);
    slot.node->SetHeight(slot.height);
    slot.node->SetX(slot.x);
  }
  if (CRenderNode* date = dateNode_.Get()) date->SetY(h / 4 - date->GetHeight() / 2 + ScaleY(4));
  if (CRenderNode* time = timeNode_.Get()) time->SetY(h / 2 - time->GetHeight() / 2 - ScaleY(2));
  if (CRenderNode* weekday = weekdayNode_.Get()) weekday->SetY(h / 4 + h / 2 - weekday->GetHeight() / 2);
  // The button follows the time.
  if (CRenderNode* button = buttonNode_.Get()) button->SetX(left + column + timeWidth);
}

void CClock::OnTick() {
  CHAR16* date = nullptr;
  CHAR16* time = nullptr;
  CHAR16* weekday = nullptr;
  ReadTexts(&date, &time, &weekday);
  // A text that did not change is not laid out and drawn again: an idle screen sends nothing.
  const struct {
    CHAR16*& current;
    CHAR16* fresh;
    CTextLabel* label;
  } texts[] = {{dateText_, date, DateLabel()}, {timeText_, time, TimeLabel()}, {weekdayText_, weekday, WeekdayLabel()}};
  for (const auto& text : texts) {
    if (text.fresh == nullptr || SameText(text.current, text.fresh)) {
      CHAR16* unused = text.fresh;
      FreeMember(&unused);
      continue;
    }
    FreeMember(&text.current);
    text.current = text.fresh;
    if (text.label != nullptr) text.label->SetText(text.current);
    // Another weekday name may come with another language, whose names need another column.
    if (&text.current == &weekdayText_) Place();
  }
}

void CClock::RaiseActivate() {
  if (!IsInteractive()) return;
  (void)Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), nullptr);
}

void CClock::OnButtonEvent(void* item, const WIDGET_EVENT* event, void* value) {
  auto* clock = static_cast<CClock*>(item);
  if (clock == nullptr) return;
  if (event != nullptr && (event->Is(WidgetEventCode::PointerEntered) || event->Is(WidgetEventCode::PointerLeft))) {
    return;
  }
  clock->RaiseActivate();
}

void CClock::OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active || hover != 0) return;
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  CControl::OnPointerOver(x, y, flags, hit);
  hover = 1;
  UpdateStateStyle();
  if (CRenderNode* parent = node->GetParent()) parent->PointerOver(x, y, flags, hit);
}

void CClock::OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  CRenderNode* node = Node();
  if (node == nullptr) return;
  NodeHold hold(node);
  CControl::OnPointerLeave(x, y, flags, hit);
  hover = 0;
  UpdateStateStyle();
  if (CRenderNode* parent = node->GetParent()) parent->PointerLeave(x, y, flags, hit);
}

void CClock::SetState(WIDGET_STATE newState) {
  CControl::SetState(newState);
  if (CButton* button = Button()) button->SetState(newState);
  if (newState == WIDGET_STATE::Hidden) {
    if (CRenderNode* node = Node()) node->SetVisible(false);
  }
}

void CClock::UpdateStateStyle() {
  UINT32 color = colors[LookIndex(Look::Normal)].foreground;
  if (hover == 1) {
    color = colors[LookIndex(Look::Hover)].foreground;
  } else if (focused) {
    color = colors[LookIndex(Look::Focused)].foreground;
  }
  for (CRenderNode* label : {dateNode_.Get(), timeNode_.Get(), weekdayNode_.Get()}) {
    if (label != nullptr && color != 0 && color != label->GetForegroundColor()) {
      label->SetForegroundColor(color);
      label->RequestLayout();
    }
  }
  if (CRenderNode* node = Node()) node->RequestLayout();
}
