/*
 * Holds the front end's shared page state and the registered page and dialog handlers, and
 * classifies pages. Setters store a handler's address; accessors fall back to default objects, so
 * callers always get a usable reference.
 */
#include "frontend/model/form_pages.h"

#include <string.h>

#include "engine/core/post/post_flow.h"
#include "engine/forms/tables/tables.h"

FORM_PAGE_STATE gFormPages;
FIXED_PAGES gFixedPages;
DIALOG_PAGES gDialogPages;

namespace {

constexpr UINT16 kBootFlowFormId = 1;
constexpr EFI_GUID kBootFlowFormSet = {0x80E1202E, 0x2697, 0x4264, {0x9C, 0xC9, 0x80, 0x76, 0x2C, 0x3E, 0x58, 0x63}};

class CNoPages final : public CFrontEndPages {};
class CNoDialogs final : public CFrontEndDialogs {};

CNoPages gNoPages;
CNoDialogs gNoDialogs;
CFrontEndPages* gPages = nullptr;
CFrontEndDialogs* gDialogs = nullptr;

}  // namespace

// Stores only the pointer, so the object must outlive its use; null brings back the default.
void SetFrontEndPages(CFrontEndPages* pages) { gPages = pages; }
void SetFrontEndDialogs(CFrontEndDialogs* dialogs) { gDialogs = dialogs; }
CFrontEndPages& FrontEndPages() { return gPages != nullptr ? *gPages : gNoPages; }
CFrontEndDialogs& FrontEndDialogs() { return gDialogs != nullptr ? *gDialogs : gNoDialogs; }

bool IsOverlayPage(const PAGE_NODE* page) {
  // Without the null test, a null page would match any of these pointers still unset.
  return page != nullptr && (page == gDialogPages.messageDialog || page == gDialogPages.passwordDialog ||
                             page == gDialogPages.popupListDialog || page == gFixedPages.frontPage);
}

bool IsUnrequestedBootFlowPage(const PAGE_RECORD* page) {
  if (page == nullptr || page->FormId != kBootFlowFormId || gBootFlowStartPage != kNoBootFlowPage) return false;
  // Form id 1 alone isn't enough: the form set GUID must match too, and a page without an id
  // record answers false.
  const PAGE_ID_RECORD* id = GetPageIdRecord(page->PageIdIndex);
  return id != nullptr && memcmp(&id->FormSetGuid, &kBootFlowFormSet, sizeof(EFI_GUID)) == 0;
}
