#include "frontend/pages/pages.h"

#include "frontend/board/board_data.h"
#include "frontend/dashboard/dashboard.h"
#include "frontend/fanpage/fan_page.h"
#include "frontend/favourites/favorites_page.h"
#include "frontend/layout/tables.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/pages/advanced_mode.h"
#include "frontend/pages/fixed_pages.h"
#include "frontend/pages/panels.h"

namespace {

class CPages final : public CFrontEndPages {
 public:
  void BuildFixedPages() override { BuildFixedPageTrees(); }
  EFI_STATUS InitPages() override {
    // Both modes read the board from their first frame; its clock driver measures on the first
    // readings, which the board data takes.
    InitBoardData();
    const EFI_STATUS status = InitAdvancedMode();
    InitEasyModePage();
    return status;
  }
  PAGE_NODE* FindFormPageById(UINT32 id) override { return ::FindFormPageById(id); }
  PAGE_NODE* FindFormPageNode(UINT16 pageNumber) override { return ::FindFormPageNode(pageNumber); }
  void GoToFormPage(PAGE_NODE* page, PAGE_ITEM* focusItem) override { GoToFormPageNode(page); }
  void GoToFormPageIndex(UINT16 pageNumber) override { ::GoToFormPageIndex(pageNumber); }
  void HideFormPages() override { ::HideFormPages(); }
  void SelectInitialTab(UINT32 startPageId) override { ::SelectInitialTab(startPageId); }
  RowHandler HelpTextHandler() override { return ShowFormHelpText; }
  void MarkBackNavigation() override { gAdvancedMode.backFlag = 1; }
  void RotateInfoPanel(UINT32) override { ::RotateInfoPanel(); }
  void EnterEasyMode(UINT32 argument) override { ::EnterEasyMode(argument); }
  void RefreshEasyModePanels(PAGE_ITEM* item) override { ::RefreshEasyModePanels(item); }
  const ATTRIBUTE_SET_ENTRY* EngineRowAttributes() override { return FormPageAttributes().data(); }
  EFI_STATUS SaveFrontPageLayout() override { return ::SaveFrontPageLayout(); }
  UINT16 MenuPageIndex() override { return RefreshMenuPage(); }
  bool FollowCachedLanguage() override { return ::FollowCachedLanguage(); }
  void RefreshMainPages() override;
  CHAR16* BoardInfoText(UINT16 promptId, UINT8 column) override;
  PAGE_ITEM* AdvancedModeNavigationFocus() override;
  void ShowEasyModeDefaults() override { ::ShowEasyModeDefaults(); }
};

// A tuning row's live figure for one column, from the board's data provider.
CHAR16* CPages::BoardInfoText(UINT16 promptId, UINT8 column) {
  if (gBoardDataProvider.GetOcReadoutText == nullptr) return nullptr;
  CHAR16* text = nullptr;
  if (EFI_ERROR(gBoardDataProvider.GetOcReadoutText(promptId, column, &text))) return nullptr;
  return text;
}

PAGE_ITEM* CPages::AdvancedModeNavigationFocus() {
  if (gAdvancedMode.lastNavigationItem != nullptr) return gAdvancedMode.lastNavigationItem;
  // No tab was used yet: the tab of the page shown, not the strip's first, so that the focus
  // and the strip's mark name the page on screen.
  PAGE_NODE* tab = SelectFormTab(gFormPages.currentEnginePage);
  return tab != nullptr && HasItem(tab) ? tab->item : nullptr;
}

// Values that changed under every page at once (defaults, previous values, a discard): each
// tree that shows engine values takes them again at its next update.
void CPages::RefreshMainPages() {
  for (PAGE_NODE* page : {gFormPages.advancedRoot, gFixedPages.easyModePage, FanPageRoot(), FavoritesPageRoot()}) {
    if (page != nullptr) MarkNodeTreeForRefresh(page);
  }
}

CPages gPages;

}  // namespace

void InstallFrontEndPages() { SetFrontEndPages(&gPages); }
