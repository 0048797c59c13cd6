#include "engine/forms/loading/setup_pages.h"

#include <string.h>

#include "engine/core/ifr/ifr.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/util/memory.h"
#include "engine/forms/loading/loading.h"
#include "engine/forms/parser/parser.h"
#include "engine/forms/parser/refresh.h"
#include "engine/forms/tables/tables.h"
#include "platform/runtime/debug.h"

using namespace ifr;

namespace {

constexpr UINTN kPackageHeaderSize = 4;
constexpr UINTN kSetupFormSetSize = 23;
constexpr UINT8 kRefSize = 15;

constexpr ROOT_LINK_ROW kRootLinks[] = {
    {kSetupFormSetGuid, 10003, {}, 0}, {kSetupFormSetGuid, 10004, {}, 0}, {kSetupFormSetGuid, 10009, {}, 0},
    {kSetupFormSetGuid, 10010, {}, 0}, {kSetupFormSetGuid, 10013, {}, 0}, {kSetupFormSetGuid, 10015, {}, 0},
    {kSetupFormSetGuid, 10017, {}, 0}, {kSetupFormSetGuid, 10018, {}, 0}, {},
};

UINT32 PackageLength(const UINT8* package) {
  UINT32 header;
  memcpy(&header, package, sizeof(header));
  return header & 0xFFFFFF;
}

// The 15-byte REF slots of the setup data's own package, handed out in order.
class RefSlots {
 public:
  explicit RefSlots(FORM_SET_ENTRY* entry) : entry_(entry) {
    const UINT32 length = PackageLength(entry->Package);
    count_ = length > kPackageHeaderSize + kSetupFormSetSize
                 ? (length - kPackageHeaderSize - kSetupFormSetSize) / kRefSize
                 : 0;
  }
  // Writes a REF into the next slot; its offset in the package, or 0 when all are used.
  UINT32 Write(UINT16 prompt, UINT16 help, UINT16 formId) {
    if (next_ >= count_) return 0;
    const UINT32 offset = static_cast<UINT32>(kPackageHeaderSize + kSetupFormSetSize + next_++ * kRefSize);
    UINT8 ref[kRefSize] = {kRef, kRefSize};
    memcpy(ref + 2, &prompt, sizeof(prompt));
    memcpy(ref + 4, &help, sizeof(help));
    memcpy(ref + 13, &formId, sizeof(formId));
    memcpy(entry_->Package + offset, ref, sizeof(ref));
    return offset;
  }
  UINT8* At(UINT32 offset) const { return entry_->Package + offset; }

