#include "update/ui/page_text.h"

#include <string.h>

#include "build_settings.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/format.h"
#include "engine/core/util/strings.h"
#include "engine/core/util/variables.h"
#include "frontend/dialogs/message_dialog.h"
#include "platform/base/owners.h"
#include "platform/protocols/flash_update.h"
#include "platform/runtime/services.h"
#include "toolkit/tree/render_node.h"
#include "update/profile/folder_path.h"

namespace {

// The "Setup" byte that hides the pages' optional picture.
constexpr UINTN kSetupHidePictureOffset = 455;

bool HidePicture() {
  UINTN size = 0;
  PoolPtr<UINT8> setup(static_cast<UINT8*>(ReadVariableToBuffer(kSetupName, &kSetupVariableGuid, nullptr, &size)));
  return setup.Get() != nullptr && size > kSetupHidePictureOffset && setup.Get()[kSetupHidePictureOffset] != 0;
}

}  // namespace

void SetOwnString(EFI_STRING_ID id, const CHAR16* text) {
  IgnoreStatus(SetHiiStringAllLanguages(EngineStringsHandle(), id, text) == kNoStringId ? EFI_OUT_OF_RESOURCES
                                                                                        : EFI_SUCCESS);
}

CHAR16* OwnText(EFI_STRING_ID id) {
  CHAR16* text = GetLocalizedString(EngineStringsHandle(), id, nullptr);
  return text != nullptr ? text : DuplicateString(u"");
}

void SetLabelledString(EFI_STRING_ID target, EFI_STRING_ID label, const CHAR8* value, const CHAR8* more, LabelGap gap) {
  PoolPtr<CHAR16> prefix(OwnText(label));
  CHAR16 text[kPageTextChars];
  FormatStringN(text, kPageTextChars, gap == LabelGap::Space ? u"%s %a%a" : u"%s%a%a",
                prefix.Get() != nullptr ? prefix.Get() : u"", value != nullptr ? value : "",
                more != nullptr ? more : "");
  SetOwnString(target, text);
}

void SetPathLine(PAGE_NODE* root, UINT32 nodeId, EFI_STRING_ID target, EFI_STRING_ID label, const CHAR16* folder) {
  PoolPtr<CHAR16> prefix(OwnText(label));
  CHAR16 line[kMaxFolderPath + kPageTextChars];
  FormatStringN(line, sizeof(line) / sizeof(line[0]), u"%s%s", prefix.Get(), folder != nullptr ? folder : u"");
  SetOwnString(target, line);
  RaiseNodeLevel(root, nodeId, pending::kText);
}

const CHAR8* Given(const CHAR8* text) { return text != nullptr ? text : ""; }

std::optional<RUNNING_FIRMWARE> RunningFirmware(FirmwareSource source) {
  auto* flash = LocateProtocol<FLASH_UPDATE_PROTOCOL>();
  if (flash != nullptr && flash->info != nullptr) {
    const FLASH_UPDATE_INFO& info = *flash->info;
    return RUNNING_FIRMWARE{Given(info.model), Given(info.versionMajor), Given(info.versionMinor), Given(info.date)};
  }
  if (source == FirmwareSource::ResidentDriver) return std::nullopt;
  // This build's version is one text ("1.00"): its two parts stand either side of the dot.
  static CHAR8 major[sizeof(kFirmwareVersion)];
  const CHAR8* dot = strchr(kFirmwareVersion, '.');
  const size_t length = dot != nullptr ? static_cast<size_t>(dot - kFirmwareVersion) : strlen(kFirmwareVersion);
  memcpy(major, kFirmwareVersion, length);
  major[length] = 0;
  return RUNNING_FIRMWARE{kBoardModel, major, dot != nullptr ? dot + 1 : "", kFirmwareDate};
}

