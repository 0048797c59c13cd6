#include "engine/forms/parser/parser.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/expr/evaluator.h"
#include "engine/forms/parser/refresh.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/values/callbacks.h"
#include "platform/runtime/debug.h"

using namespace ifr;

UINT32 gRootLinkCount = 0;
UINT16 gDefaultParentPage = 0;
EFI_GUID* gSetupPageGuids = nullptr;
UINTN gSetupPageGuidCount = 0;
EFI_GUID gRefreshEventGuid = {};
BOOLEAN gInSendForm = FALSE;
const EFI_GUID* gSendFormGuid = nullptr;

namespace {

constexpr UINT32 kMaxControlsPerPage = 0xFFFE;
constexpr UINT8 kRefreshTicksPerSecond = 5;
constexpr UINT16 kActionRefreshMarker = 11;
// ONE_OF_OPTION flags that make the option a default.
constexpr UINT8 kOptionDefault = 0x10;
constexpr UINT8 kOptionDefaultManufacturing = 0x20;
// The record of a question without storage: its value lives in the cache only.
constexpr UINT32 kPrivateValueFlags = VARIABLE_FLAG_INTERNAL | VARIABLE_FLAG_NO_WRITE_BACK;

// A growable pool array of plain records.
template <typename T>
class PoolVector {
 public:
  PoolVector() = default;
  PoolVector(const PoolVector&) = delete;
  PoolVector& operator=(const PoolVector&) = delete;
  ~PoolVector() { Clear(); }

  bool Push(const T& value) {
    if (count_ == capacity_) {
      const UINTN grown = capacity_ == 0 ? 16 : capacity_ * 2;
      T* data = static_cast<T*>(ResizePoolBuffer(data_, capacity_ * sizeof(T), grown * sizeof(T)));
      if (data == nullptr) return false;
      data_ = data;
      capacity_ = grown;
    }
    data_[count_++] = value;
    return true;
  }
  void Pop() {
    if (count_ != 0) --count_;
  }
  void Clear() {
    IgnoreStatus(FreePoolAndClear(&data_));
    count_ = capacity_ = 0;
  }
  UINTN Count() const { return count_; }
  T& operator[](UINTN i) { return data_[i]; }
  const T& operator[](UINTN i) const { return data_[i]; }
  T& Back() { return data_[count_ - 1]; }

 private:
  T* data_ = nullptr;
  UINTN count_ = 0;
  UINTN capacity_ = 0;
};

struct FormIdEntry {
  UINT16 FormId;
  UINT16 Parent;
  UINT16 Page;
};

struct VarStoreEntry {
  UINT32 Id;
  UINT32 Slot;
  UINT64 Handle;
};

// Everything that lives while one form set is parsed.
struct FormSetState {
  UINT64 Handle = 0;
  EFI_GUID Guid = {};
  UINT16 Class = 0;
  UINT16 SubClass = 0;
  UINT16 Title = 0;
  UINT16 FirstPage = 0;
  const UINT8* Condition = nullptr;
  PoolVector<FormIdEntry> FormIds;
  PoolVector<VarStoreEntry> VarStores;
  EFI_STATUS Result = EFI_SUCCESS;
};

struct FormState {
  GrowBuffer Page;
  bool Locked = false;
  bool FormMap = false;
  const UINT8* ChainStart = nullptr;
  UINTN ChainDepth = 0;
  UINT16 ScopedCount = 0;
  UINT16 PageNumber = 0;
};

// What the question's opcode and scope say about its value.
struct QuestionInfo {
  UINT32 Slot = 0;
  UINT16 Offset = 0;
  UINT8 QuestionFlags = 0;
  UINT16 Width = 0;
  UINT32 Flags = 0;
  UINT8 Standard[8] = {};
  UINT8 Manufacturing[8] = {};
  GrowBuffer LongStandard;
  GrowBuffer LongManufacturing;
  UINT16 StandardSize = 0;
  UINT16 ManufacturingSize = 0;
  bool HasInconsistentIf = false;
  bool HasNoSubmitIf = false;
  struct StoreDefault {
    UINT16 StoreId;
    UINT8 Value[8];
  };
  PoolVector<StoreDefault> PerStore;

  ~QuestionInfo() {
    LongStandard.Free();
    LongManufacturing.Free();
  }
};

bool Contains(const EFI_GUID* list, UINTN count, const EFI_GUID& guid) {
  for (UINTN i = 0; i < count; ++i) {
    if (list[i] == guid) return true;
  }
  return false;
}

EFI_GUID GuidAt(const UINT8* op, UINTN offset) {
  EFI_GUID guid = {};
  if (offset + sizeof(guid) <= OpLength(op)) memcpy(&guid, op + offset, sizeof(guid));
  return guid;
}

// An 8-bit name from an opcode, widened and cut to 39 characters.
void WidenName(const UINT8* op, UINTN offset, CHAR16 (&name)[kVariableNameChars]) {
  memset(name, 0, sizeof(name));
  for (UINTN i = 0; i + 1 < kVariableNameChars && offset + i < OpLength(op) && op[offset + i] != 0; ++i) {
    name[i] = op[offset + i];
  }
}

bool SameName(const CHAR16* a, const CHAR16* b) { return memcmp(a, b, kVariableNameChars * sizeof(CHAR16)) == 0; }

}  // namespace

// Bytes of an IFR typed value; *size is set to the width the type has.
void StoreIfrTypedValue(UINT8 type, const UINT8* value, UINTN available, UINT16* size, UINT8* out,
                        const UINT8* defaultOp) {
  UINT16 width = 0;
  switch (type) {
    case 0:
    case 4:
      width = 1;
      break;
    case 1:
    case 7:
      width = 2;
      break;
    case 2:
      width = 4;
      break;
    case 3:
      width = 8;
      break;
    case 5:
      width = 3;
      break;
    case 6:
      width = 4;
      break;
    case 8:
      // A scoped DEFAULT holding VALUE { UINTn } gives that constant.
      if (defaultOp != nullptr && OpensScope(defaultOp)) {
        const UINT8* inner = NextOp(defaultOp);
        if (OpCode(inner) == kValue && OpensScope(inner)) {
          const UINT8* constant = NextOp(inner);
          if (OpCode(constant) >= kUint8 && OpCode(constant) <= kUint64) {
            const UINT16 bytes = static_cast<UINT16>(1u << (OpCode(constant) - kUint8));
            if (OpLength(constant) >= 2 + bytes) {
              memcpy(out, constant + 2, bytes);
              *size = bytes;
              return;
            }
          }
        }
      }
      *size = 0;
      return;
    case 0x0B:
    case 0x0C:
      // The preset size stands.
      if (*size > available) *size = static_cast<UINT16>(available);
      memcpy(out, value, *size);
      return;
    default:
      *size = 0;
      return;
  }
  if (width > available) width = static_cast<UINT16>(available);
  memcpy(out, value, width);
  *size = width;
}

