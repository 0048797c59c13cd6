#include "update/ui/profile_dialog.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/setup/setup_services.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/util/variables.h"
#include "engine/forms/tables/tables.h"
#include "frontend/dialogs/edit_box_dialog.h"
#include "frontend/dialogs/message_dialog.h"
#include "frontend/files/file_access.h"
#include "frontend/files/volume_list.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/save/change_review.h"
#include "platform/base/owners.h"
#include "platform/protocols/flash_update.h"
#include "platform/protocols/key_code.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/widgets/base/widget_host.h"
#include "update/ui/file_browser.h"
#include "update/ui/page_text.h"
#include "update/ui/settings_reload.h"
#include "update/ui/utility_layout.h"
#include "update/ui/utility_nodes.h"

namespace {

namespace p = profile_node;

constexpr UINTN kNameChars = 20;
constexpr UINT32 kHiddenPageFlag = 0x20;
constexpr UINT64 kRemovedPageHandle = ~UINT64{0};
constexpr UINT32 kControlKeys = shift_state::kLeftControl | shift_state::kRightControl;

constexpr PAGE_TABLE_ROW kRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 0, p::Root, p::Root},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, p::Root, p::Background, p::Background},
    {nullptr, 0, Str::ProfileDescription, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, p::Root, p::Description,
     p::Description},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, p::Root, p::Brand, p::Brand},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, p::Root, p::TopDivider, p::TopDivider},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, p::Root, p::FlashMark, p::FlashMark},
    {nullptr, 0, Str::ProfileFlashHeading, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, p::Root, p::FlashHeading,
     p::FlashHeading},
    {nullptr, 0, Str::ProfileModel, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, p::Root, p::Model, p::Model},
    {nullptr, 0, Str::ProfileVersion, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, p::Root, p::Version, p::Version},
    {nullptr, 0, Str::ProfileDate, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, p::Root, p::Date, p::Date},
    {nullptr, 0, Str::ProfileFilePath, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, p::Root, p::FilePath, p::FilePath},
    {nullptr, 0, Str::ProfileDriveHeading, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, p::Root, p::DriveHeading,
     p::DriveHeading},
    {nullptr, 0, Str::ProfileFolderHeading, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, p::Root, p::FolderHeading,
     p::FolderHeading},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, p::Root, p::DriveFrame, p::DriveFrame},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, p::Root, p::FolderFrame, p::FolderFrame},
    {nullptr, 0, 0, VALUE_TYPE::Text, WIDGET_TYPE::OptionList, p::DriveFrame, p::DriveList, p::DriveList},
    {nullptr, 0, 0, VALUE_TYPE::Text, WIDGET_TYPE::OptionList, p::FolderFrame, p::FileList, p::FileList},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, p::Root, p::Help, p::Help},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, p::Help, p::HelpMark, p::HelpMark},
    {nullptr, 0, Str::ProfileHelpHeading, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, p::Help, p::HelpHeading,
     p::HelpHeading},
    {nullptr, 0, Str::ProfileKeyHelp, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, p::Help, p::KeyHelp, p::KeyHelp},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, p::Root, p::ExitGroup, p::ExitGroup},
    {ExitProfileDialogKey, 0, Str::ProfileExit, VALUE_TYPE::String, WIDGET_TYPE::Button, p::ExitGroup, p::Exit,
     p::Exit},
};
constexpr UINTN kRowCount = sizeof(kRows) / sizeof(kRows[0]);

struct PROFILE_STATE {
  PAGE_NODE* root = nullptr;
  CFileBrowser browser{u".cmo", u".CMO"};
  PROFILE_SERIALIZER serializer = nullptr;
  bool open = false;
  bool loaded = false;  // the pages show the loaded settings once the dialog closes
};
PROFILE_STATE gProfile;

UINT32 KindOf(const PAGE_TABLE_ROW& row) {
  if (row.rowId == p::Root) return ITEM_PROFILE_FILE;
  if (row.rowId == p::DriveList || row.rowId == p::FileList) return ITEM_HANDLED_OPTIONS;
  return row.stringId != 0 ? ITEM_STRING_LINE : ITEM_NONE;
}

void ShowDialog(UINT32 focusNode) {
  if (gProfile.root != nullptr) ShowPage(gProfile.root, NodeItem(gProfile.root, focusNode));
}

void ListProfileFolder() {
  gProfile.browser.List();
  if (gProfile.root == nullptr) return;
  gProfile.root->RaiseLevel(pending::kRebuild);
  SetPathLine(gProfile.root, p::FilePath, Str::ProfileFilePath, Str::ProfileFilePathLabel, gProfile.browser.Folder());
  ShowDialog(p::FileList);
}