bool ShowRunningFirmwareInfo(const RUNNING_FIRMWARE_STRINGS& strings, FirmwareSource source) {
  const std::optional<RUNNING_FIRMWARE> running = RunningFirmware(source);
  if (!running) return false;
  // The running firmware's model and version stand a space further from their labels than
  // the date, and than a chosen file's details.
  SetLabelledString(strings.model, strings.modelLabel, running->model, "", LabelGap::Space);
  SetLabelledString(strings.version, strings.versionLabel, running->versionMajor, running->versionMinor,
                    LabelGap::Space);
  SetLabelledString(strings.date, strings.dateLabel, running->date);
  return true;
}

bool AskYesNo(EFI_STRING_ID title, EFI_STRING_ID text) {
  UINT8 choice = 1;
  IgnoreStatus(ShowMessageDialogIds(title, text, kMessageYesNo, &choice));
  return choice == 0;
}

void TellText(EFI_STRING_ID title, const CHAR16* text) {
  IgnoreStatus(ShowMessageDialogText(title, text, kMessageOk, nullptr));
}

void TellId(EFI_STRING_ID title, EFI_STRING_ID text) {
  IgnoreStatus(ShowMessageDialogIds(title, text, kMessageOk, nullptr));
}

UINT16 ListRequest(const void* value) {
  UINT16 request = kFillRequest;
  if (value != nullptr) memcpy(&request, value, sizeof(request));
  return request;
}

void FillOptionList(PAGE_ITEM* item, CHAR16** lines, UINT64 count) {
  const UINT64 shown = lines != nullptr ? count : 0;
  item->Cells()->SetOptionStrings(lines, static_cast<UINT16>(shown < kLeaveRequest ? shown : kLeaveRequest - 1));
}

void RaiseNodeLevel(PAGE_NODE* root, UINT32 nodeId, UINT8 level) {
  if (root == nullptr) return;
  if (PAGE_NODE* node = FindNodeById(root, nodeId)) node->RaiseLevel(level);
}

void ShowNodeInFront(PAGE_NODE* root, UINT32 nodeId, bool shown) {
  PAGE_NODE* node = root != nullptr ? FindNodeById(root, nodeId) : nullptr;
  CRenderNode* render = node != nullptr ? node->RenderNode() : nullptr;
  if (render == nullptr) return;
  render->SetVisible(shown);
  if (shown) {
    render->BringToFront();
  } else {
    render->SendToBack();
  }
}

PAGE_ITEM* NodeItem(PAGE_NODE* root, UINT32 nodeId) {
  PAGE_NODE* node = root != nullptr ? FindNodeById(root, nodeId) : nullptr;
  return node != nullptr && HasItem(node) ? node->item : nullptr;
}

void BindOptionList(PAGE_NODE* root, UINT32 nodeId, ItemValueHandler listFunction) {
  PAGE_NODE* node = root != nullptr ? FindNodeById(root, nodeId) : nullptr;
  if (node == nullptr || !HasItem(node)) return;
  node->dataKind = DataKind::OptionList;
  node->item->Cells()->valueHandler = listFunction;
  node->bindHandler = 1;
}

PAGE_NODE* BuildUpdatePage(const PAGE_TABLE_ROW* rows, UINTN count, RowKindRule kindOf,
                           const ATTRIBUTE_SET_ENTRY* attributes, UINT32 pictureRow, ItemValueHandler keyHandler) {
  if (count > kMaxPageRows) return nullptr;
  PAGE_TABLE_ROW used[kMaxPageRows + 1];
  memcpy(used, rows, count * sizeof(PAGE_TABLE_ROW));
  used[count] = {};
  if (pictureRow != 0 && HidePicture()) IgnoreStatus(RemovePageTableRow(used, &count, &pictureRow));
  PAGE_NODE* root = BuildNodeTree(used, count, kindOf, attributes);
  if (root == nullptr) return nullptr;
  root->bindHandler = 1;
  root->item->Cells()->notifyHandler = keyHandler;
  ForEachPreOrder(root, [](PAGE_NODE* node) {
    if (HasItem(node) && node->item->Cells() != nullptr && node->item->Cells()->cell1 != 0) node->bindHandler = 1;
    return true;
  });
  return root;
}
