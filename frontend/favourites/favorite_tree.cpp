#include "frontend/favourites/favorite_tree.h"

#include "engine/core/ifr/ifr_access.h"
#include "engine/core/util/memory.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/values/special_controls.h"
#include "platform/base/owners.h"

namespace {

// Pages whose contents are not shown as a branch of the map.
constexpr UINT16 kUnexpandedForms[] = {10005, 10025, 10022, 10023, 10024, 10039, 10074, 10252, 10027, 10028};

struct Frame {
  UINT16 page;
  UINT32 next;  // index of the next control
  void* parent;
};

bool Expandable(const PAGE_RECORD* page) {
  if (page == nullptr || page->FormId == 0) return false;
  for (UINT16 formId : kUnexpandedForms) {
    if (page->FormId == formId) return false;
  }
  return true;
}

}  // namespace

bool IsFavoriteTreeControl(const CONTROL_RECORD& control) {
  if (control.Type == CONTROL_TYPE_COMMAND_ITEM || control.Type == CONTROL_TYPE_TEXT ||
      control.Type == CONTROL_TYPE_SUBTITLE) {
    return false;
  }
  const UINT8* op = control.OpcodeBytes();
  if (op == nullptr || GetIfrPromptToken(op) == 0) return false;
  const SPECIAL_GUID_RECORD* record = nullptr;
  return GetSpecialControlIndex(&control, &record) != kSpecialListTemplate;
}

bool WalkFavoriteTree(UINT16 pageNumber, void* parent, CFavoriteTreeBuilder& builder) {
  // No page stands twice on one path, so the path is never longer than the page table.
  const UINT32 capacity = PageCount() + 1;
  PoolPtr<Frame> stack(PoolAllocZeroArray<Frame>(capacity));
  if (!stack) return false;
  UINT32 depth = 0;
  stack.Get()[depth++] = {pageNumber, 0, parent};
  while (depth > 0) {
    Frame& frame = stack.Get()[depth - 1];
    CONTROL_RECORD* control = nullptr;
    UINT32 count = 0;
    if (EFI_ERROR(GetPageControlCount(frame.page, &count)) || frame.next >= count) {
      --depth;
      continue;
    }
    if (EFI_ERROR(GetPageControl(frame.page, frame.next++, &control)) || control == nullptr ||
        !IsFavoriteTreeControl(*control)) {
      continue;
    }
    bool opens = false;
    if (control->Type == CONTROL_TYPE_SUBMENU && control->DestinationPage != frame.page &&
        Expandable(PageAt(control->DestinationPage))) {
      opens = true;
      for (UINT32 i = 0; i < depth && opens; ++i) opens = stack.Get()[i].page != control->DestinationPage;
    }
    void* node = builder.AppendEntry(frame.parent, control, opens);
    if (opens && node != nullptr && depth < capacity) {
      stack.Get()[depth++] = {control->DestinationPage, 0, node};
    }
  }
  return true;
}
