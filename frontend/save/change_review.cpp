#include "frontend/save/change_review.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/forms/expr/conditions.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/values/special_controls.h"
#include "frontend/model/setup_entry.h"
#include "frontend/save/event_log.h"
#include "platform/base/owners.h"
#include "platform/protocols/setup_variables.h"
#include "platform/runtime/services.h"
#include "string_ids.h"

PENDING_LOG gPendingLog;

namespace {

// Only the board's own form sets are reviewed; other drivers' forms keep their own ways.
constexpr EFI_GUID kReviewedFormSets[] = {
    kSetupFormSetGuid,
    {0xB04535E3, 0x3004, 0x4946, {0x9E, 0xB7, 0x14, 0x94, 0x28, 0x98, 0x30, 0x53}},
};
// Forms whose values are readings, lists or actions rather than settings.
constexpr UINT16 kExcludedForms[] = {10075, 10005, 10074, 10039, 10025, 10022, 10023, 10024, 10252, 10268};
constexpr UINT32 kDefaultParentFlag = 0x20;
// The one default-parent form that does hold settings.
constexpr UINT16 kDefaultParentSettingsForm = 0x7000;
constexpr UINT64 kRemovedPageHandle = ~UINT64{0};

constexpr UINT8 kNumericDisplayMask = 0x30;
constexpr UINT8 kNumericDisplaySignedDecimal = 0x00;
constexpr UINT8 kNumericDisplayHex = 0x20;
constexpr UINTN kMaxNumberBytes = 8;

EFI_HII_HANDLE HandleOf(UINT64 handle) { return reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle)); }

bool IsReviewedPage(const PAGE_RECORD& page) {
  if (page.Handle == 0 || page.Handle == kRemovedPageHandle || page.FormId == 0) return false;
  if ((page.Flags & kDefaultParentFlag) != 0 && page.FormId != kDefaultParentSettingsForm) return false;
  for (const UINT16 form : kExcludedForms) {
    if (page.FormId == form) return false;
  }
  const PAGE_ID_RECORD* id = GetPageIdRecord(page.PageIdIndex);
  if (id == nullptr) return false;
  for (const EFI_GUID& guid : kReviewedFormSets) {
    if (memcmp(&id->FormSetGuid, &guid, sizeof(guid)) == 0) return true;
  }
  return false;
}

bool IsReviewedControl(const CONTROL_RECORD& control) {
  switch (control.Type) {
    case CONTROL_TYPE_POPUP:
    case CONTROL_TYPE_CHECKBOX:
    case CONTROL_TYPE_NUMERIC:
    case CONTROL_TYPE_STRING:
      break;
    default:
      return false;
  }
  if (control.OpcodeBytes() == nullptr) return false;
  const UINT8 state = EvaluateControlConditions(&control);
  if (state != CONTROL_STATE_SHOWN && state != CONTROL_STATE_GREYED) return false;
  return GetSpecialControlIndex(&control, nullptr) == kNotSpecial;
}

// Where a question keeps its value.
struct QUESTION_PLACE {
  UINT32 Slot;
  UINTN Offset;
  UINTN Width;
};

QUESTION_PLACE PlaceOf(const CONTROL_RECORD& control) {
  const UINT8* op = control.OpcodeBytes();
  return {control.VariableSlot, GetIfrVarOffset(op), GetIfrStorageWidth(op)};
}

// Bytes of the values at entry; FALSE (nothing copied) when they lie outside the slot's copy.
bool ReadSnapshot(const QUESTION_PLACE& place, void* buffer) {
  if (gReviewCache.buffers == nullptr || place.Slot >= gReviewCache.count) return false;
  const auto* bytes = static_cast<const UINT8*>(gReviewCache.buffers[place.Slot]);
  const UINTN size = gReviewCache.sizes[place.Slot];
  if (bytes == nullptr || place.Offset > size || place.Width > size - place.Offset) return false;
  memcpy(buffer, bytes + place.Offset, place.Width);
  return true;
}

