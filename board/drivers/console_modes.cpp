#include "board/drivers/console_modes.h"

#include <string.h>

#include "board/drivers/test_devices.h"
#include "platform/base/owners.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "platform/uefi/simple_text.h"

namespace {

constexpr UINT32 kWidth = 1024;
constexpr UINT32 kHeight = 768;
constexpr UINTN kMaxOutputs = 4;
constexpr UINT32 kLangCodesAttributes = 6;  // boot-service and runtime access
constexpr UINT32 kLangAttributes = 7;
constexpr UINTN kSetupColumns = 100;
constexpr UINTN kSetupRows = 31;

struct WrappedOutput {
  EFI_GRAPHICS_OUTPUT_PROTOCOL* gop = nullptr;
  decltype(EFI_GRAPHICS_OUTPUT_PROTOCOL::QueryMode) query = nullptr;
  decltype(EFI_GRAPHICS_OUTPUT_PROTOCOL::SetMode) set = nullptr;
  ModeOrder order;
};
WrappedOutput gOutputs[kMaxOutputs];
UINTN gOutputCount = 0;

WrappedOutput* Find(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop) {
  for (UINTN i = 0; i < gOutputCount; ++i) {
    if (gOutputs[i].gop == gop) return &gOutputs[i];
  }
  return nullptr;
}

EFI_STATUS EFIAPI QueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL* self, UINT32 mode, UINTN* size,
                            EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** info) {
  WrappedOutput* output = Find(self);
  if (output == nullptr) return EFI_DEVICE_ERROR;
  return output->query(self, output->order.Map(mode), size, info);
}

EFI_STATUS EFIAPI SetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL* self, UINT32 mode) {
  WrappedOutput* output = Find(self);
  if (output == nullptr) return EFI_DEVICE_ERROR;
  RETURN_IF_ERROR(output->set(self, output->order.Map(mode)));
  // The mode number that callers read is the one they chose.
  self->Mode->Mode = mode;
  return EFI_SUCCESS;
}

bool IsMode(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop, UINT32 mode, UINT32 width, UINT32 height, bool anyHeight) {
  UINTN size = 0;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = nullptr;
  if (EFI_ERROR(gop->QueryMode(gop, mode, &size, &info))) return false;
  PoolPtr<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> owner(info);
  return info->HorizontalResolution == width && (anyHeight || info->VerticalResolution == height);
}

// The firmware keeps "PlatformLangCodes" read-only. Until the operating system takes over, the
// board answers it with its own codes; at ExitBootServices the firmware's own GetVariable comes
// back, since the board's code goes away with boot-services memory.
constexpr EFI_GUID kExitBootServicesGroup = {
    0x27ABF055, 0xB1B8, 0x4C26, {0x80, 0x48, 0x74, 0x8F, 0x37, 0xBA, 0xA2, 0xDF}};
decltype(EFI_RUNTIME_SERVICES::GetVariable) gFirmwareGetVariable = nullptr;
const char* gLanguageCodes = nullptr;
EFI_EVENT gExitBootServices = nullptr;

void UpdateRuntimeChecksum() {
  gRT->Hdr.CRC32 = 0;
  UINT32 crc = 0;
  if (!EFI_ERROR(gBS->CalculateCrc32(gRT, gRT->Hdr.HeaderSize, &crc))) gRT->Hdr.CRC32 = crc;
}

