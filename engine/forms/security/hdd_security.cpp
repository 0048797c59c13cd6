#include "engine/forms/security/hdd_security.h"

#include <cstring>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/text/post_boxes.h"
#include "engine/core/util/device_path.h"
#include "engine/core/util/events.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/util/variables.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/security/password.h"
#include "engine/forms/security/secret.h"
#include "engine/forms/tables/tables.h"
#include "platform/runtime/services.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/disk_info.h"
#include "string_ids.h"

HDD_DRIVE_RECORD* gHddDrives = nullptr;
UINT16 gHddDriveCount = 0;
UINT16 gCurrentHddIndex = 0;
UINT8 gHddBootLockDone = 0;

namespace {

constexpr UINTN kDisplayNameChars = 60;
constexpr UINT32 kBootServiceAccess = 0x2;

EFI_HANDLE* gHddDriveHandles = nullptr;
UINTN gHddDriveHandleCount = 0;
CHAR8* gStringLanguages = nullptr;

using AsciiPassword = SecretText<CHAR8, kDrivePasswordBytes>;

void FreeDriveRecords(HDD_DRIVE_RECORD** records, UINTN count) {
  if (*records == nullptr) return;
  WipeMemory(*records, count * sizeof(HDD_DRIVE_RECORD));
  IgnoreStatus(FreePoolAndClear(records));
}

bool HasPciNode(const EFI_DEVICE_PATH_PROTOCOL* path) {
  for (const EFI_DEVICE_PATH_PROTOCOL* node = path; node != nullptr && !IsEndNode(node); node = NextNode(node)) {
    if (node->NodeLength() < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return false;
    if (node->Type == device_path::kHardware && node->SubType == 1) return true;
  }
  return false;
}

// Upper-cased, then the low byte of each character, at most 32 of them; the rest zero.
void NarrowPassword(CHAR16* text, AsciiPassword* ascii) {
  const UINTN length = StringLength(text);
  UpcaseStringN(text, length);
  ascii->Clear();
  for (UINTN i = 0; i < length && i < kDrivePasswordBytes; ++i) (void)ascii->Append(static_cast<CHAR8>(text[i]));
}

const UINT8* PasswordBytes(const AsciiPassword& ascii) { return reinterpret_cast<const UINT8*>(ascii.Data()); }

bool ReadIdeSecurityConfig(IDE_SECURITY_CONFIG* config) {
  UINTN size = sizeof(*config);
  UINT32 attributes = 0;
  return !EFI_ERROR(gRT->GetVariable(kIdeSecurityName, &kIdeSecurityGuid, &attributes, &size, config)) &&
         size == sizeof(*config);
}

EFI_STATUS WriteIdeSecurityConfig(const IDE_SECURITY_CONFIG& config) {
  return gRT->SetVariable(kIdeSecurityName, &kIdeSecurityGuid, kBootServiceAccess, sizeof(config),
                          const_cast<IDE_SECURITY_CONFIG*>(&config));
}

// The display name: the model for NVMe drives, "P<channel>:<model>" for IDE drives whose
// channel is known, else "HDD<position>:<model>".
void NameDrive(HDD_DRIVE_RECORD* record, EFI_HANDLE handle, UINTN position) {
  CHAR16* model = nullptr;
  if (!GetDriveModelName(record->Security, &model)) return;
  record->ModelStringId = AddEngineString(model);
  CHAR16 name[kDisplayNameChars + 1] = {};
  UINT32 channel = 0, device = 0;
  auto* diskInfo = HandleProtocol<EFI_DISK_INFO_PROTOCOL>(handle);
  if (record->Security->BusType == drive_bus::kNvme) {
    FormatStringN(name, kDisplayNameChars + 1, u"%s", model);
  } else if (record->Security->BusType == drive_bus::kIde && diskInfo != nullptr &&
             !EFI_ERROR(diskInfo->WhichIde(diskInfo, &channel, &device))) {
    FormatStringN(name, kDisplayNameChars + 1, u"%s%d:%s", u"P", static_cast<UINT64>(channel), model);
  } else {
    CHAR16* label = GetLocalizedString(EngineStringsHandle(), Str::DriveLabel, nullptr);
    FormatStringN(name, kDisplayNameChars + 1, u"%s%d:%s", label != nullptr ? label : u"HDD",
                  static_cast<UINT64>(position), model);
    IgnoreStatus(FreePoolAndClear(&label));
  }
  record->NameStringId = AddEngineString(name);
  IgnoreStatus(FreePoolAndClear(&model));
}

// A record for a drive that was not in the list before, or false when it does not qualify.
bool NewDriveRecord(EFI_HANDLE handle, UINTN position, HDD_DRIVE_RECORD* record) {
  HDD_DRIVE_SECURITY_PROTOCOL* security = nullptr;
  if (EFI_ERROR(gBS->OpenProtocol(handle, &HDD_DRIVE_SECURITY_PROTOCOL::kGuid, reinterpret_cast<void**>(&security),
                                  gImageHandle, nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL)) ||
      security == nullptr) {
    return false;
  }
  if (security->BusType == drive_bus::kIde && HandleProtocol<EFI_DISK_INFO_PROTOCOL>(handle) == nullptr) return false;
  if (!HasPciNode(HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(handle))) return false;
  UINT16 status = 0;
  if (EFI_ERROR(security->GetSecurityStatus(security, &status))) return false;
  *record = HDD_DRIVE_RECORD{};
  record->Security = security;
  record->HiiHandle = gEngineHiiHandle;
  record->Locked = (status & ata_security::kLocked) != 0 ? 1 : 0;
  record->DriveHandle = handle;
  NameDrive(record, handle, position);
  return true;
}

// The drive handles are those of the last build, none missing and none new.
bool DriveSetUnchanged(const EFI_HANDLE* handles, UINTN count) {
  if (gHddDrives == nullptr) return false;
  bool allPresent = true;
  for (UINTN i = 0; i < gHddDriveHandleCount; ++i) {
    bool present = false;
    for (UINTN j = 0; j < count && !present; ++j) present = handles[j] == gHddDriveHandles[i];
    if (!present) {
      gHddDriveHandles[i] = nullptr;
      allPresent = false;
    }
  }
  return allPresent && count == gHddDriveCount;
}

// The record that the last build made for this handle. Records are matched by their own
// handle, never by a position that moves when drives come and go.
const HDD_DRIVE_RECORD* FindOldRecord(EFI_HANDLE handle) {
  for (UINT16 i = 0; i < gHddDriveCount; ++i) {
    if (gHddDrives[i].DriveHandle == handle) return &gHddDrives[i];
  }
  return nullptr;
}

void PublishListTo(HDD_DRIVE_SECURITY_PROTOCOL* security) {
  security->EngineDriveCount = &gHddDriveCount;
  security->EngineDriveList = gHddDrives;
}

// Handles of the first run, or those that arrived since the last.
EFI_STATUS ArrivedSecurityHandles(void* registration, bool firstRun, UINTN* count, EFI_HANDLE** handles) {
  if (firstRun) {
    return gBS->LocateHandleBuffer(ByProtocol, &HDD_SECURITY_PROTOCOL::kGuid, nullptr, count, handles);
  }
  return gBS->LocateHandleBuffer(ByRegisterNotify, nullptr, registration, count, handles);
}

}  // namespace

void WriteHddDriveCountRecord() {
  IDE_SECURITY_CONFIG config = {};
  config.DriveCount = gHddDriveCount;
  IgnoreStatus(WriteIdeSecurityConfig(config));
}

void FreeHddDriveList() {
  FreeDriveRecords(&gHddDrives, gHddDriveCount);
  gHddDriveCount = 0;
  IgnoreStatus(FreePoolAndClear(&gHddDriveHandles));
  gHddDriveHandleCount = 0;
  IgnoreStatus(FreePoolAndClear(&gStringLanguages));
  gCurrentHddIndex = 0;
  gHddBootLockDone = 0;
}

UINT16 BuildHddSecurityDriveList() {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &HDD_DRIVE_SECURITY_PROTOCOL::kGuid, nullptr, &count, &handles))) {
    count = 0;
    handles = nullptr;
  }
  if (DriveSetUnchanged(handles, count)) {
    IgnoreStatus(FreePoolAndClear(&handles));
    return gHddDriveCount;
  }

  auto* records = count != 0 ? PoolAllocZeroArray<HDD_DRIVE_RECORD>(count) : nullptr;
  UINT16 built = 0;
  for (UINTN i = 0; i < count && records != nullptr; ++i) {
    if (const HDD_DRIVE_RECORD* old = FindOldRecord(handles[i]); old != nullptr) {
      records[built++] = *old;
    } else if (NewDriveRecord(handles[i], built, &records[built])) {
      ++built;
    }
  }

  IgnoreStatus(FreePoolAndClear(&gHddDriveHandles));
  gHddDriveHandles = handles;
  gHddDriveHandleCount = count;
  FreeDriveRecords(&gHddDrives, gHddDriveCount);
  if (built == 0) FreeDriveRecords(&records, count);
  gHddDrives = records;
  gHddDriveCount = built;
  for (UINT16 i = 0; i < gHddDriveCount; ++i) PublishListTo(gHddDrives[i].Security);
  return gHddDriveCount;
}

