/*
 * Runs the page on which firmware is updated: it builds the page from a row table, lists drives
 * and folders, and passes a chosen or downloaded image to ConfirmAndFlash, which reports back
 * through one shared UtilityScreen object. One UTILITY_STATE holds the page, the file browser and
 * the pages to go back to. RunFlashUtility has to come first, since it builds the tree in which
 * the other functions look up their nodes; the list handlers then drive the browser, and
 * FreeUtility takes everything down. The progress bar's mode is kept outside the page, because
 * showing the page undoes it.
 */
#include "update/ui/flash_utility.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/setup/setup_services.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/util/variables.h"
#include "frontend/dialogs/message_dialog.h"
#include "frontend/dialogs/progress_dialog.h"
#include "frontend/files/directory_listing.h"
#include "frontend/files/file_access.h"
#include "frontend/files/volume_list.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "platform/base/owners.h"
#include "platform/protocols/key_code.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/render_node.h"
#include "update/flash/capsule_hob.h"
#include "update/flash/update_flow.h"
#include "update/profile/folder_path.h"
#include "update/profile/listing_line.h"
#include "update/ui/file_browser.h"
#include "update/ui/internet_update.h"
#include "update/ui/network_stack.h"
#include "update/ui/page_text.h"
#include "update/ui/update_method.h"
#include "update/ui/utility_layout.h"
#include "update/ui/utility_nodes.h"

namespace {

namespace u = utility_node;

// A path line holds the label, the folder and, before a write, the image's name; the extra 64
// characters are for all that is not the folder.
constexpr UINTN kPathLineChars = kMaxFolderPath + 64;
// "Setup" bytes of the notice before an update.
constexpr UINTN kSetupEncryptionOffset = 13;
// Both offsets count from 0, so byte 18 needs a buffer of at least 19 bytes; that is why the
// length tests compare with <= before a byte is read.
constexpr UINTN kSetupEncryptionSuspendedOffset = 18;
constexpr UINT8 kEnterUpdateClear = 0;

// Each row gives its parent's id and then its own id twice, and every parent stands above its
// children; keep to that when adding rows. Two rows carry a handler, the internet and the exit
// button.
constexpr PAGE_TABLE_ROW kRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 0, u::Root, u::Root},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, u::Root, u::Background, u::Background},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, u::Root, u::Brand, u::Brand},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, u::Root, u::TopDivider, u::TopDivider},
    {nullptr, 0, Str::UpdateTitle, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::Root, u::Title, u::Title},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, u::Root, u::FlashMark, u::FlashMark},
    {nullptr, 0, Str::UpdateFlashHeading, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::Root, u::FlashHeading,
     u::FlashHeading},
    {nullptr, 0, Str::UpdateRunningModel, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::Root, u::RunningModel,
     u::RunningModel},
    {nullptr, 0, Str::UpdateRunningVersion, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::Root, u::RunningVersion,
     u::RunningVersion},
    {nullptr, 0, Str::UpdateRunningDate, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::Root, u::RunningDate,
     u::RunningDate},
    {nullptr, 0, Str::UpdateFilePath, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::Root, u::FilePath, u::FilePath},
    {nullptr, 0, Str::UpdateDriveHeading, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::Root, u::DriveHeading,
     u::DriveHeading},
    {nullptr, 0, Str::UpdateFolderHeading, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::Root, u::FolderHeading,
     u::FolderHeading},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, u::Root, u::InternetGroup, u::InternetGroup},
    {StartInternetUpdate, 0, Str::UpdateInternetButton, VALUE_TYPE::String, WIDGET_TYPE::Button, u::InternetGroup,
     u::Internet, u::Internet},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, u::Root, u::Separator, u::Separator},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, u::Root, u::StorageGroup, u::StorageGroup},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, u::StorageGroup, u::StorageMark, u::StorageMark},
    {nullptr, 0, Str::UpdateStorageDevices, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::StorageGroup,
     u::StorageHeading, u::StorageHeading},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, u::Root, u::DriveFrame, u::DriveFrame},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, u::Root, u::FolderFrame, u::FolderFrame},
    {nullptr, 0, 0, VALUE_TYPE::Text, WIDGET_TYPE::OptionList, u::DriveFrame, u::DriveList, u::DriveList},
    {nullptr, 0, 0, VALUE_TYPE::Text, WIDGET_TYPE::OptionList, u::FolderFrame, u::FileList, u::FileList},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, u::Root, u::FileInfo, u::FileInfo},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, u::FileInfo, u::FileMark, u::FileMark},
    {nullptr, 0, Str::UpdateFileHeading, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::FileInfo, u::FileHeading,
     u::FileHeading},
    {nullptr, 0, Str::UpdateNewModel, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::FileInfo, u::NewModel,
     u::NewModel},
    {nullptr, 0, Str::UpdateNewVersion, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::FileInfo, u::NewVersion,
     u::NewVersion},
    {nullptr, 0, Str::UpdateNewDate, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::FileInfo, u::NewDate, u::NewDate},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, u::Root, u::Help, u::Help},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, u::Help, u::HelpMark, u::HelpMark},
    {nullptr, 0, Str::UpdateHelpHeading, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::Help, u::HelpHeading,
     u::HelpHeading},
    {nullptr, 0, Str::UpdateKeyHelp, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::Help, u::KeyHelp, u::KeyHelp},
    {nullptr, 0, Str::UpdateProgressText, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, u::Root, u::ProgressText,
     u::ProgressText},
    {nullptr, 0, 0, VALUE_TYPE::S64, WIDGET_TYPE::ProgressBar, u::Root, u::ProgressBar, u::ProgressBar},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, u::Root, u::ExitGroup, u::ExitGroup},
    {OnFlashUtilityExitButton, 0, Str::UpdateExit, VALUE_TYPE::String, WIDGET_TYPE::Button, u::ExitGroup, u::Exit,
     u::Exit},
};
constexpr UINTN kRowCount = sizeof(kRows) / sizeof(kRows[0]);

