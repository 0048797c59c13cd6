#include "frontend/model/form_pages.h"

FORM_PAGE_STATE gFormPages;
FIXED_PAGES gFixedPages;
DIALOG_PAGES gDialogPages;

namespace {

class CNoPages final : public CFrontEndPages {};
class CNoDialogs final : public CFrontEndDialogs {};

CNoPages gNoPages;
CNoDialogs gNoDialogs;
CFrontEndPages* gPages = nullptr;
CFrontEndDialogs* gDialogs = nullptr;

}  // namespace

void SetFrontEndPages(CFrontEndPages* pages) { gPages = pages; }
void SetFrontEndDialogs(CFrontEndDialogs* dialogs) { gDialogs = dialogs; }
CFrontEndPages& FrontEndPages() { return gPages != nullptr ? *gPages : gNoPages; }
CFrontEndDialogs& FrontEndDialogs() { return gDialogs != nullptr ? *gDialogs : gNoDialogs; }

bool IsOverlayPage(const PAGE_NODE* page) {
  return page != nullptr && (page == gDialogPages.messageDialog || page == gDialogPages.passwordDialog ||
                             page == gDialogPages.popupListDialog || page == gFixedPages.frontPage);
}
