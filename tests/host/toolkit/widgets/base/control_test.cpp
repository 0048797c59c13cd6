#include "toolkit/widgets/base/control.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/util/memory.h"
#include "tests/host/toolkit/widgets/base/widget_test.h"
#include "toolkit/runtime/image_cache.h"
#include "toolkit/text/text_label.h"
#include "toolkit/widgets/base/widget_host.h"

namespace {

class ControlTest : public WidgetTest {
 protected:
  CControl* Make(CRenderNode* parent = nullptr) {
    if (parent == nullptr) parent = MakeParent()->GetNode();
    return Adopt(new CControl(parent));
  }
};

constexpr EFI_GUID kPictureFile = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST_F(ControlTest, AttributesReachTheNodeAndAreReadByTheirLength) {
  CControl* control = Make();
  CRenderNode* node = control->GetNode();
  AttributeList list;
  list.AppendU8(Attr::X, 7);  // shorter than its 32 bits: zero-extended
  list.AppendU32(Attr::Y, 9);
  list.AppendU32(Attr::Width, 120);
  list.AppendU32(Attr::Height, 0x10020);  // the whole 32 bits count
  list.AppendU32(Attr::FgColor, 0xFF102030);
  list.AppendU32(Attr::BgColor, 0xFF405060);
  list.AppendU8(Attr::TextAlignH, 2);  // the text alignment is stored at several widths
  list.AppendU32(Attr::FontSize, 22);
  list.AppendU32(Attr::MarginX, 5);
  list.AppendU8(Attr::Alpha, 0x80);
  list.AppendU16(Attr::DrawFill, 0x0100);  // a flag reads its first byte only
  list.AppendU8(Attr::DrawBorder, 1);
  list.AppendU32(Attr::Orientation, 1);
  list.AppendU32(static_cast<Attr>(9999), 0xFFFFFFFF);
  const UINT8 aux[] = {1, 2, 3};
  list.Append(Attr::AuxData, aux);
  const UINT8 shortGuid[] = {0xAA, 0xBB};
  list.Append(Attr::FontGuid, shortGuid);
  list.AppendU32(Attr::BorderColorFocused, 0xFF00FF00);
  control->ApplyAttributes(list.First());

  EXPECT_EQ(node->GetX(), 7);
  EXPECT_EQ(node->GetY(), 9);
  EXPECT_EQ(node->GetWidth(), 120);
  EXPECT_EQ(node->GetHeight(), 0x10020);
  EXPECT_EQ(node->GetForegroundColor(), 0xFF102030u);
  EXPECT_EQ(control->colors[LookIndex(Look::Normal)].foreground, 0xFF102030u);
  EXPECT_EQ(node->GetBackgroundColor(), 0xFF405060u);
  EXPECT_EQ(control->textAlignH, 2);
  EXPECT_EQ(control->fontSize, 22);
  EXPECT_EQ(node->GetMarginX(), 5);
  EXPECT_EQ(control->FrameNode()->GetX(), 5);
  EXPECT_EQ(node->GetAlpha(), 0x80);
  EXPECT_FALSE(node->IsDrawFill());
  EXPECT_TRUE(node->IsDrawBorder());
  EXPECT_EQ(control->orientation, 1);
  EXPECT_EQ(control->colors[LookIndex(Look::Focused)].border, 0xFF00FF00u);
  ASSERT_EQ(control->auxLength, 3);
  EXPECT_NE(control->auxData, aux);
  EXPECT_EQ(std::memcmp(control->auxData, aux, 3), 0);
  ASSERT_TRUE(control->fontGuid.present);
  const EFI_GUID padded = {0xBBAA, 0, 0, {}};
  EXPECT_EQ(std::memcmp(&control->fontGuid.guid, &padded, sizeof(padded)), 0);
  // The frame node follows the node's size (inset 0 in a control).
  EXPECT_EQ(control->FrameNode()->GetWidth(), 120);
  EXPECT_EQ(control->attributes, list.First());

  // Applying again drops the copies of the last list.
  AttributeList empty;
  control->ApplyAttributes(empty.First());
  EXPECT_EQ(control->auxData, nullptr);
  EXPECT_FALSE(control->fontGuid.present);
}

TEST_F(ControlTest, PictureAttributesShowInListOrder) {
  CControl* control = Make();
  CRenderNode* node = control->GetNode();
  AttributeList resourceOnly;
  resourceOnly.AppendGuid(Attr::ImageResGuid, kPictureFile);
  control->ApplyAttributes(resourceOnly.First());
  EXPECT_EQ(node->GetImage(), nullptr) << "a resource file without an index shows nothing";

  // A longer value copies only 16 bytes into the preset file buffer.
  UINT8 longGuid[20];
  std::memcpy(longGuid, &kPictureFile, 16);
  std::memset(longGuid + 16, 0xEE, 4);
  AttributeList indexed;
  indexed.Append(Attr::ImageResGuidHover, longGuid);
  indexed.AppendU16(Attr::ImageIndexHover, kCursorHandImage);
  indexed.AppendU16(AttrAt(Attr::ExtraImageIndex, 4), 77);
  indexed.AppendU16(Attr::ImageIndexGreyed, 55);
  control->ApplyAttributes(indexed.First());
  const PICTURE_SLOT& hover = control->pictures[LookIndex(Look::Hover)];
  EXPECT_EQ(std::memcmp(&hover.file, &kPictureFile, sizeof(EFI_GUID)), 0);
  EXPECT_EQ(hover.index, kCursorHandImage);
  ASSERT_NE(node->GetImage(), nullptr);
  EXPECT_EQ(node->GetImage()->Width(), 2);
  EXPECT_EQ(control->pictures[kExtraPictureSlot + 4].index, 77);
  EXPECT_EQ(control->pictures[LookIndex(Look::Greyed)].index, 0) << "the greyed look has no picture";

  // 313 then 324: both kept by GUID alone, and the later one is what the node shows.
  AttributeList byGuid;
  byGuid.AppendU16(Attr::ImageIndex, kCursorArrowImage);
  byGuid.AppendGuid(Attr::ImageGuidFocused, kPictureFile);
  control->ApplyAttributes(byGuid.First());
  EXPECT_TRUE(control->lookImage[LookIndex(Look::Focused)].present);
  EXPECT_EQ(node->GetImage(), CImageCache::Instance()->Placeholder());
  control->ShowLookPicture(Look::Normal);
  EXPECT_EQ(node->GetImage()->Width(), 1);
}

TEST_F(ControlTest, TheLookFollowsStateHoverAndFocusInOrder) {
  struct Row {
    WIDGET_STATE state;
    UINT32 hover;
    bool focused;
    Look look;
  };
  const Row rows[] = {
      {WIDGET_STATE::Greyed, 1, true, Look::Greyed},  {WIDGET_STATE::Active, 1, true, Look::HoverFocused},
      {WIDGET_STATE::Active, 1, false, Look::Hover},  {WIDGET_STATE::Active, 0, true, Look::Focused},
      {WIDGET_STATE::Active, 0, false, Look::Normal}, {WIDGET_STATE::Hidden, 1, false, Look::Hover},
  };
  CControl* control = Make();
  for (const Row& row : rows) {
    control->state = row.state;
    control->hover = row.hover;
    control->focused = row.focused;
    EXPECT_EQ(control->CurrentLook(), row.look) << static_cast<int>(row.look);
  }
}

TEST_F(ControlTest, LookColoursOfZeroKeepThePreviousColour) {
  CControl* control = Make();
  control->UpdateStateStyle();
  EXPECT_EQ(control->borderColor, 0xFFFFFFFFu);
  EXPECT_EQ(control->fillColor, 0x33FFFFFFu);
  control->focused = true;
  control->UpdateStateStyle();
  EXPECT_EQ(control->borderColor, 0xFF1CECFEu);
  // Greyed has no border colour of its own: the focused border stays, the fill changes.
  control->SetState(WIDGET_STATE::Greyed);
  control->UpdateStateStyle();
  EXPECT_EQ(control->borderColor, 0xFF1CECFEu);
  EXPECT_EQ(control->fillColor, 0x0CFFFFFFu);
}

TEST_F(ControlTest, StatesShowHideEnableAndDecideFocusability) {
  CRenderNode* parent = MakeParent()->GetNode();
  CControl* greyed = Make(parent);
  CControl* active = Make(parent);
  for (CControl* control : {greyed, active}) control->SetSelectable(true);
  greyed->SetState(WIDGET_STATE::Greyed);
  active->SetState(WIDGET_STATE::Active);
  EXPECT_TRUE(greyed->GetNode()->IsVisible());
  EXPECT_FALSE(greyed->GetNode()->IsEnabled());
  EXPECT_TRUE(active->GetNode()->IsEnabled());
  greyed->RegisterFocusable();
  active->RegisterFocusable();
  EXPECT_EQ(router_->Focus()->Count(), 2) << "a greyed widget keeps its place in the focus list";
  CUISystem::Instance()->FocusFirst();
  EXPECT_EQ(router_->Focus()->FocusedNode(), active->GetNode());

  greyed->SetState(WIDGET_STATE::Hidden);
  EXPECT_FALSE(greyed->GetNode()->IsVisible());
  EXPECT_FALSE(greyed->GetNode()->IsEnabled());
  greyed->SetState(WIDGET_STATE::Active);
  EXPECT_TRUE(greyed->GetNode()->IsVisible());
  EXPECT_TRUE(greyed->GetNode()->IsEnabled());
  active->SetStateStyled(WIDGET_STATE::Hidden);
  EXPECT_FALSE(active->GetNode()->IsVisible());

  // A node that is not selectable is not offered at all.
  CControl* plain = Make(parent);
  plain->RegisterFocusable();
  EXPECT_EQ(router_->Focus()->Count(), 2);
}

TEST_F(ControlTest, HoverRaisesOneEventAndOnlyInteractiveWidgetsSwitchTheCursor) {
  struct Row {
    const char* name;
    void* item;
    bool handler;
    bool selectable;
    bool interactive;
  };
  int item = 0;
  void* const allOnes = reinterpret_cast<void*>(~UINTN{0});
  const Row rows[] = {
      {"interactive", &item, true, true, true},      {"item data -1", allOnes, true, true, false},
      {"item data 0", nullptr, true, true, false},   {"no handler", &item, false, true, false},
      {"not selectable", &item, true, false, false},
  };
  for (const Row& row : rows) {
    EventRecorder* recorder = MakeParent();
    // Ownerless nodes between the widget and its owned ancestor are passed over.
    auto* bare = new CRenderNode(recorder->GetNode());
    CControl* control = Make(bare);
    control->SetItemData(row.item);
    if (row.handler) control->SetEventHandler(Record);
    control->SetSelectable(row.selectable);
    cursor_->SetImage(nullptr);

    control->OnPointerLeave(0, 0, 0, nullptr);
    for (int i = 0; i < 3; ++i) control->OnPointerOver(1, 1, 0, nullptr);
    EXPECT_EQ(CursorPicture(), row.interactive ? kCursorHandImage : 0) << row.name;
    control->OnPointerLeave(0, 0, 0, nullptr);
    EXPECT_EQ(CursorPicture(), row.interactive ? kCursorArrowImage : 0) << row.name;
    const std::vector<UINT32> expected = {ui_event::kPointerLeftChild, ui_event::kPointerOverChild,
                                          ui_event::kPointerLeftChild};
    EXPECT_EQ(recorder->events, expected) << row.name;
  }
}

TEST_F(ControlTest, StyledVariantsSkipGreyedWidgetsAndApplyTheLook) {
  struct Counting : CControl {
    using CControl::CControl;
    void RunAction() override { ++runs; }
    int runs = 0;
  };
  EventRecorder* recorder = MakeParent();
  auto* control = Adopt(new Counting(recorder->GetNode()));
  control->SetState(WIDGET_STATE::Greyed);
  control->OnPointerOverStyled(1, 1, 0, nullptr);
  EXPECT_EQ(control->hover, 0u);
  EXPECT_TRUE(recorder->events.empty());
  control->OnClickActivate();
  EXPECT_EQ(control->runs, 0);

  control->SetStateShowStyled(WIDGET_STATE::Active);
  control->OnPointerOverStyled(1, 1, 0, nullptr);
  EXPECT_EQ(control->hover, 1u);
  EXPECT_EQ(control->borderColor, 0xFF1CECFEu);
  control->OnPointerLeaveStyled(1, 1, 0, nullptr);
  EXPECT_EQ(control->borderColor, 0xFFFFFFFFu);
  EXPECT_TRUE(control->OnKeyActivate(ActionSelect));
  control->OnClickActivate();
  EXPECT_EQ(control->runs, 2);
  EXPECT_TRUE(control->OnKeyActivate(ActionUp)) << "other keys go to the base";
  EXPECT_FALSE(control->OnKeyActivate(ActionEscape));
}

TEST_F(ControlTest, NavigationKeysBubbleAsNavigationEvents) {
  struct Row {
    ACTION_CODE action;
    UINT32 event;  // 0: not handled
  };
  const Row rows[] = {
      {ActionLeft, ui_event::kNavigateLeft},
      {ActionRight, ui_event::kNavigateRight},
      {ActionUp, ui_event::kNavigateUp},
      {ActionDown, ui_event::kNavigateDown},
      {ActionPageUp, ui_event::kPageUp},
      {ActionPageDown, ui_event::kPageDown},
      {ActionNextField, ui_event::kNextField},
      {ActionHome, ui_event::kFirstItem},
      {ActionEnd, ui_event::kLastItem},
      {ActionSelect, 0},
      {ActionEscape, 0},
      {ActionPreviousField, 0},
  };
  EventRecorder* recorder = MakeParent();
  CControl* control = Make(recorder->GetNode());
  for (const Row& row : rows) {
    recorder->events.clear();
    EXPECT_EQ(control->OnKey(row.action), row.event != 0) << row.action;
    const std::vector<UINT32> expected = row.event != 0 ? std::vector<UINT32>{row.event} : std::vector<UINT32>{};
    EXPECT_EQ(recorder->events, expected) << row.action;
  }
}

TEST_F(ControlTest, FocusAndContainerEventsReachTheOwnedAncestor) {
  EventRecorder* recorder = MakeParent();
  CControl* control = Make(recorder->GetNode());
  control->OnFocus();
  EXPECT_TRUE(control->focused);
  EXPECT_EQ(gFocusedWidgetNode.Get(), control->GetNode());
  control->OnBlur();
  EXPECT_FALSE(control->focused);
  control->OnEvent(ui_event::kNavigateUp);
  control->OnEvent(ui_event::kContainerEvent);
  control->OnEvent(ui_event::kChildFocused);
  const std::vector<UINT32> expected = {ui_event::kChildFocused, ui_event::kChildBlurred, ui_event::kContainerEvent,
                                        ui_event::kChildFocused};
  EXPECT_EQ(recorder->events, expected);
  control->GetNode()->SetHighlighted(true);
  control->UpdateHighlight();
  EXPECT_TRUE(control->highlighted);
}

TEST_F(ControlTest, PressesGoToTheTrackerThatIsOnOrToTheParent) {
  EventRecorder* recorder = MakeParent();
  CControl* control = Make(recorder->GetNode());
  control->OnPointerDown(3, 4, 5, nullptr);
  control->OnPointerUp(6, 7, 8, nullptr);
  EXPECT_EQ(recorder->presses, (std::vector<EventRecorder::PointerCall>{{3, 4, 5}}));
  EXPECT_EQ(recorder->releases, (std::vector<EventRecorder::PointerCall>{{6, 7, 8}}));

  // A draggable widget: the press starts the drag, the release ends it and also reaches the parent.
  control->draggable = true;
  control->OnPointerDown(1, 1, 0, nullptr);
  EXPECT_TRUE(control->GetDragTracker().tracking);
  control->OnPointerUp(2, 2, 0, nullptr);
  EXPECT_FALSE(control->GetDragTracker().tracking);
  EXPECT_EQ(recorder->presses.size(), 1u);
  EXPECT_EQ(recorder->releases.size(), 2u);

  // Resizing and scrolling keep the press to themselves.
  control->draggable = false;
  control->resizable = true;
  control->OnPointerDown(1, 1, 0, nullptr);
  EXPECT_TRUE(control->resizeTracker.tracking);
  control->OnPointerUp(1, 1, 0, nullptr);
  control->resizable = false;
  control->scrollable = true;
  control->OnPointerDown(1, 1, 0, nullptr);
  EXPECT_TRUE(control->scroller.tracker.tracking);
  control->OnPointerUp(1, 1, 0, nullptr);
  EXPECT_EQ(recorder->presses.size(), 1u);
  EXPECT_EQ(recorder->releases.size(), 2u);
}

TEST_F(ControlTest, AWidgetThatDiesDuringAPressOrAHoverLeavesNothingBehind) {
  EventRecorder* recorder = MakeParent();
  CControl* control = Make(recorder->GetNode());
  MakeInteractive(control);
  control->draggable = true;
  control->OnPointerDown(1, 1, 0, nullptr);
  control->OnPointerOver(1, 1, 0, nullptr);
  const int slot = control->dragTracker.listenerSlot;
  ASSERT_GE(slot, 0);
  EXPECT_EQ(CursorPicture(), kCursorHandImage);
  recorder->GetNode()->RemoveChild(control->GetNode());
  EXPECT_EQ(CUISystem::Instance()->PointerListener(slot), nullptr);
  EXPECT_EQ(CursorPicture(), kCursorArrowImage);
  // A pointer move and a cancelled capture find nothing of the widget.
  CUISystem::Instance()->CancelPointerCapture();
}

TEST_F(ControlTest, ReportTellsWhetherTheWidgetOutlivedItsHandler) {
  EventRecorder* recorder = MakeParent();
  CControl* control = Make(recorder->GetNode());
  MakeInteractive(control);
  EXPECT_TRUE(control->Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), nullptr));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].item, &item_);
  EXPECT_EQ(calls[0].code, 9u);

  static CRenderNode* sParent;
  sParent = recorder->GetNode();
  control->SetEventHandler([](void*, const WIDGET_EVENT*, void*) { sParent->RemoveChild(sParent->GetFirstChild()); });
  EXPECT_FALSE(control->Report(WIDGET_EVENT::OfAction(ActionEscape), nullptr));
  EXPECT_EQ(recorder->GetNode()->GetFirstChild(), nullptr);
}