 private:
  FORM_SET_ENTRY* entry_;
  UINTN count_ = 0;
  UINTN next_ = 0;
};

// A REF written for a top-level page of a real form set, which the setup data's root page
// controls may point at.
struct TopLevelRef {
  UINT32 Offset;
  UINT64 Handle;
};

bool IsRealFormSet(UINTN index) { return index + 1 < gFormSetCount && gFormSetEntries[index].Package != nullptr; }

UINTN FormSetOfPage(const PAGE_RECORD& page) {
  const PAGE_ID_RECORD* id = GetPageIdRecord(page.PageIdIndex);
  if (id == nullptr) return gFormSetCount - 1;
  return FindFormSetIndex(id, id->Class, id->SubClass, page.FormId);
}

// Whether the setup data recorded, for the form set's page ids, the length of the package its
// pages were built from, and that length differs from the live one.
bool FormsChangedSinceBuild(const FORM_SET_ENTRY& entry) {
  const UINT32 live = PackageLength(entry.Package);
  const UINTN lengths = gPackageLengthTableSize / sizeof(PACKAGE_LENGTH_ENTRY);
  const EFI_GUID guid = [&] {
    EFI_GUID g;
    memcpy(&g, entry.Package + kPackageHeaderSize + 2, sizeof(g));
    return g;
  }();
  for (UINT32 index = 1; index < lengths + 1; ++index) {
    const PAGE_ID_RECORD* id = GetPageIdRecord(index);
    if (id == nullptr) break;
    if (!(id->FormSetGuid == guid) || id->Class != entry.Class || id->SubClass != entry.SubClass) continue;
    PACKAGE_LENGTH_ENTRY recorded;
    memcpy(&recorded, gPackageLengthTable + (index - 1), sizeof(recorded));
    if (recorded.PackageLength != live) {
      DebugPrint("setup: the setup data's pages were built from %u bytes of forms, not %u\n", recorded.PackageLength,
                 live);
      return true;
    }
  }
  return false;
}

EFI_STATUS WriteTopLevelRefs(const SetupDataPages& setup, RefSlots* slots, TopLevelRef* refs, UINTN* refCount) {
  for (UINT32 j = 1; j < setup.Count(); ++j) {
    const PAGE_RECORD* page = setup.Page(j);
    if (page == nullptr || page->ParentPage != 0) continue;
    ++gRootLinkCount;
    const UINTN index = FormSetOfPage(*page);
    if (!IsRealFormSet(index)) continue;
    const UINT8* formSet = gFormSetEntries[index].Package + kPackageHeaderSize;
    const UINT32 offset = slots->Write(Field<UINT16>(formSet, 18), Field<UINT16>(formSet, 20), page->FormId);
    if (offset != 0) refs[(*refCount)++] = {offset, gFormSetEntries[index].Handle};
  }
  return EFI_SUCCESS;
}

// Binds a copied control to its form set: addresses in the package, the handle, the refresh
// event, the check-box kind, and the handle of its variable.
bool BindControl(CONTROL_RECORD* control, const FORM_SET_ENTRY& entry) {
  const UINT32 length = PackageLength(entry.Package);
  control->Handle = entry.Handle;
  if (control->Opcode != 0) {
    if (control->Opcode >= length) return false;
    control->Opcode = reinterpret_cast<UINTN>(entry.Package) + control->Opcode;
  }
  if (control->ConditionChain != 0) {
    const UINT64 base = control->Opcode != 0 ? control->Opcode : reinterpret_cast<UINTN>(entry.Package);
    const UINT64 chain = base + control->ConditionChain;
    if (chain < reinterpret_cast<UINTN>(entry.Package) || chain >= reinterpret_cast<UINTN>(entry.Package) + length) {
      return false;
    }
    control->ConditionChain = chain;
  }
  const UINT8* op = control->OpcodeBytes();
  if ((control->Flags & CONTROL_FLAG_REFRESH_EVENT) != 0 && op != nullptr && OpensScope(op)) {
    const UINT8* end = SkipScope(op);
    for (const UINT8* p = NextOp(op); p < end; p = NextOp(p)) {
      if (OpCode(p) == kRefreshId && OpLength(p) >= 18) memcpy(&gRefreshEventGuid, p + 2, sizeof(EFI_GUID));
    }
    IgnoreStatus(RegisterRefreshEvent(control));
  }
  if (control->Type == CONTROL_TYPE_POPUP && op != nullptr && OpCode(op) == kCheckBox) {
    control->Type = ClassifyCheckbox(control);
  }
  if (VARIABLE_RECORD* variable = GetVariableRecord(control->VariableSlot);
      variable != nullptr && variable->Handle == 0) {
    variable->Handle = entry.Handle;
  }
  return true;
}

// The root page's own controls give up their links to the top-level REFs' form sets.
void BindRootControl(CONTROL_RECORD* control, const RefSlots& slots, const TopLevelRef* refs, UINTN refCount) {
  if (refCount == 0) return;
  control->Flags &= ~CONTROL_FLAG_VALID;
  for (UINTN i = 0; i < refCount; ++i) {
    if (control->Opcode == refs[i].Offset) {
      control->Opcode = reinterpret_cast<UINTN>(slots.At(refs[i].Offset));
      control->Handle = refs[i].Handle;
    }
  }
  if (control->Type == CONTROL_TYPE_NONE) control->Handle = refs[0].Handle;
}

EFI_STATUS LinkPlatformTab(const PAGE_RECORD& page, UINT32 number, RefSlots* slots) {
  const PAGE_ID_RECORD* id = GetPageIdRecord(page.PageIdIndex);
  if (id == nullptr) return EFI_SUCCESS;
  for (const ROOT_LINK_ROW& row : kRootLinks) {
    if (row.FormId == 0) break;
    if (row.FormId != page.FormId || (row.Handle != 0 && row.Handle != page.Handle) ||
        !(row.FormSetGuid == id->FormSetGuid)) {
      continue;
    }
    const UINT32 offset = slots->Write(page.TitleStringId, 0, page.FormId);
    return AppendRootLink(page.Handle, static_cast<UINT16>(number), offset != 0 ? slots->At(offset) : nullptr);
  }
  return EFI_SUCCESS;
}

}  // namespace

SetupDataPages SetupDataPages::Capture() {
  SetupDataPages setup;
  if (gSetupDataHeader == nullptr || gSetupPageList == nullptr) return setup;
  setup.List = gSetupPageList;
  setup.ListSize = gSetupDataSize - gSetupDataHeader->PageListOffset;
  setup.Base = gSetupData;
  setup.BaseSize = gSetupDataSize;
  setup.Controls = gSetupControlArea;
  setup.ControlsSize = gSetupDataSize - gSetupDataHeader->ControlAreaOffset;
  return setup;
}

UINT32 SetupDataPages::Count() const {
  TableView view{List, ListSize, Base, BaseSize};
  return List != nullptr ? view.Count() : 0;
}

