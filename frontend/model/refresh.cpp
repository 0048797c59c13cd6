/*
 * Turns pending levels on page nodes into widget changes and puts one page tree on the screen.
 * Refresh functions compare or rebuild the items' texts and states and raise a level on the nodes
 * concerned. ApplyNodeUpdates later walks a tree, clears each level it meets and does the matching
 * work through the update functions of the widget layer. ShowPage wraps that walk with what a page
 * change needs: front order, focus list, page timer, keyboard and default key target. What was
 * shown last lives in gDisplay, which ShowPage reads as the previous page until it overwrites it
 * at its end.
 */
#include "frontend/model/refresh.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/forms/tables/tables.h"
#include "frontend/model/control_items.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/item_text.h"
#include "frontend/model/widgets.h"
#include "toolkit/runtime/deferred_update.h"
#include "toolkit/runtime/timer_service.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/text/text_label.h"
#include "toolkit/tree/component.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/tree/focus.h"
#include "toolkit/widgets/base/control.h"

namespace {

// A page timer tick every second: ten ticks of the timer service.
constexpr INT32 kPageTimerTicks = 10;
// When a title path is built for a walk from the favourites, the title of this form stands in for
// that of the root page.
constexpr UINT16 kFavoritesRootFormId = 10003;
// With the depth starting at 0, sixteen levels may still ask for their parent; the seventeenth
// starts the path with its own title.
constexpr UINT32 kMaxTitleDepth = 16;

// timerSlot means something only while timerRegistered is set. freshPage lasts for one
// ApplyNodeUpdates pass, and keyboardPutAway is set from the moment an overlay page hides the
// keyboard until a page that is no overlay shows.
struct PAGE_DISPLAY {
  PAGE_NODE* currentPage = nullptr;
  const PAGE_ITEM* lastPageItem = nullptr;
  bool freshPage = false;
  bool timerRegistered = false;
  INT32 timerSlot = -1;
  bool keyboardPutAway = false;
};
PAGE_DISPLAY gDisplay;

// The length counts bytes, as memcmp does, not characters. An item without stored text equals
// nothing, not even an empty text.
bool SameText(const PAGE_ITEM* item, const void* text, UINT32 length) {
  return item->text != nullptr && item->textLength == length && memcmp(item->text, text, length) == 0;
}

// Replaces the item's stored text by a new non-empty one; answers whether it changed.
bool StoreText(PAGE_ITEM* item, void* text, UINT32 length) {
  // StoreText takes ownership of the text whatever it answers: it is either kept in the item or
  // freed here. An empty text leaves the old one in place and counts as no change.
  if (text == nullptr || length == 0) {
    IgnoreStatus(FreePoolAndClear(&text));
    return false;
  }
  if (SameText(item, text, length)) {
    IgnoreStatus(FreePoolAndClear(&text));
    return false;
  }
  // The old text goes only after the comparison above, which still needs it.
  IgnoreStatus(FreePoolAndClear(&item->text));
  item->text = text;
  item->textLength = length;
  return true;
}

// Searches the direct children of the content node for the id that CreateNodeWidgets gives to page
// widgets. That id is the item's address cut to 32 bits, so both places must derive it in the same
// way.
CRenderNode* FindPageRenderNode(const PAGE_NODE* node) {
  CRenderNode* content = CRootComponent::Instance()->ContentNode();
  if (content == nullptr) return nullptr;
  const auto id = static_cast<INT32>(reinterpret_cast<UINTN>(node->item));
  for (CRenderNode* child = content->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (child->GetId() == id) return child;
  }
  return nullptr;
}

// One timer serves all pages and travels from page to page. ShowPage must call this before it
// changes gDisplay.currentPage, or the new page would look like the old one and the timer would
// stay behind.
void MovePageTimer(PAGE_NODE* node) {
  CRenderNode* render = node->RenderNode();
  if (render == nullptr) return;
  CTimerService* timers = CTimerService::Instance();
  if (timers == nullptr) return;
  if (!gDisplay.timerRegistered) {
    gDisplay.timerSlot = timers->AddNodeTimer(render, kPageTimerTicks, 0);
    // A negative slot means that no timer was given; the flag then stays false and the next page
    // shown tries again.
    gDisplay.timerRegistered = gDisplay.timerSlot >= 0;
  } else if (node != gDisplay.currentPage) {
    timers->MoveNodeTimer(gDisplay.timerSlot, render);
  }
}

// The keyboard is put away once when an overlay comes up, and further overlays leave it so. For
// example, page, dialog, second dialog, page: the first dialog hides it, the second changes
// nothing, and the last page updates it and clears the flag.
void UpdateKeyboard(PAGE_NODE* node) {
  CFrontEndDialogs& dialogs = FrontEndDialogs();
  const bool overlay = IsOverlayPage(node);
  if (gDisplay.keyboardPutAway) {
    if (!overlay) {
      dialogs.UpdateKeyboardForPage(node);
      gDisplay.keyboardPutAway = false;
    }
    return;
  }
  if (!dialogs.KeyboardShown()) return;
  if (overlay) {
    dialogs.UpdateKeyboardForPage(node);
    gDisplay.keyboardPutAway = true;
  } else {
    dialogs.BringKeyboardToFront();
  }
}

// A widget made anew takes the pointer's hover with it when the pointer is over it. A hover
// elsewhere stays, so that the pointer's leaving still reaches that widget (a tab the pointer
// pressed would otherwise keep its hover look after the pointer has gone).
void ForgetHoverInside(const PAGE_NODE* node) {
  const CPointerRouter* router = CPointerRouter::Existing();
  CRenderNode* hover = router != nullptr ? router->HoverNode() : nullptr;
  CRenderNode* render = node->RenderNode();
  if (hover == nullptr || render == nullptr) return;
  if (hover == render || render->IsAncestorOf(hover)) CUISystem::Instance()->ResetPointerHover();
}

}  // namespace