// The root directory of the volume that the current folder is on, and the path in it.
EFI_FILE_PROTOCOL* OpenVolumeRoot(const CHAR16* path, const CHAR16** inVolume) {
  const UINT64 volume = ParseVolumeIndex(path);
  if (volume >= gVolumeList.volumeCount) return nullptr;
  const CHAR16* slash = path;
  while (*slash != 0 && *slash != u'\\') ++slash;
  if (*slash == 0) return nullptr;
  auto* fileSystem = HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(gVolumeList.handles[volume]);
  EFI_FILE_PROTOCOL* root = nullptr;
  if (fileSystem == nullptr || EFI_ERROR(fileSystem->OpenVolume(fileSystem, &root))) return nullptr;
  *inVolume = slash;
  return root;
}

void TellLoadResult(ProfileLoadResult result) {
  switch (result) {
    case ProfileLoadResult::NotOpened:
      return;
    case ProfileLoadResult::ReadFailed:
      return TellId(Str::ProfileTitle, Str::ProfileReadFailed);
    case ProfileLoadResult::Loaded:
      return TellId(Str::ProfileTitle, Str::ProfileLoaded);
    case ProfileLoadResult::Damaged:
      return TellText(Str::ProfileTitle, u"O.C. Profile failed to load the profile. \n(File has been damaged)");
    case ProfileLoadResult::OtherPlatform:
      return TellText(Str::ProfileTitle, u"O.C. Profile failed to load the profile. \n(File is not for this platform)");
    case ProfileLoadResult::OtherCpuFamily:
      return TellText(Str::ProfileTitle,
                      u"O.C. Profile failed to load the profile. \n(File is not for this CPU family)");
    case ProfileLoadResult::Failed:
      return TellId(Str::ProfileTitle, Str::ProfileLoadFailed);
  }
}

void LoadProfileFile(const CHAR16* path) {
  if (!AskYesNo(Str::ProfileTitle, Str::ProfileLoadQuestion)) return;
  const CHAR16* inVolume = nullptr;
  FileOwner root(OpenVolumeRoot(path, &inVolume));
  if (root.Get() == nullptr) return;
  CSettingsSnapshot before;
  const ProfileLoadResult result = LoadProfile(root.Get(), inVolume, gProfile.serializer);
  DebugPrint("profile: load answered %d\n", static_cast<int>(result));
  if (result == ProfileLoadResult::Loaded) {
    DebugPrint("profile: %u settings variables read again\n", before.ReloadUnchanged());
    gProfile.loaded = true;
  }
  TellLoadResult(result);
}

// A name typed into the edit box; false when none was.
bool AskName(EFI_STRING_ID prompt, CHAR16 (&name)[kNameChars + 1]) {
  name[0] = 0;
  IgnoreStatus(ShowEditBox(EngineStringsHandle(), Str::ProfileTitle, prompt, name, kNameChars));
  return name[0] != 0;
}

void TellSaved(const CHAR16* path) {
  CHAR16 text[kPageTextChars];
  FormatStringN(text, kPageTextChars, u"BIOS settings saved: %s", path);
  TellText(Str::ProfileSavedTitle, text);
}

// Tells how a write ended; a file system that would not create the file is told as the one
// that usually refuses.
void TellWritten(ProfileWrite written, const CHAR16* path) {
  switch (written) {
    case ProfileWrite::Written:
      return TellSaved(path);
    case ProfileWrite::NotCreated:
      return TellText(Str::ProfileTitle, u"USB flash drive with NTFS format is not supported.");
    case ProfileWrite::NothingToWrite:
    case ProfileWrite::Failed:
      return TellId(Str::ProfileTitle, Str::ProfileSaveFailed);
  }
}

void SaveProfileAs() {
  CHAR16 name[kNameChars + 1];
  if (!AskName(Str::ProfileSavePrompt, name)) return;
  CHAR16 file[kNameChars + 8];
  FormatStringN(file, sizeof(file) / sizeof(file[0]), u"%s.CMO", name);
  CHAR16 path[kMaxFolderPath + 1];
  const CHAR16* inVolume = nullptr;
  if (!gProfile.browser.PathOf(file, path, sizeof(path) / sizeof(path[0]))) return;
  FileOwner root(OpenVolumeRoot(path, &inVolume));
  if (root.Get() == nullptr) return TellWritten(ProfileWrite::NotCreated, path);
  // The serializer runs before anything is created, so a profile that cannot be made leaves
  // no empty file behind.
  TellWritten(SaveProfile(root.Get(), inVolume, gProfile.serializer), path);
}

