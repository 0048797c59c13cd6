/*
 * Keeps the favourites in one pool buffer, owned by gFavorites, from setup entry until the list is
 * written back. EnterFavorites first lets LoadFavoriteDefaults build a list when no variable is
 * stored, then calls LoadFavoritesVariable, which reads the variable only if no list exists yet.
 * An entry holds no pointer: FavoriteEntryOf takes its identifiers from a control record, and
 * FindFavoriteControl searches the page for that record again. An allocated buffer with no entries
 * is an empty list, while a null buffer means nothing is loaded.
 */
#include "frontend/favourites/favorite_list.h"

#include <string.h>

#include "engine/core/ifr/ifr_access.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/variables.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/values/special_controls.h"
#include "frontend/model/control_items.h"
#include "frontend/model/form_pages.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"

FavoriteList gFavorites;

namespace {

struct DEFAULT_FAVORITE {
  UINT16 promptId;  // in the forms' own string packages
  UINT16 formId;
};
// A row matches a control by prompt token and form id together, so a renumbered string silently
// drops its default. Favourites are added in the order of pages and controls, not of these rows,
// and the zero row ends the search.
constexpr DEFAULT_FAVORITE kDefaultFavorites[] = {
    {1946, 10009}, {1991, 10009}, {1810, 10009}, {1814, 10009}, {1813, 10009}, {1817, 10009},
    {1820, 10009}, {1909, 10009}, {195, 10038},  {502, 10010},  {2840, 10010}, {39, 10015},
    {2286, 10015}, {37, 10082},   {1745, 10082}, {1191, 10015}, {0, 0},
};

constexpr UINT16 kMenuFormId = 10001;
constexpr UINT16 kHiddenFormId = 10005;

bool Same(const MY_FAV_ENTRY& a, const MY_FAV_ENTRY& b) {
  return a.firstId == b.firstId && a.secondId == b.secondId && a.formId == b.formId;
}

bool IsListTemplate(const CONTROL_RECORD* control) {
  const SPECIAL_GUID_RECORD* record = nullptr;
  return GetSpecialControlIndex(control, &record) == kSpecialListTemplate;
}

// Asks with a size of 0: an existing variable answers that the buffer is too small, so its
// presence is learnt without reading data.
bool FavoritesStored() {
  UINTN size = 0;
  return gRT->GetVariable(const_cast<CHAR16*>(kFavoritesVariable), const_cast<EFI_GUID*>(&kFavoritesVariableGuid),
                          nullptr, &size, nullptr) == EFI_BUFFER_TOO_SMALL;
}

bool SkipDefaultsPage(const PAGE_RECORD* page) {
  if (page->Handle == kNoFormSet || page->FormId == kMenuFormId || page->FormId == kHiddenFormId) return true;
  if (page->ControlCount == 0) return true;
  return IsUnrequestedBootFlowPage(page);
}

}  // namespace

bool FavoriteList::Reserve(UINT32 capacity) {
  if (capacity <= capacity_ && entries_ != nullptr) return true;
  void* grown =
      ResizePoolBuffer(entries_, UINTN{capacity_} * sizeof(MY_FAV_ENTRY), UINTN{capacity} * sizeof(MY_FAV_ENTRY));
  if (grown == nullptr) return false;
  entries_ = static_cast<MY_FAV_ENTRY*>(grown);
  capacity_ = capacity;
  return true;
}

bool FavoriteList::LoadBytes(const UINT8* bytes, UINTN size) {
  Clear();
  // The division drops a partial entry: 100 bytes give 16 entries, the last 4 bytes are ignored,
  // and room is made for 116.
  UINTN count = size / sizeof(MY_FAV_ENTRY);
  if (count > kMaxStoredFavorites) count = kMaxStoredFavorites;
  if (!Reserve(static_cast<UINT32>(count) + kFavoriteHeadroom)) return false;
  if (count != 0) memcpy(entries_, bytes, count * sizeof(MY_FAV_ENTRY));
  count_ = static_cast<UINT32>(count);
  changed = true;
  return true;
}

bool FavoriteList::MakeEmpty() {
  Clear();
  return Reserve(kFavoriteHeadroom);
}

void FavoriteList::Clear() {
  IgnoreStatus(FreePoolAndClear(&entries_));
  count_ = 0;
  capacity_ = 0;
}

bool FavoriteList::Contains(const MY_FAV_ENTRY& entry) const {
  for (UINT32 i = 0; i < count_; ++i) {
    if (Same(entries_[i], entry)) return true;
  }
  return false;
}

bool FavoriteList::Add(const MY_FAV_ENTRY& entry) {
  if (Contains(entry)) return false;
  // A full list grows: the headroom is where it starts, not a limit.
  if (count_ == capacity_ && !Reserve(capacity_ == 0 ? kFavoriteHeadroom : capacity_ * 2)) return false;
  entries_[count_++] = entry;
  changed = true;
  return true;
}

bool FavoriteList::Remove(const MY_FAV_ENTRY& entry) {
  for (UINT32 i = 0; i < count_; ++i) {
    if (!Same(entries_[i], entry)) continue;
    // Closes the gap and keeps the order: removing index 1 of 5 moves 3 entries down. The buffer
    // stays even when the last entry goes, so the list still exists and can be stored as empty.
    memmove(&entries_[i], &entries_[i + 1], (count_ - i - 1) * sizeof(MY_FAV_ENTRY));
    --count_;
    changed = true;
    return true;
  }
  return false;
}

// FindFavoriteControl compares the same two fields in the same order, so both must change
// together, and entries already stored would stop matching.
MY_FAV_ENTRY FavoriteEntryOf(const CONTROL_RECORD& control, UINT16 formId) {
  return {control.ScopedOpcodeCount, control.Reserved34, formId};
}