TEST_F(ControlTest, ReplacedValuesAndRecordsAreFreed) {
  CControl* control = Make();
  control->SetValue(PoolAllocZero(4), 4);
  control->SetValue(PoolAllocZero(8), 8);
  EXPECT_EQ(control->valueSize, 8u);
  control->SetDataKind(DataKind::OptionList);
  auto* list = static_cast<OPTION_LIST_RECORD*>(PoolAllocZero(sizeof(OPTION_LIST_RECORD)));
  list->Kind = DataKind::OptionList;
  list->Count = 2;
  list->Entries = static_cast<OPTION_ENTRY*>(PoolAllocZero(2 * sizeof(OPTION_ENTRY)));
  control->SetDataRecord(reinterpret_cast<DATA_RECORD*>(list));
  control->SetDataRecord(reinterpret_cast<DATA_RECORD*>(list));  // the same record stays
  auto* again = static_cast<OPTION_LIST_RECORD*>(PoolAllocZero(sizeof(OPTION_LIST_RECORD)));
  again->Kind = DataKind::OptionList;
  control->SetDataRecord(reinterpret_cast<DATA_RECORD*>(again));
  AttributeList attributes;
  const UINT8 aux[] = {9};
  attributes.Append(Attr::AuxData, aux);
  control->ApplyAttributes(attributes.First());
  // The fixture's leak check sees what the widget's destruction leaves.
}

