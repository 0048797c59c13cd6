#include "engine/forms/values/question_values.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/post/post_services.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/variables.h"
#include "engine/forms/expr/conditions.h"
#include "engine/forms/loading/loading.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/values/callbacks.h"
#include "engine/forms/values/config_strings.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "string_ids.h"

using namespace ifr;

namespace {

struct VariableName {
  CHAR16 Text[kVariableNameChars + 1] = {};
  explicit VariableName(const VARIABLE_RECORD& variable) { memcpy(Text, variable.Name, sizeof(variable.Name)); }
};

// Control types whose values are read from their stores.
bool HasStoredValue(UINT16 type) {
  switch (type) {
    case CONTROL_TYPE_DATE:
    case CONTROL_TYPE_TIME:
    case CONTROL_TYPE_POPUP:
    case CONTROL_TYPE_CHECKBOX:
    case CONTROL_TYPE_MARKED_CHECKBOX:
    case CONTROL_TYPE_NUMERIC:
    case CONTROL_TYPE_PASSWORD:
    case CONTROL_TYPE_ORDERED_LIST:
    case CONTROL_TYPE_STRING:
      return true;
    default:
      return false;
  }
}

}  // namespace

UINT16 GetControlValueSize(const CONTROL_RECORD* control) {
  const UINT8* op = control->OpcodeBytes();
  switch (control->Type) {
    case CONTROL_TYPE_TEXT:
      return 2;
    case CONTROL_TYPE_DATE:
      return 4;
    case CONTROL_TYPE_TIME:
      return 3;
    case CONTROL_TYPE_ORDERED_LIST:
      return Field<UINT8>(op, 13);
    case CONTROL_TYPE_POPUP:
    case CONTROL_TYPE_CHECKBOX:
    case CONTROL_TYPE_MARKED_CHECKBOX:
    case CONTROL_TYPE_NUMERIC:
    case CONTROL_TYPE_PASSWORD:
    case CONTROL_TYPE_STRING:
      return GetIfrStorageWidth(op);
    default:
      return 0;
  }
}

EFI_STATUS ReloadControlValue(const CONTROL_RECORD* control) {
  const UINT8* op = control->OpcodeBytes();
  VARIABLE_RECORD* variable = GetVariableRecord(control->VariableSlot);
  if (op == nullptr || variable == nullptr) return EFI_INVALID_PARAMETER;
  const UINTN offset = GetIfrVarOffset(op);
  UINTN size = GetControlValueSize(control);
  if (control->Type == CONTROL_TYPE_ORDERED_LIST) {
    UINT8 type = 0, width = 1;
    GetOneOfOptionWidth(control, &type, &width);
    size = UINTN{Field<UINT8>(op, 13)} * width;
  }
  const UINTN width = GetIfrStorageWidth(op);
  if (size == 0) return EFI_SUCCESS;

  UINT8* stored = static_cast<UINT8*>(PoolAllocZero(size));
  if (stored == nullptr) return EFI_OUT_OF_RESOURCES;
  bool read = false;
  if (IsDirectEfiVariable(control->VariableSlot, variable)) {
    if (variable->Attributes == 0) variable->Attributes = kDefaultVariableAttributes;
    const VariableName name(*variable);
    UINT32 attributes = variable->Attributes;
    UINTN total = 0;
    void* whole = ReadVariableToBuffer(name.Text, &variable->Guid, &attributes, &total);
    // An unreadable or empty store counts as zeros.
    if (whole == nullptr || total == 0) {
      read = true;
    } else if (total >= offset + size) {
      memcpy(stored, static_cast<UINT8*>(whole) + offset, size);
      read = true;
    }
    IgnoreStatus(FreePoolAndClear(&whole));
  } else if ((variable->Flags & VARIABLE_FLAG_INTERNAL) == 0 && variable->Size >= offset + size) {
    void* bytes = nullptr;
    if (!EFI_ERROR(ExtractVarStoreConfig(variable, &bytes, offset, size))) {
      memcpy(stored, bytes, size);
      read = true;
    }
    IgnoreStatus(FreePoolAndClear(&bytes));
  }
  EFI_STATUS status = EFI_SUCCESS;
  if (!read || (size >= width && (control->Type == CONTROL_TYPE_DATE || control->Type == CONTROL_TYPE_TIME) &&
                (OpcodeFlags(op) & 0x30) != 0)) {
    // Nothing was read, or a clock or wake-up value, which is not cached.
  } else if (size < width || !HasStoredValue(control->Type)) {
    status = EFI_UNSUPPORTED;
  } else {
    UINT8* cached = static_cast<UINT8*>(PoolAllocZero(size));
    if (cached == nullptr) {
      status = EFI_OUT_OF_RESOURCES;
    } else {
      IgnoreStatus(ReadCachedValue(control->VariableSlot, offset, size, cached, FALSE));
      if (memcmp(cached, stored, size) != 0) {
        status = AccessCacheBytes(CacheAccess::Write, gCurrentValues, control->VariableSlot, offset, size, stored);
      } else if ((control->Flags & CONTROL_FLAG_INTERACTIVE) != 0) {
        status = InvokeQuestionCallback(control, control->QuestionId, 0, CALLBACK_KIND_RETRIEVE);
      }
      IgnoreStatus(FreePoolAndClear(&cached));
    }
  }
  IgnoreStatus(FreePoolAndClear(&stored));
  return status;
}

BOOLEAN IsEncodedPasswordControl(const CONTROL_RECORD* control) {
  // The platform's override table is empty: slots 5 and 6 hold encoded passwords.
  return control->VariableSlot == slot::kPasswords || control->VariableSlot == slot::kDriveSecurity;
}

