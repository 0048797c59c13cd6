/*
 * Builds the toolkit widgets for a tree of page nodes, feeds them from the nodes' items and takes
 * them down again. CreateNodeWidgets makes the widgets from the top down, then BindNodeWidgets
 * runs pass 1 to attach items and handlers and pass 2 to fill in values, focusability and state.
 * The render tree owns the widgets while the page nodes keep plain pointers, so detaching must
 * clear those pointers throughout the subtree. Render nodes and pool blocks that a running event
 * handler may still use go on deferred lists, which ReleaseDeferred empties once no widget event
 * is under way.
 */
#include "frontend/model/widgets.h"

#include "engine/core/util/memory.h"
#include "frontend/bridge/widget_events.h"
#include "frontend/fanpage/fan_curve_chart.h"
#include "frontend/model/item_text.h"
#include "frontend/session/session.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/component.h"
#include "toolkit/widgets/buttons/action_button.h"
#include "toolkit/widgets/buttons/animated_button.h"
#include "toolkit/widgets/buttons/button.h"
#include "toolkit/widgets/buttons/labeled_image.h"
#include "toolkit/widgets/buttons/state_image.h"
#include "toolkit/widgets/buttons/toggle_switch.h"
#include "toolkit/widgets/choice/drop_down_list.h"
#include "toolkit/widgets/choice/option_list.h"
#include "toolkit/widgets/choice/option_row.h"
#include "toolkit/widgets/containers/dialog_frame.h"
#include "toolkit/widgets/containers/flow_container.h"
#include "toolkit/widgets/containers/horizontal_list_container.h"
#include "toolkit/widgets/containers/layout_panel.h"
#include "toolkit/widgets/containers/page_container.h"
#include "toolkit/widgets/containers/scroll_container.h"
#include "toolkit/widgets/containers/sliding_panel.h"
#include "toolkit/widgets/containers/vertical_list_container.h"
#include "toolkit/widgets/display/busy_indicator.h"
#include "toolkit/widgets/display/clock.h"
#include "toolkit/widgets/display/icon_value_item.h"
#include "toolkit/widgets/display/line_graph.h"
#include "toolkit/widgets/display/progress_bar.h"
#include "toolkit/widgets/display/scale_gauge.h"
#include "toolkit/widgets/display/separator.h"
#include "toolkit/widgets/layout/tree_node_container.h"
#include "toolkit/widgets/text/edit_box.h"
#include "toolkit/widgets/text/text_edit_box.h"
#include "toolkit/widgets/text/value_label.h"
#include "toolkit/widgets/time/date_picker.h"
#include "toolkit/widgets/time/time_picker.h"