HDD_DRIVE_RECORD* GetHddDriveRecord(UINT16 index) {
  if (gHddDrives == nullptr) (void)BuildHddSecurityDriveList();
  return index < gHddDriveCount ? &gHddDrives[index] : nullptr;
}

BOOLEAN GetDriveModelName(const HDD_DRIVE_SECURITY_PROTOCOL* security, CHAR16** text) {
  *text = nullptr;
  const auto* data = static_cast<const UINT8*>(security->DeviceData);
  if (data == nullptr) return FALSE;
  const UINT8* record = nullptr;
  switch (security->BusType) {
    case drive_bus::kIde:
      memcpy(&record, data + drive_bus::kIdeRecordOffset, sizeof(record));
      break;
    case drive_bus::kAhci:
      memcpy(&record, data + drive_bus::kAhciRecordOffset, sizeof(record));
      break;
    case drive_bus::kNvme: {
      const UINT8* controller = nullptr;
      memcpy(&controller, data + drive_bus::kNvmeControllerOffset, sizeof(controller));
      if (controller != nullptr) memcpy(&record, controller + drive_bus::kNvmeRecordOffset, sizeof(record));
      break;
    }
    default:
      return FALSE;
  }
  if (record == nullptr) return FALSE;
  CHAR16* model = nullptr;
  memcpy(&model, record + drive_bus::kModelTextOffset, sizeof(model));
  if (model == nullptr) return FALSE;
  // The driver pads the model with blanks; they are cut in its own text.
  for (UINTN i = drive_bus::kModelTextChars; i > 0 && (model[i - 1] == u' ' || model[i - 1] == 0); --i) {
    model[i - 1] = 0;
  }
  if (model[0] == 0) return FALSE;
  *text = DuplicateString(model);
  return *text != nullptr;
}