// root is the one tree this state owns, and FreeUtility frees it. returnPage, formPage and the two
// focus items belong to pages built elsewhere; they are put back or dropped, not freed.
struct UTILITY_STATE {
  // Null before the page is built and also when building it failed, so code that uses it tests it
  // first.
  PAGE_NODE* root = nullptr;
  CFileBrowser browser{u".CAP", u".cap"};
  // True when any volume was listed, whether or not it is a USB drive; gVolumeList.usbCount is
  // what tells USB drives apart.
  bool usbPresent = false;
  // The page on display when the utility was started. Null when there was none, and then leaving
  // the utility quits the whole interface.
  PAGE_NODE* returnPage = nullptr;
  PAGE_ITEM* returnFocus = nullptr;
  // While the utility runs it is the page that dialogs, Esc and Cancel return to; the form
  // page it took that place from comes back when it is left.
  bool returnsHere = false;
  // What gFormPages held before ReturnToUtility replaced it; meaningful only while returnsHere is
  // true.
  PAGE_NODE* formPage = nullptr;
  PAGE_ITEM* formFocus = nullptr;
};
UTILITY_STATE gUtility;

// The first test that fits wins, so the ids with a role of their own come before the general rule.
// Title has a string and becomes ITEM_STRING_LINE, while Background has none and ends as
// ITEM_NONE.
UINT32 KindOf(const PAGE_TABLE_ROW& row) {
  if (row.rowId == u::Root) return ITEM_UPDATE_FILE;
  if (row.rowId == u::DriveList || row.rowId == u::FileList) return ITEM_HANDLED_OPTIONS;
  if (row.rowId == u::ProgressBar) return ITEM_PROGRESS_TEXT;
  return row.stringId != 0 ? ITEM_STRING_LINE : ITEM_NONE;
}

void RaiseNode(UINT32 nodeId, UINT8 level) { RaiseNodeLevel(gUtility.root, nodeId, level); }

