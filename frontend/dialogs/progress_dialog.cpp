#include "frontend/dialogs/progress_dialog.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/format.h"
#include "engine/core/util/strings.h"
#include "frontend/dialogs/message_dialog.h"
#include "frontend/layout/tables.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/session/pointer.h"
#include "platform/protocols/pointer_device.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/tree/render_node.h"

namespace {

namespace row {
constexpr UINT32 kRoot = 69;
constexpr UINT32 kTitle = 72;
constexpr UINT32 kText = 73;
constexpr UINT32 kPercent = 74;
constexpr UINT32 kBar = 75;
}  // namespace row

constexpr PAGE_TABLE_ROW kRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 0, row::kRoot, row::kRoot},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, row::kRoot, 70, 70},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, row::kRoot, 71, 71},
    {nullptr, 0, Str::ProgressBoxTitle, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, row::kRoot, row::kTitle,
     row::kTitle},
    {nullptr, 0, Str::ProgressBoxMessage, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, row::kRoot, row::kText,
     row::kText},
    {nullptr, 0, 0, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, row::kRoot, row::kPercent, row::kPercent},
    {nullptr, 0, 0, VALUE_TYPE::S64, WIDGET_TYPE::ProgressBar, row::kRoot, row::kBar, row::kBar},
};

UINT32 KindOf(const PAGE_TABLE_ROW& r) {
  if (r.rowId == row::kRoot) return ITEM_PROGRESS_TITLE;
  if (r.rowId == row::kBar) return ITEM_PROGRESS_TEXT;
  return r.rowId == row::kTitle || r.rowId == row::kText || r.rowId == row::kPercent ? ITEM_STRING_LINE : ITEM_NONE;
}

// The bar's percentage and a terminator: read as a string it is one character long.
CHAR16 gBarValue[2] = {};
EFI_STRING_ID gPercentId = 0;
// The page shown before the box, held until it closes: work between the two may free it.
PAGE_HOLD gShownBefore;
bool gOpen = false;

void SetRowString(PAGE_NODE* root, UINT32 rowId, EFI_STRING_ID id) {
  PAGE_NODE* node = FindNodeById(root, rowId);
  if (node == nullptr || !HasItem(node) || node->item->Cells() == nullptr) return;
  node->item->Cells()->cell0 = id;
  node->RaiseLevel(pending::kText);
}

// A label's text as last written. Updates come many times a second while a caller works (a
// download): writing the same strings and laying their labels out again each time would take
// that time from the work, so a repeated text is left as it is.
struct SHOWN_TEXT {
  static constexpr UINTN kChars = 128;
  CHAR16 text[kChars] = {};
  bool known = false;
};
SHOWN_TEXT gShownTitle;
SHOWN_TEXT gShownMessage;

bool Remember(SHOWN_TEXT& shown, const CHAR16* text) {
  UINTN length = 0;
  while (text[length] != 0 && length < SHOWN_TEXT::kChars) ++length;
  if (length == SHOWN_TEXT::kChars) return false;  // too long to compare: always written
  memcpy(shown.text, text, (length + 1) * sizeof(CHAR16));
  return true;
}

void SetLabel(PAGE_NODE* root, UINT32 rowId, EFI_STRING_ID id, SHOWN_TEXT& shown, const CHAR16* text) {
  if (shown.known && CompareString(shown.text, text) == 0) return;
  const bool written = SetHiiStringAllLanguages(EngineStringsHandle(), id, text) != kNoStringId;
  shown.known = written && Remember(shown, text);
  SetRowString(root, rowId, id);
}

// An update that brings no title or text keeps those of the opening: a download may report only
// its percentage, and the box would otherwise lose what it is about after the first step.
enum class MissingText : UINT8 { Empty, Kept };
void SetTexts(PAGE_NODE* root, const CHAR16* title, const CHAR16* text, UINTN percentage, MissingText missing) {
  const bool empty = missing == MissingText::Empty;
  if (title != nullptr || empty) {
    SetLabel(root, row::kTitle, Str::ProgressBoxTitle, gShownTitle, title != nullptr ? title : u"");
  }
  if (text != nullptr || empty) {
    SetLabel(root, row::kText, Str::ProgressBoxMessage, gShownMessage, text != nullptr ? text : u"");
  }
  gBarValue[0] = static_cast<CHAR16>(percentage & 0xFF);
  if (PAGE_NODE* bar = FindNodeById(root, row::kBar)) bar->RaiseLevel(pending::kValue);
}

