#pragma once
// State of the Advanced Mode form pages that the refresh, the bridge and the setup entry read
// and the Advanced Mode pages keep: which form page shows, its control list and focus, and the
// list of form-page nodes. The pages, the dialogs and the fixed trees are reached through
// CFrontEndPages, which those modules install when a run builds them.

#include "engine/core/text/popup_menu.h"
#include "engine/core/text/post_boxes.h"
#include "frontend/model/page_node.h"

struct FORM_PAGE_STATE {
  PAGE_NODE* advancedRoot = nullptr;     // the Advanced Mode root page
  PAGE_NODE* currentFormPage = nullptr;  // the form page being shown
  PAGE_NODE* currentControlList = nullptr;
  PAGE_ITEM* focusItem = nullptr;
  bool refreshAll = false;  // every engine page is refreshed after the event
  // The page shown is built again once the main loop is back (a handler may not do it while
  // its own widget reports).
  UINT8 rebuildRequested = 0;
  UINT16 currentEnginePage = 0;    // the engine page of the form page shown
  UINT32 shownAdvancedPageId = 0;  // the id of the Advanced page being shown
  // Every form-page node and the fixed ones among them (tabs of the Advanced Mode).
  PAGE_NODE** dynamicPages = nullptr;
  UINT32 dynamicPageCount = 0;
  PAGE_NODE** fixedPages = nullptr;
  UINT32 fixedPageCount = 0;
  // The walk that started on the favourites tab: set while the pages shown were reached by
  // links from it (a tab of its own ends the walk), with the number of links followed from
  // there. One link away, the way back leads to the favourites tab, and the page's title path
  // starts there.
  bool fromFavorites = false;
  UINT32 favoritesDepth = 0;
  UINT32 titlePathDepth = 0;
  // The shared string list that rows of row id 21 show as their options (an id of 0xFFFF is
  // an entry without text).
  const UINT16* sharedStrings = nullptr;
  UINT16 sharedStringCount = 0;
  UINT64 sharedStringHandle = 0;
  // The blocks of the front page, in their shown order.
  UINT16* blockOrder = nullptr;
  UINT16 blockCount = 0;
};
extern FORM_PAGE_STATE gFormPages;

// The front page, the boot page and the main page, when built.
struct FIXED_PAGES {
  PAGE_NODE* frontPage = nullptr;
  PAGE_NODE* bootPage = nullptr;
  PAGE_NODE* mainPage = nullptr;
  PAGE_NODE* easyModePage = nullptr;
  PAGE_NODE* dateTimePage = nullptr;
};
extern FIXED_PAGES gFixedPages;

// The dialogs that the bridge opens, when built.
struct DIALOG_PAGES {
  PAGE_NODE* messageDialog = nullptr;
  PAGE_NODE* passwordDialog = nullptr;
  PAGE_NODE* popupListDialog = nullptr;
  PAGE_NODE* progressDialog = nullptr;
  bool popupListModal = false;  // the popup list runs its own nested loop
  UINT8 popupListResult = 0;
};
extern DIALOG_PAGES gDialogPages;

class CFrontEndPages {
 public:
  // The fixed trees of a run, each with its widgets and its pass-1 binding.
  virtual void BuildFixedPages() {}
  // The Advanced Mode, easy-mode, board and favourites pages over the engine's tables.
  virtual EFI_STATUS InitPages() { return EFI_UNSUPPORTED; }
  virtual PAGE_NODE* FindFormPageById(UINT32 id) { return nullptr; }
  virtual PAGE_NODE* FindFormPageNode(UINT16 pageNumber) { return nullptr; }
  virtual void GoToFormPage(PAGE_NODE* page, PAGE_ITEM* focusItem) {}
  // Shows the form page of an engine page, building it on its first visit.
  virtual void GoToFormPageIndex(UINT16 pageNumber) { GoToFormPage(FindFormPageNode(pageNumber), nullptr); }
  virtual void HideFormPages() {}
  virtual void SelectInitialTab(UINT32 startPageId) {}
  virtual void EnterEasyMode(UINT32 argument) {}
  // The pages that show engine values outside the form pages (main and easy-mode pages).
  virtual void RefreshMainPages() {}
  // Makes the language the value cache holds the one every page speaks; true when it changed.
  virtual bool FollowCachedLanguage() { return false; }
  // The help text beside the control rows follows the focus.
  virtual RowHandler HelpTextHandler() { return nullptr; }
  // Marks a back navigation of the Advanced Mode.
  virtual void MarkBackNavigation() {}
  virtual void RotateInfoPanel(UINT32 argument) {}
  virtual void RefreshEasyModePanels(PAGE_ITEM* item) {}
  // The attribute set table of engine rows (control lists and their rows).
  virtual const ATTRIBUTE_SET_ENTRY* EngineRowAttributes() { return nullptr; }
  // A board-information text (none when the provider has none).
  virtual CHAR16* BoardInfoText(UINT16 providerId, UINT8 argument) { return nullptr; }
  // The page index of the menu page, whose children are the tabs.
  virtual UINT16 MenuPageIndex() { return 0; }
  // Stores the front page's block order ("FPLayoutOrder") when the user moved its blocks.
  virtual EFI_STATUS SaveFrontPageLayout() { return EFI_UNSUPPORTED; }
  // Where the focus goes when the Advanced Mode root comes back after its values changed: the
  // tab or link that last chose its page, or the tab of the page shown; none without either.
  virtual PAGE_ITEM* AdvancedModeNavigationFocus() { return nullptr; }
  // The easy-mode page after the defaults were loaded on it: no dragged order, the profile
  // off, the tuning mode and boot list read again, shown on its own item.
  virtual void ShowEasyModeDefaults() {}