void ShowPathLine() {
  SetPathLine(gUtility.root, u::FilePath, Str::UpdateFilePath, Str::UpdateFilePathLabel, gUtility.browser.Folder());
}

// The running firmware, as the resident flash driver describes it.
void ShowRunningFirmware() {
  // The unconditional dereference of RunningFirmware below relies on this call having succeeded
  // for the same source.
  if (!ShowRunningFirmwareInfo({Str::UpdateRunningModel, Str::UpdateModelLabel, Str::UpdateRunningVersion,
                                Str::UpdateVersionLabel, Str::UpdateRunningDate, Str::UpdateDateLabel},
                               FirmwareSource::ResidentDriver)) {
    return;
  }
  const RUNNING_FIRMWARE running = *RunningFirmware(FirmwareSource::ResidentDriver);
  DebugPrint("update: running firmware %s %s%s\n", running.model, running.versionMajor, running.versionMinor);
}

// The rows of the file panel refer to these string ids, so replacing the strings is enough to
// change the labels. The rebuild is raised once, on the panel that holds all three.
void ShowNewFirmwareInfo(const FLASH_UPDATE_INFO& info) {
  SetLabelledString(Str::UpdateNewModel, Str::UpdateModelLabel, info.model);
  SetLabelledString(Str::UpdateNewVersion, Str::UpdateVersionLabel, info.versionMajor, info.versionMinor);
  SetLabelledString(Str::UpdateNewDate, Str::UpdateDateLabel, info.date);
  RaiseNode(u::FileInfo, pending::kRebuild);
}

// The bar is hidden (and sent behind the lists) until a write starts. Showing the page refreshes
// its widgets' states, which makes the bar visible again: the mode is applied after every show.
// Pages shown by other code (Esc on a dialog shows the page to return to) do not apply the mode,
// so a hidden bar also has no height until a write starts: its trough stays out of sight.
enum class ProgressMode { Shown, Hidden };
// The mode last asked for. ShowUtility and ShowUtilityOnePass apply it again after their ShowPage
// call.
ProgressMode gProgressMode = ProgressMode::Hidden;
INT32 gProgressBarHeight = 0;
// Hiding twice must not lose the height: with a bar 20 high, the first Hidden saves 20 and sets 0,
// the second sees 0 and leaves the saved 20 alone, and Shown puts 20 back. A Shown that came
// before any Hidden would find 0 saved and give the bar no height.
void SetFlashProgressMode(ProgressMode mode) {
  gProgressMode = mode;
  ShowNodeInFront(gUtility.root, u::ProgressBar, mode == ProgressMode::Shown);
  PAGE_NODE* bar = gUtility.root != nullptr ? FindNodeById(gUtility.root, u::ProgressBar) : nullptr;
  CRenderNode* render = bar != nullptr ? bar->RenderNode() : nullptr;
  // The mode is already recorded at this point, so a bar that has no render node yet gets it at a
  // later show.
  if (render == nullptr) return;
  if (mode == ProgressMode::Hidden && render->GetHeight() != 0) gProgressBarHeight = render->GetHeight();
  render->SetHeight(mode == ProgressMode::Hidden ? 0 : gProgressBarHeight);
}

// Node id 0 stands for no particular focus, and ShowPage then gets a null item.
void ShowUtility(UINT32 focusNode) {
  if (gUtility.root == nullptr) return;
  ShowPage(gUtility.root, focusNode != 0 ? NodeItem(gUtility.root, focusNode) : nullptr);
  SetFlashProgressMode(gProgressMode);
}

// Shows the page and lets the loop run once, so that it is drawn before the write goes on.
void ShowUtilityOnePass() {
  if (gUtility.root == nullptr) return;
  RunNested([] {
    ShowPage(gUtility.root, nullptr);
    SetFlashProgressMode(gProgressMode);
    CUISystem* ui = CUISystem::Instance();
    // Cleared on both sides of the pass: a value left from before does not affect this pass, and
    // one set during it does not outlast it.
    ui->quitModal = false;
    IgnoreStatus(ui->RunOnce(true) ? EFI_SUCCESS : EFI_NOT_READY);
    ui->quitModal = false;
  });
}

