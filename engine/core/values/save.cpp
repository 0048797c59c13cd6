#include "engine/core/values/save.h"

#include <string.h>

#include "engine/core/boot/order_edit.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/util/events.h"
#include "engine/core/util/memory.h"
#include "engine/forms/loading/loading.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/textui/message_box.h"
#include "engine/forms/values/callbacks.h"
#include "engine/forms/values/question_values.h"
#include "platform/runtime/debug.h"

UINT8 gChangesSaved = 0;

namespace {

bool AnsweredYes(const MESSAGE_BOX_DESCRIPTOR* question) {
  return RunMessageBox(question, button_set::kYesNo) == kMessageBoxYes;
}

// The orders and the legacy groups are saved with the boot option lists, which own them.
bool SavedWithTheOptionLists(UINT32 slot) {
  return slot == slot::kBootOrder || slot == slot::kDriverOrder || slot == slot::kLegacyDevOrder;
}

bool NeverLoadedFromDefaults(UINT32 slot) {
  switch (slot) {
    case 1:
    case 3:
    case 6:
    case 9:
    case 10:
    case 13:
    case 15:
    case 24:
    case 25:
      return true;
    default:
      return false;
  }
}

void CopyDefault(VALUE_CACHE& defaults, const CONTROL_RECORD* control) {
  const UINT8* op = control->OpcodeBytes();
  const UINT32 slot = control->VariableSlot;
  const UINTN width = control->Type == CONTROL_TYPE_ORDERED_LIST ? control->DefaultSize : GetIfrStorageWidth(op);
  const UINTN offset = GetIfrVarOffset(op);
  const VALUE_CACHE_ENTRY* source = defaults.Entry(slot);
  if (width == 0 || offset == 0xFFFF || source == nullptr || source->Buffer == nullptr ||
      source->Size < offset + width || NeverLoadedFromDefaults(slot)) {
    return;
  }
  if (slot == slot::kLegacyDevOrder) {
    if (VALUE_CACHE_ENTRY* current = gCurrentValues.Entry(slot))
      IgnoreStatus(ApplyLegacyDevOrderDefaults(current, *source));
    return;
  }
  if (slot == slot::kBootOrder || slot == slot::kDriverOrder) {
    VALUE_CACHE_ENTRY* current = gCurrentValues.Entry(slot);
    if (current == nullptr) return;
    void* copy = PoolAlloc(source->Size);
    if (copy == nullptr) return;
    memcpy(copy, source->Buffer, source->Size);
    IgnoreStatus(FreePoolAndClear(&current->Buffer));
    current->Buffer = copy;
    current->Size = source->Size;
    return;
  }
  IgnoreStatus(AccessCacheBytes(CacheAccess::Write, gCurrentValues, slot, offset, width,
                                static_cast<UINT8*>(source->Buffer) + offset));
}

// What the stores held when interactive setup began, slot by slot, and since then what each
// save wrote. Without it every slot is written.
VALUE_CACHE gStoredValues;

// A slot that holds what its store held needs no write: another driver's store that refuses
// writes the user never asked for does not hold the user's own changes back.
bool Unchanged(UINT32 slot, const VALUE_CACHE_ENTRY& entry) {
  const VALUE_CACHE_ENTRY* stored = gStoredValues.Entry(slot);
  if (stored == nullptr || stored->Buffer == nullptr) return false;
  return stored->Size == entry.Size && memcmp(stored->Buffer, entry.Buffer, entry.Size) == 0;
}

// A store behind the configuration routing is reached through the driver of its form set. While
// that form set is not loaded (another driver's SendForm shows only its own forms) the record has
// no HII handle: nothing can route the bytes, and nothing read them from the store either, so the
// slot holds defaults, which must never go over the settings the store keeps.
bool WithoutRoute(UINT32 slot) {
  const VARIABLE_RECORD* variable = GetVariableRecord(slot);
  if (variable == nullptr || (variable->Flags & (VARIABLE_FLAG_INTERNAL | VARIABLE_FLAG_NO_WRITE_BACK)) != 0) {
    return false;
  }
  return !IsDirectEfiVariable(slot, variable) && variable->Handle == 0;
}

void RememberSaved(UINT32 slot, const VALUE_CACHE_ENTRY& entry) {
  VALUE_CACHE_ENTRY* stored = gStoredValues.Entry(slot);
  if (stored == nullptr || entry.Buffer == nullptr) return;
  void* copy = PoolAlloc(entry.Size == 0 ? 1 : entry.Size);
  if (copy != nullptr) memcpy(copy, entry.Buffer, entry.Size);
  IgnoreStatus(FreePoolAndClear(&stored->Buffer));
  stored->Buffer = copy;
  stored->Size = copy != nullptr ? entry.Size : 0;
}

// The text browser checks its own page before a save, as it does before leaving it.
bool TextBrowserPageInconsistent() {
  const PAGE* page = gApplication != nullptr ? gApplication->CurrentPageObject() : nullptr;
  if (page == nullptr) return false;
  const PAGE_RECORD* record = PageAt(page->Record.PageNumber);
  return record != nullptr && ReportInconsistentControl(record);
}

}  // namespace