EFI_STRING_ID NewStringInAllLanguages(EFI_HII_HANDLE handle, const CHAR16* text) {
  if (gHiiString == nullptr && EFI_ERROR(LocateHiiProtocols())) return 0;
  if (gStringLanguages == nullptr) {
    UINTN size = 0;
    EFI_STATUS status = gHiiString->GetLanguages(gHiiString, handle, nullptr, &size);
    if (status != EFI_BUFFER_TOO_SMALL) return 0;
    gStringLanguages = static_cast<CHAR8*>(PoolAllocZero(size + 1));
    if (gStringLanguages == nullptr) return 0;
    status = gHiiString->GetLanguages(gHiiString, handle, gStringLanguages, &size);
    if (EFI_ERROR(status)) {
      IgnoreStatus(FreePoolAndClear(&gStringLanguages));
      return 0;
    }
  }
  EFI_STRING_ID id = 0;
  CHAR8 language[kLanguageCodeSize] = {};
  const CHAR8* cursor = gStringLanguages;
  while (*cursor != 0) {
    UINTN length = 0;
    while (cursor[length] != 0 && cursor[length] != ';') ++length;
    if (length > 0 && length < sizeof(language)) {
      memcpy(language, cursor, length);
      language[length] = 0;
      const EFI_STATUS status = id == 0
                                    ? gHiiString->NewString(gHiiString, handle, &id, language, nullptr, text, nullptr)
                                    : gHiiString->SetString(gHiiString, handle, id, language, text, nullptr);
      if (EFI_ERROR(status) && id == 0) return 0;
    }
    cursor += length;
    if (*cursor == ';') ++cursor;
  }
  return id;
}

EFI_STRING_ID AddEngineString(const CHAR16* text) {
  const EFI_STRING_ID id = NewStringInAllLanguages(gEngineHiiHandle, text);
  return id != 0 ? id : AddStringToAllLanguages(gEngineHiiHandle, text);
}