// The number itself is the character code, not its digits: 42 percent is stored as the one
// character with code 42. Callers pass 0 to 100.
void SetProgressPercent(UINTN percent) {
  // The bar reads the shared progress value: the percentage as one character.
  if (CHAR16* value = ProgressBarValue()) value[0] = static_cast<CHAR16>(percent & 0xFF);
  RaiseNode(u::ProgressBar, pending::kValue);
}

// "Processing..." and the bar take the place of the key help while the image is written.
void ShowFlashProgressPage() {
  PoolPtr<CHAR16> processing(OwnText(Str::UpdateProcessing));
  SetOwnString(Str::UpdateProgressText, processing.Get());
  RaiseNode(u::ProgressText, pending::kText);
  if (PAGE_NODE* help = gUtility.root != nullptr ? FindNodeById(gUtility.root, u::Help) : nullptr) {
    DetachNodeWidget(help);
  }
  // The value goes back to 0 before the bar appears, so the first pass does not draw the end of an
  // earlier write.
  SetProgressPercent(0);
  SetFlashProgressMode(ProgressMode::Shown);
  ShowUtilityOnePass();
}

// Lists the current folder into the file list's lines and shows them.
void ListUpdateFolder() {
  // The browser reads the folder even when there is no page; everything after this needs the root.
  gUtility.browser.List();
  if (gUtility.root == nullptr) return;
  gUtility.root->RaiseLevel(pending::kRebuild);
  ShowPathLine();
  ShowUtility(u::FileList);
  // ShowUtility has just applied the last mode again, which is still Shown after a write. Back at
  // the file list the bar has to go, and this also records Hidden for the shows that follow.
  SetFlashProgressMode(ProgressMode::Hidden);
}

// A platform that encrypts its disks and has not suspended that is reminded before an update.
bool EncryptionNoticeAccepted() {
  // The question is put only when stored byte 13 is 1 and byte 18 of the cached copy is 0. A
  // missing service, variable or cache, or one too short to hold its byte, counts as no notice
  // needed and answers true.
  auto* services = LocateProtocol<SETUP_SERVICES_PROTOCOL>();
  if (services == nullptr) return true;
  UINTN size = 0;
  PoolPtr<UINT8> setup(static_cast<UINT8*>(ReadVariableToBuffer(kSetupName, &kSetupVariableGuid, nullptr, &size)));
  if (setup.Get() == nullptr || size <= kSetupEncryptionOffset || setup.Get()[kSetupEncryptionOffset] != 1) return true;
  // The cache is read in place and not freed here, unlike the variable's copy above, which PoolPtr
  // releases.
  void* cache = nullptr;
  UINTN cacheSize = 0;
  if (EFI_ERROR(services->GetVariableCacheBuffer(kSetupName, &kSetupVariableGuid, &cache, &cacheSize)) ||
      cache == nullptr || cacheSize <= kSetupEncryptionSuspendedOffset ||
      static_cast<const UINT8*>(cache)[kSetupEncryptionSuspendedOffset] != 0) {
    return true;
  }
  return AskYesNo(Str::UpdateNoticeTitle, Str::UpdateBitlockerNotice);
}