namespace {

// Each widget attaches itself to the given parent render node. A type without a case yields null,
// and its node then stays without a widget.
CControl* MakeWidget(WIDGET_TYPE type, CRenderNode* parent) {
  switch (type) {
    case WIDGET_TYPE::ValueLabel:
      return new CValueLabel(parent);
    case WIDGET_TYPE::Button:
      return new CButton(parent);
    case WIDGET_TYPE::ToggleSwitch:
      return new CToggleSwitch(parent);
    case WIDGET_TYPE::OptionList:
      return new COptionList(parent);
    case WIDGET_TYPE::StateImage:
      return new CStateImage(parent);
    case WIDGET_TYPE::EditBox:
      return new CEditBox(parent);
    case WIDGET_TYPE::DropDownList:
      return new CDropDownList(parent);
    case WIDGET_TYPE::ScaleGauge:
      return new CScaleGauge(parent);
    case WIDGET_TYPE::ProgressBar:
      return new CProgressBar(parent);
    case WIDGET_TYPE::ChoiceRow:
      return new CChoiceRow(parent);
    case WIDGET_TYPE::TextEditBox:
      return new CTextEditBox(parent);
    case WIDGET_TYPE::Clock:
      return new CClock(parent);
    case WIDGET_TYPE::LineGraph:
      return new CLineGraph(parent);
    case WIDGET_TYPE::FanCurveChart:
      return new CFanCurveChart(parent);
    case WIDGET_TYPE::LabeledImage:
      return new CLabeledImage(parent);
    case WIDGET_TYPE::Separator:
      return new CSeparator(parent);
    case WIDGET_TYPE::BusyIndicator:
      return new CBusyIndicator(parent);
    case WIDGET_TYPE::AnimatedButton:
      return new CAnimatedButton(parent);
    case WIDGET_TYPE::ActionButton:
      return new CActionButton(parent);
    case WIDGET_TYPE::IconValueItem:
      return new CIconValueItem(parent);
    case WIDGET_TYPE::PageContainer:
      return new CPageContainer(parent);
    case WIDGET_TYPE::VerticalList:
      return new CVerticalListContainer(parent);
    case WIDGET_TYPE::HorizontalList:
      return new CHorizontalListContainer(parent);
    case WIDGET_TYPE::LayoutPanel:
      return new CLayoutPanel(parent);
    case WIDGET_TYPE::SlidingPanel:
      return new CSlidingPanel(parent);
    case WIDGET_TYPE::FlowContainer:
      return new CFlowContainer(parent);
    case WIDGET_TYPE::ScrollContainer:
      return new CScrollContainer(parent);
    case WIDGET_TYPE::TreeNode:
      return new CTreeNodeContainer(parent);
    case WIDGET_TYPE::DialogFrame:
      return new CDialogFrame(parent);
    case WIDGET_TYPE::SetupPageContainer:
      return new CPexuSetupPageContainer(parent);
    case WIDGET_TYPE::DatePicker:
      return new CDatePicker(parent);
    case WIDGET_TYPE::TimePicker:
      return new CTimePicker(parent);
    default:
      return nullptr;  // the fan chart is the fan page's own
  }
}

// Widgets of these types get an id in CreateNodeWidgets, by which ShowPage finds a page that is
// already on the screen.
bool IsPageType(WIDGET_TYPE type) {
  return type == WIDGET_TYPE::PageContainer || type == WIDGET_TYPE::DialogFrame ||
         type == WIDGET_TYPE::SetupPageContainer;
}

// The render node under which a node's widget is made.
CRenderNode* WidgetParentOf(const PAGE_NODE* node) {
  if (node->parent == nullptr) return CRootComponent::Instance()->ContentNode();
  if (node->parent->widgetType == WIDGET_TYPE::BareNode) return node->parent->bareNode;
  // A parent that got no widget gives no place to hang a child on, so the nodes below it stay
  // without widgets too, except for bare nodes.
  if (node->parent->widget == nullptr) return nullptr;
  return node->parent->widget->GetContentNode();
}

// What waits for the main loop: render nodes to release and pool blocks to free.
struct DEFERRED_LIST {
  void** entries = nullptr;
  UINTN count = 0;
  UINTN capacity = 0;
};
DEFERRED_LIST gDeferredNodes;
DEFERRED_LIST gDeferredBlocks;
// Counts nested widget events; deferred releases wait until it is back at 0.
UINT32 gEventDepth = 0;

// The capacity goes 0, 32, 64, 128. With 8-byte pointers the 33rd entry grows the block from 256
// to 512 bytes. If that fails, the list is unchanged and the caller keeps responsibility for the
// entry.
bool Push(DEFERRED_LIST& list, void* entry) {
  if (list.count == list.capacity) {
    const UINTN capacity = list.capacity == 0 ? 32 : list.capacity * 2;
    void* grown = ResizePoolBuffer(list.entries, list.capacity * sizeof(void*), capacity * sizeof(void*));
    if (grown == nullptr) return false;
    list.entries = static_cast<void**>(grown);
    list.capacity = capacity;
  }
  list.entries[list.count++] = entry;
  return true;
}

}  // namespace

// A null result is not always a failure: for a bare node the result is stored in node->bareNode,
// and no widget exists.
CControl* CreateNodeWidget(PAGE_NODE* node, CRenderNode* parent) {
  if (node->widgetType == WIDGET_TYPE::BareNode) {
    // Made without a render parent, so the page node itself holds its reference; DetachNodeWidget
    // gives it back.
    auto* bare = new CRenderNode(nullptr);
    bare->SetWidth(static_cast<INT32>(gScreenWidth));
    bare->SetHeight(static_cast<INT32>(gScreenHeight));
    node->bareNode = bare;
    return nullptr;
  }
  if (parent == nullptr) return nullptr;
  CControl* widget = MakeWidget(node->widgetType, parent);
  if (widget == nullptr) return nullptr;
  // The render node, which the parent holds, keeps the widget alive.
  widget->Release();
  return widget;
}

