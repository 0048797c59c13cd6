#pragma once
// Advanced Mode: one tree with the fixed frame (clock, tool buttons, tabs, help, monitor panel,
// footer) and the form pages built from the engine's pages the first time they are needed.
// Exactly one form page shows at a time; the tab it belongs to remembers it.

#include "engine/core/setup/setup_data.h"
#include "frontend/model/page_node.h"

inline constexpr UINT16 kMenuFormId = 10001;
inline constexpr UINT16 kFavoritesFormId = 10003;
inline constexpr UINT16 kStartFormId = 10004;

// The record of a tab: the form key that names its page (form id, form set), the handler the
// tab's activation runs, and the page it shows (the last one shown under it).
struct TAB_RECORD {
  UINT64 formId;
  EFI_GUID formSet;
  ItemValueHandler handler;
  UINT32 showPage;
  UINT32 ownPage;
  UINT16 formId16;
  UINT16 parentPage;
};

struct ADVANCED_MODE_STATE {
  PAGE_NODE* root = nullptr;
  PAGE_NODE* previousPage = nullptr;
  UINT16 menuPage = 0;
  UINT16 currentFormId = kStartFormId;
  // How the next page is reached: 1 going back, 2 through the favourites tab. The walk from
  // that tab and its depth are the model's (gFormPages), which the bridge and the title
  // paths read too.
  UINT8 backFlag = 0;
  bool initialTab = true;
  PAGE_ITEM* lastNavigationItem = nullptr;
};
extern ADVANCED_MODE_STATE gAdvancedMode;

EFI_STATUS InitAdvancedMode();
// The page index of the menu page, whose children are the tabs, in the engine's tables now.
UINT16 RefreshMenuPage();
void BuildFormPages(UINT32 first, UINT32 end);
PAGE_NODE* FindFormPageNode(UINT16 pageNumber);
PAGE_NODE* FindFormPageById(UINT32 formId);
// Shows the form page of the engine page, building it when it is not yet built.
void GoToFormPageIndex(UINT16 pageNumber);
void GoToFormPageNode(PAGE_NODE* page);
void HideFormPages();
// Stores the page as the one its tab shows; answers that tab, or none.
PAGE_NODE* SelectFormTab(UINT16 pageNumber);
void SelectInitialTab(UINT32 formId);
// The control rows' handler: the help panel follows the focus.
void ShowFormHelpText(PAGE_ITEM* item, void* value);
// Formats a text into one of the program's strings in every language.
EFI_STATUS SetHiiStringFormatted(UINT16 id, const CHAR16* format, ...);