UINT64 ReadNumber(const QUESTION_PLACE& place, bool fromSnapshot) {
  UINT64 value = 0;
  QUESTION_PLACE bounded = place;
  if (bounded.Width > kMaxNumberBytes) bounded.Width = kMaxNumberBytes;
  if (bounded.Width == 0) return 0;
  if (fromSnapshot) {
    if (!ReadSnapshot(bounded, &value)) value = 0;
  } else if (EFI_ERROR(ReadCachedValue(bounded.Slot, bounded.Offset, bounded.Width, &value, FALSE))) {
    value = 0;
  }
  return value;
}

// The option's text without colour escapes; an empty text for an option without one.
CHAR16* OptionText(EFI_HII_HANDLE handle, const UINT16* ids, const UINT64* values, UINTN count, UINT64 value) {
  UINTN index = 0;
  for (UINTN i = 0; i < count; ++i) {
    if (values[i] == value) {
      index = i;
      break;
    }
  }
  if (count == 0) return DuplicateString(u"");
  PoolPtr<CHAR16> text(GetLocalizedString(handle, ids[index], nullptr));
  return StripColorEscapes(text ? text.Get() : u"");
}

struct VALUE_TEXTS {
  PoolPtr<CHAR16> Old;
  PoolPtr<CHAR16> New;
};

bool OptionTexts(const CONTROL_RECORD& control, VALUE_TEXTS* texts) {
  EFI_HII_HANDLE handle = HandleOf(control.Handle);
  PoolPtr<UINT16> ids;
  PoolPtr<UINT64> values;
  UINTN count = 0;
  UINT8 interactive = 0;
  UINT16 questionId = 0;
  if (EFI_ERROR(GetControlOptionList(&control, &handle, ids.Out(), values.Out(), &count, &interactive, &questionId))) {
    return false;
  }
  const QUESTION_PLACE place = PlaceOf(control);
  texts->New.Reset(OptionText(handle, ids.Get(), values.Get(), count, ReadNumber(place, false)));
  texts->Old.Reset(OptionText(handle, ids.Get(), values.Get(), count, ReadNumber(place, true)));
  return texts->New && texts->Old;
}

bool NumberTexts(const CONTROL_RECORD& control, VALUE_TEXTS* texts) {
  const UINT8* op = control.OpcodeBytes();
  const QUESTION_PLACE place = PlaceOf(control);
  const UINT8 display = ifr::OpcodeFlags(op) & kNumericDisplayMask;
  const UINT32 base = display == kNumericDisplayHex ? 16 : 10;
  const bool isSigned = display == kNumericDisplaySignedDecimal;
  const auto width = static_cast<UINT8>(place.Width > kMaxNumberBytes ? kMaxNumberBytes : place.Width);
  texts->New.Reset(FormatNumberText(base, ReadNumber(place, false), width, isSigned));
  texts->Old.Reset(FormatNumberText(base, ReadNumber(place, true), width, isSigned));
  return texts->New && texts->Old;
}

bool StringTexts(const CONTROL_RECORD& control, VALUE_TEXTS* texts) {
  const QUESTION_PLACE place = PlaceOf(control);
  // Whole characters, and one more that stays 0 for the terminator.
  const UINTN bytes = place.Width / 2 * 2 + 2;
  const QUESTION_PLACE read = {place.Slot, place.Offset, bytes - 2};
  PoolPtr<CHAR16> current(static_cast<CHAR16*>(PoolAllocZero(bytes)));
  PoolPtr<CHAR16> entry(static_cast<CHAR16*>(PoolAllocZero(bytes)));
  if (!current || !entry) return false;
  if (read.Width != 0) {
    if (EFI_ERROR(ReadCachedValue(read.Slot, read.Offset, read.Width, current.Get(), FALSE))) {
      memset(current.Get(), 0, bytes);
    }
    if (!ReadSnapshot(read, entry.Get())) memset(entry.Get(), 0, bytes);
  }
  texts->New.Reset(StripColorEscapes(current.Get()));
  texts->Old.Reset(StripColorEscapes(entry.Get()));
  return texts->New && texts->Old;
}

