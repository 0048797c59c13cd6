#include "engine/forms/submenu/submenu_action.h"

#include "engine/core/boot/boot_menu.h"
#include "engine/core/boot/launch.h"
#include "engine/core/handlers/setup_handlers.h"
#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/save.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/frontend_calls.h"
#include "engine/forms/health/driver_health.h"
#include "engine/forms/textui/message_box.h"
#include "engine/forms/textui/text_block.h"
#include "engine/forms/values/question_values.h"
#include "engine/forms/values/special_controls.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINTN kPathCharacters = sizeof(SPECIAL_GUID_RECORD::Text) / sizeof(CHAR16);

// A change that needs a reset is saved (after the question) before anything is started, since
// a launched image may never come back.
bool SavePendingReset() {
  if (gResetRequired == 0) return false;
  IgnoreStatus(SaveChangesWithQuestion() ? EFI_SUCCESS : EFI_ABORTED);
  return true;
}

bool BootEntry(UINT16 index) {
  if (SavePendingReset()) return true;
  if (gStayInSetup == 0) {
    if (gST->ConOut != nullptr) IgnoreStatus(gST->ConOut->Reset(gST->ConOut, FALSE));
    IgnoreStatus(BootMenuEntryByIndex(index));
    IgnoreStatus(InitTextBrowserLayout());
  }
  return true;
}

void SelectLegacyGroup(UINT16 index) {
  SelectLegacyOptionByIndex(index);
  if (gEditedLegacyOption == nullptr) return;
  const UINT16 count = gEditedLegacyOption->LegacyDeviceCount;
  IgnoreStatus(WriteCachedValue(slot::kLegacyDeviceCount, 0, sizeof(count), &count));
}

BOOLEAN RunListAction(CONTROL_RECORD* control, const SPECIAL_GUID_RECORD& record, UINT16 index) {
  switch (record.Kind) {
    case SPECIAL_KIND_BOOT_OVERRIDE:
      return BootEntry(index);
    case SPECIAL_KIND_EXIT_ITEMS:
      IgnoreStatus(RunFrontEndExitItem(index));
      return TRUE;
    default:
      UpdateListItemState(control, record, index);
      return FALSE;
  }
}

enum class Launch : UINT8 { NotTried, Started, Failed };

// The saved screen goes back after a failed launch, which frees it.
BOOLEAN RunLaunchAction(const SPECIAL_GUID_RECORD& record, SCREEN_BUFFER*& screen) {
  bool done = false;
  Launch last = Launch::NotTried;
  if ((record.Flags & SPECIAL_FLAG_LAUNCH) != 0) {
    if (SavePendingReset()) {
      done = true;
    } else if (gStayInSetup == 0) {
      last = EFI_ERROR(LaunchFirmwareFile(&record.Guid)) ? Launch::Failed : Launch::Started;
      done = last == Launch::Started;
    }
  }
  if ((record.Flags & SPECIAL_FLAG_TRY_EACH_PATH) != 0 && !done) {
    if (SavePendingReset()) {
      done = true;
    } else if (gStayInSetup == 0) {
      BOOLEAN tried = FALSE;
      done = LaunchEachRecordPath(record, &tried) != FALSE;
      if (tried) last = done ? Launch::Started : Launch::Failed;
    }
  }
  if (last != Launch::NotTried) IgnoreStatus(InitTextBrowserLayout());
  if (last == Launch::Failed) {
    RestoreTextScreen(screen);
    screen = nullptr;
    IgnoreStatus(RunMessageBox(MessageBoxDescriptor(MessageBoxRow::SecureBootShell), button_set::kOk) ==
                         kMessageBoxFailed
                     ? EFI_DEVICE_ERROR
                     : EFI_SUCCESS);
  }
  return done ? TRUE : FALSE;
}

}  // namespace

void UpdateListItemState(CONTROL_RECORD* control, const SPECIAL_GUID_RECORD& record, UINT16 index) {
  switch (record.Kind) {
    case SPECIAL_KIND_NOTIFY_DRIVER:
      IgnoreStatus(NotifyQuestionChanged(control->Handle, index, reinterpret_cast<UINTN>(&record)));
      return;
    case SPECIAL_KIND_LEGACY_GROUP:
      SelectLegacyGroup(index);
      return;
    case SPECIAL_KIND_HDD_SECURITY:
      WriteHddSecurityState(index);
      return;
    case SPECIAL_KIND_HEALTH_DRIVER:
      IgnoreStatus(RebuildDriverHealthList(index));
      return;
    case SPECIAL_KIND_HEALTH_CONTROLLER:
      RunDriverHealthAction(control, index);
      return;
    default:
      return;
  }
}

BOOLEAN LaunchEachRecordPath(const SPECIAL_GUID_RECORD& record, BOOLEAN* tried) {
  CHAR16 path[kPathCharacters + 1];
  UINTN start = 0;
  while (start < kPathCharacters && record.Text[start] != 0) {
    UINTN end = start;
    while (end < kPathCharacters && record.Text[end] != 0 && record.Text[end] != u'|') ++end;
    for (UINTN i = start; i < end; ++i) path[i - start] = record.Text[i];
    path[end - start] = 0;
    if (end > start) {
      *tried = TRUE;
      if (!EFI_ERROR(LaunchFileFromAnyFileSystem(path))) return TRUE;
    }
    start = end < kPathCharacters && record.Text[end] == u'|' ? end + 1 : end;
  }
  return FALSE;
}

BOOLEAN RunSubmenuSpecialAction(CONTROL_RECORD* control) {
  if (control == nullptr) return FALSE;
  const SPECIAL_GUID_RECORD* record = nullptr;
  const UINT16 index = GetSpecialControlIndex(control, &record);
  if (index == kNotSpecial || record == nullptr) return FALSE;
  SCREEN_BUFFER* screen = SaveTextScreen();
  BOOLEAN result = FALSE;
  if ((record->Flags & SPECIAL_FLAG_RUN_ACTION) != 0) {
    result = RunListAction(control, *record, index);
  } else {
    result = RunLaunchAction(*record, screen);
  }
  IgnoreStatus(FreePoolAndClear(&screen));
  return result;
}
