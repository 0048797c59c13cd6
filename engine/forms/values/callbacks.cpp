#include "engine/forms/values/callbacks.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/languages.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/post/post_hooks.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/frontend_calls.h"
#include "engine/forms/loading/loading.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/values/config_strings.h"
#include "engine/forms/values/question_values.h"
#include "platform/runtime/services.h"

using namespace ifr;

UINT8 gCallbacksRunning = 0;
UINT8 gChangedByAction = 0;
UINT64 gPlatformFormSetHandle = 0;
FRONT_END_CALLS gFrontEnd;

namespace {

constexpr UINTN kIfrValueBytes = sizeof(EFI_IFR_TYPE_VALUE);

// The value of the last interactive control before its edit, kept until the next callback.
struct SavedValue {
  UINT8* Bytes = nullptr;
  UINTN Size = 0;
  CHAR16* Password = nullptr;
  UINTN PasswordSize = 0;
} gSaved;

void DropSavedValue() {
  IgnoreStatus(FreePoolAndClear(&gSaved.Bytes));
  gSaved.Size = 0;
}

void DropSavedPassword() {
  if (gSaved.Password != nullptr) memset(gSaved.Password, 0, gSaved.PasswordSize);
  IgnoreStatus(FreePoolAndClear(&gSaved.Password));
  gSaved.PasswordSize = 0;
}

EFI_BROWSER_ACTION ActionOf(UINT32 kind) {
  switch (kind) {
    case CALLBACK_KIND_CHANGING:
      return EFI_BROWSER_ACTION_CHANGING;
    default:
      return kind;
  }
}

bool IsKnownKind(UINT32 kind) {
  return kind == CALLBACK_KIND_CHANGING || kind == CALLBACK_KIND_RETRIEVE || kind == CALLBACK_KIND_FORM_OPEN ||
         kind == CALLBACK_KIND_FORM_CLOSE || kind == CALLBACK_KIND_DEFAULT_STANDARD ||
         kind == CALLBACK_KIND_DEFAULT_MANUFACTURING;
}

// Bytes of the question's value in its variable.
UINTN QuestionBytes(const CONTROL_RECORD* control) {
  const UINT8* op = control->OpcodeBytes();
  if (OpCode(op) == kOrderedList) {
    UINT8 type = 0, width = 1;
    GetOneOfOptionWidth(control, &type, &width);
    return UINTN{Field<UINT8>(op, 13)} * width;
  }
  return GetIfrStorageWidth(op);
}

// The text behind a string id as the driver left it, blanked again afterwards.
void BlankString(UINT64 handle, EFI_STRING_ID id, UINTN length) {
  auto* blank = static_cast<CHAR16*>(PoolAllocZero((length + 1) * sizeof(CHAR16)));
  if (blank == nullptr) return;
  for (UINTN i = 0; i < gLanguageCount; ++i) {
    SetOrAddHiiString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle)), id, gLanguageList[i].Code, blank);
  }
  IgnoreStatus(FreePoolAndClear(&blank));
}

EFI_STATUS Call(const CONTROL_RECORD* control, UINT16 questionId, UINT8 type, EFI_IFR_TYPE_VALUE* value,
                EFI_BROWSER_ACTION action) {
  PushCallbackContext(control->Handle, control->VariableSlot);
  gChangedByAction = 0;
  const EFI_STATUS status = CallConfigAccessCallback(control->Handle, questionId, type, value, action);
  PushCallbackContext(0, 0);
  return status;
}

bool SendsChangedAfterChanging(UINT8 opcode) {
  switch (opcode) {
    case kOneOf:
    case kCheckBox:
    case kNumeric:
    case kPassword:
    case kAction:
    case kDate:
    case kTime:
    case kString:
    case kOrderedList:
      return true;
    default:
      return false;
  }
}