bool SameName(const CHAR16* a, const CHAR16* b) {
  for (; *a != 0 && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

EFI_STATUS EFIAPI GetVariableWithOwnCodes(const CHAR16* name, const EFI_GUID* vendor, UINT32* attributes, UINTN* size,
                                          void* data) {
  constexpr CHAR16 kCodes[] = u"PlatformLangCodes";
  if (name == nullptr || vendor == nullptr || size == nullptr || !(*vendor == EFI_GLOBAL_VARIABLE) ||
      !SameName(name, kCodes)) {
    return gFirmwareGetVariable(name, vendor, attributes, size, data);
  }
  const UINTN needed = strlen(gLanguageCodes) + 1;
  if (attributes != nullptr) *attributes = kLangCodesAttributes;
  if (*size < needed || data == nullptr) {
    const bool tooSmall = *size < needed;
    *size = needed;
    return tooSmall ? EFI_BUFFER_TOO_SMALL : EFI_INVALID_PARAMETER;
  }
  memcpy(data, gLanguageCodes, needed);
  *size = needed;
  return EFI_SUCCESS;
}

void EFIAPI RestoreFirmwareGetVariable(EFI_EVENT event, void*) {
  gRT->GetVariable = gFirmwareGetVariable;
  UpdateRuntimeChecksum();
  IgnoreStatus(gBS->CloseEvent(event));
}

EFI_STATUS ServeLanguageCodes(const char* codes) {
  gLanguageCodes = codes;
  if (gRT->GetVariable == GetVariableWithOwnCodes) return EFI_SUCCESS;
  RETURN_IF_ERROR(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RestoreFirmwareGetVariable, nullptr,
                                     &kExitBootServicesGroup, &gExitBootServices));
  gFirmwareGetVariable = gRT->GetVariable;
  gRT->GetVariable = GetVariableWithOwnCodes;
  UpdateRuntimeChecksum();
  DebugPrint("board: PlatformLangCodes is read-only here; the board answers it until the OS starts\n");
  return EFI_SUCCESS;
}

// The firmware puts its own default "PlatformLang" back at every start when the stored code is
// none of its own, so a language chosen in setup would not outlive a reset. The board keeps the
// last code written that is one of the setup driver's in a variable of its own, and puts it
// back at its start.
constexpr EFI_GUID kBoardLanguageGuid = {0x3F0C5D1A, 0x7B42, 0x4E9D, {0x9A, 0x61, 0x2C, 0x8E, 0x4B, 0x70, 0xD3, 0x15}};
constexpr UINT32 kBoardLanguageAttributes = 3;  // non-volatile, boot-service access
decltype(EFI_RUNTIME_SERVICES::SetVariable) gFirmwareSetVariable = nullptr;

// Whether text[0, length) stands whole between the separators of codes.
bool IsOneOf(const char* codes, const char* text, UINTN length) {
  for (const char* at = codes; length != 0 && *at != 0;) {
    const char* end = strchr(at, ';');
    const UINTN codeLength = end != nullptr ? static_cast<UINTN>(end - at) : strlen(at);
    if (codeLength == length && memcmp(at, text, length) == 0) return true;
    if (end == nullptr) break;
    at = end + 1;
  }
  return false;
}

// The length of a code stored as a zero-terminated 8-bit string of size bytes, 0 when it is not one.
UINTN CodeLength(const char* data, UINTN size) {
  if (data == nullptr || size < 2 || data[size - 1] != 0) return 0;
  const UINTN length = strlen(data);
  return length + 1 == size ? length : 0;
}

EFI_STATUS EFIAPI SetVariableKeepingLanguage(const CHAR16* name, const EFI_GUID* vendor, UINT32 attributes, UINTN size,
                                             const void* data) {
  const EFI_STATUS status = gFirmwareSetVariable(name, vendor, attributes, size, data);
  if (EFI_ERROR(status) || name == nullptr || vendor == nullptr || !(*vendor == EFI_GLOBAL_VARIABLE) ||
      !SameName(name, u"PlatformLang")) {
    return status;
  }
  const auto* code = static_cast<const char*>(data);
  const UINTN length = CodeLength(code, size);
  if (length != 0 && IsOneOf(gLanguageCodes, code, length)) {
    IgnoreStatus(gFirmwareSetVariable(kBoardLanguageName, &kBoardLanguageGuid, kBoardLanguageAttributes, size, code));
  }
  return status;
}

void EFIAPI RestoreFirmwareSetVariable(EFI_EVENT event, void*) {
  gRT->SetVariable = gFirmwareSetVariable;
  UpdateRuntimeChecksum();
  IgnoreStatus(gBS->CloseEvent(event));
}

EFI_STATUS KeepChosenLanguage() {
  if (gRT->SetVariable == SetVariableKeepingLanguage) return EFI_SUCCESS;
  EFI_EVENT event = nullptr;
  RETURN_IF_ERROR(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RestoreFirmwareSetVariable, nullptr,
                                     &kExitBootServicesGroup, &event));
  gFirmwareSetVariable = gRT->SetVariable;
  gRT->SetVariable = SetVariableKeepingLanguage;
  UpdateRuntimeChecksum();
  return EFI_SUCCESS;
}

// The code the board kept from an earlier start when it is still one of codes, else none.
bool KeptLanguage(const char* codes, char (&kept)[32]) {
  UINTN size = sizeof(kept) - 1;
  if (EFI_ERROR(gRT->GetVariable(kBoardLanguageName, &kBoardLanguageGuid, nullptr, &size, kept))) return false;
  const UINTN length = CodeLength(kept, size);
  return length != 0 && IsOneOf(codes, kept, length);
}

}  // namespace

void ModeOrder::Learn(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop) {
  a_ = b_ = 0;
  bool haveFirst = false;
  for (UINT32 mode = 0; mode < gop->Mode->MaxMode; ++mode) {
    if (!haveFirst && IsMode(gop, mode, kWidth, 0, true)) a_ = mode, haveFirst = true;
    if (IsMode(gop, mode, kWidth, kHeight, false)) {
      b_ = haveFirst ? mode : a_;
      if (!haveFirst) a_ = b_ = mode;
      return;
    }
  }
  b_ = a_;
}