 protected:
  ~CFrontEndPages() = default;
};

// Shared message dialog confirmations (their exit actions).
enum class EXIT_ACTION : UINT32 {
  None = 0,
  ExitWithoutSaving = 2,
  SaveAndReset = 9,
  WriteBootOrder = 15,
  LeaveAdvancedMode = 16,
  Redraw = 20,
  MainPageBootOrder = 24,
};
// Confirmations that the bridge asks for: the message table entry of each.
enum class CONFIRMATION : UINT32 {
  SaveAndExit,
  ExitWithoutSaving,
  SaveAndReset,
  SecureBootWarning,
};

// Signatures of the POST services' user-interface slots that setup replaces.
struct GRAPHICAL_POST_OPERATIONS {
  EFI_STATUS(EFIAPI* ShowMessageBox)(const CHAR16* title, const CHAR16* message, UINT32 boxType, UINT8* selection);
  EFI_STATUS(EFIAPI* ShowPopupMenu)
  (EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleStringId, EFI_STRING_ID helpStringId, POPUP_MENU_ITEM* items,
   UINTN count, UINT16* selection);
  EFI_STATUS(EFIAPI* ShowProgressBox)
  (UINTN action, const CHAR16* title, const CHAR16* message, const CHAR16* thirdLine, UINTN percentage, void** box,
   KEY_ENTRY* key);
};

class CFrontEndDialogs {
 public:
  // Labels the shared message dialog and arms its exit action, then shows it.
  virtual void Confirm(CONFIRMATION which, EXIT_ACTION action) {}
  // Frees and builds the popup list dialog again, with its widgets (pass 1).
  virtual void RebuildPopupListDialog() {}
  virtual void SetPopupListItem(PAGE_ITEM* item) {}
  // Clears the popup list's shared strings and selection.
  virtual void ClearPopupList() {}
  // Opens the password dialog for a password control.
  virtual void OpenPasswordDialog(PAGE_ITEM* item) {}
  virtual void AppendPasswordCharacter(PAGE_ITEM* item, CHAR16 character) {}
  virtual CHAR16* EditBoxText(UINT32* maxCharacters) { return nullptr; }
  virtual CHAR16* ProgressText() { return nullptr; }
  // The exit item with the id runs (special list kind 2); false when none has the id.
  virtual bool RunExitItem(UINT16 id) { return false; }
  // Action requests of drivers' callbacks.
  virtual void ConfirmResetWithoutSaving() {}
  virtual void ConfirmSaveAndExit() {}
  virtual void ConfirmExitWithoutSaving() {}
  // The graphical message box, popup menu and progress box that stand in for the engine's
  // while setup runs; none keeps the engine's.
  virtual const GRAPHICAL_POST_OPERATIONS* PostOperations() { return nullptr; }
  // The on-screen keyboard around pages: hides it for overlay pages, shows it again after.
  virtual bool KeyboardShown() { return false; }
  virtual void UpdateKeyboardForPage(PAGE_NODE* page) {}
  virtual void BringKeyboardToFront() {}
  virtual bool PointerInsideKeyboard(UINT32 x, UINT32 y) { return false; }
  virtual void ReleaseKeyboard() {}
  // Hides the keyboard when it is shown; the driver stays held for the rest of the run.
  virtual void HideKeyboard() {}

 protected:
  ~CFrontEndDialogs() = default;
};

void SetFrontEndPages(CFrontEndPages* pages);
void SetFrontEndDialogs(CFrontEndDialogs* dialogs);
// The installed modules, or ones that do nothing.
CFrontEndPages& FrontEndPages();
CFrontEndDialogs& FrontEndDialogs();

// The boot flow's own form, which is shown only when a boot flow asked setup to open a page.
bool IsUnrequestedBootFlowPage(const PAGE_RECORD* page);

// Whether the page is one the keyboard is put away for.
bool IsOverlayPage(const PAGE_NODE* page);