CONTROL_RECORD* FindFavoriteControl(const MY_FAV_ENTRY& entry) {
  PAGE_RECORD* page = nullptr;
  if (EFI_ERROR(FindPageByFormId(entry.formId, &page)) || page == nullptr) return nullptr;
  UINT32 count = 0;
  if (EFI_ERROR(GetPageControlCount(page->PageNumber, &count))) return nullptr;
  for (UINT32 i = 0; i < count; ++i) {
    CONTROL_RECORD* control = nullptr;
    if (EFI_ERROR(GetPageControl(page->PageNumber, i, &control)) || control == nullptr) continue;
    if (control->ScopedOpcodeCount != entry.firstId || control->Reserved34 != entry.secondId) continue;
    // A check of the form (a no-submit rule) is recorded with the identifiers of the question
    // after it, but has no question bytes: it is never the favourite.
    if (control->OpcodeBytes() == nullptr) continue;
    return IsListTemplate(control) ? nullptr : control;
  }
  return nullptr;
}

void LoadFavoritesVariable() {
  // A list already in memory may hold edits or fresh defaults that the variable lacks, so the
  // variable is not read over them.
  if (gFavorites.Exists()) {
    gFavorites.changed = true;
    return;
  }
  UINTN size = 0;
  auto* bytes = static_cast<UINT8*>(ReadVariableToBuffer(kFavoritesVariable, &kFavoritesVariableGuid, nullptr, &size));
  if (bytes != nullptr) {
    IgnoreStatus(gFavorites.LoadBytes(bytes, size) ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES);
    IgnoreStatus(FreePoolAndClear(&bytes));
  } else {
    IgnoreStatus(gFavorites.MakeEmpty() ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES);
  }
  gFavorites.changed = true;
}

void LoadFavoriteDefaults(bool recover) {
  for (UINT32 n = 0; n < PageCount(); ++n) {
    const PAGE_RECORD* page = PageAt(n);
    if (page == nullptr || SkipDefaultsPage(page)) continue;
    UINT32 count = 0;
    if (EFI_ERROR(GetPageControlCount(page->PageNumber, &count))) continue;
    for (UINT32 i = 0; i < count; ++i) {
      CONTROL_RECORD* control = nullptr;
      if (EFI_ERROR(GetPageControl(page->PageNumber, i, &control)) || control == nullptr) continue;
      if (IsListTemplate(control)) continue;
      if (gFavorites.defaults == FavoriteDefaults::Stored && !recover) continue;
      // Settled at the first control to get this far, so later controls skip the probe. Starting a
      // built list empties gFavorites, which is why the state moves to Built first and later
      // matches only append.
      if (gFavorites.defaults == FavoriteDefaults::Undecided) {
        if (FavoritesStored()) {
          gFavorites.defaults = FavoriteDefaults::Stored;
          continue;
        }
        gFavorites.defaults = FavoriteDefaults::Built;
        IgnoreStatus(gFavorites.MakeEmpty() ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES);
      }
      const UINT8* op = control->OpcodeBytes();
      // Without opcode bytes the prompt is 0, which matches no row because the zero row breaks the
      // loop first.
      const UINT16 prompt = op != nullptr ? GetIfrPromptToken(op) : 0;
      for (const DEFAULT_FAVORITE& row : kDefaultFavorites) {
        if (row.formId == 0 || row.promptId == 0) break;
        if (row.formId != page->FormId || row.promptId != prompt) continue;
        IgnoreStatus(gFavorites.Add(FavoriteEntryOf(*control, page->FormId)) ? EFI_SUCCESS : EFI_ALREADY_STARTED);
        break;
      }
    }
  }
}

void EnterFavorites() {
  UINT8 deleted = 0;
  UINTN size = sizeof(deleted);
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16*>(kDeleteAllVariable),
                                 const_cast<EFI_GUID*>(&kFavoritesVariableGuid), nullptr, &size, &deleted)) ||
      size != 1) {
    deleted = 0;
  }
  // Defaults come first because a list they build makes LoadFavoritesVariable keep it. With the
  // flag set they are skipped, and a missing variable then gives an empty list.
  if (deleted == 0) LoadFavoriteDefaults(false);
  LoadFavoritesVariable();
  DebugPrint("favourites: %u loaded%s\n", gFavorites.Count(), deleted != 0 ? " after a deletion of all" : "");
}

EFI_STATUS WriteFavoritesVariable() {
  // A write of size 0 deletes the variable, so without this check a list that was never loaded
  // would erase the stored favourites.
  if (!gFavorites.Exists()) return EFI_NOT_READY;
  const UINTN size = UINTN{gFavorites.Count()} * sizeof(MY_FAV_ENTRY);
  const EFI_STATUS status =
      gRT->SetVariable(const_cast<CHAR16*>(kFavoritesVariable), const_cast<EFI_GUID*>(&kFavoritesVariableGuid),
                       kFavoritesAttributes, size, const_cast<MY_FAV_ENTRY*>(gFavorites.Data()));
  DebugPrint("favourites: %u stored%s\n", gFavorites.Count(), EFI_ERROR(status) && size != 0 ? " (refused)" : "");
  // Deleting a variable that is not there leaves the store as wanted.
  return size == 0 && status == EFI_NOT_FOUND ? EFI_SUCCESS : status;
}

// Stores the byte that EnterFavorites reads: any value but 0 holds the defaults back. A failed
// write goes unreported.
void WriteDeleteAllFlag(UINT8 value) {
  IgnoreStatus(gRT->SetVariable(const_cast<CHAR16*>(kDeleteAllVariable), const_cast<EFI_GUID*>(&kFavoritesVariableGuid),
                                kDeleteAllAttributes, sizeof(value), &value));
}