void RememberStoredValues() {
  ForgetStoredValues();
  if (!gCurrentValues) return;
  gStoredValues.Entries = PoolAllocZeroArray<VALUE_CACHE_ENTRY>(gCurrentValues.Count);
  if (gStoredValues.Entries == nullptr) return;
  gStoredValues.Count = gCurrentValues.Count;
  for (UINT32 slot = 0; slot < gCurrentValues.Count; ++slot) RememberSaved(slot, gCurrentValues.Entries[slot]);
}

void ForgetStoredValues() { FreeValueCache(&gStoredValues); }

EFI_STATUS SaveSetupChanges() {
  if (ReportNoSubmitControl() || TextBrowserPageInconsistent()) return EFI_ABORTED;
  IgnoreStatus(SignalProtocolEvent(&BEFORE_SAVE_SIGNAL_GUID));
  UINT32 resetSlot = 0;
  if (gResetRequired && FindResetRequestVariable(&resetSlot) != nullptr) {
    const UINT16 one = 1;
    IgnoreStatus(WriteCachedValue(resetSlot, 0, sizeof(one), &one));
  }
  EFI_STATUS result = EFI_SUCCESS;
  for (UINT32 slot = 0; slot < gCurrentValues.Count; ++slot) {
    EFI_STATUS status = EFI_SUCCESS;
    if (SavedWithTheOptionLists(slot)) {
      if (slot == slot::kLegacyDevOrder) {
        status = SaveLegacyDevOrder(&gCurrentValues.Entries[slot]);
      } else {
        status = slot == slot::kBootOrder ? SaveBootOrder() : SaveDriverOrder();
        // The cache holds the order as written, disabled places filled, so that a later save
        // does not bring the old order back.
        if (!EFI_ERROR(status)) ReloadVariable(slot);
      }
    } else {
      const VALUE_CACHE_ENTRY& entry = gCurrentValues.Entries[slot];
      // An empty slot has nothing to write, one that holds what its store held needs no write,
      // and one without a route has no store to write to.
      if (entry.Buffer == nullptr || entry.Size == 0 || Unchanged(slot, entry) || WithoutRoute(slot)) continue;
      status = WriteVariableByIndex(slot, entry.Buffer, entry.Size);
      if (!EFI_ERROR(status)) RememberSaved(slot, gCurrentValues.Entries[slot]);
    }
    if (EFI_ERROR(status)) {
      DebugPrint("setup: variable slot %u not saved: 0x%llx\n", slot, static_cast<unsigned long long>(status));
      if (!EFI_ERROR(result)) result = status;
    }
  }
  ChangesSavedHook();
  IgnoreStatus(SignalProtocolEvent(&AFTER_SAVE_SIGNAL_GUID));
  return result;
}

BOOLEAN SaveChanges(const MESSAGE_BOX_DESCRIPTOR* question) {
  if (question != nullptr && !AnsweredYes(question)) return FALSE;
  return EFI_ERROR(SaveSetupChanges()) ? FALSE : TRUE;
}

BOOLEAN SaveChangesWithQuestion() {
  if (!SaveChanges(MessageBoxDescriptor(MessageBoxRow::SaveAndReset))) return FALSE;
  gChangesSaved = 1;
  gResetRequired = 1;
  return TRUE;
}