TEST_F(ControlTest, ScrollingPlacesTheItemAtEitherEdgeOfTheViewport) {
  CRenderNode* parent = MakeParent()->GetNode();
  CControl* control = Make(parent);
  auto* viewport = new CRenderNode(parent);
  viewport->SetX(10);
  viewport->SetY(20);
  viewport->SetWidth(60);
  viewport->SetHeight(50);
  auto* content = new CRenderNode(viewport);
  auto* item = new CRenderNode(content);
  item->SetX(200);
  item->SetY(100);
  item->SetWidth(30);
  item->SetHeight(10);

  control->ScrollToItem(content, item, viewport, 4, 0, scroll_mode::kToStart);
  EXPECT_EQ(item->GetAbsY(), 24);
  control->ScrollToItem(content, item, viewport, 4, 0, scroll_mode::kToEnd);
  EXPECT_EQ(item->GetAbsY() + item->GetHeight(), 66);
  control->ScrollToItem(content, item, viewport, 4, 0, 3);
  EXPECT_EQ(item->GetAbsY() + item->GetHeight(), 66) << "other modes leave the content";

  control->ScrollToItemAnimated(content, item, viewport, 0, scroll_axis::kX, scroll_mode::kToStart);
  EXPECT_TRUE(control->slide.timing.running);
  control->SlideStep(0.5);
  EXPECT_EQ(content->GetX(), -100);
  control->SlideStep(1.0);
  EXPECT_EQ(item->GetAbsX(), 10);
  EXPECT_EQ(item->GetAbsY() + item->GetHeight(), 66) << "the other axis stays";
  control->ScrollToItemAnimated(content, item, viewport, 2, scroll_axis::kX, scroll_mode::kToEnd);
  control->SlideStep(1.0);
  EXPECT_EQ(item->GetAbsX() + item->GetWidth(), 68);
  control->ScrollToItemAnimated(content, item, viewport, 0, scroll_axis::kY, scroll_mode::kToStart);
  control->SlideStep(1.0);
  EXPECT_EQ(item->GetAbsY(), 20);
}