namespace {

class FormSetParser {
 public:
  FormSetParser(FORM_SET_ENTRY* entry, const UINT8* begin, const UINT8* end)
      : entry_(entry), begin_(begin), end_(end) {}
  EFI_STATUS Run();

 private:
  EFI_STATUS OnFormSet(const UINT8* op);
  EFI_STATUS AddVarStoreRecord(const UINT8* op);
  UINT32 ResolveVarStoreSlot(UINT16 varStoreId, const UINT8* question);
  EFI_STATUS BuildFormIdMap(const UINT8* formSet, UINT16 firstPage);
  UINT16 FindPageOfFormId(UINT16 formId);
  UINT32 FindPrivateValueRecord(UINT16 size);
  const UINT8* ParseForm(const UINT8* op);
  bool TakeRemovedPage(PAGE_RECORD* built, UINTN size);
  void RenumberPage(UINT16 given, UINT16 taken);
  bool HeldBySetPage(UINT32 offset);
  const UINT8* ParseFormStatements(const UINT8* form, FormState* form_state);
  EFI_STATUS MakeControl(const UINT8* op, UINT16 type, FormState* form);
  EFI_STATUS MakeCheckRecords(const UINT8* question, UINT16 questionId, UINT8 checkOpcode, FormState* form);
  EFI_STATUS AppendControl(const CONTROL_RECORD& record, const QuestionInfo* info, FormState* form, bool refreshEvent);
  void ParseQuestionDefaults(const UINT8* question, const UINT8* chainStart, QuestionInfo* info);
  void SetDefault(QuestionInfo* info, UINT16 storeId, const UINT8* bytes, UINT16 size);