namespace {
// The number of the current widget session. CreateNodeWidgets stamps it on nodes, and
// DetachNodeWidget touches a render node only if the stamp still matches.
UINT32 gWidgetSession = 0;
}  // namespace

// Parents must come before children, because WidgetParentOf reads the widget just made for the
// parent.
void CreateNodeWidgets(PAGE_NODE* root) {
  ForEachPreOrder(root, [](PAGE_NODE* node) {
    node->widgetSession = gWidgetSession;
    // A node that already has its widget or bare node keeps it, so a tree that is partly built can
    // be passed in again.
    if (node->widget == nullptr && node->bareNode == nullptr) {
      node->widget = CreateNodeWidget(node, WidgetParentOf(node));
    }
    if (IsPageType(node->widgetType) && node->widget != nullptr) {
      // The item's address cut to 32 bits; FindPageRenderNode searches for the same value.
      node->widget->GetNode()->SetId(static_cast<INT32>(reinterpret_cast<UINTN>(node->item)));
    }
    return true;
  });
}

// Event handling is attached only where the node asks for it through bindHandler, or where a value
// label stands for an engine item.
void BindNodeItem(PAGE_NODE* node) {
  if (node->widget == nullptr) return;
  node->widget->SetItemData(node->item);
  if (node->attributes != nullptr) node->widget->ApplyAttributes(node->attributes);
  const bool engineLabel = HasItem(node) && node->item->IsEngine() && node->widgetType == WIDGET_TYPE::ValueLabel;
  if (node->bindHandler != 0 || engineLabel) node->widget->SetEventHandler(HandleWidgetEvent);
}

namespace {

// A boot order list's value: the option numbers of its entries in their order, in one buffer
// after the list header. The container gives each item its number, and reports them back after
// a drag; an item without one would report 0.
void UpdateEntryIds(PAGE_NODE* node) {
  UINTN count = 0;
  for (const PAGE_NODE* e = node->firstChild; e != nullptr; e = e->nextSibling) count += HasItem(e) ? 1 : 0;
  // The header keeps its count in one byte, so entries after the 255th are left out.
  if (count > 255) count = 255;
  // An empty list still gets room for one number. Three entries take the header plus 3 * 2 = 6
  // bytes.
  const UINTN size = sizeof(ITEM_ID_LIST) + (count == 0 ? 1 : count) * sizeof(UINT16);
  auto* list = static_cast<ITEM_ID_LIST*>(PoolAllocZero(size));
  if (list == nullptr) return;
  auto* ids = reinterpret_cast<UINT16*>(list + 1);
  UINTN i = 0;
  for (const PAGE_NODE* e = node->firstChild; e != nullptr && i < count; e = e->nextSibling) {
    if (HasItem(e)) ids[i++] = static_cast<UINT16>(e->item->Cells()->cell0);
  }
  list->Kind = kItemIdListKind;
  list->Count = static_cast<UINT8>(count);
  // Points into the same allocation, right behind the header, so the numbers live exactly as long
  // as the list does.
  list->Ids = ids;
  node->widget->SetValue(list, size);
}

}  // namespace

// A boot order list gets its entry numbers in place of a text, whatever its value type. For other
// nodes the text is built anew from the item, and a node without an item passes a null text of
// length 0.
void UpdateNodeText(PAGE_NODE* node) {
  if (node->widget != nullptr && HasItem(node) && node->item->kind == ITEM_BOOT_ORDER_LIST) {
    UpdateEntryIds(node);
    return;
  }
  if (node->valueType == VALUE_TYPE::None) return;
  void* text = nullptr;
  UINT32 length = 0;
  if (HasItem(node)) BuildItemText(node->item, &text, &length);
  if (node->widget == nullptr) {
    // With no widget to hand the text to, it has to be freed here.
    IgnoreStatus(FreePoolAndClear(&text));
    return;
  }
  // The type goes in ahead of the value it describes.
  node->widget->SetValueType(node->valueType);
  node->widget->SetValue(text, length);
}