UINTN DiscardChanges(BOOLEAN confirm) {
  if (confirm) {
    const UINTN answer = RunMessageBox(MessageBoxDescriptor(MessageBoxRow::LoadPreviousValues), button_set::kYesNo);
    if (answer != kMessageBoxYes) return answer;
  }
  const UINT32 edited = RememberEditedLegacyOption();
  // A language choice is written through at once; the language loaded with the values goes back
  // to the store first, so that the cache rebuilt from it holds that language too.
  if (gStoredPlatformLanguage.Buffer != nullptr && gStoredPlatformLanguage.Size != 0) {
    IgnoreStatus(
        WriteVariableByIndex(slot::kPlatformLanguage, gStoredPlatformLanguage.Buffer, gStoredPlatformLanguage.Size));
  }
  FreeLoadedValues();
  IgnoreStatus(BuildVariableCache(nullptr));
  ChangesDiscardedHook();
  RestoreEditedLegacyOption(edited);
  if (!gChangesSaved) gResetRequired = 0;
  CallAllInteractiveCallbacks(CALLBACK_KIND_RETRIEVE);
  MarkTextBrowserPageForRedraw(PageEdit::End);
  IgnoreStatus(SignalProtocolEvent(&CHANGES_DISCARDED_SIGNAL_GUID));
  return 0;
}

void LoadValuesFromCache(VALUE_CACHE& defaults, const MESSAGE_BOX_DESCRIPTOR* question) {
  if (question != nullptr && !AnsweredYes(question)) return;
  const UINT32 edited = RememberEditedLegacyOption();
  gInDriverCallback = 1;
  const UINT32 savedPage = gCurrentPage;
  const UINT32 pages = PageCount();
  for (UINT32 number = 0; number < pages; ++number) {
    const PAGE_RECORD* page = PageAt(number);
    if (page == nullptr || page->Handle == kNoFormSet || page->Handle == kRemovedFormSet) continue;
    gCurrentPage = number;
    for (UINT32 i = 0; i < PageAt(number)->ControlCount; ++i) {
      const CONTROL_RECORD* control = ControlAtOffset(PageAt(number)->ControlOffsets[i]);
      if (control == nullptr || control->OpcodeBytes() == nullptr) continue;
      const CONTROL_RECORD copy = *control;
      // A driver that sets its own defaults has the first word.
      if ((copy.Flags & CONTROL_FLAG_INTERACTIVE) != 0 &&
          InvokeQuestionCallback(&copy, copy.QuestionId, 0, CALLBACK_KIND_DEFAULT_STANDARD) != EFI_UNSUPPORTED) {
        continue;
      }
      if ((copy.Flags & CONTROL_FLAG_DEFAULT_BY_EXPRESSION) != 0) continue;
      CopyDefault(defaults, ControlAtOffset(PageAt(number)->ControlOffsets[i]));
    }
  }
  gCurrentPage = savedPage;
  IgnoreStatus(SignalProtocolEvent(&DEFAULTS_LOADED_SIGNAL_GUID));
  gInDriverCallback = 0;
  RestoreEditedLegacyOption(edited);
  gResetRequired = 1;
  DefaultsLoadedHook();
  MarkTextBrowserPageForRedraw(PageEdit::End);
}

EFI_STATUS ReloadSetupState() {
  EFI_STATUS status = LoadFormSetTables();
  if (!EFI_ERROR(status)) {
    CallAllInteractiveCallbacks(CALLBACK_KIND_FORM_OPEN);
    status = LoadDefaultsCaches();
  }
  if (!EFI_ERROR(status)) status = BuildVariableCache(&gStandardDefaults);
  if (!EFI_ERROR(status)) {
    CallAllInteractiveCallbacks(CALLBACK_KIND_RETRIEVE);
    // The password variable is always stored with its full 81 bytes.
    UINTN size = 0;
    void* stored = ReadVariableByIndex(slot::kPasswords, &size);
    if (GetVariableRecord(slot::kPasswords) != nullptr && size <= kPasswordFieldsSize) {
      UINT8 padded[kPasswordVariableSize] = {};
      UINTN cachedSize = 0;
      void* cached = GetCachedVariableCopy(slot::kPasswords, &cachedSize);
      if (cached != nullptr) memcpy(padded, cached, cachedSize < sizeof(padded) ? cachedSize : sizeof(padded));
      IgnoreStatus(WriteVariableByIndex(slot::kPasswords, padded, sizeof(padded)));
      memset(padded, 0, sizeof(padded));
      if (cached != nullptr) memset(cached, 0, cachedSize);
      IgnoreStatus(FreePoolAndClear(&cached));
      ReloadCacheEntry(gStandardDefaults.Entry(slot::kPasswords), slot::kPasswords);
      ReloadCacheEntry(gManufacturingDefaults.Entry(slot::kPasswords), slot::kPasswords);
    }
    if (stored != nullptr) memset(stored, 0, size);
    IgnoreStatus(FreePoolAndClear(&stored));
  }
  FreeLoadedValues();
  return status;
}