// What the confirm-and-flash routine shows on the utility's page.
class UtilityScreen final : public UpdateScreen {
 public:
  // The file panel is filled and the page shown before the question opens, so the image's details
  // already stand on the page behind the dialog. False means that the user did not agree.
  bool ConfirmFlash(const FLASH_UPDATE_INFO& info) override {
    ShowNewFirmwareInfo(info);
    ShowUtility(0);
    DebugPrint("update: asking to write %s %s%s\n", Given(info.model), Given(info.versionMajor),
               Given(info.versionMinor));
    CHAR16 text[kPageTextChars];
    FormatStringN(text, kPageTextChars, u"%s%s\n  Model: %a\n  Ver. %a%a\n  Date: %a",
                  downloaded_ ? u"Download successfully!\n" : u"", u"BIOS information:", Given(info.model),
                  Given(info.versionMajor), Given(info.versionMinor), Given(info.date));
    // Starts as a refusal: if the dialog fails without setting an answer, choice is still 1 and
    // nothing is written. Agreement is 0.
    UINT8 choice = 1;
    IgnoreStatus(ShowMessageDialogText(Str::UpdateConfirmTitle, text, kMessageYesNo, &choice));
    if (choice != 0) return false;
    // The path line names the image being written, as its canonical file name.
    PoolPtr<CHAR16> label(OwnText(Str::UpdateFilePathLabel));
    // The name is put together from the image's own model and version, not from the name the file
    // has on its drive. Version parts "12" and "03" are run together, so the line ends in
    // 1203.CAP.
    CHAR16 line[kPathLineChars];
    FormatStringN(line, kPathLineChars, u"%s%s%a-PEXU-%a%a.CAP", label.Get(), gUtility.browser.Folder(),
                  Given(info.model), Given(info.versionMajor), Given(info.versionMinor));
    SetOwnString(Str::UpdateFilePath, line);
    RaiseNode(u::FilePath, pending::kText);
    ShowUtilityOnePass();
    return true;
  }

  void Started() override {
    // No percentage can equal this value, so the first Advanced call is drawn even when it stands
    // at 0 percent.
    shown_ = ~UINTN{0};
    ShowFlashProgressPage();
  }

  // Calls that stay within the percentage already shown are dropped, because each redraw costs a
  // full pass of the interface loop while the write waits. A total of 0 would divide by zero, and
  // a count beyond the total has no percentage, so both are ignored.
  void Advanced(UINT32 done, UINT32 total) override {
    if (total == 0 || done > total) return;
    // The product needs 64 bits: 64 MiB done is 67108864, and times 100 that is 6710886400, more
    // than 32 bits hold. The division rounds down, so 1 of 3 gives 33.
    const UINTN percent = static_cast<UINTN>(UINT64{done} * 100 / total);
    if (percent == shown_) return;
    shown_ = percent;
    SetProgressPercent(percent);
    ShowUtilityOnePass();
  }

  // The first switch settles what ends the same way on every path, and the capsule path's
  // failures. A failure of a file or download breaks out of it and gets its own text from the
  // second switch; detail is shown there alone, for WriteFailed.
  void ShowOutcome(UpdateOutcome outcome, const CHAR16* detail) override {
    switch (outcome) {
      case UpdateOutcome::NotUpdateImage:
      case UpdateOutcome::NotForThisBoard:
      case UpdateOutcome::WriteFailed:
        if (capsule_) return TellText(Str::UpdateEmptyTitle, u"Update failed!");
        break;
      case UpdateOutcome::Flashed:
        return TellId(Str::UpdateEmptyTitle, Str::UpdateDone);
      case UpdateOutcome::Declined:
        return;
    }
    switch (outcome) {
      case UpdateOutcome::NotUpdateImage:
        return TellId(Str::UpdateMessageTitle, Str::UpdateNotUefiImage);
      case UpdateOutcome::NotForThisBoard:
        return TellText(Str::UpdateMessageTitle, u"Selected file is not a proper BIOS!");
      case UpdateOutcome::WriteFailed: {
        CHAR16 text[kPageTextChars * 3];
        FormatStringN(text, sizeof(text) / sizeof(text[0]), u"%s\n%s", u"BIOS update failed!",
                      detail != nullptr ? detail : u"");
        TellText(Str::UpdateMessageTitle, text);
        return ShowUtilityOnePass();
      }
      default:
        return;
    }
  }

  // The capsule path's failures all read "Update failed!".
  void SetCapsulePath(bool capsule) { capsule_ = capsule; }
  // Changes nothing but the first line of the question in ConfirmFlash.
  void SetDownloaded(bool downloaded) { downloaded_ = downloaded; }

