#include "engine/core/handlers/setup_handlers.h"

#include <string.h>

#include "engine/core/post/post_variables.h"
#include "engine/core/setup/setup_services.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/save.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/security/hdd_security.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/textbrowser/browser.h"
#include "platform/hardware/hardware.h"
#include "platform/protocols/platform_extensions.h"
#include "platform/runtime/services.h"

CpuVariableCopy gCpuVariableCopies[2];

namespace {

// Bytes of "Setup" that these handlers keep.
constexpr UINTN kTpmSupportOffset = 40;
constexpr UINTN kCsmChoiceOffset = 424;
constexpr UINTN kCsmOffset = 425;
constexpr UINTN kCsmDependentsOffset = 430;
constexpr UINT8 kCsmDependentsWithSecureBoot[5] = {0, 5, 5, 2, 5};
constexpr UINT8 kCsmOn = 1;
constexpr UINT8 kCsmOff = 2;

constexpr const CHAR16* kVgaNotFoundName = u"VgaNotFoundFlag";
constexpr const CHAR16* kForceCsmName = u"ForceCsmEnable";
constexpr const CHAR16* kSecureBootSetupName = u"SecureBootSetup";
constexpr const CHAR16* kSetUpdateCountName = u"SetUpdateCountVar";
constexpr const CHAR16* kPcrBitmapName = u"PCRBitmap";

// The TPM interface's access register reads all ones when no TPM answers.
constexpr UINT64 kTpmAccessRegister = 0xFED40000;
constexpr UINT8 kNoTpmAnswers = 0xFF;
// Only byte 0 of "PCRBitmap" is used; a longer variable fails the read and names no banks.
constexpr UINTN kPcrBitmapReadSize = 20;

// Bytes of "Setup" that take the TPM's settings when the defaults are loaded.
namespace tpm_setup {
constexpr UINTN kFamily = 9;
constexpr UINTN kPendingOperation = 10;
constexpr UINTN kPlatformHierarchy = 11;
constexpr UINTN kStorageHierarchy = 12;
constexpr UINTN kEndorsementHierarchy = 14;
constexpr UINTN kInterfaceType = 15;
constexpr UINTN kPpiVersion = 16;
constexpr UINTN kDeviceType = 17;
// 1 when TPM support is on but no TPM answered.
constexpr UINTN kAbsent = 18;
constexpr UINTN kUefiSpecVersion = 19;
constexpr UINTN kBlockSid = 20;
constexpr UINTN kClearConfirm = 25;
// One byte a bank, each 0 or the bank's bit: the banks chosen ("PCRBitmap" byte 0), then
// those the TPM offers.
constexpr UINTN kSha1Chosen = 28;
constexpr UINTN kSha256Chosen = 29;
constexpr UINTN kSha384Chosen = 30;
constexpr UINTN kSha512Chosen = 31;
constexpr UINTN kSm3Chosen = 32;
constexpr UINTN kSha1Offered = 33;
constexpr UINTN kSha256Offered = 34;
constexpr UINTN kSha384Offered = 35;
constexpr UINTN kSha512Offered = 36;
// Unlike the others, 0 or 1.
constexpr UINTN kSm3Offered = 37;
}  // namespace tpm_setup

UINT8 gCsmAtSetupStart = kCsmOn;
bool gForceCsmAtSetupStart = false;

template <typename T>
bool ReadFixed(const CHAR16* name, const EFI_GUID& guid, T* value) {
  UINTN size = sizeof(T);
  UINT32 attributes = 0;
  return !EFI_ERROR(gRT->GetVariable(name, &guid, &attributes, &size, value));
}

UINT8* LiveBuffer(SETUP_SERVICES_PROTOCOL* services, const CHAR16* name, const EFI_GUID& guid, UINTN needed) {
  void* buffer = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(services->GetVariableCacheBuffer(name, &guid, &buffer, &size)) || buffer == nullptr || size < needed) {
    return nullptr;
  }
  return static_cast<UINT8*>(buffer);
}

// The processors whose variable the handlers copy come in this package only.
constexpr UINT32 kCopiedPackageType = 2;
constexpr UINT32 kModelGroup0Signature = 0x00800F00;
constexpr UINT32 kModelGroup1Signature = 0x00810F00;