// The state is stored in the item even when there is no widget, so that RefreshControlRow has a
// current one to compare with. A node without an item counts as active.
void UpdateNodeEnableState(PAGE_NODE* node) {
  WIDGET_STATE state = WIDGET_STATE::Active;
  if (HasItem(node)) {
    GetControlState(&state, node->item);
    node->item->state = state;
  }
  if (node->widget == nullptr) return;
  node->widget->SetState(state);
  node->widget->RegisterFocusable();
}

namespace {

// Reads node->item without a check, so the caller must have made sure that the node has one.
bool FrontEndSelectable(const PAGE_NODE* node) {
  switch (node->widgetType) {
    case WIDGET_TYPE::Button:
    case WIDGET_TYPE::ToggleSwitch:
    case WIDGET_TYPE::OptionList:
    case WIDGET_TYPE::EditBox:
    case WIDGET_TYPE::DropDownList:
    case WIDGET_TYPE::ChoiceRow:
    case WIDGET_TYPE::Clock:
    case WIDGET_TYPE::ActionButton:
    case WIDGET_TYPE::IconValueItem:
    case WIDGET_TYPE::TreeNode:
      return node->item->kind != ITEM_FAN_CHART_POINT && node->item->kind != ITEM_EASY_DECORATION;
    default:
      return false;
  }
}

// Decides which cell of a row can take the focus. For a writable action the prompt cell can and
// the value cell cannot; for a writable date neither can; for a writable password both can. A
// read-only control gets no selectable cell.
bool EngineSelectable(const PAGE_ITEM* item) {
  const CONTROL_RECORD* control = item->Control();
  // A page that stands for nothing any more keeps no record until it is freed.
  if (control == nullptr) return false;
  const bool readOnly = (control->Flags & CONTROL_FLAG_READ_ONLY) != 0;
  switch (item->kind) {
    case ITEM_PROMPT_CELL:
      return !readOnly && (control->Type == CONTROL_TYPE_SUBMENU || control->Type == CONTROL_TYPE_PASSWORD ||
                           control->Type == CONTROL_TYPE_ACTION);
    case ITEM_VALUE_CELL:
      switch (control->Type) {
        case CONTROL_TYPE_TEXT:
        case CONTROL_TYPE_DATE:
        case CONTROL_TYPE_TIME:
        case CONTROL_TYPE_SUBTITLE:
        case CONTROL_TYPE_ACTION:
          return false;
        default:
          return !readOnly;
      }
    default:
      return false;
  }
}

}  // namespace

// A node without an item is never selectable. Front-end items are judged by their widget type,
// engine items by their control record.
void UpdateNodeFocusable(PAGE_NODE* node) {
  bool selectable = false;
  if (HasItem(node)) selectable = node->item->IsFrontEnd() ? FrontEndSelectable(node) : EngineSelectable(node->item);
  if (node->widget != nullptr) node->widget->SetSelectable(selectable);
}

// Order matters: the data record goes in before the text, and selectability is settled before
// UpdateNodeEnableState, which registers the widget in the focus list.
void UpdateNodeValue(PAGE_NODE* node) {
  if (node->widget == nullptr) return;
  if (node->dataKind != DataKind::None) {
    DATA_RECORD* record = nullptr;
    BuildValueDescriptors(node, &record);
    node->widget->SetDataKind(node->dataKind);
    node->widget->SetDataRecord(record);
  }
  UpdateNodeText(node);
  UpdateNodeFocusable(node);
  UpdateNodeEnableState(node);
}

// Pass 1 binds and any other number updates values. Pass 1 should have gone over the whole tree
// before the values are set, so that each widget already has its item and handler.
void BindNodeWidgets(PAGE_NODE* root, UINT32 pass) {
  ForEachPreOrder(root, [pass](PAGE_NODE* node) {
    // A bare node has no widget to bind, but the walk still goes on to its children.
    if (node->widgetType == WIDGET_TYPE::BareNode) return true;
    if (pass == 1) {
      BindNodeItem(node);
    } else {
      UpdateNodeValue(node);
    }
    return true;
  });
}