void SaveSettingsListing() {
  CHAR16 name[kNameChars + 1];
  if (!AskName(Str::ProfileSaveListingPrompt, name)) return;
  SettingLine* lines = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(CollectSettingLines(&lines, &count))) return;
  EFI_TIME now = {};
  if (EFI_ERROR(gRT->GetTime(&now, nullptr))) now = {};
  UINTN bytes = 0;
  PoolPtr<CHAR16> text(BuildSettingsText(now, {lines, count}, &bytes));
  FreeSettingLines(&lines, count);
  // With every setting suppressed there is nothing to write, and nothing is said.
  if (!text) return;
  CHAR16 file[kNameChars + 16];
  FormatStringN(file, sizeof(file) / sizeof(file[0]), u"%s_setting.txt", name);
  CHAR16 path[kMaxFolderPath + 1];
  const CHAR16* inVolume = nullptr;
  if (!gProfile.browser.PathOf(file, path, sizeof(path) / sizeof(path[0]))) return;
  FileOwner root(OpenVolumeRoot(path, &inVolume));
  if (root.Get() == nullptr) return TellWritten(ProfileWrite::NotCreated, path);
  const ProfileWrite written = WriteWholeProfileFile(root.Get(), inVolume, text.Get(), bytes);
  if (written == ProfileWrite::Written) {
    DebugPrint("profile: %lu setting lines written\n", static_cast<unsigned long>(count));
  }
  TellWritten(written, path);
}

// Pages without forms and removed and hidden pages are not listed. The board's own form set is:
// it holds most of what a listing of the current settings is for.
bool IsListedPage(const PAGE_RECORD& page) {
  return page.Handle != 0 && page.Handle != kRemovedPageHandle && page.FormId != 0 &&
         (page.Flags & kHiddenPageFlag) == 0;
}

PAGE_NODE* BuildProfileDialogTree() {
  PAGE_NODE* root =
      BuildUpdatePage(kRows, kRowCount, KindOf, ProfileDialogAttributes().data(), p::Brand, SaveProfileToUsb);
  BindOptionList(root, p::DriveList, ProfileDriveSelected);
  BindOptionList(root, p::FileList, ProfileFileSelected);
  return root;
}

EFI_STATUS RunProfileDialogService(void* serializer) {
  return RunProfileDialog(reinterpret_cast<PROFILE_SERIALIZER>(serializer));
}

}  // namespace

PAGE_NODE* ProfileDialogRoot() { return gProfile.root; }
const CHAR16* ProfileFolder() { return gProfile.browser.Folder(); }

void ProfileDriveSelected(PAGE_ITEM* item, void* value) {
  if (item == nullptr) return;
  const UINT16 request = ListRequest(value);
  if (request == kFillRequest) return FillOptionList(item, gVolumeList.usbNames, gVolumeList.usbCount);
  if (request == kLeaveRequest) return ExitProfileDialog();
  if (request >= gVolumeList.usbCount) return;
  if (gProfile.browser.OpenVolume(gVolumeList.usbIndex[request])) ListProfileFolder();
}

void ProfileFileSelected(PAGE_ITEM* item, void* value) {
  if (item == nullptr) return;
  const UINT16 request = ListRequest(value);
  if (request == kFillRequest) return FillOptionList(item, gProfile.browser.Lines(), gProfile.browser.LineCount());
  if (request == kLeaveRequest) return ExitProfileDialog();
  CHAR16 path[kMaxFolderPath + 1];
  switch (gProfile.browser.Choose(request, path, sizeof(path) / sizeof(path[0]))) {
    case CFileBrowser::Choice::FolderChanged:
      return ListProfileFolder();
    case CFileBrowser::Choice::File:
      LoadProfileFile(path);
      return ShowDialog(p::FileList);
    case CFileBrowser::Choice::Nothing:
      // A row was shown but the folder no longer lists anything: the drive went, or its
      // folder cannot be read. The list shows what is left.
      if (gProfile.browser.LineCount() != 0) return;
      TellId(Str::ProfileTitle, Str::ProfileReadFailed);
      return ListProfileFolder();
  }
}

void SaveProfileToUsb(PAGE_ITEM*, void*) {
  const KEY_CODE_DATA key = CUISystem::Instance()->CurrentKey();
  if (key.ScanCode == scan_code::kEscape) return ExitProfileDialog();
  if (key.ScanCode != scan_code::kF2) return;
  if ((key.ShiftState & kControlKeys) != 0) {
    SaveSettingsListing();
  } else {
    SaveProfileAs();
  }
  ListProfileFolder();
}

void ExitProfileDialog() {
  if (AskYesNo(Str::ProfileExitQuestion, Str::ProfileEmpty)) {
    gProfile.open = false;
    CUISystem::Instance()->quitModal = true;
    return;
  }
  ShowDialog(p::FileList);
}

void ExitProfileDialogKey(PAGE_ITEM*) { ExitProfileDialog(); }