 private:
  bool capsule_ = false;
  bool downloaded_ = false;
  UINTN shown_ = ~UINTN{0};
};
// Files, downloads and capsules share this object, so its flags have to be right before each run;
// one left on would give the next run the wrong texts.
UtilityScreen gScreen;

void FlashImage(std::span<const UINT8> image);

// Both questions come before the file is opened, so a refusal costs no reading. The whole file is
// then held in memory, and FlashImage works on that copy.
void UpdateFromFile(const CHAR16* path) {
  if (!EncryptionNoticeAccepted()) return;
  if (!AskYesNo(Str::UpdateMessageTitle, Str::UpdateReadQuestion)) return;
  EFI_FILE_PROTOCOL* opened = OpenVolumeFile(gVolumeList, path, EFI_FILE_MODE_READ);
  if (opened == nullptr) return;
  FileOwner file(opened);
  UINT8* data = nullptr;
  UINTN size = 0;
  // A length of 0 and a missing buffer both count as failure. A buffer that came with a failure is
  // freed by hand, since PoolPtr takes ownership only further down.
  if (ReadWholeFile(file.Get(), &data, &size, 0) == 0 || data == nullptr) {
    IgnoreStatus(FreePoolAndClear(&data));
    return TellId(Str::UpdateMessageTitle, Str::UpdateReadFailed);
  }
  // Owns the bytes until this function returns; the span given to FlashImage merely points into
  // them.
  PoolPtr<UINT8> image(data);
  PoolPtr<CHAR8> shownPath(WideToAsciiStringAlloc(path));
  DebugPrint("update: %s read, %lu bytes\n", shownPath.Get() != nullptr ? shownPath.Get() : "?",
             static_cast<UINT64>(size));
  FlashImage({image.Get(), size});
}

// The shared way for files and downloads, both of which ask first. Only the two outcomes that
// reject the image get their message from here.
void FlashImage(std::span<const UINT8> image) {
  gScreen.SetCapsulePath(false);
  const UpdateOutcome outcome = ConfirmAndFlash(image, gScreen, Confirmation::Ask);
  if (outcome == UpdateOutcome::NotUpdateImage || outcome == UpdateOutcome::NotForThisBoard) {
    DebugPrint("update: %s\n", outcome == UpdateOutcome::NotUpdateImage ? "not an update image" : "not for this board");
    gScreen.ShowOutcome(outcome, nullptr);
  }
}

PAGE_NODE* BuildFlashUtilityPages() {
  PAGE_NODE* root =
      BuildUpdatePage(kRows, kRowCount, KindOf, UpdateUtilityAttributes().data(), u::Brand, OnFlashUtilityKey);
  // The rows of the two lists hold no handler in the table; they are bound here, once the nodes
  // exist.
  BindOptionList(root, u::DriveList, FlashUtilityDriveSelected);
  BindOptionList(root, u::FileList, FlashUtilityFileSelected);
  if (PAGE_NODE* bar = root != nullptr ? FindNodeById(root, u::ProgressBar) : nullptr)
    bar->dataKind = DataKind::Progress;
  return root;
}

// The utility becomes the page to return to, focused where its work starts.
void ReturnToUtility() {
  if (gUtility.root == nullptr) return;
  // Only the first call saves the form page. A second save would store the utility's own root as
  // the page to restore.
  if (!gUtility.returnsHere) {
    gUtility.formPage = gFormPages.currentFormPage;
    gUtility.formFocus = gFormPages.focusItem;
    gUtility.returnsHere = true;
  }
  gFormPages.currentFormPage = gUtility.root;
  // Without a volume RunFlashUtility takes both lists out of the tree, so the internet button is
  // where the focus can go.
  gFormPages.focusItem = NodeItem(gUtility.root, gUtility.usbPresent ? u::DriveList : u::Internet);
}

// Does nothing unless ReturnToUtility has taken the place, so ConfirmExitFlashUtility may call it
// and then FreeUtility again.
void RestoreFormPage() {
  if (!gUtility.returnsHere) return;
  gFormPages.currentFormPage = gUtility.formPage;
  gFormPages.focusItem = gUtility.formFocus;
  gUtility.returnsHere = false;
  gUtility.formPage = nullptr;
  gUtility.formFocus = nullptr;
}