// Drops the pointers without releasing anything, since the widgets belong to their render nodes.
void ClearNodeWidgetPointers(PAGE_NODE* root) {
  ForEachPreOrder(root, [](PAGE_NODE* node) {
    node->widget = nullptr;
    return true;
  });
}

// After the step, nodes stamped earlier no longer match. DetachNodeWidget then just clears their
// pointers and does not reach into render nodes of a screen that is gone.
void ForgetSessionWidgets() { ++gWidgetSession; }

void DetachNodeWidget(PAGE_NODE* node) {
  CRenderNode* render = node->widgetSession == gWidgetSession ? node->RenderNode() : nullptr;
  if (render != nullptr) {
    if (render->GetParent() != nullptr) {
      // A handler of this very widget may be running: keep the node until the loop is back.
      DeferNodeRelease(render);
      // Comes after the deferral, whose extra reference keeps the node alive when the parent lets
      // go of it.
      render->GetParent()->RemoveChild(render);
    } else if (node->bareNode != nullptr) {
      // The deferral adds a reference before the page node's own one is released, so the bare node
      // lasts until ReleaseDeferred drops the remaining one.
      DeferNodeRelease(render);
      render->Release();  // the bare node was ours alone
    }
  }
  node->widget = nullptr;
  node->bareNode = nullptr;
  // The widgets below leave the screen together with the removed render node, so every pointer to
  // them in the subtree has to be cleared or it would dangle.
  for (PAGE_NODE* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    ClearNodeWidgetPointers(child);
    // A bare node below belongs to no render parent that would release it.
    ForEachPreOrder(child, [](PAGE_NODE* below) {
      below->bareNode = nullptr;
      return true;
    });
  }
}

void DeferNodeRelease(CRenderNode* node) {
  node->AddRef();
  // When the list cannot grow, the extra reference is given back at once and only the other
  // holders keep the node.
  if (!Push(gDeferredNodes, node)) node->Release();
}

// Takes ownership of the buffer. Outside a widget event nobody up the stack is using it, so it is
// freed immediately; null is ignored.
void DeferPoolFree(void* buffer) {
  if (buffer == nullptr) return;
  if (gEventDepth == 0 || !Push(gDeferredBlocks, buffer)) IgnoreStatus(FreePoolAndClear(&buffer));
}

void ReleaseDeferred() {
  if (gEventDepth != 0) return;
  // Releasing a node may free more (its widget's own nodes), which lands here again: take the
  // list first.
  while (gDeferredNodes.count != 0) {
    // The count drops before the release, so an entry added meanwhile reuses the slot already
    // read. With 3 entries, index 2 is taken and the count is 2; if its release defers another
    // node, the count is 3 again and the loop picks that one up.
    auto* node = static_cast<CRenderNode*>(gDeferredNodes.entries[--gDeferredNodes.count]);
    node->Release();
  }
  while (gDeferredBlocks.count != 0) {
    void* block = gDeferredBlocks.entries[--gDeferredBlocks.count];
    IgnoreStatus(FreePoolAndClear(&block));
  }
  IgnoreStatus(FreePoolAndClear(&gDeferredNodes.entries));
  IgnoreStatus(FreePoolAndClear(&gDeferredBlocks.entries));
  // The capacity must return to 0 along with the freed array. Otherwise Push would see room left
  // and write through a null pointer.
  gDeferredNodes = {};
  gDeferredBlocks = {};
}

// Each call needs a matching LeaveWidgetEvent, or the deferred lists would never be emptied.
// Events may nest: with two entered and one left, the depth is 1 and releases still wait.
void EnterWidgetEvent() { ++gEventDepth; }
void LeaveWidgetEvent() {
  // A surplus call is ignored; letting the unsigned depth wrap below 0 would block
  // ReleaseDeferred.
  if (gEventDepth != 0) --gEventDepth;
}
bool InWidgetEvent() { return gEventDepth != 0; }