EFI_STATUS LoadControlDefaults(VALUE_CACHE* cache, UINT16 which) {
  RETURN_IF_ERROR(CloneLoadedValues(cache));
  const UINT32 pages = PageCount();
  for (UINT32 number = 0; number < pages; ++number) {
    const PAGE_RECORD* page = PageAt(number);
    if (page == nullptr || page->Handle == kNoFormSet) continue;
    for (UINT32 i = 0; i < page->ControlCount; ++i) {
      const CONTROL_RECORD* control = ControlAtOffset(page->ControlOffsets[i]);
      if (control == nullptr || control->DefaultSize == 0 || control->OpcodeBytes() == nullptr) continue;
      if (IsDirectEfiVariable(control->VariableSlot, GetVariableRecord(control->VariableSlot))) continue;
      const UINTN width = GetIfrStorageWidth(control->OpcodeBytes());
      if (width == 0) continue;
      const UINT8* value =
          which == kDefaultStoreForManufacturing ? control->ManufacturingDefault() : control->StandardDefault();
      const UINTN bytes = width < control->DefaultSize ? width : control->DefaultSize;
      IgnoreStatus(AccessCacheBytes(CacheAccess::Write, *cache, control->VariableSlot,
                                    GetIfrVarOffset(control->OpcodeBytes()), bytes, const_cast<UINT8*>(value)));
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS NotifyQuestionChanged(UINT64 hiiHandle, UINT16 questionId, UINT64 value) {
  EFI_IFR_TYPE_VALUE typed = {};
  memcpy(typed.raw, &value, sizeof(value));
  // The driver's answer and its action request are not ours to act on here.
  IgnoreStatus(CallConfigAccessCallback(hiiHandle, questionId, 3, &typed, EFI_BROWSER_ACTION_CHANGED));
  return PurgeRemovedPages();
}

EFI_STATUS RouteActionConfigString(const CONTROL_RECORD* control) {
  const UINT8* op = control != nullptr ? control->OpcodeBytes() : nullptr;
  if (op == nullptr) return EFI_UNSUPPORTED;
  // Only an ACTION of 15 bytes carries a question-configuration string (at +13).
  constexpr UINT8 kActionWithConfigLength = 15;
  if (OpLength(op) != kActionWithConfigLength) return EFI_SUCCESS;
  const UINT16 id = Field<UINT16>(op, 13);
  if (id == 0 || id == kNoStringId) return EFI_SUCCESS;
  CHAR16* text = GetLocalizedString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(control->Handle)), id, nullptr);
  if (text == nullptr || text[0] == 0 || gHiiConfigRouting == nullptr) {
    IgnoreStatus(FreePoolAndClear(&text));
    return EFI_SUCCESS;
  }
  const UINT8 wasSet = gBrowserCallFlag;
  gBrowserCallFlag = 1;
  EFI_STRING progress = nullptr;
  const EFI_STATUS status = gHiiConfigRouting->RouteConfig(gHiiConfigRouting, text, &progress);
  gBrowserCallFlag = wasSet;
  IgnoreStatus(FreePoolAndClear(&text));
  return status;
}

namespace {

constexpr UINT32 kOkBox = 1;

// The failing check's own error text under the engine's title, in the POST services' message
// box, which interactive setup replaces by its own.
void ShowCheckMessage(UINT16 titleId, UINT64 handle, UINT16 error) {
  auto* services = LocateProtocol<POST_SERVICES_PROTOCOL>();
  if (services == nullptr) return;
  CHAR16* title = GetLocalizedString(EngineStringsHandle(), titleId, nullptr);
  CHAR16* text = error != kNoStringId
                     ? GetLocalizedString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle)), error, nullptr)
                     : nullptr;
  UINT8 ignored = 0;
  IgnoreStatus(
      services->ShowMessageBox(title != nullptr ? title : u"", text != nullptr ? text : u"", kOkBox, &ignored));
  IgnoreStatus(FreePoolAndClear(&text));
  IgnoreStatus(FreePoolAndClear(&title));
}

bool FailingCheck(const PAGE_RECORD* page, UINT16 type, UINT8 state) {
  for (UINT32 i = 0; i < page->ControlCount; ++i) {
    const CONTROL_RECORD* control = ControlAtOffset(page->ControlOffsets[i]);
    if (control == nullptr || control->Type != type || EvaluateControlConditions(control) != state) continue;
    // The check's error string is at +2 of its own opcode.
    const UINT16 error = Field<UINT16>(control->ChainBytes(), 2);
    DebugPrint("setup: %s check on question %u fails (string %u)\n",
               type == CONTROL_TYPE_INCONSISTENT_IF ? "an inconsistency" : "a submit", control->QuestionId, error);
    ShowCheckMessage(type == CONTROL_TYPE_INCONSISTENT_IF ? Str::InconsistencyError : Str::SubmitError, control->Handle,
                     error);
    return true;
  }
  return false;
}

}  // namespace

BOOLEAN ReportInconsistentControl(const PAGE_RECORD* page) {
  if (page == nullptr) return FALSE;
  return FailingCheck(page, CONTROL_TYPE_INCONSISTENT_IF, CONTROL_STATE_INCONSISTENT) ? TRUE : FALSE;
}

BOOLEAN ReportNoSubmitControl() {
  const UINT32 pages = PageCount();
  for (UINT32 number = 0; number < pages; ++number) {
    const PAGE_RECORD* page = PageAt(number);
    if (page == nullptr || page->Handle == kNoFormSet || page->Handle == kRemovedFormSet) continue;
    if (FailingCheck(page, CONTROL_TYPE_NO_SUBMIT_IF, CONTROL_STATE_NO_SUBMIT)) return TRUE;
  }
  return FALSE;
}
