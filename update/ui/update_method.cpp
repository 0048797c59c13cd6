#include "update/ui/update_method.h"

#include "frontend/dialogs/message_dialog.h"
#include "frontend/model/refresh.h"
#include "platform/runtime/debug.h"
#include "string_ids.h"
#include "update/ui/flash_utility.h"
#include "update/ui/internet_update.h"
#include "update/ui/page_text.h"
#include "update/ui/utility_layout.h"
#include "update/ui/utility_nodes.h"

namespace {

namespace m = method_node;

constexpr PAGE_TABLE_ROW Label(UINT32 rowId, UINT16 text) {
  return {nullptr, 0, text, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, m::Panel, rowId, rowId};
}
constexpr PAGE_TABLE_ROW Picture(UINT32 parent, UINT32 rowId) {
  return {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, parent, rowId, rowId};
}
constexpr PAGE_TABLE_ROW Button(ItemHandler handler, UINT32 parent, UINT32 rowId, UINT16 text) {
  return {handler, 0, text, VALUE_TYPE::String, WIDGET_TYPE::Button, parent, rowId, rowId};
}

constexpr PAGE_TABLE_ROW kRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 0, m::Root, m::Root},
    Picture(m::Root, m::Background),
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, m::Root, m::Panel, m::Panel},
    Label(m::Title, Str::UpdateMethodTitle),
    Label(m::Prompt, Str::UpdateMethodPrompt),
    Picture(m::Panel, m::Separator),
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, m::Panel, m::Choices, m::Choices},
    Button(OnUpdateViaStorage, m::Choices, m::Storage, Str::UpdateViaStorage),
    Picture(m::Choices, m::ChoiceDivider),
    Button(OnUpdateViaInternet, m::Choices, m::Internet, Str::UpdateViaInternet),
    Button(OnUpdateMethodNext, m::Panel, m::Next, Str::ButtonNext),
};
constexpr UINTN kRowCount = sizeof(kRows) / sizeof(kRows[0]);

struct METHOD_STATE {
  PAGE_NODE* root = nullptr;
  UpdateMethod choice = UpdateMethod::None;
};
METHOD_STATE gMethod;

UINT32 KindOf(const PAGE_TABLE_ROW& row) {
  if (row.rowId == m::Root) return ITEM_DIALOG_ROOT;
  return row.stringId != 0 ? ITEM_STRING_LINE : ITEM_NONE;
}

void TakeStorage() {
  gMethod.choice = UpdateMethod::None;
  DebugPrint("update: updating from a storage device\n");
  ShowFlashUtilityForStorage();
}

void TakeInternet() {
  // Turning the network stack on may cost a reset; declined, the choice stays as it was.
  if (!EnsureInternetReady()) return;
  gMethod.choice = UpdateMethod::None;
  DebugPrint("update: updating over the internet\n");
  StartInternetUpdate(nullptr);
}

void Press(UpdateMethod method) {
  if (gMethod.choice != method) {
    gMethod.choice = method;
    DebugPrint("update: update method %u chosen\n", static_cast<unsigned>(method));
    return;
  }
  if (method == UpdateMethod::Storage) return TakeStorage();
  TakeInternet();
}

}  // namespace

PAGE_NODE* BuildUpdateMethodPage() {
  return BuildUpdatePage(kRows, kRowCount, KindOf, UpdateMethodAttributes().data(), 0, nullptr);
}

void ShowUpdateMethodPage() {
  CloseUpdateMethodPage();
  gMethod.root = BuildUpdateMethodPage();
  if (gMethod.root == nullptr) return;
  ShowPage(gMethod.root, NodeItem(gMethod.root, m::Storage));
  DebugPrint("update: update method page shown\n");
}

void CloseUpdateMethodPage() {
  gMethod.choice = UpdateMethod::None;
  if (gMethod.root != nullptr) FreeDialogTree(&gMethod.root);
}

UpdateMethod UpdateMethodChoice() { return gMethod.choice; }

void OnUpdateViaStorage(PAGE_ITEM*) { Press(UpdateMethod::Storage); }
void OnUpdateViaInternet(PAGE_ITEM*) { Press(UpdateMethod::Internet); }

void OnUpdateMethodNext(PAGE_ITEM*) {
  if (gMethod.choice != UpdateMethod::None) Press(gMethod.choice);
}