TEST_F(ControlTest, ScalesTruncateTowardZeroAndTheHostIsAbsentUntilInstalled) {
  SetWidgetScale(1.25f, 0.78125f);
  EXPECT_EQ(ScaleX(10), 12);
  EXPECT_EQ(ScaleX(-10), -12);
  EXPECT_EQ(ScaleY(20), 15);
  EXPECT_EQ(LabelScaleY(), 0.78125f) << "the labels share the vertical factor";
  SetWidgetScale(1.0f, 1.0f);
  EXPECT_EQ(WidgetHost().ShowMessage(71, 74, 1), EFI_UNSUPPORTED);
  EXPECT_EQ(gScreenSettled, 1);
}

TEST_F(ControlTest, ImagesSetByCodeGoByIndexOrByGuidAlone) {
  CControl* control = Make();
  control->SetFocusImage(sizeof(kPictureFile), &kPictureFile, 12);
  EXPECT_EQ(control->pictures[LookIndex(Look::Focused)].index, 12);
  EXPECT_EQ(std::memcmp(&control->pictures[LookIndex(Look::Focused)].file, &kPictureFile, 16), 0);
  EXPECT_FALSE(control->lookImage[LookIndex(Look::Focused)].present);
  control->SetHoverImage(sizeof(kPictureFile), &kPictureFile, 0);
  EXPECT_TRUE(control->lookImage[LookIndex(Look::Hover)].present);
  control->SetFontGuid(4, &kPictureFile);
  const EFI_GUID firstFour = {kPictureFile.Data1, 0, 0, {}};
  EXPECT_EQ(std::memcmp(&control->fontGuid.guid, &firstFour, 16), 0);
}

}  // namespace