CHAR16* PromptOf(const CONTROL_RECORD& control) {
  const UINT16 id = GetIfrPromptToken(control.OpcodeBytes());
  CHAR16* prompt = nullptr;
  if (id != 0 && id != 0xFFFF) prompt = GetLocalizedString(HandleOf(control.Handle), id, nullptr);
  if (prompt == nullptr) return DuplicateString(u"");
  TrimSpaces(prompt);
  return prompt;
}

bool ValueTextsOf(const CONTROL_RECORD& control, VALUE_TEXTS* texts) {
  switch (control.Type) {
    case CONTROL_TYPE_POPUP:
    case CONTROL_TYPE_CHECKBOX:
      return OptionTexts(control, texts);
    case CONTROL_TYPE_NUMERIC:
      return NumberTexts(control, texts);
    default:
      return StringTexts(control, texts);
  }
}

// The control's line when its shown value changed; NULL when it did not (or on a failure,
// which leaves the control out).
CHAR16* ChangeLineOf(const CONTROL_RECORD& control) {
  VALUE_TEXTS texts;
  const bool ok = ValueTextsOf(control, &texts);
  if (!ok || CompareString(texts.Old.Get(), texts.New.Get()) == 0) return nullptr;
  PoolPtr<CHAR16> prompt(PromptOf(control));
  if (!prompt) return nullptr;
  return FormatChangeLine(prompt.Get(), texts.Old.Get(), texts.New.Get());
}

EFI_STATUS CollectPage(UINT32 pageNumber, CChangeLines* lines) {
  UINT32 count = 0;
  RETURN_IF_ERROR(GetPageControlCount(pageNumber, &count));
  for (UINT32 i = 0; i < count; ++i) {
    CONTROL_RECORD* control = nullptr;
    if (EFI_ERROR(GetPageControl(pageNumber, i, &control)) || control == nullptr) continue;
    if (!IsReviewedControl(*control)) continue;
    CHAR16* line = ChangeLineOf(*control);
    if (line != nullptr && !lines->AddUnique(line)) return EFI_OUT_OF_RESOURCES;
  }
  return EFI_SUCCESS;
}

EFI_STATUS MakePendingLog(const CChangeLines& lines) {
  FreePendingLog();
  if (lines.Count() == 0) return EFI_SUCCESS;
  EFI_TIME time = {};
  if (EFI_ERROR(gRT->GetTime(&time, nullptr))) time = {};
  RETURN_IF_ERROR(BuildEventLog(time, lines, &gPendingLog.Text, &gPendingLog.Size));
  gPendingLog.HasChanges = true;
  return EFI_SUCCESS;
}

EFI_STATUS AddNoChangesLine(CChangeLines* shown) {
  PoolPtr<CHAR16> text(GetLocalizedString(EngineStringsHandle(), Str::NoChangesMade, nullptr));
  return text && shown->AddCopy(text.Get()) ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

}  // namespace

void FreePendingLog() {
  IgnoreStatus(FreePoolAndClear(&gPendingLog.Text));
  gPendingLog.Size = 0;
  gPendingLog.HasChanges = false;
}

bool IsListedSetting(const CONTROL_RECORD& control) { return IsReviewedControl(control); }

bool CurrentSettingTexts(const CONTROL_RECORD& control, CHAR16** prompt, CHAR16** value) {
  VALUE_TEXTS texts;
  const bool ok = ValueTextsOf(control, &texts);
  PoolPtr<CHAR16> shownPrompt(PromptOf(control));
  if (!ok || !shownPrompt) return false;
  *prompt = shownPrompt.Release();
  *value = texts.New.Release();
  return true;
}