// The form page goes back first, because gFormPages may still point at the tree that is freed
// below. Also works as the opening step of RunFlashUtility, when nothing has been built yet.
void FreeUtility() {
  RestoreFormPage();
  CloseUpdateMethodPage();
  gUtility.browser.Clear();
  if (gUtility.root != nullptr) FreeDialogTree(&gUtility.root);
  FreeVolumeList();
  gUtility.usbPresent = false;
}

}  // namespace

PAGE_NODE* FlashUtilityRoot() { return gUtility.root; }

void FlashDownloadedImage(std::span<const UINT8> image) {
  gScreen.SetDownloaded(true);
  FlashImage(image);
  gScreen.SetDownloaded(false);
}
const CHAR16* FlashUtilityFolder() { return gUtility.browser.Folder(); }

void ShowInternetState(bool online) {
  PoolPtr<CHAR16> text(OwnText(online ? Str::UpdateInternetOnline : Str::UpdateInternetOffline));
  SetOwnString(Str::UpdateInternetButton, text.Get());
  RaiseNode(u::Internet, pending::kText);
}

void ShowFlashUtilityForStorage() { ShowUtility(gUtility.usbPresent ? u::DriveList : u::Internet); }

// The two reserved requests are taken out first, so what reaches OpenVolume is a row number. When
// the volume does not open, the page stays as it is.
void FlashUtilityDriveSelected(PAGE_ITEM* item, void* value) {
  if (item == nullptr) return;
  const UINT16 request = ListRequest(value);
  if (request == kFillRequest) return FillOptionList(item, gVolumeList.labels, gVolumeList.volumeCount);
  if (request == kLeaveRequest) return ConfirmExitFlashUtility();
  if (!gUtility.browser.OpenVolume(request)) return;
  DebugPrint("update: drive %u chosen\n", static_cast<unsigned>(request));
  ListUpdateFolder();
}

void FlashUtilityFileSelected(PAGE_ITEM* item, void* value) {
  if (item == nullptr) return;
  // Opening a chosen file goes through gVolumeList, so an empty list is read again before the
  // request is handled.
  if (gVolumeList.volumeCount == 0) IgnoreStatus(RefreshVolumeList());
  const UINT16 request = ListRequest(value);
  if (request == kFillRequest) return FillOptionList(item, gUtility.browser.Lines(), gUtility.browser.LineCount());
  if (request == kLeaveRequest) return ConfirmExitFlashUtility();
  CHAR16 path[kMaxFolderPath + 1];
  switch (gUtility.browser.Choose(request, path, sizeof(path) / sizeof(path[0]))) {
    case CFileBrowser::Choice::FolderChanged:
      return ListUpdateFolder();
    case CFileBrowser::Choice::File:
      UpdateFromFile(path);
      return ShowUtility(u::FileList);
    case CFileBrowser::Choice::Nothing:
      // A row was shown but the folder no longer lists anything: the drive went, or its
      // folder cannot be read. The list shows what is left.
      if (gUtility.browser.LineCount() != 0) return;
      TellId(Str::UpdateMessageTitle, Str::UpdateReadFailed);
      return ListUpdateFolder();
  }
}

void OnFlashUtilityKey(PAGE_ITEM*, void*) {
  if (CUISystem::Instance()->CurrentKey().ScanCode == scan_code::kEscape) ConfirmExitFlashUtility();
}

void OnFlashUtilityExitButton(PAGE_ITEM*) { ConfirmExitFlashUtility(); }

