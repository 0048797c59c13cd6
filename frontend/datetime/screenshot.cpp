/*
 * Saves a picture of the screen to a USB drive when F12 is pressed. TakeScreenshot remembers the
 * page and its focus, lists the drives, copies the screen and shows the drive choice; the choice
 * list then calls SaveScreenshotToDrive, which writes the file and returns to the remembered page.
 * These steps share gShot and the global volume list, which must stay filled from the listing
 * until the choice is made, since the list's codes are indexes into it.
 */
#include "frontend/datetime/screenshot.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/text/setup_hot_keys.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "frontend/datetime/screenshot_file.h"
#include "frontend/datetime/tool_layouts.h"
#include "frontend/dialogs/message_dialog.h"
#include "frontend/files/file_access.h"
#include "frontend/files/volume_list.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "platform/base/owners.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "toolkit/gfx/bitmap.h"
#include "toolkit/tree/compositor.h"

namespace {

namespace row {
constexpr UINT32 kRoot = 40960;
constexpr UINT32 kShade = 40961;
constexpr UINT32 kPanel = 40963;
constexpr UINT32 kTitle = 40964;
constexpr UINT32 kRule = 40966;
constexpr UINT32 kList = 40967;
constexpr UINT32 kCancel = 40969;
}  // namespace row

// The choice list's handler receives one 16-bit code. These two values are requests and must be
// tested before the code is taken as a drive index.
constexpr UINT16 kFillRequest = 0xFFFF;
constexpr UINT16 kKeyRequest = 0xFFFE;

constexpr PAGE_TABLE_ROW kRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::DialogFrame, 0, row::kRoot, row::kRoot},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, row::kRoot, row::kShade, row::kShade},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, row::kRoot, row::kShade, row::kShade},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::LayoutPanel, row::kRoot, row::kPanel, row::kPanel},
    {nullptr, 0, Str::ScreenshotChooseDrive, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, row::kPanel, row::kTitle,
     row::kTitle},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Separator, row::kPanel, row::kRule, row::kRule},
    {nullptr, 0, 0, VALUE_TYPE::Text, WIDGET_TYPE::OptionList, row::kPanel, row::kList, row::kList},
    {CloseDriveChoiceDialog, 0, Str::ButtonCancel, VALUE_TYPE::String, WIDGET_TYPE::Button, row::kRoot, row::kCancel,
     row::kCancel},
};

UINT32 KindOf(const PAGE_TABLE_ROW& r) {
  switch (r.rowId) {
    case row::kRoot:
      return ITEM_SCREENSHOT;
    case row::kTitle:
      return ITEM_TITLE_LINE;
    case row::kList:
      return ITEM_HANDLED_OPTIONS;
    case row::kCancel:
      return ITEM_STRING_LINE;
    default:
      return ITEM_NONE;
  }
}

// Carries one screenshot from the key press to the saved file. The capture is owned here and is
// held until the next one replaces it; page and focusItem only point at what was on screen. The
// dialog's tree stays allocated after it is dismissed, until the next build frees it.
struct SCREENSHOT_STATE {
  PoolPtr<UINT32> capture;
  UINTN pixelCount = 0;
  UINT32 width = 0;
  PAGE_NODE* page = nullptr;  // shown when F12 was pressed
  PAGE_ITEM* focusItem = nullptr;
  PAGE_NODE* dialog = nullptr;
  // Set for the length of the no-drive message, so that F12 pressed during it does nothing.
  bool busy = false;
};
SCREENSHOT_STATE gShot;

void ShowRememberedPage() {
  if (gShot.page != nullptr) ShowPage(gShot.page, gShot.focusItem);
}

// Moves the dialog behind the other nodes and doesn't free it: the callers are handlers of the
// dialog's own items, which are still in use while they run.
void DismissDriveChoiceDialog() {
  if (gShot.dialog == nullptr) return;
  if (CRenderNode* node = gShot.dialog->RenderNode()) {
    node->SendToBack();
    CDirtyRegionManager::Instance()->RequestLayout(node->GetParent());
  }
}

bool Capture() {
  // The old picture is dropped first, so after a failure there is no capture and
  // SaveScreenshotToDrive writes nothing.
  gShot.capture.Reset();
  gShot.pixelCount = 0;
  const CDirtyRegionManager* screen = CDirtyRegionManager::Existing();
  const gfx::Bitmap* bitmap = screen != nullptr ? screen->ScreenBitmap() : nullptr;
  if (bitmap == nullptr || bitmap->Width() <= 0 || bitmap->Height() <= 0) return false;
  // Both sides are widened before the multiplication, so the product isn't formed in 32-bit signed
  // arithmetic. A screen of 1024 x 768 gives 786432 pixels and a buffer of 3145728 bytes.
  const UINTN count = static_cast<UINTN>(bitmap->Width()) * static_cast<UINTN>(bitmap->Height());
  gShot.capture.Reset(static_cast<UINT32*>(PoolAlloc(count * sizeof(UINT32))));
  if (!gShot.capture) return false;
  // The pixels are copied as one run of 32-bit values, which relies on rows that follow each other
  // without padding.
  memcpy(gShot.capture.Get(), bitmap->Pixels(), count * sizeof(UINT32));
  gShot.pixelCount = count;
  gShot.width = static_cast<UINT32>(bitmap->Width());
  return true;
}

void ShowNoDriveMessage() {
  DebugPrint("screenshot: no USB drive\n");
  FreeVolumeList();
  gShot.busy = true;
  IgnoreStatus(ShowMessageDialogIds(Str::ScreenshotFailedTitle, Str::ScreenshotNoDrive, kMessageOk, nullptr));
  gShot.busy = false;
  ShowRememberedPage();
}