  FORM_SET_ENTRY* entry_;
  const UINT8* begin_;
  const UINT8* end_;
  FormSetState state_;
  PoolVector<UINT8> scopes_;
  bool stopped_ = false;
  // Where the next question without storage looks for the private record it had before.
  UINT32 privateCursor_ = 0;
};

EFI_STATUS FormSetParser::Run() {
  state_.Handle = entry_->Handle;
  for (const UINT8* op = begin_; op < end_ && !stopped_;) {
    const UINT8 code = OpCode(op);
    if (code == kForm || code == kFormMap) {
      op = ParseForm(op);
      if (op == nullptr) return state_.Result;
      continue;
    }
    switch (code) {
      case kFormSet: {
        const EFI_STATUS status = OnFormSet(op);
        if (EFI_ERROR(status)) return status;
        break;
      }
      case kSuppressIf:
      case kGrayOutIf:
      case kDisableIf:
        if (state_.Condition == nullptr) state_.Condition = op;
        break;
      case kVarStore:
      case kVarStoreNameValue:
      case kVarStoreEfi:
        RETURN_IF_ERROR(AddVarStoreRecord(op));
        break;
      case kGuid:
        if (Field<UINT8>(op, 18) == kClassExtension) state_.Class = Field<UINT16>(op, 19);
        if (Field<UINT8>(op, 18) == kSubClassExtension) state_.SubClass = Field<UINT16>(op, 19);
        break;
      case kEnd: {
        const UINT8 popped = scopes_.Count() != 0 ? scopes_.Back() : 0;
        scopes_.Pop();
        if (popped == kSuppressIf || popped == kGrayOutIf || popped == kDisableIf) state_.Condition = nullptr;
        if (popped == kFormSet) stopped_ = true;
        break;
      }
      default:
        break;
    }
    if (code != kEnd && OpensScope(op) && !scopes_.Push(code)) return EFI_OUT_OF_RESOURCES;
    op = NextOp(op);
  }
  return state_.Result;
}

EFI_STATUS FormSetParser::OnFormSet(const UINT8* op) {
  state_.Guid = GuidAt(op, 2);
  const UINT8 classCount = Field<UINT8>(op, 22) & 0x03;
  const EFI_GUID classGuid = classCount != 0 ? GuidAt(op, 23) : EFI_GUID{};
  const bool driverHealth = classGuid == kDriverHealthFormSetGuid;
  if (!(classGuid == kPlatformSetupFormSetGuid) && !driverHealth) {
    state_.Condition = nullptr;
    return EFI_ABORTED;
  }
  if (driverHealth && !gInSendForm) state_.Result = EFI_ABORTED;
  state_.Title = Field<UINT16>(op, 18);

  UINT32 slot = 0;
  if (!FindSetupVariableSlot(&state_.Guid, &slot)) {
    VARIABLE_RECORD setup = {};
    setup.Guid = state_.Guid;
    memcpy(setup.Name, u"Setup", sizeof(u"Setup"));
    setup.Attributes = kDefaultVariableAttributes;
    slot = VariableCount();
    RETURN_IF_ERROR(AppendVariableRecord(&setup));
  }
  if (!state_.VarStores.Push({0, slot, 0})) return EFI_OUT_OF_RESOURCES;
  const UINT32 pages = PageCount();
  state_.FirstPage = static_cast<UINT16>(pages == 0 ? 1 : pages);
  RETURN_IF_ERROR(BuildFormIdMap(op, state_.FirstPage));
  return AppendRootLink(state_.Handle, state_.FirstPage, nullptr);
}

EFI_STATUS FormSetParser::AddVarStoreRecord(const UINT8* op) {
  VARIABLE_RECORD record = {};
  UINT32 varStoreId = 0;
  UINT32 flags = 0;
  UINT16 size = 0;
  switch (OpCode(op)) {
    case kVarStore:
      record.Guid = GuidAt(op, 2);
      varStoreId = Field<UINT16>(op, 18);
      size = Field<UINT16>(op, 20);
      WidenName(op, 22, record.Name);
      break;
    case kVarStoreNameValue:
      varStoreId = Field<UINT16>(op, 2);
      record.Guid = GuidAt(op, 4);
      flags = VARIABLE_FLAG_NAME_VALUE;
      break;
    default:
      varStoreId = Field<UINT16>(op, 2);
      record.Guid = GuidAt(op, 4);
      record.Attributes = Field<UINT32>(op, 20);
      size = Field<UINT16>(op, 24);
      WidenName(op, 26, record.Name);
      flags = VARIABLE_FLAG_EFI;
      break;
  }
  UINT32 taken = ~UINT32{0};
  const UINT32 count = VariableCount();
  for (UINT32 slot = 0; slot < count && taken == ~UINT32{0}; ++slot) {
    const VARIABLE_RECORD* existing = GetVariableRecord(slot);
    if (existing == nullptr || !(existing->Guid == record.Guid)) continue;
    if (OpCode(op) == kVarStoreNameValue) {
      taken = slot;
      break;
    }
    if (!SameName(existing->Name, record.Name)) continue;
    if (existing->Handle == state_.Handle || slot == slot::kSetup || IsDirectEfiVariable(slot, existing) ||
        (existing->Handle == 0 && existing->Size == size)) {
      taken = slot;
    }
  }
  if (taken != ~UINT32{0}) {
    VARIABLE_RECORD* existing = GetVariableRecord(taken);
    existing->Handle = state_.Handle;
    existing->VarStoreId = varStoreId;
    existing->Flags = flags;
    if (OpCode(op) == kVarStoreNameValue) {
      memset(existing->Name, 0, sizeof(existing->Name));
    } else {
      existing->Size = size;
    }
  } else {
    record.Handle = state_.Handle;
    record.VarStoreId = varStoreId;
    record.Flags = flags;
    record.Size = size;
    taken = VariableCount();
    RETURN_IF_ERROR(AppendVariableRecord(&record));
  }
  return state_.VarStores.Push({varStoreId, taken, state_.Handle}) ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

UINT32 FormSetParser::ResolveVarStoreSlot(UINT16 varStoreId, const UINT8* question) {
  UINT32 slot = ~UINT32{0};
  for (UINTN i = 0; i < state_.VarStores.Count(); ++i) {
    if (state_.VarStores[i].Id == varStoreId && state_.VarStores[i].Handle == state_.Handle) {
      slot = state_.VarStores[i].Slot;
      break;
    }
  }
  const UINT16 width = GetIfrStorageWidth(question);
  if (slot == ~UINT32{0}) {
    // A question without storage keeps its value in a variable of its own that is never
    // written anywhere, rather than in slot 0's store.
    if (width == 0) return 0;
    const auto size = static_cast<UINT16>(QuestionVarStoreInfo(question) + width);
    // A form set parsed again takes back its questions' records, in order, with their values.
    const UINT32 kept = FindPrivateValueRecord(size);
    if (kept != ~UINT32{0}) {
      GetVariableRecord(kept)->VarStoreId = varStoreId;
      return kept;
    }
    VARIABLE_RECORD privateValue = {};
    privateValue.Handle = state_.Handle;
    privateValue.Flags = kPrivateValueFlags;
    privateValue.Size = size;
    privateValue.VarStoreId = varStoreId;
    const UINT32 added = VariableCount();
    if (EFI_ERROR(AppendVariableRecord(&privateValue))) return 0;
    privateCursor_ = added + 1;
    return added;
  }
  VARIABLE_RECORD* variable = GetVariableRecord(slot);
  if (variable == nullptr || (variable->Flags & VARIABLE_FLAG_NAME_VALUE) == 0) return slot;
  // A name/value storage is named by the question's storage string.
  CHAR16* name = GetLocalizedString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(state_.Handle)),
                                    QuestionVarStoreInfo(question), nullptr);
  if (name == nullptr) return slot;
  CHAR16 fixed[kVariableNameChars] = {};
  for (UINTN i = 0; i + 1 < kVariableNameChars && name[i] != 0; ++i) fixed[i] = name[i];
  IgnoreStatus(FreePoolAndClear(&name));
  if (variable->Name[0] == 0) {
    memcpy(variable->Name, fixed, sizeof(fixed));
    variable->Size = width;
    return slot;
  }
  // Two questions on one name share its record.
  const UINT32 count = VariableCount();
  for (UINT32 other = 0; other < count; ++other) {
    const VARIABLE_RECORD* candidate = GetVariableRecord(other);
    if (candidate != nullptr && (candidate->Flags & VARIABLE_FLAG_NAME_VALUE) != 0 &&
        candidate->Handle == state_.Handle && candidate->VarStoreId == variable->VarStoreId &&
        SameName(candidate->Name, fixed)) {
      return other;
    }
  }
  VARIABLE_RECORD copy = *variable;
  memcpy(copy.Name, fixed, sizeof(fixed));
  copy.Size = width;
  const UINT32 added = VariableCount();
  return EFI_ERROR(AppendVariableRecord(&copy)) ? slot : added;
}

EFI_STATUS FormSetParser::BuildFormIdMap(const UINT8* formSet, UINT16 firstPage) {
  PoolVector<FormIdEntry>& map = state_.FormIds;
  map.Clear();
  const UINT8* end = SkipScope(formSet);
  UINT16 k = firstPage;
  UINT16 firstFormPage = 0;
  for (const UINT8* op = NextOp(formSet); op < end; op = NextOp(op)) {
    const UINT8 code = OpCode(op);
    if (code == kForm || code == kFormMap) {
      const UINT16 formId = Field<UINT16>(op, 2);
      bool found = false;
      for (UINTN i = 0; i < map.Count(); ++i) {
        if (map[i].FormId == formId) {
          map[i].Page = k;
          found = true;
          break;
        }
      }
      if (!found && !map.Push({formId, static_cast<UINT16>(firstFormPage == 0 ? 0 : firstFormPage), k})) {
        return EFI_OUT_OF_RESOURCES;
      }
      if (firstFormPage == 0) firstFormPage = k;
      ++k;
    } else if (code == kRef && k > firstPage) {
      const UINT16 target = Field<UINT16>(op, 13);
      if (target == 0) continue;
      const UINT16 holding = static_cast<UINT16>(k - 1);
      bool found = false;
      for (UINTN i = 0; i < map.Count(); ++i) {
        if (map[i].FormId != target) continue;
        found = true;
        // The last form that refers to a page becomes its parent.
        if (map[i].Page != firstFormPage && map[i].Page != holding) map[i].Parent = holding;
        break;
      }
      if (!found && !map.Push({target, holding, 0})) return EFI_OUT_OF_RESOURCES;
    }
  }
  // A chain of parents that runs in a circle hangs under the first form instead.
  for (UINTN i = 0; i < map.Count(); ++i) {
    if (map[i].Parent == 0) continue;
    UINT16 page = map[i].Parent;
    for (UINTN steps = 0; page != 0 && page != firstFormPage; ++steps) {
      if (page == map[i].Page || steps > map.Count()) {
        map[i].Parent = firstFormPage;
        break;
      }
      UINT16 next = 0;
      for (UINTN j = 0; j < map.Count(); ++j) {
        if (map[j].Page == page) next = map[j].Parent;
      }
      page = next;
    }
  }
  return EFI_SUCCESS;
}