void CopyCpuVariable(UINTN group, UINT32 family) {
  const CpuidResult id = Cpuid(kCpuidExtendedSignature);
  if ((id.eax & kCpuidFamilyAndModelMask) != family || (id.ebx >> kCpuidPackageTypeShift) != kCopiedPackageType) return;
  CpuVariableCopy& copy = gCpuVariableCopies[group];
  const UINT32 count = VariableCount();
  for (UINT32 slot = 0; slot < count; ++slot) {
    const VARIABLE_RECORD* variable = GetVariableRecord(slot);
    if (variable == nullptr || !(variable->Guid == kCpuModelVariableGuid)) continue;
    UINTN size = 0;
    void* taken = GetCachedVariableCopy(slot, &size);
    if (taken == nullptr) continue;
    // The last one found stays.
    IgnoreStatus(FreePoolAndClear(&copy.buffer));
    copy.buffer = taken;
    copy.size = size;
    copy.taken = 1;
  }
}

}  // namespace

void CheckVgaNotFoundForceCsm() {
  IgnoreStatus(gRT->SetVariable(kVgaNotFoundName, &kSetupVariableGuid, EFI_VARIABLE_NON_VOLATILE, 0, nullptr));
  UINT8 setup[kSetupVariableSize];
  UINTN size = sizeof(setup);
  UINT32 attributes = 0;
  const bool read = !EFI_ERROR(gRT->GetVariable(kSetupName, &kSetupVariableGuid, &attributes, &size, setup));
  gCsmAtSetupStart = read && size > kCsmOffset ? setup[kCsmOffset] : kCsmOn;
  UINT8 force = 0;
  gForceCsmAtSetupStart = ReadFixed(kForceCsmName, kSetupVariableGuid, &force);
  EFI_EVENT event = nullptr;
  if (EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, AdjustCsmSettingsOnSave, nullptr, &event))) return;
  void* registration = nullptr;
  if (EFI_ERROR(gBS->RegisterProtocolNotify(&BEFORE_SAVE_SIGNAL_GUID, event, &registration))) {
    IgnoreStatus(gBS->CloseEvent(event));
  }
}

void EFIAPI AdjustCsmSettingsOnSave(EFI_EVENT event, void*) {
  IgnoreStatus(gBS->CloseEvent(event));
  auto* services = LocateProtocol<SETUP_SERVICES_PROTOCOL>();
  if (services == nullptr) return;
  // Both are the cached values being saved: what is changed here is what gets written.
  UINT8* setup = LiveBuffer(services, kSetupName, kSetupVariableGuid, kCsmDependentsOffset + 5);
  if (setup == nullptr) return;
  // A board whose pages have no Secure Boot choice has not chosen it.
  const UINT8* secureBoot = LiveBuffer(services, kSecureBootSetupName, kSecureBootSetupGuid, 1);
  const bool secureBootChosen = secureBoot != nullptr && secureBoot[0] == 1;
  if (setup[kCsmChoiceOffset] != 0) {
    setup[kCsmOffset] = setup[kCsmChoiceOffset];
  } else {
    setup[kCsmOffset] = secureBootChosen ? kCsmOff : kCsmOn;
    for (UINTN i = 0; i < sizeof(kCsmDependentsWithSecureBoot); ++i) {
      setup[kCsmDependentsOffset + i] = kCsmDependentsWithSecureBoot[i];
    }
    if (gForceCsmAtSetupStart) setup[kCsmOffset] = kCsmOn;
  }
  // The stored default orders were made without the legacy options.
  if (gCsmAtSetupStart == kCsmOff && setup[kCsmOffset] == kCsmOn) {
    IgnoreStatus(gRT->SetVariable(u"DefaultBootOrder", &kDefaultBootOrderGuid, 0, 0, nullptr));
    IgnoreStatus(gRT->SetVariable(u"DefaultLegacyDevOrder", &kDefaultLegacyDevOrderGuid, 0, 0, nullptr));
  }
}

void IncrementSetupUpdateCount() {
  UINT32 count = 0;
  if (!ReadFixed(kSetUpdateCountName, kSetUpdateCountGuid, &count)) count = 0;
  ++count;
  IgnoreStatus(gRT->SetVariable(kSetUpdateCountName, &kSetUpdateCountGuid, kNvBsRt, sizeof(count), &count));
}