// The text a driver left in a PASSWORD or STRING value, written into the question's bytes.
// A password of an encoded question that was handed over as typed is stored encoded, as the
// question keeps it; one handed over in its stored form comes back in that form, and when the
// driver left it as it was there is nothing to write (its stored bytes may hold zeros that
// the text stops at). Without its encoded copy a password is not stored at all.
void StoreAnsweredText(const CONTROL_RECORD* control, UINTN offset, UINTN width, const CHAR16* text, bool typedPassword,
                       const UINT8* handed) {
  auto* bytes = static_cast<UINT8*>(PoolAllocZero(width + sizeof(CHAR16)));
  if (bytes == nullptr) return;
  UINTN length = 0;
  while (text[length] != 0 && (length + 1) * 2 <= width) ++length;
  memcpy(bytes, text, length * 2);
  const bool encoded = OpCode(control->OpcodeBytes()) == kPassword && IsEncodedPasswordControl(control);
  CHAR16* stored = reinterpret_cast<CHAR16*>(bytes);
  if (encoded && typedPassword) {
    stored = EncodePassword(stored, width);
  } else if (encoded && handed != nullptr && memcmp(handed, bytes, width) == 0) {
    stored = nullptr;
  }
  if (stored != nullptr) IgnoreStatus(WriteCachedValue(control->VariableSlot, offset, width, stored));
  if (stored != nullptr && stored != reinterpret_cast<CHAR16*>(bytes)) {
    memset(stored, 0, width);
    IgnoreStatus(FreePoolAndClear(&stored));
  }
  memset(bytes, 0, width);
  IgnoreStatus(FreePoolAndClear(&bytes));
}

}  // namespace

EFI_STATUS CallConfigAccessCallback(UINT64 hiiHandle, UINT16 questionId, UINT8 valueType, EFI_IFR_TYPE_VALUE* value,
                                    EFI_BROWSER_ACTION action) {
  if (gHiiDatabase == nullptr) return EFI_NOT_READY;
  EFI_HANDLE driver = nullptr;
  RETURN_IF_ERROR(gHiiDatabase->GetPackageListHandle(
      gHiiDatabase, reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(hiiHandle)), &driver));
  auto* access = HandleProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>(driver);
  if (access == nullptr) return EFI_UNSUPPORTED;
  const UINT8 wasBrowserCall = gBrowserCallFlag;
  const UINT8 wereRunning = gCallbacksRunning;
  gBrowserCallFlag = 1;
  gCallbacksRunning = 1;
  EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
  const EFI_STATUS status = access->Callback(access, action, questionId, valueType, value, &request);
  gBrowserCallFlag = wasBrowserCall;
  gCallbacksRunning = wereRunning;
  if (EFI_ERROR(status)) return status;
  const EFI_STATUS purged = PurgeRemovedPages();
  if (request != EFI_BROWSER_ACTION_REQUEST_NONE) return ProcessActionRequest(request);
  return purged;
}