UINT32 FormSetParser::FindPrivateValueRecord(UINT16 size) {
  const UINT32 count = VariableCount();
  for (UINT32 slot = privateCursor_; slot < count; ++slot) {
    const VARIABLE_RECORD* record = GetVariableRecord(slot);
    if (record != nullptr && record->Handle == state_.Handle && record->Flags == kPrivateValueFlags &&
        record->Size == size) {
      privateCursor_ = slot + 1;
      return slot;
    }
  }
  return ~UINT32{0};
}

UINT16 FormSetParser::FindPageOfFormId(UINT16 formId) {
  for (UINTN i = 0; i < state_.FormIds.Count(); ++i) {
    if (state_.FormIds[i].FormId == formId) return state_.FormIds[i].Page;
  }
  return 0;
}

const UINT8* FormSetParser::ParseForm(const UINT8* op) {
  FormState form;
  const UINT32 pages = PageCount();
  form.PageNumber = static_cast<UINT16>(pages == 0 ? 1 : pages);
  PAGE_RECORD header = {};
  header.Handle = state_.Handle;
  header.FormId = Field<UINT16>(op, 2);
  header.PageNumber = form.PageNumber;
  header.PageIdIndex = FindOrAddPageIdRecord(&state_.Guid, state_.Class, state_.SubClass);
  for (UINTN i = 0; i < state_.FormIds.Count(); ++i) {
    if (state_.FormIds[i].Page == form.PageNumber) header.ParentPage = state_.FormIds[i].Parent;
  }
  if (OpCode(op) == kFormMap) {
    // Methods of 18 bytes: a title and a GUID. The standard form's method decides.
    header.TitleStringId = Field<UINT16>(op, 4);
    for (UINTN at = 4; at + 18 <= OpLength(op); at += 18) {
      if (GuidAt(op, at + 2) == kStandardFormMapGuid) {
        header.TitleStringId = Field<UINT16>(op, at);
        header.Flags |= PAGE_FLAG_FORM_MAP;
        form.FormMap = true;
        break;
      }
    }
  } else {
    header.TitleStringId = Field<UINT16>(op, 4);
  }
  const bool driverHealth = state_.Guid == kDriverHealthFormSetGuid;
  const bool userCredential = state_.Guid == kUserCredentialFormSetGuid;
  if (!Contains(gSetupPageGuids, gSetupPageGuidCount, state_.Guid) && header.ParentPage == 0) {
    header.TitleStringId = state_.Title;
    if (!gInSendForm) {
      if (!driverHealth && !userCredential) {
        header.Flags |= PAGE_FLAG_DEFAULT_PARENT;
        header.ParentPage = gDefaultParentPage;
      }
      if (driverHealth) state_.Result = EFI_ABORTED;
      header.Flags |= PAGE_FLAG_NOT_A_TAB;
    } else {
      const bool named =
          gSendFormGuid != nullptr ? (*gSendFormGuid == state_.Guid) : (!driverHealth && !userCredential);
      if (named) {
        header.Flags &= ~PAGE_FLAG_NOT_A_TAB;
      } else {
        header.Flags |= PAGE_FLAG_NOT_A_TAB;
      }
    }
  }
  if (EFI_ERROR(AppendToOffsetList(&form.Page, &header, sizeof(header)))) {
    state_.Result = EFI_OUT_OF_RESOURCES;
    return nullptr;
  }
  const UINT8* after = ParseFormStatements(op, &form);
  auto* built = reinterpret_cast<PAGE_RECORD*>(form.Page.Data);
  if (built != nullptr) {
    if (!(gRebuildingFormSet && TakeRemovedPage(built, form.Page.Used)) &&
        EFI_ERROR(AppendPageRecord(built, form.Page.Used))) {
      state_.Result = EFI_OUT_OF_RESOURCES;
    }
    if (built->ControlCount >= kMaxControlsPerPage) {
      IgnoreStatus(ReportFatalSetupError(u"Reached Fyk Maximum supported Controls"));
    }
  }
  form.Page.Free();
  if (EFI_ERROR(state_.Result) && state_.Result != EFI_ABORTED) return nullptr;
  return after;
}

// While a form set is rebuilt, a form that comes back with as many controls as before takes its
// old page's place and number: the front end keeps its page for it, and links into it stay
// good. A form whose controls changed is a new page.
bool FormSetParser::TakeRemovedPage(PAGE_RECORD* built, UINTN size) {
  const UINT32 pages = PageCount();
  for (UINT32 number = 1; number < pages; ++number) {
    PAGE_RECORD* removed = PageAt(number);
    if (removed == nullptr || removed->Handle != kRemovedFormSet || removed->FormId != built->FormId) continue;
    if (removed->ControlCount != built->ControlCount) return false;
    const UINT16 given = built->PageNumber;
    built->PageNumber = static_cast<UINT16>(number);
    memcpy(removed, built, size);
    RenumberPage(given, static_cast<UINT16>(number));
    return true;
  }
  return false;
}

// The form that was given the number `given` has taken `taken`. Nothing was appended, so the
// forms of this set given later numbers each move down one: in the form-id map, in the set's
// pages (their parents) and in its controls (their pages and link destinations).
void FormSetParser::RenumberPage(UINT16 given, UINT16 taken) {
  const auto moved = [given, taken](UINT16 number) -> UINT16 {
    if (number == given) return taken;
    return number > given && number != kNoDestinationPage ? static_cast<UINT16>(number - 1) : number;
  };
  for (UINTN i = 0; i < state_.FormIds.Count(); ++i) {
    state_.FormIds[i].Page = moved(state_.FormIds[i].Page);
    state_.FormIds[i].Parent = moved(state_.FormIds[i].Parent);
  }
  const UINT32 pages = PageCount();
  for (UINT32 number = 1; number < pages; ++number) {
    PAGE_RECORD* page = PageAt(number);
    // Only the set's live pages: a removed page's records may already hold new controls.
    if (page == nullptr || page->Handle != state_.Handle) continue;
    page->ParentPage = moved(page->ParentPage);
    for (UINT32 i = 0; i < page->ControlCount; ++i) {
      CONTROL_RECORD* control = ControlAtOffset(page->ControlOffsets[i]);
      if (control == nullptr) continue;
      control->PageNumber = moved(control->PageNumber);
      control->DestinationPage = moved(control->DestinationPage);
    }
  }
  // The root page's link into the set.
  const PAGE_RECORD* root = PageAt(0);
  for (UINT32 i = 0; root != nullptr && i < root->ControlCount; ++i) {
    CONTROL_RECORD* link = ControlAtOffset(root->ControlOffsets[i]);
    if (link != nullptr && link->Handle == state_.Handle && link->Type == CONTROL_TYPE_SUBMENU &&
        !HeldBySetPage(root->ControlOffsets[i])) {
      link->DestinationPage = moved(link->DestinationPage);
    }
  }
}

