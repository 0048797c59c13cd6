#include "engine/core/boot/choices.h"

#include <string.h>

#include "engine/core/boot/boot_options.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/languages.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/legacy/legacy_device.h"
#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/values/special_controls.h"
#include "platform/base/owners.h"
#include "string_ids.h"

EFI_HII_HANDLE gBootOrderHiiHandle = nullptr;
EFI_HII_HANDLE gDriverOrderHiiHandle = nullptr;

namespace {

constexpr UINT8 kChoice16Bit = 0x01;
constexpr UINT8 kChoiceDefault = 0x10;
constexpr UINTN kChoiceStringAt = 2, kChoiceFlagsAt = 4, kChoiceTypeAt = 5, kChoiceValueAt = 6;
constexpr UINT8 kChoiceType16Bit = 0x01;
constexpr UINTN kMinChoiceLength = 8;
constexpr UINTN kVarStoreInfoAt = 10;

// One id per option, 0xFFFF while the option has none.
struct IdCache {
  UINT16* ids = nullptr;
  UINTN count = 0;
};
IdCache gBootNameIds;
IdCache gDriverNameIds;

EFI_HII_HANDLE HandleOf(const CONTROL_RECORD* control) {
  return reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(control->Handle));
}

// The choices are written over a copy of the question with room for them, which the record
// points at from then on and whose owner frees it with the record (the bytes it pointed at
// before stay the caller's). `Add` writes each choice from the template; an END closes the list.
class ChoiceWriter {
 public:
  // False when the form has no 16-bit template choice behind the question, or the copy
  // cannot be made.
  bool Open(CONTROL_RECORD* control, UINTN choices) {
    const UINT8* opcode = control->OpcodeBytes();
    if (opcode == nullptr || ifr::OpCode(opcode) != ifr::kOneOf) return false;
    if (!TakeTemplate(opcode)) return false;
    opcode_ = ExtendControlOpcodes(choices, control);
    if (opcode_ == nullptr) return false;
    at_ = opcode_ + ifr::OpLength(opcode_);
    left_ = choices;
    return true;
  }
  void Add(EFI_STRING_ID text, UINT16 value, bool isDefault) {
    if (left_ == 0) return;
    --left_;
    memcpy(at_, template_, length_);
    memcpy(at_ + kChoiceStringAt, &text, sizeof(text));
    at_[kChoiceFlagsAt] = static_cast<UINT8>(kChoice16Bit | (isDefault ? kChoiceDefault : 0));
    memcpy(at_ + kChoiceValueAt, &value, sizeof(value));
    at_ += length_;
  }
  void Close() {
    at_[0] = ifr::kEnd;
    at_[1] = static_cast<UINT8>((at_[1] & ifr::kScopeBit) | 2);
  }
  UINT8* Opcode() const { return opcode_; }

 private:
  // The choice that follows the question is the template. A question over a 16-bit list entry
  // whose form declares no choice of its own (its choices only exist at run time) gets a plain
  // 16-bit one.
  bool TakeTemplate(const UINT8* opcode) {
    const UINT8* choice = ifr::NextOp(opcode);
    if (ifr::OpCode(choice) == ifr::kOneOfOption) {
      length_ = ifr::OpLength(choice);
      if (length_ < kMinChoiceLength || length_ > kExtendedChoiceSize) return false;
      memcpy(template_, choice, length_);
      return true;
    }
    if (ifr::OpCode(choice) != ifr::kEnd || GetIfrStorageWidth(opcode) != sizeof(UINT16)) return false;
    length_ = kMinChoiceLength;
    memset(template_, 0, sizeof(template_));
    template_[0] = ifr::kOneOfOption;
    template_[1] = static_cast<UINT8>(kMinChoiceLength);
    template_[kChoiceTypeAt] = kChoiceType16Bit;
    return true;
  }

  UINT8 template_[kExtendedChoiceSize] = {};
  UINTN length_ = 0;
  UINT8* opcode_ = nullptr;
  UINT8* at_ = nullptr;
  UINTN left_ = 0;
};

