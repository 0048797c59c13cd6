#include "frontend/pages/form_page_slides.h"

#include "frontend/model/form_pages.h"
#include "frontend/pages/advanced_mode.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/widgets/containers/page_container.h"

namespace {

CPageContainer* SlidingPage(const PAGE_NODE* page) {
  if (page == nullptr || page->widget == nullptr || page->widgetType != WIDGET_TYPE::PageContainer) return nullptr;
  return static_cast<CPageContainer*>(page->widget);
}

}  // namespace

void StopFormPageSlides() {
  for (const PAGE_NODE* page : {gAdvancedMode.previousPage, gFormPages.currentControlList}) {
    if (CPageContainer* container = SlidingPage(page)) container->OnSlideEnd();
  }
}

void SlideFormPages() {
  CPageContainer* previous = SlidingPage(gAdvancedMode.previousPage);
  CPageContainer* current = SlidingPage(gFormPages.currentControlList);
  if (previous != nullptr && previous != current) {
    previous->OnSlideEnd();
    previous->fadeOut = true;
    previous->SlideIn();
  }
  if (current != nullptr) current->SlideIn();
  // The first frame comes now, before the pages are drawn where they end: a page that jumped
  // in place and then slid would flash.
  CUISystem* ui = CUISystem::Instance();
  if (ui->IsAnimating()) ui->RunPhase(phase::kAnimate);
}