// Whether one of the set's pages holds the control record at `offset` (a record of a link
// the root page lost may have been taken by a new control).
bool FormSetParser::HeldBySetPage(UINT32 offset) {
  const UINT32 pages = PageCount();
  for (UINT32 number = 1; number < pages; ++number) {
    const PAGE_RECORD* page = PageAt(number);
    if (page == nullptr || page->Handle != state_.Handle) continue;
    for (UINT32 i = 0; i < page->ControlCount; ++i) {
      if (page->ControlOffsets[i] == offset) return true;
    }
  }
  return false;
}

const UINT8* FormSetParser::ParseFormStatements(const UINT8* formOp, FormState* form) {
  PoolVector<UINT8> scopes;
  if (!scopes.Push(OpCode(formOp))) {
    state_.Result = EFI_OUT_OF_RESOURCES;
    return nullptr;
  }
  const UINT8* op = NextOp(formOp);
  while (op < end_) {
    const UINT8 code = OpCode(op);
    if (code == kEnd) {
      const UINT8 popped = scopes.Count() != 0 ? scopes.Back() : 0;
      scopes.Pop();
      if (IsConditionScope(popped) && form->ChainDepth != 0 && --form->ChainDepth == 0) form->ChainStart = nullptr;
      op = NextOp(op);
      if (popped == kForm || popped == kFormMap || scopes.Count() == 0) return op;
      continue;
    }
    EFI_STATUS status = EFI_SUCCESS;
    bool enterScope = OpensScope(op);
    switch (code) {
      case kSuppressIf:
      case kGrayOutIf:
      case kDisableIf:
        if (form->ChainDepth++ == 0) form->ChainStart = state_.Condition != nullptr ? state_.Condition : op;
        break;
      case kInconsistentIf:
      case kNoSubmitIf: {
        if (form->ChainDepth++ == 0) form->ChainStart = state_.Condition != nullptr ? state_.Condition : op;
        CONTROL_RECORD check = {};
        check.Type = code == kInconsistentIf ? CONTROL_TYPE_INCONSISTENT_IF : CONTROL_TYPE_NO_SUBMIT_IF;
        check.ConditionChain = reinterpret_cast<UINTN>(op);
        check.DestinationPage = kNoDestinationPage;
        status = AppendControl(check, nullptr, form, false);
        break;
      }
      case kLocked: {
        form->Locked = true;
        CONTROL_RECORD locked = {};
        locked.Opcode = reinterpret_cast<UINTN>(op);
        locked.DestinationPage = kNoDestinationPage;
        status = AppendControl(locked, nullptr, form, false);
        break;
      }
      case kModalTag:
        reinterpret_cast<PAGE_RECORD*>(form->Page.Data)->Flags |= PAGE_FLAG_MODAL;
        break;
      case kVarStore:
      case kVarStoreNameValue:
      case kVarStoreEfi:
        status = AddVarStoreRecord(op);
        break;
      case kRule: {
        CONTROL_RECORD rule = {};
        rule.Type = CONTROL_TYPE_RULE;
        rule.QuestionId = Field<UINT8>(op, 2);
        rule.Opcode = reinterpret_cast<UINTN>(op);
        rule.DestinationPage = kNoDestinationPage;
        // A rule's chain is its own expression.
        form->ChainStart = op + 3;
        status = AppendControl(rule, nullptr, form, false);
        enterScope = false;
        break;
      }
      default: {
        // Subtitles, texts and every question make controls; other statements are skipped.
        if (code != kSubtitle && code != kText && !IsQuestionOpcode(code)) break;
        static constexpr struct {
          UINT8 Opcode;
          UINT16 Type;
        } kTypes[] = {{kSubtitle, CONTROL_TYPE_SUBTITLE},
                      {kText, CONTROL_TYPE_TEXT},
                      {kOneOf, CONTROL_TYPE_POPUP},
                      {kCheckBox, CONTROL_TYPE_POPUP},
                      {kNumeric, CONTROL_TYPE_NUMERIC},
                      {kPassword, CONTROL_TYPE_PASSWORD},
                      {kAction, CONTROL_TYPE_ACTION},
                      {kResetButton, CONTROL_TYPE_RESET_BUTTON},
                      {kRef, CONTROL_TYPE_SUBMENU},
                      {kDate, CONTROL_TYPE_DATE},
                      {kTime, CONTROL_TYPE_TIME},
                      {kString, CONTROL_TYPE_STRING},
                      {kOrderedList, CONTROL_TYPE_ORDERED_LIST}};
        UINT16 type = 0;
        for (const auto& entry : kTypes) {
          if (entry.Opcode == code) type = entry.Type;
        }
        status = MakeControl(op, type, form);
        // A subtitle's statements belong to the form; every other statement's scope is its own.
        const bool subtitleWithStatements = code == kSubtitle && OpensScope(op) && OpCode(NextOp(op)) != kEnd;
        if (OpensScope(op) && !subtitleWithStatements) {
          const UINT8* after = SkipScope(op);
          for (const UINT8* p = NextOp(op); p < after; p = NextOp(p)) ++form->ScopedCount;
          op = after;
          if (EFI_ERROR(status)) {
            state_.Result = status;
            return nullptr;
          }
          continue;
        }
        break;
      }
    }
    if (EFI_ERROR(status)) {
      state_.Result = status;
      return status == EFI_ABORTED ? end_ : nullptr;
    }
    if (code == kRule) {
      const UINT8* after = SkipScope(op);
      for (const UINT8* p = NextOp(op); p < after; p = NextOp(p)) ++form->ScopedCount;
      op = after;
      continue;
    }
    if (enterScope && !scopes.Push(code)) {
      state_.Result = EFI_OUT_OF_RESOURCES;
      return nullptr;
    }
    op = NextOp(op);
  }
  return op;
}