EFI_STATUS InvokeQuestionCallback(const CONTROL_RECORD* control, UINT16 questionId, UINTN, UINT32 kind) {
  if (!IsKnownKind(kind)) return EFI_UNSUPPORTED;
  if (control->Handle == kEngineInternalHandle) return EFI_SUCCESS;
  const UINT8* op = control->OpcodeBytes();
  if (op == nullptr) return EFI_UNSUPPORTED;
  const UINT8 opcode = OpCode(op);
  const UINTN width = QuestionBytes(control);
  const UINTN offset = GetIfrVarOffset(op);
  const bool text = opcode == kPassword || opcode == kString;

  // Room for the whole question: a buffer value (an ordered list) is passed in place.
  UINTN valueSize = width + (text ? 2 : 0);
  if (valueSize < kIfrValueBytes) valueSize = kIfrValueBytes;
  auto* value = static_cast<UINT8*>(PoolAllocZero(valueSize));
  if (value == nullptr) return EFI_OUT_OF_RESOURCES;
  UINT8 type = IFR_VALUE_UNDEFINED;
  EFI_STRING_ID addedString = 0;
  UINTN addedLength = 0;
  bool call = true;
  // A password handed over as the user typed it, not in its stored form.
  bool typedPassword = false;
  // The text handed to the driver, as the question stores it, for comparison with its answer.
  UINT8* handed = nullptr;
  if (kind != CALLBACK_KIND_FORM_OPEN && opcode != kAction && opcode != kRef && width != 0) {
    if (opcode == kPassword && gSaved.Password != nullptr) {
      memcpy(value, gSaved.Password, gSaved.PasswordSize < width ? gSaved.PasswordSize : width);
      typedPassword = true;
    } else {
      IgnoreStatus(ReadCachedValue(control->VariableSlot, offset, width, value, FALSE));
    }
    // The cache holds the old value while the driver decides.
    if (gSaved.Bytes != nullptr) {
      IgnoreStatus(
          WriteCachedValue(control->VariableSlot, offset, gSaved.Size < width ? gSaved.Size : width, gSaved.Bytes));
    }
  }
  if (kind != CALLBACK_KIND_FORM_OPEN) {
    switch (opcode) {
      case kOneOf:
      case kNumeric:
        type = OpcodeFlags(op) & 0x03;
        break;
      case kCheckBox:
        type = IFR_VALUE_BOOLEAN;
        break;
      case kPassword:
      case kString: {
        const auto* chars = reinterpret_cast<const CHAR16*>(value);
        UINTN length = 0;
        while (length < width / 2 && chars[length] != 0) ++length;
        auto* copy = static_cast<CHAR16*>(PoolAllocZero((length + 1) * sizeof(CHAR16)));
        if (copy == nullptr) {
          IgnoreStatus(FreePoolAndClear(&value));
          return EFI_OUT_OF_RESOURCES;
        }
        memcpy(copy, chars, length * sizeof(CHAR16));
        handed = static_cast<UINT8*>(PoolAllocZero(width));
        if (handed != nullptr) memcpy(handed, chars, length * sizeof(CHAR16));
        addedString =
            AddStringToAllLanguages(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(control->Handle)), copy);
        addedLength = length;
        memset(copy, 0, length * sizeof(CHAR16));
        IgnoreStatus(FreePoolAndClear(&copy));
        memset(value, 0, valueSize);
        memcpy(value, &addedString, sizeof(addedString));
        type = IFR_VALUE_STRING;
        break;
      }
      case kAction: {
        const UINT16 configString = Field<UINT16>(op, 13);
        memcpy(value, &configString, sizeof(configString));
        type = IFR_VALUE_ACTION;
        break;
      }
      case kRef:
        type = IFR_VALUE_REF;
        break;
      case kDate:
        type = IFR_VALUE_DATE;
        break;
      case kTime:
        type = IFR_VALUE_TIME;
        break;
      case kOrderedList:
        type = IFR_VALUE_BUFFER;
        break;
      default:
        call = false;
        break;
    }
  }
  EFI_STATUS status = EFI_SUCCESS;
  if (call) {
    auto* ifrValue = reinterpret_cast<EFI_IFR_TYPE_VALUE*>(value);
    status = Call(control, questionId, type, ifrValue, ActionOf(kind));
    // UEFI reads EFI_UNSUPPORTED from CHANGING as "use the value": other drivers' forms keep
    // the edit and hear CHANGED. The platform's own form set keeps the engine's old handling.
    const bool keepEdit =
        kind == CALLBACK_KIND_CHANGING && status == EFI_UNSUPPORTED && control->Handle != gPlatformFormSetHandle;
    if (keepEdit) status = EFI_SUCCESS;
    const bool stored = control->Type != CONTROL_TYPE_SUBMENU && (status == EFI_SUCCESS || status == EFI_NOT_FOUND) &&
                        opcode != kAction && opcode != kRef && !gChangedByAction && width != 0 &&
                        kind != CALLBACK_KIND_FORM_OPEN;
    if (stored && !text) {
      IgnoreStatus(WriteCachedValue(control->VariableSlot, offset, width, value));
    } else if (stored && text) {
      EFI_STRING_ID id;
      memcpy(&id, value, sizeof(id));
      CHAR16* left =
          GetLocalizedString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(control->Handle)), id, nullptr);
      if (left != nullptr) StoreAnsweredText(control, offset, width, left, typedPassword, handed);
      if (left != nullptr) {
        UINTN length = 0;
        while (left[length] != 0) ++length;
        memset(left, 0, length * sizeof(CHAR16));
        if (length > addedLength) addedLength = length;
      }
      IgnoreStatus(FreePoolAndClear(&left));
    }
    if ((kind == CALLBACK_KIND_CHANGING && status == EFI_SUCCESS && SendsChangedAfterChanging(opcode)) || keepEdit) {
      IgnoreStatus(Call(control, questionId, type, ifrValue, EFI_BROWSER_ACTION_CHANGED));
      status = EFI_SUCCESS;
    }
  }
  // A password typed by the user leaves no clear text behind in the form set's strings.
  if (opcode == kPassword && addedString != 0 && addedString != kNoStringId) {
    BlankString(control->Handle, addedString, addedLength);
  }
  memset(value, 0, valueSize);
  IgnoreStatus(FreePoolAndClear(&value));
  if (handed != nullptr) memset(handed, 0, width);
  IgnoreStatus(FreePoolAndClear(&handed));
  DropSavedValue();
  DropSavedPassword();
  return status;
}