EFI_STATUS CollectSettingLines(SettingLine** lines, UINTN* count) {
  *lines = nullptr;
  *count = 0;
  UINTN capacity = 0;
  const UINT32 shownPage = gCurrentPage;
  for (UINT32 number = 0; number < PageCount(); ++number) {
    const PAGE_RECORD* page = PageAt(number);
    if (page == nullptr || !IsListedPage(*page)) continue;
    // Name/value questions find their offsets through the current page.
    gCurrentPage = number;
    UINT32 controls = 0;
    if (EFI_ERROR(GetPageControlCount(number, &controls))) continue;
    for (UINT32 i = 0; i < controls; ++i) {
      CONTROL_RECORD* control = nullptr;
      if (EFI_ERROR(GetPageControl(number, i, &control)) || control == nullptr || !IsListedSetting(*control)) continue;
      CHAR16* prompt = nullptr;
      CHAR16* value = nullptr;
      if (!CurrentSettingTexts(*control, &prompt, &value)) continue;
      if (*count == capacity) {
        const UINTN grown = capacity == 0 ? 64 : capacity * 2;
        void* bigger = ResizePoolBuffer(*lines, capacity * sizeof(SettingLine), grown * sizeof(SettingLine));
        if (bigger == nullptr) {
          IgnoreStatus(FreePoolAndClear(&prompt));
          IgnoreStatus(FreePoolAndClear(&value));
          gCurrentPage = shownPage;
          FreeSettingLines(lines, *count);
          *count = 0;
          return EFI_OUT_OF_RESOURCES;
        }
        *lines = static_cast<SettingLine*>(bigger);
        capacity = grown;
      }
      (*lines)[(*count)++] = {prompt, value};
    }
  }
  gCurrentPage = shownPage;
  return EFI_SUCCESS;
}

void FreeSettingLines(SettingLine** lines, UINTN count) {
  if (*lines == nullptr) return;
  for (UINTN i = 0; i < count; ++i) {
    auto* prompt = const_cast<CHAR16*>((*lines)[i].prompt);
    auto* value = const_cast<CHAR16*>((*lines)[i].value);
    IgnoreStatus(FreePoolAndClear(&prompt));
    IgnoreStatus(FreePoolAndClear(&value));
  }
  IgnoreStatus(FreePoolAndClear(lines));
}

EFI_STATUS RunProfileDialog(PROFILE_SERIALIZER serializer) {
  if (serializer == nullptr) return EFI_INVALID_PARAMETER;
  FreeVolumeList();
  // Profiles live on USB sticks only: without one the user is told what to plug in.
  if (EFI_ERROR(RefreshVolumeList()) || gVolumeList.usbCount == 0) {
    FreeVolumeList();
    TellId(Str::ProfileNoUsbTitle, Str::ProfileNoUsbText);
    return EFI_LOAD_ERROR;
  }
  PAGE_NODE* before = CurrentPage();
  PAGE_ITEM* beforeFocus = gFormPages.focusItem;
  gProfile.serializer = serializer;
  IgnoreStatus(gProfile.browser.Open(gVolumeList.usbNames[0]) ? EFI_SUCCESS : EFI_INVALID_PARAMETER);
  gProfile.root = BuildProfileDialogTree();
  if (gProfile.root == nullptr) return EFI_OUT_OF_RESOURCES;
  if (!ShowRunningFirmwareInfo({Str::ProfileModel, Str::ProfileModelLabel, Str::ProfileVersion,
                                Str::ProfileVersionLabel, Str::ProfileDate, Str::ProfileDateLabel},
                               FirmwareSource::ResidentOrBuild)) {
    DebugPrint("profile: the running firmware cannot be described\n");
  }
  ListProfileFolder();
  DebugPrint("profile: dialog shown, %lu USB drives\n", static_cast<unsigned long>(gVolumeList.usbCount));
  gProfile.open = true;
  // Every message runs a loop of its own that also ends this one: it runs again until the
  // dialog is left. The dialog's lists report their choices to their functions, as on a
  // page: a list inside a nested dialog would only end the loop with its choice.
  const UINT8 nested = gPopupFlags.nested;
  gPopupFlags.nested = 0;
  while (gProfile.open) RunDialogLoop();
  gPopupFlags.nested = nested;
  if (gProfile.loaded) {
    RefreshEnginePages();
    // The form page the user came from reads its rows' values again.
    MarkNodeTreeForRefresh(gFormPages.currentControlList);
    ApplyNodeUpdates(gFormPages.currentControlList);
  }
  gProfile.loaded = false;
  if (before != nullptr && before != gProfile.root)
    ShowPage(before, before == gFormPages.currentFormPage ? beforeFocus : nullptr);
  FreeDialogTree(&gProfile.root);
  gProfile.browser.Clear();
  gProfile.serializer = nullptr;
  FreeVolumeList();
  return EFI_SUCCESS;
}

void InstallProfileDialog() { gRunProfileDialog = RunProfileDialogService; }