PAGE_NODE* CurrentPage() { return gDisplay.currentPage; }

void MarkPageFreshlyShown() { gDisplay.freshPage = true; }

// The timer has to be removed before gDisplay is reset, because the reset wipes the slot number
// that names it.
void ResetPageDisplay() {
  if (gDisplay.timerRegistered && CTimerService::Instance() != nullptr) {
    CTimerService::Instance()->RemoveTimer(gDisplay.timerSlot);
  }
  gDisplay = {};
}

// Visits parents before children. A null root does no work but still ends the fresh state, so that
// it cannot leak into a later pass over another tree.
void ApplyNodeUpdates(PAGE_NODE* root) {
  if (root == nullptr) {
    gDisplay.freshPage = false;
    return;
  }
  ForEachPreOrder(root, [](PAGE_NODE* node) {
    const UINT8 level = node->pendingLevel;
    // Cleared before the work is done, so that a level raised while the node is being handled
    // survives for the next pass.
    node->pendingLevel = pending::kNone;
    switch (level) {
      case pending::kNone:
        // On a fresh page the focus list is being filled again, so even a widget with nothing to
        // update has to register itself. The other levels, up to a rebuild, do so through
        // UpdateNodeEnableState.
        if (gDisplay.freshPage && node->widget != nullptr) node->widget->RegisterFocusable();
        return true;
      case pending::kState:
        UpdateNodeEnableState(node);
        return true;
      case pending::kText:
        UpdateNodeText(node);
        UpdateNodeEnableState(node);
        return true;
      case pending::kValue:
        UpdateNodeValue(node);
        return true;
      case pending::kRebuild:
        // During a fresh pass the list already holds the widgets registered earlier in this walk,
        // and clearing it here would lose them.
        if (!gDisplay.freshPage) CUISystem::Instance()->ClearFocusables();
        // Must come before the detaching, which clears the node's widget pointers and with them
        // the render node that the hover is compared with.
        ForgetHoverInside(node);
        DetachNodeWidget(node);
        CreateNodeWidgets(node);
        // Pass 1 gives every new widget below the node its item and handler, and pass 2 fills in
        // values, focusability and state.
        BindNodeWidgets(node, 1);
        BindNodeWidgets(node, 2);
        return false;  // its children were rebuilt with it
      default:
        return true;
    }
  });
  // A page marked as freshly shown is so for this one pass.
  gDisplay.freshPage = false;
}