EFI_STATUS FormSetParser::AppendControl(const CONTROL_RECORD& base, const QuestionInfo* info, FormState* form,
                                        bool refreshEvent) {
  CONTROL_RECORD record = base;
  record.Handle = state_.Handle;
  record.PageNumber = form->PageNumber;
  record.Flags |= CONTROL_FLAG_VALID;
  if (form->Locked) record.Flags |= CONTROL_FLAG_READ_ONLY;
  record.ScopedOpcodeCount = form->ScopedCount;
  if (record.ConditionChain == 0) {
    const UINT8* chain = state_.Condition != nullptr ? state_.Condition : form->ChainStart;
    record.ConditionChain = reinterpret_cast<UINTN>(chain);
  }
  UINT16 d = info != nullptr ? info->Width : 0;
  UINT8 k = 0;
  if (info != nullptr && (d == 1 || d == 2 || d == 4 || d == 8)) {
    k = static_cast<UINT8>(info->PerStore.Count() > 255 ? 255 : info->PerStore.Count());
  }
  record.ValueSize = d;
  record.DefaultSize = d;
  record.PerStoreDefaultCount = k;
  const UINTN size = ControlRecordSize(d, k);
  auto* bytes = static_cast<UINT8*>(PoolAllocZero(size));
  if (bytes == nullptr) return EFI_OUT_OF_RESOURCES;
  memcpy(bytes, &record, sizeof(record));
  if (info != nullptr && d != 0) {
    UINT8* at = bytes + sizeof(record);
    const UINT8* manufacturing = d <= 8 ? info->Manufacturing : info->LongManufacturing.Data;
    const UINT8* standard = d <= 8 ? info->Standard : info->LongStandard.Data;
    if (manufacturing != nullptr)
      memcpy(at, manufacturing, d <= 8 ? d : (info->LongManufacturing.Used < d ? info->LongManufacturing.Used : d));
    if (standard != nullptr)
      memcpy(at + d, standard, d <= 8 ? d : (info->LongStandard.Used < d ? info->LongStandard.Used : d));
    at += 2 * UINTN{d};
    for (UINT8 i = 0; i < k; ++i) {
      memcpy(at, &info->PerStore[i].StoreId, 2);
      memcpy(at + 2, info->PerStore[i].Value, d);
      at += d + 2;
    }
  }
  auto* control = reinterpret_cast<CONTROL_RECORD*>(bytes);
  if (control->Type == CONTROL_TYPE_POPUP && OpCode(control->OpcodeBytes()) == kCheckBox) {
    control->Type = ClassifyCheckbox(control);
  }
  if (form->FormMap && control->OpcodeBytes() != nullptr && IsQuestionOpcode(OpCode(control->OpcodeBytes())) &&
      OpensScope(control->OpcodeBytes())) {
    const UINT8* op = control->OpcodeBytes();
    const UINT8* after = SkipScope(op);
    for (const UINT8* p = NextOp(op); p < after; p = NextOp(p)) {
      if (OpCode(p) == kMap || OpCode(p) == kRead || OpCode(p) == kWrite)
        control->Flags |= CONTROL_FLAG_STORAGE_EXPRESSION;
    }
  }
  EFI_STATUS status = EFI_SUCCESS;
  if (refreshEvent) status = RegisterRefreshEvent(control);
  UINT32 offset = 0;
  if (!EFI_ERROR(status)) status = AppendControlRecordAt(bytes, size, &offset);
  IgnoreStatus(FreePoolAndClear(&bytes));
  if (EFI_ERROR(status)) return status;
  return AppendToOffsetList(&form->Page, &offset, sizeof(offset));
}

void FormSetParser::SetDefault(QuestionInfo* info, UINT16 storeId, const UINT8* bytes, UINT16 size) {
  const bool standard = storeId == kDefaultStoreForStandard;
  const bool manufacturing = storeId == kDefaultStoreForManufacturing;
  if (standard || manufacturing) {
    UINT8* small = standard ? info->Standard : info->Manufacturing;
    GrowBuffer& large = standard ? info->LongStandard : info->LongManufacturing;
    memset(small, 0, 8);
    memcpy(small, bytes, size < 8 ? size : 8);
    if (size > 8 && !EFI_ERROR(large.GrowBeyond(size, size + 1))) {
      memcpy(large.Data, bytes, size);
      large.Used = size;
    }
    (standard ? info->StandardSize : info->ManufacturingSize) = size;
  }
}