// The text under the id in every language; a refusal keeps the id as it was.
EFI_STRING_ID SetNameText(EFI_HII_HANDLE handle, EFI_STRING_ID id, const CHAR16* text) {
  const EFI_STRING_ID set = SetHiiStringAllLanguages(handle, id, text);
  return set != kNoStringId ? set : id;
}

EFI_STRING_ID DisabledText(EFI_HII_HANDLE handle) {
  PoolPtr<CHAR16> text(GetLocalizedString(EngineStringsHandle(), Str::Disabled, nullptr));
  return text.Get() != nullptr ? AddStringToAllLanguages(handle, text.Get()) : 0;
}

bool GrowCache(IdCache& cache, UINTN count) {
  if (cache.count >= count) return true;
  void* grown = ResizePoolBuffer(cache.ids, cache.count * sizeof(UINT16), count * sizeof(UINT16));
  if (grown == nullptr) return false;
  cache.ids = static_cast<UINT16*>(grown);
  for (UINTN i = cache.count; i < count; ++i) cache.ids[i] = kNoStringId;
  cache.count = count;
  return true;
}

// The id of an option's name in the order form set's package: kept while the name stays,
// its text updated when the name changed; a new string while the values were edited.
EFI_STRING_ID NameToken(IdCache& cache, EFI_HII_HANDLE orderHandle, EFI_HII_HANDLE hiiHandle, UINTN index,
                        UINTN optionCount, const CHAR16* name) {
  if (name == nullptr) return 0;
  if (hiiHandle != orderHandle) return AddStringToAllLanguages(hiiHandle, name);
  if (!GrowCache(cache, optionCount) || index >= cache.count) return AddStringToAllLanguages(hiiHandle, name);
  UINT16& id = cache.ids[index];
  if (gValuesChanged == 0 && id != kNoStringId) {
    PoolPtr<CHAR16> stored(GetLocalizedString(hiiHandle, id, nullptr));
    if (stored.Get() == nullptr || CompareString(stored.Get(), name) != 0) id = SetNameText(hiiHandle, id, name);
    return id;
  }
  id = AddStringToAllLanguages(hiiHandle, name);
  return id;
}

void BuildOptionChoices(CONTROL_RECORD* control, UINT16 current, bool drivers) {
  const BOOT_OPTION_RECORD* records = drivers ? gDriverOptions : gBootOptions;
  const UINTN count = drivers ? gDriverOptionCount : gBootOptionCount;
  ChoiceWriter writer;
  if (!writer.Open(control, count + 1)) return;
  EFI_HII_HANDLE handle = HandleOf(control);
  (drivers ? gDriverOrderHiiHandle : gBootOrderHiiHandle) = handle;
  for (UINTN i = 0; i < count; ++i) {
    if (records[i].IsHidden()) continue;
    const EFI_STRING_ID text = drivers ? GetDriverOptionNameToken(handle, i) : GetBootOptionNameToken(handle, i);
    writer.Add(text, records[i].Number, i == current);
  }
  writer.Add(DisabledText(handle), drivers ? gFreeDriverOptionNumber : gFreeBootOptionNumber, false);
  writer.Close();
  control->HelpStringId = GetIfrHelpToken(writer.Opcode());
}

// Question opcodes whose prompt id moves with the question to the engine's own strings.
bool HasPrompt(UINT8 code) {
  switch (code) {
    case ifr::kOneOf:
    case ifr::kCheckBox:
    case ifr::kNumeric:
    case ifr::kPassword:
    case ifr::kRef:
    case ifr::kDate:
    case ifr::kTime:
    case ifr::kString:
    case ifr::kOrderedList:
      return true;
    default:
      return false;
  }
}

// A string of the question's package copied into the engine's own; 0xFFFF when there is none.
EFI_STRING_ID MoveToEngineStrings(EFI_HII_HANDLE from, UINT16 id) {
  if (id == kNoStringId) return kNoStringId;
  PoolPtr<CHAR16> text(GetLocalizedString(from, id, nullptr));
  return text.Get() != nullptr ? AddStringToAllLanguages(EngineStringsHandle(), text.Get()) : kNoStringId;
}

}  // namespace