// Shows a page whether or not it has a widget yet. It is fresh when its widget is made here or
// when its item differs from the one shown last; showing the same page again keeps the pointer
// capture and the focus list.
void ShowPage(PAGE_NODE* node, const PAGE_ITEM* focusItem) {
  if (node == nullptr) return;
  CDirtyRegionManager* screen = CDirtyRegionManager::Instance();
  screen->HideTooltip();
  bool fresh = true;
  CRenderNode* existing = FindPageRenderNode(node);
  if (existing != nullptr) {
    existing->BringToFront();
    fresh = node->item != gDisplay.lastPageItem;
  } else {
    CreateNodeWidgets(node);
    // Only pass 1 is needed here. Values and states follow from the pending levels that
    // ApplyNodeUpdates works off below.
    BindNodeWidgets(node, 1);
  }
  CUISystem* ui = CUISystem::Instance();
  if (fresh) {
    ui->CancelPointerCapture();
    ui->ClearFocusables();
  }
  gDisplay.freshPage = fresh;
  // Runs before the focus is set, since a pending rebuild replaces widgets and the focus target
  // has to be looked up among those that remain.
  ApplyNodeUpdates(node);
  MovePageTimer(node);
  if (focusItem != nullptr) {
    PAGE_NODE* focus = FindNodeByItem(focusItem, node);
    CRenderNode* target = focus != nullptr && focus->widget != nullptr ? focus->widget->GetNode() : nullptr;
    // A page's own item stands for the page: its first row takes the focus, not whatever comes
    // first on the screen (the tab strip, whose mark would then leave the page shown).
    if (target != nullptr && focus->firstChild != nullptr) {
      CRenderNode* first = target->FindNextFocusable(target);
      // The search may run on past the page's own widgets, so a result outside the target is
      // dropped and the target keeps the focus itself.
      if (first != nullptr && target->IsAncestorOf(first)) target = first;
    }
    if (target != nullptr) ui->SetFocus(target);
  }
  for (int i = 0; i < CUISystem::kListenerSlots; ++i) {
    if (CKeyListener* listener = ui->KeyListener(i)) listener->EnsureFocus();
  }
  CRenderNode* render = node->RenderNode();
  // A page that already had its widget and now replaces another one is repainted as a whole.
  // Showing the same page twice does not cause this.
  if (existing != nullptr && fresh && render != nullptr) render->Invalidate();
  UpdateKeyboard(node);
  screen->SetDefaultKeyTarget(render);
  // Set last, because the fresh test and MovePageTimer above compare with the page shown before.
  gDisplay.currentPage = node;
  gDisplay.lastPageItem = node->item;
}

void ShowCurrentFormPage() { ShowPage(gFormPages.currentFormPage, gFormPages.focusItem); }

void FocusInSight(CRenderNode* focus) {
  if (focus == nullptr) return;
  CUISystem::Instance()->SetFocus(focus);
  // The list learns of its new focused row from the deferred updates first. The request starts
  // above the focused widget, which may keep its events (a drop-down list does).
  (void)CDeferredUpdateList::Instance()->Flush();
  for (CRenderNode* node = focus->GetParent(); node != nullptr; node = node->GetParent()) {
    // Render nodes without an owner are passed over, and the first owned ancestor alone is sent
    // the event.
    if (node->GetOwner() == nullptr) continue;
    node->DispatchEvent(ui_event::kContainerEvent);
    return;
  }
}

// Only marks nodes and renews stored texts; the widgets change when ApplyNodeUpdates next walks
// the tree. The texts are replaced without a comparison, so a text row is marked even if it reads
// the same as before.
void MarkNodeTreeForRefresh(PAGE_NODE* root) {
  if (root == nullptr) return;
  ForEachPreOrder(root, [](PAGE_NODE* node) {
    if (node->dataKind != DataKind::None || node->widgetType == WIDGET_TYPE::LayoutPanel) {
      node->RaiseLevel(pending::kValue);
    }
    if (node->widgetType == WIDGET_TYPE::SetupPageContainer && node->pendingLevel == pending::kNone) {
      // Set only where nothing is pending, so that the weak state level never replaces a stronger
      // one.
      node->pendingLevel = pending::kState;
    }
    if (node->valueType != VALUE_TYPE::None && HasItem(node)) {
      void* text = nullptr;
      UINT32 length = 0;
      BuildItemText(node->item, &text, &length);
      if (text != nullptr && length != 0) {
        IgnoreStatus(FreePoolAndClear(&node->item->text));
        node->item->text = text;
        node->item->textLength = length;
        node->RaiseLevel(pending::kText);
      } else {
        // An empty result leaves the item's old text standing and raises no level.
        IgnoreStatus(FreePoolAndClear(&text));
      }
    }
    return true;
  });
}