void GetHddSecurityStatus(IDE_SECURITY_CONFIG* record, UINT16 index) {
  gCurrentHddIndex = index;
  HDD_DRIVE_RECORD* drive = GetHddDriveRecord(index);
  if (drive == nullptr) return;
  HDD_DRIVE_SECURITY_PROTOCOL* security = drive->Security;
  UINT16* fields[] = {&record->Supported, &record->Enabled, &record->Locked, &record->Frozen};
  for (UINTN bit = 0; bit < 4; ++bit) {
    UINT16 status = 0;
    if (!EFI_ERROR(security->GetSecurityStatus(security, &status))) *fields[bit] = (status >> bit) & 1;
  }
  UINT32 flags = 0;
  if (EFI_ERROR(security->GetPasswordFlags(security, &flags))) return;
  record->UserPasswordInstalled = (flags & drive_password_flag::kUserInstalled) != 0 ? 1 : 0;
  record->MasterUsable = (flags & drive_password_flag::kMasterUsable) != 0 ? 1 : 0;
  record->ShowMaster = record->Locked != 0 || drive->UnlockedWithMaster != 0 || record->UserPasswordInstalled == 0;
}

UINT16 UpdateHddSecurityVariable(UINT16 index) {
  HDD_DRIVE_RECORD* drive = GetHddDriveRecord(index);
  if (drive == nullptr) return 0;
  IDE_SECURITY_CONFIG config = {};
  if (!ReadIdeSecurityConfig(&config)) config.DriveCount = gHddDriveCount;
  GetHddSecurityStatus(&config, index);
  IgnoreStatus(WriteIdeSecurityConfig(config));
  WipeMemory(config.PasswordStorage, sizeof(config.PasswordStorage));
  return drive->NameStringId;
}

BOOLEAN SetHddPassword(UINT16 index, CHAR16* text, BOOLEAN isUser) {
  UpcaseStringN(text, StringLength(text));
  HDD_DRIVE_RECORD* drive = GetHddDriveRecord(index);
  if (drive == nullptr) {
    CHAR16* message = GetLocalizedString(EngineStringsHandle(), Str::DrivePasswordNotSupported, nullptr);
    UINT8 selection = 0;
    IgnoreStatus(RunTextMessageBox(nullptr, message, 1, &selection));
    IgnoreStatus(FreePoolAndClear(&message));
    return FALSE;
  }
  HDD_DRIVE_SECURITY_PROTOCOL* security = drive->Security;
  UINT16 status = 0;
  if (EFI_ERROR(security->GetSecurityStatus(security, &status)) || (status & ata_security::kLocked) != 0) return FALSE;
  const UINT16 type = static_cast<UINT16>(isUser ? DrivePasswordType::User : DrivePasswordType::Master);
  AsciiPassword ascii;
  if (text[0] != 0) {
    NarrowPassword(text, &ascii);
    return !EFI_ERROR(security->SetPassword(security, type, PasswordBytes(ascii), 0));
  }
  memcpy(ascii.Data(), drive->Password, kDrivePasswordBytes);
  return !EFI_ERROR(security->DisablePassword(security, type, PasswordBytes(ascii)));
}

EFI_STATUS UnlockHddWithPassword(CHAR16* text, HDD_DRIVE_RECORD* drive, BOOLEAN isUser) {
  if (drive == nullptr) return EFI_INVALID_PARAMETER;
  AsciiPassword ascii;
  NarrowPassword(text, &ascii);
  const UINT16 type = static_cast<UINT16>(isUser ? DrivePasswordType::User : DrivePasswordType::Master);
  if (EFI_ERROR(drive->Security->Unlock(drive->Security, type, PasswordBytes(ascii)))) return EFI_ACCESS_DENIED;
  WipeMemory(drive->Password, sizeof(drive->Password));
  memcpy(drive->Password, ascii.Data(), ascii.Length());
  drive->Locked = 0;
  if (!isUser) drive->UnlockedWithMaster = 1;
  return EFI_SUCCESS;
}

