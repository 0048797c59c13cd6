#include "frontend/dialogs/front_end_dialogs.h"

#include "engine/forms/frontend_calls.h"
#include "frontend/dialogs/edit_box_dialog.h"
#include "frontend/dialogs/message_dialog.h"
#include "frontend/dialogs/password_dialog.h"
#include "frontend/dialogs/popup_list_dialog.h"
#include "frontend/dialogs/progress_dialog.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/osk/keyboard_host.h"
#include "frontend/save/exit_actions.h"
#include "toolkit/widgets/base/widget_host.h"

namespace {

MessageBoxRow RowOf(CONFIRMATION which) {
  switch (which) {
    case CONFIRMATION::SaveAndExit:
      return MessageBoxRow::SaveAndExit;
    case CONFIRMATION::ExitWithoutSaving:
      return MessageBoxRow::ExitWithoutSaving;
    case CONFIRMATION::SaveAndReset:
      return MessageBoxRow::SaveAndReset;
    case CONFIRMATION::SecureBootWarning:
      return MessageBoxRow::SecureBootShell;
  }
  return MessageBoxRow::SaveAndExit;
}

class CDialogs final : public CFrontEndDialogs, public CWidgetHost {
 public:
  // The front end's side.
  void Confirm(CONFIRMATION which, EXIT_ACTION action) override {
    ::ShowMessageDialogPage(*MessageBoxDescriptor(RowOf(which)), static_cast<UINT32>(action));
  }
  void RebuildPopupListDialog() override {
    IgnoreStatus(BuildPopupListDialog() != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES);
  }
  void SetPopupListItem(PAGE_ITEM* item) override { ::SetPopupListItem(item); }
  void ClearPopupList() override { ::ClearPopupList(); }
  void OpenPasswordDialog(PAGE_ITEM* item) override { ::OpenPasswordDialog(item); }
  void AppendPasswordCharacter(PAGE_ITEM* item, CHAR16 character) override {
    ::AppendPasswordCharacter(item, character);
  }
  bool RunExitItem(UINT16 id) override { return ::RunExitItem(id); }
  void ConfirmResetWithoutSaving() override { ::ConfirmResetWithoutSaving(); }
  void ConfirmSaveAndExit() override { ::ConfirmSaveAndExit(); }
  void ConfirmExitWithoutSaving() override { ::ConfirmExitWithoutSaving(); }
  // Asked as every run starts: the widgets get their host for the run here.
  const GRAPHICAL_POST_OPERATIONS* PostOperations() override {
    SetWidgetHost(this);
    return &operations_;
  }
  CHAR16* ProgressText() override { return ProgressBarValue(); }
  CHAR16* EditBoxText(UINT32* maxCharacters) override { return EditBoxBuffer(maxCharacters); }
  bool KeyboardShown() override { return ::KeyboardShown(); }
  void UpdateKeyboardForPage(PAGE_NODE*) override { IgnoreStatus(UpdateOnScreenKeyboardForPage()); }
  void BringKeyboardToFront() override { ::BringKeyboardToFront(); }
  bool PointerInsideKeyboard(UINT32 x, UINT32 y) override { return ::PointerInsideKeyboard(x, y); }
  void ReleaseKeyboard() override { ReleaseOnScreenKeyboard(); }
  void HideKeyboard() override { HideOnScreenKeyboardWindow(); }

  // The widgets' side.
  void ShowOnScreenKeyboard(KeyboardKind kind) override { IgnoreStatus(::ShowOnScreenKeyboard(kind)); }
  void HideOnScreenKeyboard() override { ::HideOnScreenKeyboard(); }
  bool IsKeyboardPanelPressed() override { return KeyboardPanelPressed(); }
  EFI_STATUS ShowMessage(UINT16 titleId, UINT16 textId, UINT8 type) override {
    return ShowMessageDialogIds(titleId, textId, type, nullptr);
  }
  void ShowCurrentPage(void* focusItem) override {
    if (gFormPages.currentFormPage != nullptr) {
      ShowPage(gFormPages.currentFormPage,
               focusItem != nullptr ? static_cast<PAGE_ITEM*>(focusItem) : gFormPages.focusItem);
    }
  }
  void ShowMessageDialogPage(UINT16 titleId, UINT16 textId, UINT32 exitAction) override {
    const MESSAGE_BOX_DESCRIPTOR descriptor = {0, titleId, ~UINT64{0}, textId};
    ::ShowMessageDialogPage(descriptor, exitAction);
  }

 private:
  GRAPHICAL_POST_OPERATIONS operations_ = {ShowMessageDialogStrings, ShowPopupListDialog, ShowProgressDialog};
};

CDialogs gDialogs;

}  // namespace

void InstallFrontEndDialogs() {
  SetFrontEndDialogs(&gDialogs);
  gFrontEnd.ShowEditBox = ShowEditBox;
  InstallSetupHotKeys();
}