void FormSetParser::ParseQuestionDefaults(const UINT8* question, const UINT8* chainStart, QuestionInfo* info) {
  UINT8 refresh = 0;
  bool locked = false;
  UINT16 natural = 0;
  const UINT8* end = SkipScope(question);
  for (const UINT8* op = question; op < end; op = NextOp(op)) {
    switch (OpCode(op)) {
      case kOneOf:
      case kNumeric:
        if (op != question) break;
        info->Slot = ResolveVarStoreSlot(QuestionVarStoreId(op), op);
        info->Offset = QuestionVarStoreInfo(op);
        info->QuestionFlags = QuestionFlags(op);
        natural = static_cast<UINT16>(1u << (OpcodeFlags(op) & 0x03));
        if (OpCode(op) == kNumeric) refresh = 0;
        break;
      case kCheckBox:
        if (op != question) break;
        info->Slot = ResolveVarStoreSlot(QuestionVarStoreId(op), op);
        info->Offset = QuestionVarStoreInfo(op);
        info->QuestionFlags = QuestionFlags(op);
        natural = 1;
        refresh = 0;
        if ((OpcodeFlags(op) & 0x01) != 0) info->Standard[0] = 1, info->StandardSize = 1;
        if ((OpcodeFlags(op) & 0x02) != 0) info->Manufacturing[0] = 1, info->ManufacturingSize = 1;
        break;
      case kPassword:
      case kString:
      case kDate:
      case kTime:
      case kOrderedList:
        if (op != question) break;
        info->Slot = ResolveVarStoreSlot(QuestionVarStoreId(op), op);
        info->Offset = QuestionVarStoreInfo(op);
        info->QuestionFlags = QuestionFlags(op);
        if ((OpCode(op) == kDate || OpCode(op) == kTime) && (OpcodeFlags(op) & 0x30) == 0x10) refresh = 5;
        if (OpCode(op) == kOrderedList) natural = Field<UINT8>(op, 13);
        break;
      case kOneOfOption: {
        const UINT8 flags = Field<UINT8>(op, 4);
        UINT8 value[8] = {};
        UINT16 size = 0;
        const UINTN available = OpLength(op) > 6 ? OpLength(op) - 6 : 0;
        StoreIfrTypedValue(Field<UINT8>(op, 5), op + 6, available < 8 ? available : 8, &size, value, nullptr);
        if ((flags & kOptionDefault) != 0) SetDefault(info, kDefaultStoreForStandard, value, size);
        if ((flags & kOptionDefaultManufacturing) != 0) SetDefault(info, kDefaultStoreForManufacturing, value, size);
        break;
      }
      case kLocked:
        locked = true;
        break;
      case kAction:
        if (op != question) break;
        info->Slot = ResolveVarStoreSlot(QuestionVarStoreId(op), op);
        info->QuestionFlags = QuestionFlags(op);
        if (GetSuppressIfEqIdValue(chainStart, question) == kActionRefreshMarker) refresh = 1;
        break;
      case kRef:
        if (op == question) info->QuestionFlags = QuestionFlags(op);
        break;
      case kNoSubmitIf:
        info->HasNoSubmitIf = true;
        break;
      case kInconsistentIf:
        info->HasInconsistentIf = true;
        break;
      case kRefresh: {
        const UINTN ticks = UINTN{Field<UINT8>(op, 2)} * kRefreshTicksPerSecond;
        refresh = static_cast<UINT8>(ticks > 255 ? 255 : ticks);
        break;
      }
      case kDefault: {
        const UINT16 storeId = Field<UINT16>(op, 2);
        const UINT8 type = Field<UINT8>(op, 4);
        if (OpensScope(op) && type > IFR_VALUE_BUFFER) {
          info->Flags |= CONTROL_FLAG_DEFAULT_BY_EXPRESSION;
          break;
        }
        UINT16 size = type == IFR_VALUE_BUFFER ? static_cast<UINT16>(OpLength(op) > 5 ? OpLength(op) - 5 : 0)
                      : type == IFR_VALUE_REF  ? 22
                                               : 0;
        UINT8 value[128] = {};
        const UINTN available = OpLength(op) > 5 ? OpLength(op) - 5 : 0;
        StoreIfrTypedValue(type, op + 5, available, &size, value, op);
        if (size == 0 && type == IFR_TYPE_OTHER) {
          info->Flags |= CONTROL_FLAG_DEFAULT_BY_EXPRESSION;
        } else {
          // A buffer or a reference keeps its own size: an ordered list's natural width counts
          // its entries, not their bytes.
          if (type != IFR_VALUE_BUFFER && type != IFR_VALUE_REF && natural != 0) size = natural;
          SetDefault(info, storeId, value, size);
        }
        QuestionInfo::StoreDefault entry = {storeId, {}};
        memcpy(entry.Value, value, 8);
        if (!info->PerStore.Push(entry)) DebugPrint("setup: no room for a per-store default\n");
        break;
      }
      case kRefreshId:
        gRefreshEventGuid = GuidAt(op, 2);
        info->Flags |= CONTROL_FLAG_REFRESH_EVENT;
        break;
      default:
        break;
    }
  }
  info->Width = natural;
  info->Flags |= static_cast<UINT32>(refresh) << 8;
  if ((info->QuestionFlags & kQuestionReadOnly) != 0 || locked) info->Flags |= CONTROL_FLAG_READ_ONLY;
  if ((info->QuestionFlags & kQuestionCallback) != 0) info->Flags |= CONTROL_FLAG_INTERACTIVE;
  if ((info->QuestionFlags & kQuestionResetRequired) != 0) info->Flags |= CONTROL_FLAG_RESET_REQUIRED;
  VARIABLE_RECORD* variable = info->Slot != 0 ? GetVariableRecord(info->Slot) : nullptr;
  if (variable != nullptr && variable->Flags != 0) {
    variable->StorageInfo = info->Offset;
    if (variable->Name[0] == 0) {
      CHAR16* name = GetLocalizedString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(state_.Handle)),
                                        info->Offset, nullptr);
      if (name != nullptr) {
        for (UINTN i = 0; i + 1 < kVariableNameChars && name[i] != 0; ++i) variable->Name[i] = name[i];
        IgnoreStatus(FreePoolAndClear(&name));
      }
    }
  }
}

EFI_STATUS FormSetParser::MakeControl(const UINT8* op, UINT16 type, FormState* form) {
  CONTROL_RECORD record = {};
  record.Type = type;
  record.Opcode = reinterpret_cast<UINTN>(op);
  record.PromptStringId = Field<UINT16>(op, 2);
  record.HelpStringId = Field<UINT16>(op, 4);
  if (IsQuestionOpcode(OpCode(op))) record.QuestionId = QuestionId(op);
  record.DestinationPage = kNoDestinationPage;
  if (OpCode(op) == kRef) {
    record.DestinationPage = FindPageOfFormId(Field<UINT16>(op, 13));
    if (OpLength(op) > 16) record.RefQuestionId = Field<UINT16>(op, 15);
  }
  const UINT8* after = SkipScope(op);
  for (const UINT8* p = NextOp(op); p < after; p = NextOp(p)) {
    if (OpCode(p) == kVarStoreDevice) record.DevicePathStringId = Field<UINT16>(p, 2);
  }
  const UINT8* chain = state_.Condition != nullptr ? state_.Condition : form->ChainStart;
  QuestionInfo info;
  ParseQuestionDefaults(op, chain, &info);
  record.VariableSlot = info.Slot;
  record.Flags = info.Flags;
  RETURN_IF_ERROR(AppendControl(record, &info, form, (info.Flags & CONTROL_FLAG_REFRESH_EVENT) != 0));
  if (info.HasInconsistentIf) RETURN_IF_ERROR(MakeCheckRecords(op, record.QuestionId, kInconsistentIf, form));
  if (info.HasNoSubmitIf) RETURN_IF_ERROR(MakeCheckRecords(op, record.QuestionId, kNoSubmitIf, form));
  return EFI_SUCCESS;
}