void Fail(UINT16 textId) {
  IgnoreStatus(ShowMessageDialogIds(Str::ScreenshotFailedTitle, textId, kMessageOk, nullptr));
}

// The caller must have checked that usb is below usbCount and that a capture exists; the latter
// also means the width is not zero, which the division for the logged height needs.
void SaveToUsbVolume(UINT64 usb) {
  EFI_TIME now = {};
  // A clock that can't be read doesn't stop the save: the name is then made from a zeroed time.
  IgnoreStatus(gRT->GetTime(&now, nullptr));
  CHAR16 name[kScreenshotNameChars];
  FormatScreenshotName(name, gVolumeList.usbNames[usb], now);
  FileOwner file(OpenVolumeFile(gVolumeList, name, kOpenForCreate));
  if (!file) return Fail(Str::ScreenshotNtfsDrive);
  const EFI_STATUS status = WriteScreenshotBmp(file.Get(), gShot.capture.Get(), gShot.pixelCount, gShot.width);
  // The file is released and the page brought back before either message appears, so the result is
  // reported over the user's page and not over the drive choice.
  file.Reset();
  ShowRememberedPage();
  DebugPrint("screenshot: %u x %u on USB drive %u %s\n", gShot.width,
             static_cast<UINT32>(gShot.pixelCount / gShot.width), static_cast<UINT32>(usb),
             EFI_ERROR(status) ? "failed" : "saved");
  if (EFI_ERROR(status)) return Fail(Str::ScreenshotDriveFull);
  PoolPtr<CHAR16> savedIn(GetLocalizedString(EngineStringsHandle(), Str::ScreenshotSavedIn, nullptr));
  CHAR16 text[2 * kScreenshotNameChars];
  IgnoreStatus(FormatStringN(text, sizeof(text) / sizeof(text[0]), u"%s %s", savedIn ? savedIn.Get() : u"", name) ==
                       kFormatFailed
                   ? EFI_INVALID_PARAMETER
                   : EFI_SUCCESS);
  IgnoreStatus(ShowMessageDialogText(Str::ScreenshotSavedTitle, text, kMessageOk, nullptr));
}

}  // namespace

PAGE_NODE* BuildDriveChoiceDialog() {
  FreeDialogTree(&gShot.dialog);
  PAGE_NODE* root = BuildNodeTree(kRows, sizeof(kRows) / sizeof(kRows[0]), KindOf, DriveChoiceAttributes());
  if (root == nullptr) return nullptr;
  root->bindHandler = 1;
  root->item->Cells()->notifyHandler = OnDriveChoiceKey;
  // The list is left empty here; its labels are set when its handler gets the fill request.
  if (PAGE_NODE* list = FindNodeById(root, row::kList)) {
    list->dataKind = DataKind::OptionList;
    list->bindHandler = 1;
    list->item->Cells()->valueHandler = SaveScreenshotToDrive;
  }
  if (PAGE_NODE* cancel = FindNodeById(root, row::kCancel)) cancel->bindHandler = 1;
  gShot.dialog = root;
  return root;
}

void TakeScreenshot() {
  // A second F12 on the drive choice must do nothing: it would remember the dialog as the page to
  // return to, and the rebuild would free the tree being shown.
  if (gShot.busy || (gShot.dialog != nullptr && CurrentPage() == gShot.dialog)) return;
  gShot.page = CurrentPage();
  gShot.focusItem = gFormPages.focusItem;
  FreeVolumeList();
  if (EFI_ERROR(RefreshVolumeList()) || gVolumeList.usbCount == 0) return ShowNoDriveMessage();
  // The picture is the screen as it was, before the drive choice covers it.
  if (!Capture()) return ShowNoDriveMessage();
  PAGE_NODE* dialog = BuildDriveChoiceDialog();
  if (dialog != nullptr) ShowPage(dialog, nullptr);
}

void SaveScreenshotToDrive(PAGE_ITEM* item, void* request) {
  if (item == nullptr || request == nullptr) return;
  UINT16 code = 0;
  memcpy(&code, request, sizeof(code));
  if (code == kFillRequest) {
    item->Cells()->SetOptionStrings(gVolumeList.usbLabels, static_cast<UINT16>(gVolumeList.usbCount));
    return;
  }
  // Leaving by key keeps the volume list filled; the next TakeScreenshot frees it before listing
  // the drives again.
  if (code == kKeyRequest) return CloseDriveChoiceDialog(item);
  // With two drives, codes 0 and 1 save. A code out of range saves nothing, yet the dialog closes
  // all the same.
  if (code < gVolumeList.usbCount && gShot.capture) SaveToUsbVolume(code);
  // The labels belong to the volume list, so they are taken off the option list before that is
  // freed.
  item->Cells()->SetOptionStrings(nullptr, 0);
  FreeVolumeList();
  DismissDriveChoiceDialog();
  // Needed even after a save, because SaveToUsbVolume returns without showing the page when the
  // file can't be opened.
  ShowRememberedPage();
}

void OnDriveChoiceKey(PAGE_ITEM* item, void*) { CloseDriveChoiceDialog(item); }

void CloseDriveChoiceDialog(PAGE_ITEM*) {
  DismissDriveChoiceDialog();
  ShowRememberedPage();
}

// Only the handler of the F12 entry is replaced; its other fields stay as they are.
void InstallScreenshotHotKey() { gHotKeyTable[static_cast<UINTN>(SetupHotKey::F12)].Handler = TakeScreenshot; }