EFI_STATUS OfferScreenModes() {
  // A screen that is 600 lines high is the firmware's first 1024-wide mode: the board can
  // leave it first, so that setup runs scaled.
  UINT8 keep = 0;
  UINTN keepSize = sizeof(keep);
  if (!EFI_ERROR(gRT->GetVariable(kBoardScreenModesName, &kBoardTestDevicesGuid, nullptr, &keepSize, &keep)) &&
      keep != 0) {
    DebugPrint("board: the firmware's screen modes stay in its order\n");
    return EFI_SUCCESS;
  }
  EFI_HANDLE* handles = nullptr;
  UINTN count = 0;
  RETURN_IF_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_GRAPHICS_OUTPUT_PROTOCOL::kGuid, nullptr, &count, &handles));
  PoolPtr<EFI_HANDLE> owner(handles);
  for (UINTN i = 0; i < count && gOutputCount < kMaxOutputs; ++i) {
    auto* gop = HandleProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>(handles[i]);
    if (gop == nullptr || Find(gop) != nullptr) continue;
    ModeOrder order;
    order.Learn(gop);
    if (!order.Swaps()) continue;
    WrappedOutput& output = gOutputs[gOutputCount++];
    output = {gop, gop->QueryMode, gop->SetMode, order};
    gop->QueryMode = QueryMode;
    gop->SetMode = SetMode;
    gop->Mode->Mode = order.Map(gop->Mode->Mode);
    DebugPrint("board: 1024x768 is now the first 1024-wide mode\n");
  }
  return EFI_SUCCESS;
}

EFI_STATUS SetPlatformLanguages(const char* codes) {
  const UINTN codesSize = strlen(codes) + 1;
  const EFI_STATUS written =
      gRT->SetVariable(u"PlatformLangCodes", &EFI_GLOBAL_VARIABLE, kLangCodesAttributes, codesSize, codes);
  if (written == EFI_WRITE_PROTECTED) {
    RETURN_IF_ERROR(ServeLanguageCodes(codes));
  } else if (EFI_ERROR(written)) {
    return written;
  }
  gLanguageCodes = codes;
  RETURN_IF_ERROR(KeepChosenLanguage());
  char current[32] = {};
  UINTN size = sizeof(current) - 1;
  const bool have = !EFI_ERROR(gRT->GetVariable(u"PlatformLang", &EFI_GLOBAL_VARIABLE, nullptr, &size, current));
  UINTN length = 0;
  while (have && length < size && current[length] != 0) ++length;
  char kept[32] = {};
  if (KeptLanguage(codes, kept)) {
    if (length == strlen(kept) && memcmp(current, kept, length) == 0) return EFI_SUCCESS;
    DebugPrint("board: PlatformLang %s becomes %s, the language chosen last\n", have ? current : "(none)", kept);
    return gRT->SetVariable(u"PlatformLang", &EFI_GLOBAL_VARIABLE, kLangAttributes, strlen(kept) + 1, kept);
  }
  if (IsOneOf(codes, current, length)) return EFI_SUCCESS;
  const char* end = strchr(codes, ';');
  const UINTN firstLength = end != nullptr ? static_cast<UINTN>(end - codes) : strlen(codes);
  char first[32] = {};
  // No language code is this long; one that is cannot be the platform's language.
  if (firstLength >= sizeof(first)) return EFI_INVALID_PARAMETER;
  memcpy(first, codes, firstLength);
  first[firstLength] = 0;
  DebugPrint("board: PlatformLang %s becomes %s\n", have ? current : "(none)", first);
  return gRT->SetVariable(u"PlatformLang", &EFI_GLOBAL_VARIABLE, kLangAttributes, strlen(first) + 1, first);
}

bool SelectSetupTextMode() {
  auto* out = gST->ConOut;
  if (out == nullptr || out->Mode == nullptr) return false;
  // Setup keeps its grid of 100 x 31 cells only on a console that is in a mode of that size (or
  // larger both ways) when it starts; on a smaller one its text screens shrink to fit. The
  // firmware leaves the console in whatever mode its own screen size gave, so the board sets
  // the first mode of that size, the one setup would pick itself.
  INT32 chosen = -1;
  for (INT32 mode = 0; mode < out->Mode->MaxMode && chosen < 0; ++mode) {
    UINTN columns = 0, rows = 0;
    if (!EFI_ERROR(out->QueryMode(out, static_cast<UINTN>(mode), &columns, &rows)) && columns == kSetupColumns &&
        rows == kSetupRows) {
      chosen = mode;
    }
  }
  if (chosen < 0) return false;
  const INT32 before = out->Mode->Mode;
  if (EFI_ERROR(out->SetMode(out, static_cast<UINTN>(chosen)))) return false;
  UINTN columns = 0, rows = 0;
  const bool taken = out->Mode->Mode == chosen &&
                     !EFI_ERROR(out->QueryMode(out, static_cast<UINTN>(out->Mode->Mode), &columns, &rows)) &&
                     columns == kSetupColumns && rows == kSetupRows;
  // A console that claims the mode but does not take it goes back to where it was.
  if (!taken && before >= 0) IgnoreStatus(out->SetMode(out, static_cast<UINTN>(before)));
  return taken;
}