void MarkValueRowsForRefresh(PAGE_NODE* root) {
  if (root == nullptr) return;
  ForEachPreOrder(root, [](PAGE_NODE* node) {
    if (node->dataKind != DataKind::None && node->nodeId == cell_id::kOneOfValue) node->RaiseLevel(pending::kValue);
    return true;
  });
}

void MarkControlRowsForRefresh(PAGE_NODE* root) {
  if (root == nullptr) return;
  ForEachPreOrder(root, [](PAGE_NODE* node) {
    if (node->dataKind != DataKind::None && node->nodeId == cell_id::kEditValue) {
      node->RaiseLevel(pending::kValue);
      // The row around an edit value is marked too, for its text and state.
      if (node->parent != nullptr) node->parent->RaiseLevel(pending::kText);
    }
    return true;
  });
}

void RefreshEnginePages() {
  for (PAGE_NODE* page : {gFixedPages.frontPage, gFixedPages.bootPage, gFixedPages.mainPage}) {
    // A page without a widget has nothing on the screen to bring up to date and is skipped.
    if (page != nullptr && page->widget != nullptr) MarkNodeTreeForRefresh(page);
  }
  FrontEndPages().RefreshMainPages();
}

void DetachSessionPageTrees() {
  PAGE_NODE* const pages[] = {gFixedPages.frontPage,       gFixedPages.bootPage,         gFixedPages.mainPage,
                              gFixedPages.easyModePage,    gFixedPages.dateTimePage,     gDialogPages.messageDialog,
                              gDialogPages.passwordDialog, gDialogPages.popupListDialog, gDialogPages.progressDialog};
  for (PAGE_NODE* page : pages) {
    if (page != nullptr) DetachNodeWidget(page);
  }
}

// The state is worked out once for the row and copied to its cells. Value cells always have their
// text rebuilt, prompt cells only when textToo is set. Nothing is drawn here: the levels wait for
// ApplyNodeUpdates.
void RefreshControlRow(PAGE_NODE* row, bool textToo) {
  if (row == nullptr || !HasItem(row) || row->item->kind != ITEM_CONTROL_ROW) return;
  WIDGET_STATE state = WIDGET_STATE::Active;
  GetControlState(&state, row->item);
  if (state != row->item->state) {
    row->item->state = state;
    // If a level is already pending it is left alone: text, value and rebuild updates all finish
    // with the enable state, so the new state reaches the widget anyway.
    if (row->pendingLevel == pending::kNone) row->pendingLevel = pending::kState;
  }
  for (PAGE_NODE* child = row->firstChild; child != nullptr; child = child->nextSibling) {
    if (!HasItem(child)) continue;
    PAGE_ITEM* item = child->item;
    if (item->state != state) {
      item->state = state;
      if (child->pendingLevel == pending::kNone) child->pendingLevel = pending::kState;
    }
    const bool rebuildText = item->kind == ITEM_VALUE_CELL || (item->kind == ITEM_PROMPT_CELL && textToo);
    if (!rebuildText) continue;
    void* text = nullptr;
    UINT32 length = 0;
    BuildItemText(item, &text, &length);
    // StoreText has taken the text over, so it must not be freed or used after this call.
    if (StoreText(item, text, length)) {
      child->RaiseLevel(pending::kText);
    } else if (child->nodeId == cell_id::kOneOfValue) {
      child->RaiseLevel(pending::kValue);  // its option list is rebuilt
    }
  }
}

// Goes depth first and passes over a list whose widget is hidden. With two lists under a page, the
// first hidden and the second visible, the second is returned. A list that has no widget yet is
// accepted as it is.
PAGE_NODE* FindControlListNode(PAGE_NODE* node) {
  if (node == nullptr) return nullptr;
  if (HasItem(node) && node->item->kind == ITEM_CONTROL_LIST) return node;
  // The search goes as deep as the page's own containers, which its table fixes.
  for (PAGE_NODE* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    PAGE_NODE* found = FindControlListNode(child);
    if (found == nullptr) continue;
    CRenderNode* render = found->RenderNode();
    if (found->widget == nullptr || (render != nullptr && render->IsVisible())) return found;
  }
  return nullptr;
}