// While the box is up the pointer has nothing to act on: its cursor goes, and the device is
// told to ignore the mouse until the box closes.
void SetPointerShown(bool shown) {
  CRenderNode* cursor = CDirtyRegionManager::Instance()->CursorNode();
  if (cursor != nullptr) cursor->SetVisible(shown);
  CSetupPointerDevice* pointer = SetupPointer();
  POINTER_DEVICE_PROTOCOL* device = pointer != nullptr ? pointer->Protocol() : nullptr;
  if (device == nullptr || device->SetInputMode == nullptr) return;
  IgnoreStatus(device->SetInputMode(device, shown ? pointer_mode::kInputActive : pointer_mode::kInputIgnored));
}

// Shows the dialog and lets the loop run one pass, so that it is drawn before the caller goes on.
void ShowOnePass(PAGE_NODE* root) {
  RunNested([&] {
    ShowPage(root, nullptr);
    CUISystem* ui = CUISystem::Instance();
    ui->quitModal = false;
    IgnoreStatus(ui->RunOnce(true) ? EFI_SUCCESS : EFI_NOT_READY);
    ui->quitModal = false;
  });
}

}  // namespace

PAGE_NODE* BuildProgressDialog() {
  FreeDialogTree(&gDialogPages.progressDialog);
  gShownTitle.known = false;
  gShownMessage.known = false;
  gDialogPages.progressDialog =
      BuildNodeTree(kRows, sizeof(kRows) / sizeof(kRows[0]), KindOf, ProgressDialogAttributes().data());
  if (PAGE_NODE* root = gDialogPages.progressDialog) {
    if (PAGE_NODE* bar = FindNodeById(root, row::kBar)) bar->dataKind = DataKind::Progress;
  }
  return gDialogPages.progressDialog;
}

void FormatProgressLine(UINTN percentage, CHAR16 (&line)[kProgressLineChars]) {
  FormatStringN(line, kProgressLineChars, u"Progress: %d%%", static_cast<UINT64>(percentage & 0xFF));
}

CHAR16* ProgressBarValue() { return gBarValue; }

EFI_STATUS UpdateProgressDialog(UINTN action, const CHAR16* title, const CHAR16* text, UINTN percentage, void** box) {
  // Built when a run first needs it.
  if (gDialogPages.progressDialog == nullptr && static_cast<ProgressAction>(action) != ProgressAction::Close) {
    IgnoreStatus(BuildProgressDialog() != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES);
  }
  PAGE_NODE* root = gDialogPages.progressDialog;
  switch (static_cast<ProgressAction>(action)) {
    case ProgressAction::Open:
      if (root == nullptr) return EFI_NOT_READY;
      if (!gOpen) HoldPage(&gShownBefore, PageToReturnTo(root));
      gOpen = true;
      gShownTitle.known = false;
      gShownMessage.known = false;
      SetTexts(root, title, text, percentage, MissingText::Empty);
      SetRowString(root, row::kPercent, Str::Empty);
      SetPointerShown(false);
      ShowOnePass(root);
      return EFI_SUCCESS;
    case ProgressAction::Update: {
      if (root == nullptr) return EFI_NOT_READY;
      SetTexts(root, title, text, percentage, MissingText::Kept);
      if (box == nullptr) return EFI_UNSUPPORTED;
      CHAR16 line[kProgressLineChars];
      FormatProgressLine(percentage, line);
      // One string for every update: the id of the first is kept and overwritten.
      const EFI_STRING_ID id = SetHiiStringAllLanguages(EngineStringsHandle(), gPercentId, line);
      if (id != kNoStringId) gPercentId = id;
      SetRowString(root, row::kPercent, gPercentId != 0 ? gPercentId : Str::Empty);
      ShowOnePass(root);
      return EFI_SUCCESS;
    }
    case ProgressAction::Close:
      SetPointerShown(true);
      if (gOpen) ShowHeldPage(gShownBefore.page);
      gOpen = false;
      ReleasePageHold(&gShownBefore);
      return EFI_SUCCESS;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowProgressDialog(UINTN action, const CHAR16* title, const CHAR16* text, const CHAR16*,
                                     UINTN percentage, void** box, KEY_ENTRY*) {
  if (gST->ConOut == nullptr) return EFI_NOT_READY;
  return UpdateProgressDialog(action, title, text, percentage, box);
}
