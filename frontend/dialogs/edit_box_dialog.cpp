#include "frontend/dialogs/edit_box_dialog.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/keys/key_records.h"
#include "engine/core/text/text_strings.h"
#include "frontend/dialogs/message_dialog.h"
#include "frontend/layout/tables.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "platform/base/owners.h"
#include "string_ids.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/base/widget_host.h"

namespace {

namespace row {
constexpr UINT32 kRoot = 0x9000;
constexpr UINT32 kTitle = 0x9004;
constexpr UINT32 kPrompt = 0x9005;
constexpr UINT32 kField = 0x9006;
constexpr UINT32 kOk = 0x9007;
constexpr UINT32 kCancel = 0x9008;
}  // namespace row

constexpr PAGE_TABLE_ROW kRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::DialogFrame, 0, row::kRoot, row::kRoot},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, row::kRoot, 0x9001, 0x9001},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, row::kRoot, 0x9002, 0x9002},
    {nullptr, 0, Str::EditBoxTitle, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, row::kRoot, row::kTitle, row::kTitle},
    {nullptr, 0, Str::EditBoxPrompt, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, row::kRoot, row::kPrompt,
     row::kPrompt},
    {EditBoxCancel, 0, 0, VALUE_TYPE::String, WIDGET_TYPE::EditBox, row::kRoot, row::kField, row::kField},
    {EditBoxOk, 0, Str::ButtonOk, VALUE_TYPE::String, WIDGET_TYPE::Button, row::kRoot, row::kOk, row::kOk},
    {EditBoxCancel, 0, Str::ButtonCancel, VALUE_TYPE::String, WIDGET_TYPE::Button, row::kRoot, row::kCancel,
     row::kCancel},
};

UINT32 KindOf(const PAGE_TABLE_ROW& r) {
  switch (r.rowId) {
    case row::kRoot:
      return ITEM_DIALOG_ROOT;
    case row::kTitle:
    case row::kPrompt:
      return ITEM_TITLE_LINE;
    case row::kField:
      return ITEM_EDIT_BOX_TEXT;
    case row::kOk:
    case row::kCancel:
      return ITEM_TEXT_LINE;
    default:
      return ITEM_NONE;
  }
}

PAGE_NODE* gRoot = nullptr;
CHAR16* gBuffer = nullptr;
UINT32 gMaxLength = 0;

// The caller's text under one of the dialog's own ids; a null handle keeps what is there.
void TakeText(EFI_HII_HANDLE handle, EFI_STRING_ID id, EFI_STRING_ID own) {
  if (handle == nullptr) return;
  PoolPtr<CHAR16> text(GetLocalizedString(handle, id, nullptr));
  IgnoreStatus(SetHiiStringAllLanguages(EngineStringsHandle(), own, text ? text.Get() : u"") == kNoStringId
                   ? EFI_OUT_OF_RESOURCES
                   : EFI_SUCCESS);
}

// The page shown before the box comes back without a focus; when a handler in the box's loop
// freed it, the page the user works on comes back instead.
void ShowPageBefore(PAGE_NODE* before) {
  if (before == nullptr) return ReturnToCurrentPage();
  ShowPage(before, nullptr);
}

// Buttons and the field report through the record's notification cell, not its activation.
void OnOk(PAGE_ITEM* item, void*) { EditBoxOk(item); }
void OnCancel(PAGE_ITEM* item, void*) { EditBoxCancel(item); }

}  // namespace

PAGE_NODE* BuildEditBoxDialog() {
  if (gRoot != nullptr) DetachNodeWidget(gRoot);
  FreeDialogTree(&gRoot);
  gRoot = BuildNodeTree(kRows, sizeof(kRows) / sizeof(kRows[0]), KindOf, EditBoxDialogAttributes().data());
  if (gRoot == nullptr) return nullptr;
  gRoot->bindHandler = 1;
  for (PAGE_NODE* node = gRoot->firstChild; node != nullptr; node = node->nextSibling) {
    if (node->rowId == row::kField) node->dataKind = DataKind::TextLimits;
    if (node->rowId != row::kField && node->rowId != row::kOk && node->rowId != row::kCancel) continue;
    node->bindHandler = 1;
    // Enter in the field commits the text, then ends the dialog as Ok does.
    node->item->Cells()->notifyHandler = node->rowId == row::kOk ? OnOk : OnCancel;
  }
  return gRoot;
}

CHAR16* EditBoxBuffer(UINT32* maxLength) {
  if (maxLength != nullptr) *maxLength = gMaxLength;
  return gBuffer;
}

EFI_STATUS ShowEditBox(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleId, EFI_STRING_ID promptId, CHAR16* buffer,
                       UINT32 maxLength) {
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  gBuffer = buffer;
  gMaxLength = maxLength;
  const CPageHold before(PageToReturnTo(gRoot));
  TakeText(hiiHandle, titleId, Str::EditBoxTitle);
  TakeText(hiiHandle, promptId, Str::EditBoxPrompt);
  EFI_STATUS status = EFI_SUCCESS;
  RunNested([&] {
    PAGE_NODE* root = BuildEditBoxDialog();
    if (root == nullptr) {
      status = EFI_OUT_OF_RESOURCES;
      return;
    }
    ShowPage(root, nullptr);
    RunDialogLoop();
  });
  ShowPageBefore(before.Page());
  gBuffer = nullptr;
  gMaxLength = 0;
  return status;
}

void EditBoxOk(PAGE_ITEM*) {
  // Commits exactly as Enter in the field does.
  PAGE_NODE* field = gRoot != nullptr ? FindNodeById(gRoot, row::kField) : nullptr;
  if (field != nullptr && field->widget != nullptr)
    IgnoreStatus(field->widget->OnKey(ActionSelect) ? EFI_SUCCESS : EFI_NOT_FOUND);
  if (gPopupFlags.nested == 1) CUISystem::Instance()->quitModal = true;
}

void EditBoxCancel(PAGE_ITEM*) {
  if (gPopupFlags.nested == 1) CUISystem::Instance()->quitModal = true;
}