const PAGE_RECORD* SetupDataPages::Page(UINT32 index) const {
  TableView view{List, ListSize, Base, BaseSize};
  const auto* page = reinterpret_cast<const PAGE_RECORD*>(view.Record(index, sizeof(PAGE_RECORD)));
  if (page == nullptr) return nullptr;
  const UINTN offset = static_cast<UINTN>(reinterpret_cast<const UINT8*>(page) - Base);
  return BaseSize - offset >= PageRecordSize(page->ControlCount) ? page : nullptr;
}

const CONTROL_RECORD* SetupDataPages::Control(UINT32 offset) const {
  if (offset > ControlsSize || ControlsSize - offset < sizeof(CONTROL_RECORD)) return nullptr;
  const auto* control = reinterpret_cast<const CONTROL_RECORD*>(Controls + offset);
  const UINTN size = ControlRecordSize(control->DefaultSize, control->PerStoreDefaultCount);
  return ControlsSize - offset >= size ? control : nullptr;
}

EFI_STATUS CopySetupDataPages(const SetupDataPages& setup, FORM_SET_ENTRY* setupEntry) {
  const UINT32 pages = setup.Count();
  RefSlots slots(setupEntry);
  auto* refs = PoolAllocZeroArray<TopLevelRef>(pages + 1);
  if (refs == nullptr) return EFI_OUT_OF_RESOURCES;
  UINTN refCount = 0;
  UINT32 used = 0, parsed = 0;
  EFI_STATUS status = WriteTopLevelRefs(setup, &slots, refs, &refCount);

  for (UINT32 j = 0; j < pages && !EFI_ERROR(status); ++j) {
    const PAGE_RECORD* source = setup.Page(j);
    if (source == nullptr) continue;
    const UINTN index = j == 0 ? gFormSetCount - 1 : FormSetOfPage(*source);
    FORM_SET_ENTRY* entry = &gFormSetEntries[index];
    const bool real = IsRealFormSet(index);
    if (real && FormsChangedSinceBuild(*entry)) {
      // Pages built from other forms would point into the wrong bytes.
      if (!entry->Loaded) {
        IgnoreStatus(ParseFormSet(entry));
        ++parsed;
      }
      continue;
    }
    if (real) {
      entry->Loaded = 1;
      ++used;
    }
    const UINT32 number = j == 0 ? 0 : PageCount();
    // The page's copy, with one spare word as the setup data lays pages out.
    const UINTN size = PageRecordSize(source->ControlCount) + 4;
    auto* page = static_cast<PAGE_RECORD*>(PoolAllocZero(size < 40 ? 40 : size));
    if (page == nullptr) {
      status = EFI_OUT_OF_RESOURCES;
      break;
    }
    memcpy(page, source, PageRecordSize(source->ControlCount));
    page->Handle = real ? entry->Handle : kNoFormSet;
    page->PageNumber = static_cast<UINT16>(number);
    UINT32 kept = 0;
    for (UINT32 c = 0; c < source->ControlCount && !EFI_ERROR(status); ++c) {
      const CONTROL_RECORD* original = setup.Control(source->ControlOffsets[c]);
      if (original == nullptr) continue;
      const UINTN bytes = ControlRecordSize(original->DefaultSize, original->PerStoreDefaultCount);
      auto* control = static_cast<CONTROL_RECORD*>(PoolAlloc(bytes));
      if (control == nullptr) {
        status = EFI_OUT_OF_RESOURCES;
        break;
      }
      memcpy(control, original, bytes);
      control->PageNumber = static_cast<UINT16>(number);
      bool bound = true;
      if (j == 0) BindRootControl(control, slots, refs, refCount);
      if (real) bound = BindControl(control, *entry);
      if (bound) status = AppendControlRecordAt(control, bytes, &page->ControlOffsets[kept++]);
      if (!bound) DebugPrint("setup: a pre-parsed control leaves its forms; it is left out\n");
      IgnoreStatus(FreePoolAndClear(&control));
    }
    page->ControlCount = kept;
    if (source->ControlCount == 0 && !EFI_ERROR(status)) {
      // Offset 0 of the control data is the record that root links without a control name.
      const CONTROL_RECORD* first = setup.Control(0);
      UINT32 ignored = 0;
      if (first != nullptr) {
        status = AppendControlRecordAt(first, sizeof(CONTROL_RECORD) + 2 * UINTN{first->DefaultSize}, &ignored);
      }
    }
    if (!EFI_ERROR(status)) {
      status = j == 0 ? AppendToOffsetList(&gParseTables.RootPage, page, PageRecordSize(kept))
                      : AppendPageRecord(page, PageRecordSize(kept) + 4);
    }
    if (!EFI_ERROR(status) && j != 0) status = LinkPlatformTab(*page, number, &slots);
    IgnoreStatus(FreePoolAndClear(&page));
  }
  IgnoreStatus(FreePoolAndClear(&refs));
  // Which way the platform's forms came in, for whoever reads the log of a slow start.
  DebugPrint("setup: %u pre-parsed pages used as they are, %u form sets parsed from their forms instead\n", used,
             parsed);
  return status;
}