void ConfirmExitFlashUtility() {
  if (!AskYesNo(Str::UpdateMessageTitle, Str::UpdateLeaveQuestion)) return ShowUtility(0);
  // ResetSystem does not return once the reset is under way, so a recovery boot ends here. An
  // empty boot mode compares unequal to Recovery and takes the ordinary way out.
  if (ReadBootMode() == static_cast<UINT32>(BootMode::Recovery)) {
    gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  }
  CloseUpdateMethodPage();
  RestoreFormPage();
  PAGE_NODE* back = gUtility.returnPage;
  PAGE_ITEM* focus = gUtility.returnFocus;
  gUtility.returnPage = nullptr;
  if (back != nullptr && back != gUtility.root) {
    // The other page is put on display before the utility's tree is freed, so the page being shown
    // is not the one that goes away.
    ShowPage(back, focus);
    FreeUtility();
    return;
  }
  // Opened before any setup page was built: leaving the utility leaves setup.
  CUISystem::Instance()->quit = true;
}

void ReleaseFlashUtility() { FreeUtility(); }

// Everything from an earlier run is dropped first, so that no old tree, volume list or saved form
// page is mixed with the new ones.
EFI_STATUS RunFlashUtility() {
  FreeUtility();
  gUtility.usbPresent = !EFI_ERROR(RefreshVolumeList()) && gVolumeList.volumeCount != 0;
  if (!gUtility.usbPresent) FreeVolumeList();
  // The first USB drive is where an update file is looked for first; fs0 may be a disk of the
  // platform's own.
  const CHAR16* start = gUtility.usbPresent && gVolumeList.usbCount != 0 ? gVolumeList.usbNames[0] : u"fs0:\\";
  // A start folder that does not open is no reason to stop: the page still comes up, with its
  // internet button.
  IgnoreStatus(gUtility.browser.Open(start) ? EFI_SUCCESS : EFI_INVALID_PARAMETER);
  gUtility.root = BuildFlashUtilityPages();
  if (gUtility.root != nullptr && !gUtility.usbPresent) {
    // Without a drive there is nothing to list.
    for (UINT32 id : {u::DriveList, u::FileList}) {
      if (PAGE_NODE* list = FindNodeById(gUtility.root, id)) {
        // Unlinked before it is freed, so that the parent keeps no pointer to a freed node.
        RemoveChildNode(list->parent, list);
        FreeNodeTree(&list);
      }
    }
  }
  ShowPathLine();
  ShowRunningFirmware();
  ShowInternetState(NetworkOnline());
  PAGE_NODE* current = CurrentPage();
  gUtility.returnPage = current != gUtility.root ? current : nullptr;
  // Must be read before ReturnToUtility, which overwrites gFormPages.focusItem with an item of the
  // utility's own page.
  gUtility.returnFocus = gFormPages.focusItem;
  ReturnToUtility();
  if (gUtility.usbPresent) {
    ListUpdateFolder();
  } else {
    // Without a drive only the internet button works.
    ShowUtility(u::Internet);
    SetFlashProgressMode(ProgressMode::Hidden);
  }
  PoolPtr<CHAR8> folder(WideToAsciiStringAlloc(gUtility.browser.Folder()));
  DebugPrint("update: utility shown, %lu volumes, listing %s\n", gVolumeList.volumeCount,
             folder.Get() != nullptr ? folder.Get() : "?");
  // Runs on every start, whatever the boot mode. The flag is set just around the call, so that
  // later file updates keep their detailed messages.
  gScreen.SetCapsulePath(true);
  FlashCapsuleAfterReset(gScreen);
  gScreen.SetCapsulePath(false);
  // A recovery boot goes straight to the drives; every other start asks for the way first.
  const std::optional<UINT32> bootMode = ReadBootMode();
  // The flash-update mode skips the question too. A boot mode that could not be read is an empty
  // optional, which differs from both values, so the question is asked.
  if (bootMode != static_cast<UINT32>(BootMode::FlashUpdate) && bootMode != static_cast<UINT32>(BootMode::Recovery)) {
    ShowUpdateMethodPage();
  }
  UINT8 clear = kEnterUpdateClear;
  return gRT->SetVariable(const_cast<CHAR16*>(kEnterUpdateName), const_cast<EFI_GUID*>(&kEnterUpdateGuid),
                          kEnterUpdateAttributes, sizeof(clear), &clear);
}