EFI_STATUS InvokeActionCallback(const CONTROL_RECORD* control, UINT16 questionId) {
  EFI_IFR_TYPE_VALUE value = {};
  const UINT16 prompt = GetIfrPromptToken(control->OpcodeBytes());
  memcpy(value.raw, &prompt, sizeof(prompt));
  return Call(control, questionId, IFR_VALUE_ACTION, &value, EFI_BROWSER_ACTION_CHANGING);
}

void SavePreviousValue(const CONTROL_RECORD* control) {
  DropSavedValue();
  if (control == nullptr || (control->Flags & CONTROL_FLAG_INTERACTIVE) == 0 || control->OpcodeBytes() == nullptr) {
    return;
  }
  const UINTN size = QuestionBytes(control);
  if (size == 0) return;
  gSaved.Bytes = static_cast<UINT8*>(PoolAllocZero(size));
  if (gSaved.Bytes == nullptr) return;
  gSaved.Size = size;
  IgnoreStatus(
      ReadCachedValue(control->VariableSlot, GetIfrVarOffset(control->OpcodeBytes()), size, gSaved.Bytes, FALSE));
}

void SavePreviousPassword(const CONTROL_RECORD* control, const CHAR16* text) {
  DropSavedPassword();
  if (control == nullptr || text == nullptr || (control->Flags & CONTROL_FLAG_INTERACTIVE) == 0) return;
  const UINTN size = GetIfrStorageWidth(control->OpcodeBytes());
  if (size == 0) return;
  gSaved.Password = static_cast<CHAR16*>(PoolAllocZero(size + sizeof(CHAR16)));
  if (gSaved.Password == nullptr) return;
  gSaved.PasswordSize = size;
  UINTN length = 0;
  while (text[length] != 0 && (length + 1) * 2 <= size) ++length;
  memcpy(gSaved.Password, text, length * sizeof(CHAR16));
}

void CallAllInteractiveCallbacks(UINT32 kind) {
  const UINT8 wereRunning = gCallbacksRunning;
  gCallbacksRunning = 1;
  const UINT32 pages = PageCount();
  for (UINT32 number = 0; number < pages; ++number) {
    const PAGE_RECORD* page = PageAt(number);
    if (page == nullptr || page->Handle == kNoFormSet || page->Handle == kRemovedFormSet) continue;
    for (UINT32 i = 0; i < page->ControlCount; ++i) {
      // Records move only when the tables grow; a callback that adds forms is applied later.
      const CONTROL_RECORD* control = ControlAtOffset(PageAt(number)->ControlOffsets[i]);
      if (control == nullptr || (control->Flags & CONTROL_FLAG_INTERACTIVE) == 0) continue;
      const CONTROL_RECORD copy = *control;
      SavePreviousValue(nullptr);
      IgnoreStatus(InvokeQuestionCallback(&copy, copy.QuestionId, 0, kind));
    }
  }
  gCallbacksRunning = wereRunning;
}
