#include "board/drivers/profile_serializer.h"

#include <string.h>

#include "board/board_forms.h"
#include "board/drivers/setup_services.h"
#include "build_settings.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"

namespace {

constexpr char kMagic[8] = {'Q', 'I', 'V', 'P', 'R', 'O', 'F', '1'};
constexpr UINTN kSave = 1;
constexpr UINTN kLoad = 0;
constexpr UINTN kMaxSettings = 64 * 1024;
constexpr INTN kDamaged = -1;
constexpr INTN kOtherModel = -2;
constexpr INTN kOtherFamily = -3;
constexpr INTN kNotApplied = 1;

#pragma pack(push, 1)
struct ProfileHeader {
  char magic[8];
  char model[32];
  UINT32 family;
  UINT32 size;
  UINT32 crc;
};
#pragma pack(pop)
static_assert(sizeof(ProfileHeader) == 52);

// What the last save made; the dialog writes it out before the next call. A static buffer,
// since the serializer's buffer is its own and nobody frees it.
UINT8 gSaved[sizeof(ProfileHeader) + kMaxSettings];

// The processor's display family (CPUID leaf 1: base family, plus the extended family when
// the base is 0xF).
UINT32 ProcessorFamily() {
  const UINT32 eax = Cpuid(1).eax;
  const UINT32 base = (eax >> 8) & 0xF;
  return base == 0xF ? base + ((eax >> 20) & 0xFF) : base;
}

// The settings as the pages show them: setup's cached bytes, with the changes not yet saved,
// or the stored variable when setup keeps no cache of it.
struct LiveSettings {
  UINT8* cached = nullptr;
  UINTN size = 0;
  UINT32 attributes = 0;
};

bool FindLiveSettings(LiveSettings* live) {
  const EFI_GUID guid = board_forms::kSetupGuid;
  void* cached = nullptr;
  if (SetupCachedVariable(u"Setup", guid, &cached, &live->size)) {
    live->cached = static_cast<UINT8*>(cached);
    return true;
  }
  live->size = 0;
  return gRT->GetVariable(u"Setup", &guid, &live->attributes, &live->size, nullptr) == EFI_BUFFER_TOO_SMALL;
}

INTN Save(UINTN* size, void** buffer) {
  LiveSettings live;
  if (!FindLiveSettings(&live) || live.size == 0 || live.size > kMaxSettings) return kNotApplied;
  UINTN settingsSize = live.size;
  const UINTN total = sizeof(ProfileHeader) + settingsSize;
  UINT8* settings = gSaved + sizeof(ProfileHeader);
  if (live.cached != nullptr) {
    memcpy(settings, live.cached, settingsSize);
  } else {
    const EFI_GUID guid = board_forms::kSetupGuid;
    UINT32 attributes = 0;
    if (EFI_ERROR(gRT->GetVariable(u"Setup", &guid, &attributes, &settingsSize, settings)) ||
        settingsSize != live.size) {
      return kNotApplied;
    }
  }
  ProfileHeader header{};
  memcpy(header.magic, kMagic, sizeof(kMagic));
  strncpy(header.model, kBoardModel, sizeof(header.model) - 1);
  header.family = ProcessorFamily();
  header.size = static_cast<UINT32>(settingsSize);
  IgnoreStatus(gBS->CalculateCrc32(settings, settingsSize, &header.crc));
  memcpy(gSaved, &header, sizeof(header));
  *size = total;
  *buffer = gSaved;
  return 0;
}

INTN Load(UINTN size, const void* buffer) {
  ProfileHeader header;
  if (buffer == nullptr || size < sizeof(header)) return kDamaged;
  memcpy(&header, buffer, sizeof(header));
  const UINT8* settings = static_cast<const UINT8*>(buffer) + sizeof(header);
  UINT32 crc = 0;
  if (memcmp(header.magic, kMagic, sizeof(kMagic)) != 0 || header.size != size - sizeof(header) ||
      EFI_ERROR(gBS->CalculateCrc32(settings, header.size, &crc)) || crc != header.crc ||
      memchr(header.model, 0, sizeof(header.model)) == nullptr) {
    return kDamaged;
  }
  if (strcmp(header.model, kBoardModel) != 0) return kOtherModel;
  if (header.family != ProcessorFamily()) return kOtherFamily;
  // Only a profile of the settings' current size fits the forms that lay them out.
  LiveSettings live;
  if (!FindLiveSettings(&live) || live.size != header.size) return kOtherModel;
  // Into setup's cache, so that the pages show the profile and a save stores it, as with
  // any other change; NVRAM only while setup keeps no cache.
  if (live.cached != nullptr) {
    memcpy(live.cached, settings, header.size);
    return 0;
  }
  const EFI_GUID guid = board_forms::kSetupGuid;
  const EFI_STATUS status = gRT->SetVariable(u"Setup", &guid, live.attributes, header.size, settings);
  return EFI_ERROR(status) ? kNotApplied : 0;
}

}  // namespace

EFI_STATUS OpenProfileDialog() {
  auto* services = LocateProtocol<SETUP_SERVICES_PROTOCOL>();
  if (services == nullptr) return EFI_NOT_READY;
  const EFI_STATUS status = services->RunProfileDialog(reinterpret_cast<void*>(BoardProfileSerializer));
  DebugPrint("board: profile dialog ended, status 0x%llx\n", static_cast<unsigned long long>(status));
  return EFI_SUCCESS;
}

INTN EFIAPI BoardProfileSerializer(UINTN mode, UINTN* size, void** buffer) {
  if (size == nullptr || buffer == nullptr) return kNotApplied;
  if (mode == kSave) return Save(size, buffer);
  if (mode == kLoad) return Load(*size, *buffer);
  return kNotApplied;
}