void BuildLanguageChoices(CONTROL_RECORD* control) {
  ChoiceWriter writer;
  if (!writer.Open(control, gLanguageCount)) return;
  for (UINTN i = 0; i < gLanguageCount; ++i) {
    LANGUAGE_ENTRY& language = gLanguageList[i];
    language.NameStringId = SetNameText(EngineStringsHandle(), language.NameStringId, language.Name);
    writer.Add(language.NameStringId, static_cast<UINT16>(i), false);
  }
  writer.Close();
  UINT8* opcode = writer.Opcode();
  const EFI_HII_HANDLE from = HandleOf(control);
  const EFI_STRING_ID prompt = MoveToEngineStrings(from, GetIfrPromptToken(opcode));
  if (prompt != kNoStringId && HasPrompt(ifr::OpCode(opcode))) memcpy(opcode + 2, &prompt, sizeof(prompt));
  const EFI_STRING_ID help = MoveToEngineStrings(from, GetIfrHelpToken(opcode));
  if (help != kNoStringId) control->HelpStringId = help;
  control->Handle = reinterpret_cast<UINTN>(EngineStringsHandle());
}

void BuildBootOptionChoices(CONTROL_RECORD* control, UINT16 current) { BuildOptionChoices(control, current, false); }

void BuildDriverOptionChoices(CONTROL_RECORD* control, UINT16 current) { BuildOptionChoices(control, current, true); }

void BuildLegacyDeviceChoices(CONTROL_RECORD* control, UINT16 current) {
  const BOOT_OPTION_RECORD* option = gEditedLegacyOption;
  if (option == nullptr) return;
  ChoiceWriter writer;
  if (!writer.Open(control, option->LegacyDeviceCount + 1)) return;
  UINT8* opcode = writer.Opcode();
  // The question then addresses its own position inside the edited group.
  UINT16 offset = 0;
  memcpy(&offset, opcode + kVarStoreInfoAt, sizeof(offset));
  offset = static_cast<UINT16>(offset + option->LegacyGroupOffset + 6);
  memcpy(opcode + kVarStoreInfoAt, &offset, sizeof(offset));
  EFI_HII_HANDLE handle = HandleOf(control);
  for (UINTN i = 0; option->LegacyDevices != nullptr && i < option->LegacyDeviceCount; ++i) {
    const LEGACY_DEVICE_ENTRY& device = option->LegacyDevices[i];
    writer.Add(AddStringToAllLanguages(handle, device.Name), device.BbsIndex, i == current);
  }
  writer.Add(DisabledText(handle), gFreeBootOptionNumber, false);
  writer.Close();
  control->HelpStringId = GetIfrHelpToken(opcode);
}

EFI_STRING_ID GetBootOptionNameToken(EFI_HII_HANDLE hiiHandle, UINTN index) {
  if (index >= gBootOptionCount) return 0;
  return NameToken(gBootNameIds, gBootOrderHiiHandle, hiiHandle, index, gBootOptionCount,
                   GetBootOptionName(gBootOptions[index]));
}

EFI_STRING_ID GetDriverOptionNameToken(EFI_HII_HANDLE hiiHandle, UINTN index) {
  if (index >= gDriverOptionCount) return 0;
  return NameToken(gDriverNameIds, gDriverOrderHiiHandle, hiiHandle, index, gDriverOptionCount,
                   gDriverOptions[index].Description);
}

const UINT8* ResolveConditionVariable(const CONTROL_RECORD* control, UINT32* slot) {
  *slot = GetConditionVariableSlot(control);
  const SPECIAL_GUID_RECORD* record = nullptr;
  return FindSpecialCondition(control, slot, &record);
}

void ForgetOptionNameIds() {
  IgnoreStatus(FreePoolAndClear(&gBootNameIds.ids));
  gBootNameIds.count = 0;
  IgnoreStatus(FreePoolAndClear(&gDriverNameIds.ids));
  gDriverNameIds.count = 0;
}