void RefreshFormControls(PAGE_NODE* node) {
  if (node == nullptr || !HasItem(node) || node->item->kind != ITEM_FORM_PAGE) return;
  PAGE_NODE* list = FindControlListNode(node);
  // Only a list backed by an engine item has control rows to ask about; for other lists nothing is
  // marked.
  if (list == nullptr || !HasItem(list) || !list->item->IsEngine()) return;
  for (PAGE_NODE* row = list->firstChild; row != nullptr; row = row->nextSibling) RefreshControlRow(row, true);
}

// A full refresh marks the fixed pages as well, but only the current form page is applied here.
// Levels raised on other trees stay pending until ShowPage or another pass walks them.
void RefreshAfterEngineCallback() {
  PAGE_NODE* page = gFormPages.currentFormPage;
  if (gFormPages.refreshAll) {
    RefreshEnginePages();
    gFormPages.refreshAll = false;
  } else {
    RefreshShownFormControls();
  }
  ApplyNodeUpdates(page);
}

void RefreshShownFormControls() {
  PAGE_NODE* page = gFormPages.currentFormPage;
  if (page == nullptr) return;
  // Advanced Mode is a frame around its form pages: the rows are those of the page inside it.
  RefreshFormControls(page == gFormPages.advancedRoot ? gFormPages.currentControlList : page->firstChild);
}

// Recurses to the root first and appends titles on the way back. The depth continues from whatever
// gFormPages.titlePathDepth holds at the call. The caller owns the string returned, and null comes
// back for an unknown page or when the allocation fails.
CHAR16* BuildFormTitlePath(UINT16 pageNumber) {
  if (pageNumber == 0) return nullptr;
  PAGE_RECORD* page = PageAt(pageNumber);
  if (page == nullptr) return nullptr;
  CHAR16* parentPath = nullptr;
  // Parent numbers 0 and 1 both end the climb.
  const bool isRoot = page->ParentPage == 0 || page->ParentPage == 1;
  if (!isRoot) {
    ++gFormPages.titlePathDepth;
    // Parent links come from the forms: a loop among them must not run the stack out.
    if (gFormPages.titlePathDepth <= kMaxTitleDepth) parentPath = BuildFormTitlePath(page->ParentPage);
    // Leaves out the levels nearest the root until favoritesDepth are left. With three pages below
    // the root and a favoritesDepth of 1, the first two see 3 > 1 and 2 > 1 and pass the root's
    // title on; the last sees 1 > 1, which is false, and adds its own.
    if (gFormPages.fromFavorites && gFormPages.titlePathDepth > gFormPages.favoritesDepth) {
      --gFormPages.titlePathDepth;
      return parentPath;
    }
  }
  const PAGE_RECORD* titled = page;
  if (isRoot && gFormPages.fromFavorites) {
    PAGE_RECORD* favorites = nullptr;
    if (!EFI_ERROR(FindPageByFormId(kFavoritesRootFormId, &favorites)) && favorites != nullptr) titled = favorites;
  }
  CHAR16* title = GetLocalizedString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(titled->Handle)),
                                     titled->TitleStringId, nullptr);
  const UINTN parentLength = parentPath != nullptr ? StringLength(parentPath) : 0;
  const UINTN titleLength = title != nullptr ? StringLength(title) : 0;
  // Two characters are added for the backslash and the terminator: a parent of 4 and a title of 3
  // need 4 + 1 + 3 + 1 = 9. The zeroed buffer starts as an empty string, which AppendString can
  // extend.
  auto* path = static_cast<CHAR16*>(PoolAllocZero((parentLength + titleLength + 2) * sizeof(CHAR16)));
  if (path != nullptr) {
    if (parentPath != nullptr) {
      AppendString(path, parentPath);
      AppendString(path, u"\\");
    }
    if (title != nullptr) AppendString(path, title);
  }
  IgnoreStatus(FreePoolAndClear(&parentPath));
  IgnoreStatus(FreePoolAndClear(&title));
  return path;
}