void SavePcrBitmapToSetup() {
  auto* services = LocateProtocol<SETUP_SERVICES_PROTOCOL>();
  if (services == nullptr) return;
  const UINT8* setup = LiveBuffer(services, kSetupName, kSetupVariableGuid, kTpmSupportOffset + 1);
  const UINT8 tpmAbsent =
      setup != nullptr && setup[kTpmSupportOffset] != 0 && MmioRead8(kTpmAccessRegister) == kNoTpmAnswers;
  auto* tpm = LocateProtocol<PCR_BITMAP_PROTOCOL>();
  if (tpm == nullptr) return;
  const UINT8* settings = tpm->Settings;
  UINT8 pcrBitmap[kPcrBitmapReadSize] = {};
  UINTN size = sizeof(pcrBitmap);
  UINT32 attributes = 0;
  const UINT8 banks =
      EFI_ERROR(gRT->GetVariable(kPcrBitmapName, &kPcrBitmapGuid, &attributes, &size, pcrBitmap)) ? 0 : pcrBitmap[0];
  UINT32 offered;
  memcpy(&offered, settings + pcr_settings::kOfferedBanks, sizeof(offered));
  const auto chosen = [banks](UINT8 bank) { return static_cast<UINT8>(banks & bank); };
  const auto offers = [offered](UINT8 bank) { return static_cast<UINT8>(offered & bank); };
  struct Copy {
    UINTN offset;
    UINT8 value;
  };
  const Copy copies[] = {
      {tpm_setup::kBlockSid, settings[pcr_settings::kBlockSid]},
      {tpm_setup::kDeviceType, settings[pcr_settings::kDeviceType]},
      {tpm_setup::kFamily, settings[pcr_settings::kFamily]},
      {tpm_setup::kPpiVersion, settings[pcr_settings::kPpiVersion]},
      {tpm_setup::kPendingOperation, settings[pcr_settings::kPendingOperation]},
      {tpm_setup::kPlatformHierarchy, settings[pcr_settings::kPlatformHierarchy]},
      {tpm_setup::kStorageHierarchy, settings[pcr_settings::kStorageHierarchy]},
      {tpm_setup::kEndorsementHierarchy, settings[pcr_settings::kEndorsementHierarchy]},
      {tpm_setup::kInterfaceType, settings[pcr_settings::kInterfaceType]},
      {tpm_setup::kUefiSpecVersion, settings[pcr_settings::kUefiSpecVersion]},
      {tpm_setup::kAbsent, tpmAbsent},
      {tpm_setup::kSha1Chosen, chosen(pcr_bank::kSha1)},
      {tpm_setup::kSha256Chosen, chosen(pcr_bank::kSha256)},
      {tpm_setup::kSha384Chosen, chosen(pcr_bank::kSha384)},
      {tpm_setup::kSha512Chosen, chosen(pcr_bank::kSha512)},
      {tpm_setup::kSm3Chosen, chosen(pcr_bank::kSm3)},
      {tpm_setup::kClearConfirm, settings[pcr_settings::kClearConfirm]},
      {tpm_setup::kSha1Offered, offers(pcr_bank::kSha1)},
      {tpm_setup::kSha256Offered, offers(pcr_bank::kSha256)},
      {tpm_setup::kSha384Offered, offers(pcr_bank::kSha384)},
      {tpm_setup::kSha512Offered, offers(pcr_bank::kSha512)},
      {tpm_setup::kSm3Offered, static_cast<UINT8>(offers(pcr_bank::kSm3) != 0)},
  };
  for (const Copy& copy : copies) {
    IgnoreStatus(WriteCachedValue(slot::kSetup, copy.offset, sizeof(copy.value), &copy.value));
  }
}

bool WriteHddSecurityState(UINT16 index) {
  if (VariableCount() <= slot::kDriveSecurity) return false;
  UINTN size = 0;
  auto* cached = static_cast<UINT8*>(GetCachedVariableCopy(slot::kDriveSecurity, &size));
  if (cached == nullptr) return false;
  // The state is read into a whole record, whatever the cached slot's size; the bytes it does
  // not fill (the drive count, the pages' password questions) stay as the slot holds them.
  IDE_SECURITY_CONFIG record = {};
  memcpy(&record, cached, size < sizeof(record) ? size : sizeof(record));
  WipeMemory(cached, size);  // the record's storage holds the pages' password questions
  IgnoreStatus(FreePoolAndClear(&cached));
  GetHddSecurityStatus(&record, index);
  IgnoreStatus(WriteCachedValue(slot::kDriveSecurity, 0, size > sizeof(record) ? sizeof(record) : size, &record));
  WipeMemory(record.PasswordStorage, sizeof(record.PasswordStorage));
  return true;
}

void RefreshHddSecurityState() {
  if (!WriteHddSecurityState(gCurrentHddIndex)) return;
  // The text browser's page shows the drive's state; it is drawn again with the new one.
  MarkTextBrowserPageForRedraw(PageEdit::Keep);
}

void CopyCpuVariableForModelGroup0() { CopyCpuVariable(0, kModelGroup0Signature); }
void CopyCpuVariableForModelGroup1() { CopyCpuVariable(1, kModelGroup1Signature); }