EFI_STATUS CollectChangedSettings(CChangeLines* lines) {
  // The variable offsets of name/value questions are resolved through the current page.
  const UINT32 shownPage = gCurrentPage;
  EFI_STATUS status = EFI_SUCCESS;
  for (UINT32 number = 0; number < PageCount() && !EFI_ERROR(status); ++number) {
    const PAGE_RECORD* page = PageAt(number);
    if (page == nullptr || !IsReviewedPage(*page)) continue;
    gCurrentPage = number;
    status = CollectPage(number, lines);
  }
  gCurrentPage = shownPage;
  RETURN_IF_ERROR(status);
  return MakePendingLog(*lines);
}

EFI_STATUS FillChangeReviewLines(CChangeLines* shown) {
  shown->Clear();
  CChangeLines collected;
  RETURN_IF_ERROR(CollectChangedSettings(&collected));
  if (collected.Count() == 0) return AddNoChangesLine(shown);
  for (UINT32 i = 0; i < collected.Count() && i < kMaxListedLines; ++i) {
    if (!shown->AddCopy(collected.At(i))) return EFI_OUT_OF_RESOURCES;
  }
  return EFI_SUCCESS;
}

EFI_STATUS FillLastModifiedLines(CChangeLines* shown) {
  shown->Clear();
  CChangeLines stored;
  const EFI_STATUS status = ReadEventLog(&stored);
  if (status == EFI_OUT_OF_RESOURCES) return status;
  if (EFI_ERROR(status) || stored.Count() == 0) return AddNoChangesLine(shown);
  for (UINT32 i = 0; i < stored.Count() && i < kMaxListedLines; ++i) {
    if (!shown->AddCopy(stored.At(i))) return EFI_OUT_OF_RESOURCES;
  }
  return EFI_SUCCESS;
}

CHAR16* FormatNumberText(UINT32 base, UINT64 value, UINT8 width, bool isSigned) {
  if (width == 0 || width > kMaxNumberBytes) width = kMaxNumberBytes;
  const UINT32 bits = width * 8U;
  if (bits < 64) value &= (UINT64{1} << bits) - 1;
  bool negative = false;
  if (isSigned && base != 16 && ((value >> (bits - 1)) & 1) != 0) {
    negative = true;
    // The magnitude of a two's-complement value of `bits` bits.
    value = bits < 64 ? (UINT64{1} << bits) - value : ~value + 1;
  }
  // 20 digits of a 64-bit value, a sign and the terminator.
  CHAR16 digits[24];
  UINTN at = sizeof(digits) / sizeof(digits[0]);
  digits[--at] = 0;
  const UINT64 radix = base == 16 ? 16 : 10;
  do {
    const auto digit = static_cast<UINT32>(value % radix);
    digits[--at] = static_cast<CHAR16>(digit < 10 ? u'0' + digit : u'a' + digit - 10);
    value /= radix;
  } while (value != 0);
  if (negative) digits[--at] = u'-';
  return DuplicateString(&digits[at]);
}

CHAR16* FormatChangeLine(const CHAR16* prompt, const CHAR16* oldText, const CHAR16* newText) {
  static constexpr CHAR16 kOpen[] = u" [";
  static constexpr CHAR16 kArrow[] = u"]->[";
  static constexpr CHAR16 kClose[] = u"]";
  const UINTN chars = StringLength(prompt) + StringLength(oldText) + StringLength(newText) + 2 + 4 + 1;
  auto* line = static_cast<CHAR16*>(PoolAlloc((chars + 1) * sizeof(CHAR16)));
  if (line == nullptr) return nullptr;
  line[0] = 0;
  AppendString(line, prompt);
  AppendString(line, kOpen);
  AppendString(line, oldText);
  AppendString(line, kArrow);
  AppendString(line, newText);
  AppendString(line, kClose);
  return line;
}

void TrimSpaces(CHAR16* text) {
  if (text == nullptr) return;
  UINTN length = StringLength(text);
  while (length > 0 && text[length - 1] == u' ') text[--length] = 0;
  UINTN lead = 0;
  while (text[lead] == u' ') ++lead;
  if (lead != 0) memmove(text, text + lead, (length - lead + 1) * sizeof(CHAR16));
}