EFI_STATUS CheckHddPasswordControl(const UINT8* statement, CHAR16* text, BOOLEAN unlock) {
  HDD_DRIVE_RECORD* drive = GetHddDriveRecord(gCurrentHddIndex);
  if (VariableCount() <= slot::kDriveSecurity) return EFI_NOT_FOUND;
  UINTN size = sizeof(IDE_SECURITY_CONFIG);
  auto* config = static_cast<IDE_SECURITY_CONFIG*>(GetCachedVariableCopy(slot::kDriveSecurity, &size));
  if (config == nullptr) return EFI_NOT_FOUND;
  const bool complete = size == sizeof(IDE_SECURITY_CONFIG);
  const bool enabled = complete && config->Enabled != 0;
  const bool masterUsable = complete && config->MasterUsable != 0;
  WipeMemory(config, size);
  IgnoreStatus(FreePoolAndClear(&config));
  if (!enabled) return EFI_UNSUPPORTED;
  const bool isUser = GetIfrVarOffset(statement) == kUserPasswordQuestionOffset;
  if (!isUser && !masterUsable) return EFI_UNSUPPORTED;
  if (unlock && EFI_ERROR(UnlockHddWithPassword(text, drive, isUser))) return EFI_UNSUPPORTED;
  return EFI_SUCCESS;
}

EFI_STATUS SetHddPasswordFromControl(const CONTROL_RECORD* record, CHAR16* text) {
  if (record->VariableSlot != slot::kDriveSecurity) return EFI_UNSUPPORTED;
  const bool isUser = GetIfrVarOffset(record->OpcodeBytes()) == kUserPasswordQuestionOffset;
  // A drive that refused the password must not look as if it took it.
  return SetHddPassword(gCurrentHddIndex, text, isUser) ? EFI_SUCCESS : EFI_ACCESS_DENIED;
}

void NotifyHddSecurityBeforeBoot() {
  if (gHddBootLockDone != 0) return;
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &HDD_DRIVE_SECURITY_PROTOCOL::kGuid, nullptr, &count, &handles))) {
    return;
  }
  for (UINTN i = 0; i < count; ++i) {
    HDD_DRIVE_SECURITY_PROTOCOL* security = nullptr;
    if (EFI_ERROR(gBS->OpenProtocol(handles[i], &HDD_DRIVE_SECURITY_PROTOCOL::kGuid,
                                    reinterpret_cast<void**>(&security), gImageHandle, nullptr,
                                    EFI_OPEN_PROTOCOL_GET_PROTOCOL))) {
      continue;
    }
    if (!EFI_ERROR(security->FreezeLock(security))) gHddBootLockDone = 1;
  }
  IgnoreStatus(FreePoolAndClear(&handles));
}

void EFIAPI OnHddSecurityInstalled(EFI_EVENT, void* context) {
  static bool ranOnce = false;
  IDE_SECURITY_CONFIG config = {};
  if (!ReadIdeSecurityConfig(&config)) IgnoreStatus(WriteIdeSecurityConfig(IDE_SECURITY_CONFIG{}));
  WipeMemory(&config, sizeof(config));

  void* registration = context != nullptr ? *static_cast<void**>(context) : nullptr;
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  const bool firstRun = !ranOnce;
  ranOnce = true;
  if (EFI_ERROR(ArrivedSecurityHandles(registration, firstRun, &count, &handles))) return;

  BuildHddSecurityDriveList();
  bool waiting = false;
  for (UINT16 i = 0; i < gHddDriveCount; ++i) waiting |= gHddDrives[i].Locked != 0 && gHddDrives[i].Prompted == 0;
  if (waiting) {
    PromptLockedDrives();
  } else {
    WriteHddDriveCountRecord();
  }
  for (UINT16 i = 0; i < gHddDriveCount; ++i)
    IgnoreStatus(gBS->ConnectController(gHddDrives[i].DriveHandle, nullptr, nullptr, TRUE));

  for (UINTN i = 0; i < count; ++i) {
    EFI_HANDLE handle = handles[i];
    IgnoreStatus(gBS->InstallProtocolInterface(&handle, &kHddSecurityReadyGuid, EFI_NATIVE_INTERFACE, nullptr));
  }
  IgnoreStatus(FreePoolAndClear(&handles));

  EFI_HANDLE listHandle = nullptr;
  UINTN size = sizeof(listHandle);
  if (EFI_ERROR(gBS->LocateHandle(ByProtocol, &kHddSecurityListChangedGuid, nullptr, &size, &listHandle))) {
    listHandle = nullptr;
    IgnoreStatus(
        gBS->InstallProtocolInterface(&listHandle, &kHddSecurityListChangedGuid, EFI_NATIVE_INTERFACE, nullptr));
  } else {
    IgnoreStatus(gBS->ReinstallProtocolInterface(listHandle, &kHddSecurityListChangedGuid, nullptr, nullptr));
  }
}