EFI_STATUS FormSetParser::MakeCheckRecords(const UINT8* question, UINT16 questionId, UINT8 checkOpcode,
                                           FormState* form) {
  const UINT8* end = SkipScope(question);
  // Each check starts a chain of its own, outside the form-set condition.
  const UINT8* savedCondition = state_.Condition;
  state_.Condition = nullptr;
  EFI_STATUS status = EFI_SUCCESS;
  for (const UINT8* op = NextOp(question); op < end && !EFI_ERROR(status); op = NextOp(op)) {
    if (OpCode(op) != checkOpcode) continue;
    CONTROL_RECORD check = {};
    check.Type = checkOpcode == kInconsistentIf ? CONTROL_TYPE_INCONSISTENT_IF : CONTROL_TYPE_NO_SUBMIT_IF;
    check.QuestionId = questionId;
    check.ConditionChain = reinterpret_cast<UINTN>(op);
    check.DestinationPage = kNoDestinationPage;
    status = AppendControl(check, nullptr, form, false);
  }
  state_.Condition = savedCondition;
  return status;
}

}  // namespace

bool IsWalkableFormsPackage(const UINT8* package, UINTN size) {
  if (package == nullptr || size < sizeof(EFI_HII_PACKAGE_HEADER)) return false;
  EFI_HII_PACKAGE_HEADER header;
  memcpy(&header, package, sizeof(header));
  if (header.Type() != EFI_HII_PACKAGE_FORMS || header.Length() < sizeof(header) || header.Length() > size)
    return false;
  return ValidateIfrOpcodes(package + sizeof(header), header.Length() - sizeof(header));
}

EFI_STATUS AppendRootLink(UINT64 handle, UINT16 destination, const UINT8* ref) {
  GrowBuffer& root = gParseTables.RootPage;
  if (root.Data == nullptr) {
    const PAGE_RECORD empty = {};
    RETURN_IF_ERROR(AppendToOffsetList(&root, &empty, sizeof(empty)));
  }
  // A form set coming back takes the place its link had.
  const auto* rootPage = reinterpret_cast<const PAGE_RECORD*>(root.Data);
  for (UINT32 i = 0; gRebuildingFormSet && i < rootPage->ControlCount; ++i) {
    CONTROL_RECORD* old = ControlAtOffset(rootPage->ControlOffsets[i]);
    if (old == nullptr || old->Handle != kRemovedFormSet || old->Type != CONTROL_TYPE_SUBMENU) continue;
    old->Handle = handle;
    old->DestinationPage = destination;
    old->Opcode = reinterpret_cast<UINTN>(ref);
    return EFI_SUCCESS;
  }
  const UINT32 zero = 0;
  RETURN_IF_ERROR(AppendToOffsetList(&root, &zero, sizeof(zero)));
  if (gRootLinkCount == 7) RETURN_IF_ERROR(AppendToOffsetList(&root, &zero, sizeof(zero)));
  CONTROL_RECORD link = {};
  link.Handle = handle;
  link.Type = CONTROL_TYPE_SUBMENU;
  link.DestinationPage = destination;
  link.Flags = CONTROL_FLAG_VALID;
  link.Opcode = reinterpret_cast<UINTN>(ref);
  UINT32 offset = 0;
  RETURN_IF_ERROR(AppendControlRecordAt(&link, sizeof(link), &offset));
  RETURN_IF_ERROR(AppendToOffsetList(&root, &offset, sizeof(offset)));
  ++gRootLinkCount;
  return EFI_SUCCESS;
}

EFI_STATUS ParseFormSet(FORM_SET_ENTRY* entry) {
  if (entry->Package == nullptr) return EFI_UNSUPPORTED;
  EFI_HII_PACKAGE_HEADER header;
  memcpy(&header, entry->Package, sizeof(header));
  if (header.Type() != EFI_HII_PACKAGE_FORMS) return EFI_UNSUPPORTED;
  // Checked once, here: every later walk over these opcodes relies on it.
  if (!IsWalkableFormsPackage(entry->Package, header.Length())) {
    DebugPrint("setup: a forms package of %u bytes cannot be walked; skipped\n", header.Length());
    return EFI_VOLUME_CORRUPTED;
  }
  const UINT8* begin = entry->Package + sizeof(header);
  const UINT8* end = entry->Package + header.Length();
  // FORM_MAP opcodes carry at least one method.
  for (const UINT8* op = begin; op < end; op = NextOp(op)) {
    if (OpCode(op) == kFormMap && OpLength(op) < 22) return EFI_INVALID_PARAMETER;
  }
  if (!gParseTables.Active) RETURN_IF_ERROR(StartParseTables());
  FormSetParser parser(entry, begin, end);
  const EFI_STATUS status = parser.Run();
  if (status == EFI_SUCCESS || status == EFI_ABORTED) entry->Loaded = 1;
  return status;
}

UINT16 ClassifyCheckbox(const CONTROL_RECORD* control) {
  const UINT8* op = control->OpcodeBytes();
  if (op == nullptr || !OpensScope(op)) return CONTROL_TYPE_CHECKBOX;
  const UINT8* end = SkipScope(op);
  for (const UINT8* p = NextOp(op); p < end; p = NextOp(p)) {
    if (OpCode(p) == kGuid && GuidAt(p, 2) == kMarkedCheckboxGuid) return CONTROL_TYPE_MARKED_CHECKBOX;
  }
  return CONTROL_TYPE_CHECKBOX;
}

BOOLEAN FindSetupVariableSlot(const EFI_GUID* vendorGuid, UINT32* slot) {
  const UINT32 count = VariableCount();
  for (UINT32 i = 0; i < count; ++i) {
    const VARIABLE_RECORD* variable = GetVariableRecord(i);
    if (variable == nullptr || !(variable->Guid == *vendorGuid)) continue;
    static constexpr CHAR16 kUpper[kVariableNameChars] = {u'S', u'e', u't', u'u', u'p'};
    static constexpr CHAR16 kLower[kVariableNameChars] = {u's', u'e', u't', u'u', u'p'};
    if (SameName(variable->Name, kUpper) || SameName(variable->Name, kLower)) {
      *slot = i;
      return TRUE;
    }
  }
  return FALSE;
}

UINT16 FindOrAddPageIdRecord(const EFI_GUID* guid, UINT16 formSetClass, UINT16 subClass) {
  const TableView view = PageIdTable();
  const UINT32 count = view.Count();
  for (UINT32 i = 0; i < count; ++i) {
    const PAGE_ID_RECORD* record = GetPageIdRecord(i);
    if (record != nullptr && record->FormSetGuid == *guid && record->Class == formSetClass &&
        record->SubClass == subClass) {
      return static_cast<UINT16>(i);
    }
  }
  const PAGE_ID_RECORD record = {*guid, formSetClass, subClass};
  if (EFI_ERROR(AppendPageIdRecord(&record))) return 0;
  return static_cast<UINT16>(count);
}
