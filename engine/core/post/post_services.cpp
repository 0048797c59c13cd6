// POST_SERVICES_PROTOCOL: its eighteen operations, and the hand-over to a platform's UI
// override.

#include "engine/core/post/post_services.h"

#include "engine/core/boot/boot_options.h"
#include "engine/core/entry/post_status.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/post/bgrt.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_graphics.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"

POST_UI_OVERRIDE_PROTOCOL* gUiOverride = nullptr;
POST_FLAG_BLOCK gPostFlagBlock = {};

namespace {

constexpr UINTN kLogoTextHeight = 19;
constexpr UINTN kPrintFullWidth = 1;
constexpr UINT8 kPopupMenuNeedsStatus = kPostStatusReady;

// What SetData hands over, by id.
namespace data_id {
constexpr UINT32 kStringsHandle = 0;
constexpr UINT32 kBootOptions = 3;
constexpr UINT32 kGraphicsOutput = 4;
constexpr UINT32 kPostStatus = 5;
constexpr UINT32 kLogoState = 6;
constexpr UINT32 kFlags = 7;
constexpr UINT32 kFreeBootOption = 8;
constexpr UINT32 kFreeDriverOption = 9;
constexpr UINT32 kBgrtTable = 12;
constexpr UINT32 kBgrtKey = 13;
}  // namespace data_id

EFI_GRAPHICS_OUTPUT_BLT_PIXEL Pixel(UINT32 rgb) {
  return {static_cast<UINT8>(rgb), static_cast<UINT8>(rgb >> 8), static_cast<UINT8>(rgb >> 16), 0};
}

// The common start of the user-interface slots: a console, then the override if any.
enum class Route { Refuse, Override, Text };
Route RouteUiCall(bool needsConsole, EFI_STATUS* refusal) {
  if (needsConsole && gST->ConOut == nullptr) {
    *refusal = EFI_NOT_READY;
    return Route::Refuse;
  }
  const EFI_STATUS status = ConnectUiOverride();
  return !EFI_ERROR(status) ? Route::Override : Route::Text;
}

EFI_STATUS EFIAPI RunPostAndBootSlot() { return RunPostAndBoot(); }

EFI_STATUS EFIAPI PrintPostMessageSlot(const CHAR16* text) { return PrintPostMessage(text); }

EFI_STATUS EFIAPI PrintPostString(const CHAR16* text, UINTN mode) {
  if (gPostTextEnabled == 0) return EFI_UNSUPPORTED;
  if (gST->ConOut == nullptr) return EFI_NOT_READY;
  if (mode != kPrintFullWidth) return EFI_UNSUPPORTED;
  return PrintPostTextBody(text, PostTextMode::FullWidth);
}

EFI_STATUS EFIAPI ShowMessageBox(const CHAR16* title, const CHAR16* message, UINT32 boxType, UINT8* selection) {
  EFI_STATUS status = EFI_SUCCESS;
  switch (RouteUiCall(true, &status)) {
    case Route::Refuse:
      return status;
    case Route::Override:
      return gUiOverride->ShowMessageBox(title, message, boxType, selection);
    case Route::Text:
      break;
  }
  // The text POST screen may carry a picture, which the box would otherwise leave damaged.
  const bool keepScreen = gPostStatus == kPostStatusTextScreen && gGop != nullptr;
  UINTN width = 0, height = 0;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* saved = keepScreen ? SaveGraphicsScreen(&width, &height) : nullptr;
  status = RunTextMessageBox(title, message, boxType, selection);
  if (keepScreen) {
    RestoreGraphicsScreen(saved, width, height);
  }
  return status;
}

EFI_STATUS EFIAPI LeaveLogoScreenSlot() { return LeaveLogoScreen(); }

EFI_STATUS EFIAPI SetPostCursor(UINTN column, UINTN row) {
  if (column >= gTextColumns || row >= gTextRows) return EFI_UNSUPPORTED;
  gMessageWindow.CursorColumn = column;
  gMessageWindow.CursorRow = row;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetPostCursor(UINTN* column, UINTN* row) {
  if (column == nullptr || row == nullptr) return EFI_INVALID_PARAMETER;
  const UINTN lastColumn = gTextColumns > 0 ? gTextColumns - 1 : 0;
  const UINTN lastRow = gTextRows > 0 ? gTextRows - 1 : 0;
  *column = gMessageWindow.CursorColumn < lastColumn ? gMessageWindow.CursorColumn : lastColumn;
  *row = gMessageWindow.CursorRow < lastRow ? gMessageWindow.CursorRow : lastRow;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI InitProgressBar(UINTN x, UINTN y, UINTN width, UINTN height, UINTN steps) {
  EFI_STATUS status = EFI_SUCCESS;
  if (RouteUiCall(false, &status) == Route::Override) return gUiOverride->InitProgressBar(x, y, width, height, steps);
  // No steps would make no step width.
  if (steps == 0) return EFI_INVALID_PARAMETER;
  POST_PROGRESS_BAR& bar = gProgressBar;
  bar.Background = {0, 0, 0, 0};
  bar.Frame = {192, 192, 192, 0};
  bar.Done = {192, 192, 192, 0};
  bar.X = x;
  bar.Y = y;
  bar.Width = width / steps * steps;
  bar.Height = height;
  bar.Step = width / steps;
  bar.Drawable = FALSE;
  bar.SetUp = TRUE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI StepProgressBar() {
  EFI_STATUS status = EFI_SUCCESS;
  if (RouteUiCall(false, &status) == Route::Override) return gUiOverride->StepProgressBar();
  if (!gProgressBar.SetUp) return EFI_UNSUPPORTED;
  DrawProgressBar();
  return EFI_SUCCESS;
}

UINT32 EFIAPI GetPostStatus() {
  if (gPostFlagBlock.OverrideOwnsStatus == 1 && gUiOverride != nullptr) return gUiOverride->GetPostStatus();
  return gPostStatus;
}

EFI_STATUS EFIAPI ShowInfoBox(const CHAR16* title, const CHAR16* message, UINTN seconds, EFI_EVENT* event) {
  EFI_STATUS status = EFI_SUCCESS;
  switch (RouteUiCall(true, &status)) {
    case Route::Refuse:
      return status;
    case Route::Override:
      return gUiOverride->ShowInfoBox(title, message, seconds, event);
    case Route::Text:
      break;
  }
  return ShowInfoBoxText(title, message, seconds, event);
}

EFI_STATUS EFIAPI SetPostTextAttribute(UINTN attribute) {
  gPostTextAttribute = static_cast<UINT8>(attribute);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowPopupMenu(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleStringId, EFI_STRING_ID helpStringId,
                                POPUP_MENU_ITEM* items, UINTN count, UINT16* selection) {
  if (gST->ConOut == nullptr || gPostStatus < kPopupMenuNeedsStatus) return EFI_NOT_READY;
  EFI_STATUS status = EFI_SUCCESS;
  if (RouteUiCall(true, &status) == Route::Override) {
    return gUiOverride->ShowPopupMenu(hiiHandle, titleStringId, helpStringId, items, count, selection);
  }
  return ShowPopupMenuText(hiiHandle, titleStringId, helpStringId, items, count, selection);
}

EFI_STATUS EFIAPI ShowMessageBoxEx(const CHAR16* title, const CHAR16* message, const CHAR16* legend, UINT32 typeFlags,
                                   UINT8 style, const UINT16* buttons, UINTN buttonCount, const KEY_ENTRY* keys,
                                   UINTN keyCount, UINT8* selection, KEY_ENTRY* key) {
  EFI_STATUS status = EFI_SUCCESS;
  switch (RouteUiCall(true, &status)) {
    case Route::Refuse:
      return status;
    case Route::Override:
      return gUiOverride->ShowMessageBoxEx(title, message, legend, typeFlags, style, buttons, buttonCount, keys,
                                           keyCount, selection, key);
    case Route::Text:
      break;
  }
  return ShowMessageBoxExText(title, message, legend, typeFlags, style, buttons, buttonCount, keys, keyCount, selection,
                              key);
}

EFI_STATUS EFIAPI ShowProgressBox(UINTN action, const CHAR16* title, const CHAR16* message, const CHAR16* thirdLine,
                                  UINTN percentage, void** box, KEY_ENTRY* key) {
  EFI_STATUS status = EFI_SUCCESS;
  switch (RouteUiCall(true, &status)) {
    case Route::Refuse:
      return status;
    case Route::Override:
      return gUiOverride->ShowProgressBox(action, title, message, thirdLine, percentage, box, key);
    case Route::Text:
      break;
  }
  return ShowProgressBoxText(action, title, message, thirdLine, percentage, box, key);
}

EFI_STATUS EFIAPI GetPostTextAttribute(UINT8* attribute) {
  if (attribute != nullptr) *attribute = gPostTextAttribute;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowTextBox(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleStringId, TEXT_BOX_ITEM* items, UINTN count,
                              TextBoxValidator validate) {
  EFI_STATUS status = EFI_SUCCESS;
  switch (RouteUiCall(true, &status)) {
    case Route::Refuse:
      return status;
    case Route::Override:
      return gUiOverride->ShowTextBox(hiiHandle, titleStringId, items, count, validate);
    case Route::Text:
      break;
  }
  return ShowTextBoxText(hiiHandle, titleStringId, items, count, validate);
}

}  // namespace

POST_SERVICES_PROTOCOL gPostServices = {
    RunPostAndBootSlot,  PrintPostMessageSlot, PrintPostString,      DrawLogoScreenText, ShowMessageBox,
    LeaveLogoScreenSlot, SetPostCursor,        GetPostCursor,        InitProgressBar,    StepProgressBar,
    GetPostStatus,       ShowInfoBox,          SetPostTextAttribute, ShowPopupMenu,      ShowMessageBoxEx,
    ShowProgressBox,     GetPostTextAttribute, ShowTextBox,
};

EFI_STATUS ConnectUiOverride() {
  if (gUiOverride == nullptr) {
    void* found = nullptr;
    RETURN_IF_ERROR(gBS->LocateProtocol(&POST_UI_OVERRIDE_PROTOCOL::kGuid, nullptr, &found));
    gUiOverride = static_cast<POST_UI_OVERRIDE_PROTOCOL*>(found);
  }
  POST_UI_OVERRIDE_PROTOCOL* ui = gUiOverride;
  gLogoState.QuietBoot = gQuietBoot;
  gLogoState.ImageCapture = gImageCapture;
  gPostFlagBlock.StayInSetup = gStayInSetup;
  IgnoreStatus(ui->SetData(data_id::kStringsHandle, 1, gEngineHiiHandle, nullptr));
  IgnoreStatus(ui->SetData(data_id::kBootOptions, 1, gBootOptions, reinterpret_cast<void*>(gBootOptionCount)));
  IgnoreStatus(ui->SetData(data_id::kGraphicsOutput, 1, gGop, nullptr));
  IgnoreStatus(
      ui->SetData(data_id::kPostStatus, 1, nullptr, gPostFlagBlock.OverrideOwnsStatus == 1 ? nullptr : &gPostStatus));
  IgnoreStatus(ui->SetData(data_id::kLogoState, 1, nullptr, &gLogoState));
  IgnoreStatus(ui->SetData(data_id::kFlags, 1, nullptr, &gPostFlagBlock));
  IgnoreStatus(ui->SetData(data_id::kFreeBootOption, 1, nullptr, &gFreeBootOptionNumber));
  IgnoreStatus(ui->SetData(data_id::kFreeDriverOption, 1, nullptr, &gFreeDriverOptionNumber));
  IgnoreStatus(ui->SetData(data_id::kBgrtTable, 1, nullptr, gBgrt));
  const EFI_STATUS status = ui->SetData(data_id::kBgrtKey, 1, nullptr, &gBgrtKey);
  IgnoreStatus(ui->Start(gImageHandle, gST));
  return status;
}

EFI_STATUS EFIAPI DrawLogoScreenText(const CHAR16* text, UINTN x, UINTN y, UINTN placement, UINT32 foreground,
                                     UINT32 background) {
  if (gST->ConOut == nullptr) return EFI_NOT_READY;
  RefreshGopInterface();
  if (gGop == nullptr || gGop->Mode == nullptr || gGop->Mode->Info == nullptr || gQuietBoot == 0) {
    return EFI_UNSUPPORTED;
  }
  if (text == nullptr || text[0] == 0) return EFI_SUCCESS;
  UINTN width = 0, rowWidth = 0;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels = nullptr;
  const EFI_STATUS status = RenderStringToImage(text, Pixel(foreground), Pixel(background), &width, &pixels, &rowWidth);
  PoolPtr<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> owned(pixels);
  if (EFI_ERROR(status)) return status == EFI_NOT_FOUND ? EFI_UNSUPPORTED : status;
  DrawImageAtPlacement(pixels, placement, width, kLogoTextHeight, static_cast<INT64>(x), static_cast<INT64>(y),
                       rowWidth);
  return status;
}

EFI_STATUS InstallPostFlowEntry(EFI_HANDLE* handle) {
  return gBS->InstallMultipleProtocolInterfaces(handle, &POST_SERVICES_PROTOCOL::kGuid, &gPostServices, nullptr);
}

EFI_STATUS UninstallPostFlowEntry(EFI_HANDLE handle) {
  return gBS->UninstallMultipleProtocolInterfaces(handle, &POST_SERVICES_PROTOCOL::kGuid, &gPostServices, nullptr);
}
