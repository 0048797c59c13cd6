#include "tests/fake/system_control.h"

#include <string.h>

#include <array>
#include <stdexcept>

namespace {
FakeSystemControl* gActive = nullptr;

constexpr std::array<UINT32, 256> MakeCrcTable() {
  std::array<UINT32, 256> table{};
  for (UINT32 i = 0; i < 256; ++i) {
    UINT32 value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    table[i] = value;
  }
  return table;
}
constexpr std::array<UINT32, 256> kCrcTable = MakeCrcTable();

void EFIAPI ResetSystemService(EFI_RESET_TYPE type, EFI_STATUS status, UINTN size, const void* data) {
  FakeSystemControl::Active().ResetSystem(type, status, size, data);
}
EFI_STATUS EFIAPI SetWatchdogTimerService(UINTN timeout, UINT64 code, UINTN size, CHAR16* data) {
  return FakeSystemControl::Active().SetWatchdog(timeout, code, size, data);
}
EFI_STATUS EFIAPI GetNextMonotonicCountService(UINT64* count) {
  return FakeSystemControl::Active().NextMonotonicCount(count);
}
EFI_STATUS EFIAPI GetNextHighMonotonicCountService(UINT32* high) {
  return FakeSystemControl::Active().NextHighMonotonicCount(high);
}
EFI_STATUS EFIAPI InstallConfigurationTableService(const EFI_GUID* guid, void* table) {
  return FakeSystemControl::Active().InstallConfigurationTable(guid, table);
}
EFI_STATUS EFIAPI CalculateCrc32Service(const void* data, UINTN size, UINT32* crc) {
  if (data == nullptr || size == 0 || crc == nullptr) return EFI_INVALID_PARAMETER;
  *crc = Crc32({static_cast<const UINT8*>(data), size});
  return EFI_SUCCESS;
}
void EFIAPI CopyMemService(void* destination, const void* source, UINTN length) {
  memmove(destination, source, length);
}
void EFIAPI SetMemService(void* buffer, UINTN size, UINT8 value) { memset(buffer, value, size); }
}  // namespace

UINT32 Crc32(std::span<const UINT8> bytes) {
  UINT32 crc = 0xFFFFFFFFu;
  for (UINT8 byte : bytes) crc = kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

FakeSystemControl::FakeSystemControl(const FakeClock& clock, FakeEvents& events)
    : clock_(clock), events_(events), previous_(gActive) {
  gActive = this;
}

FakeSystemControl::~FakeSystemControl() { gActive = previous_; }

FakeSystemControl& FakeSystemControl::Active() {
  if (gActive == nullptr) throw std::logic_error("a system service was called without a fake firmware");
  return *gActive;
}

void FakeSystemControl::Install(EFI_SYSTEM_TABLE& system, EFI_BOOT_SERVICES& boot, EFI_RUNTIME_SERVICES& runtime) {
  system_ = &system;
  boot.SetWatchdogTimer = SetWatchdogTimerService;
  boot.GetNextMonotonicCount = GetNextMonotonicCountService;
  boot.InstallConfigurationTable = InstallConfigurationTableService;
  boot.CalculateCrc32 = CalculateCrc32Service;
  boot.CopyMem = CopyMemService;
  boot.SetMem = SetMemService;
  runtime.ResetSystem = ResetSystemService;
  runtime.GetNextHighMonotonicCount = GetNextHighMonotonicCountService;
  PublishTables();
}

void FakeSystemControl::ResetSystem(EFI_RESET_TYPE type, EFI_STATUS status, UINTN size, const void* data) {
  const auto* bytes = static_cast<const UINT8*>(data);
  resets_.push_back(
      Reset{type, status, bytes == nullptr ? std::vector<UINT8>{} : std::vector<UINT8>(bytes, bytes + size)});
}

EFI_STATUS FakeSystemControl::SetWatchdog(UINTN timeout, UINT64 code, UINTN size, const CHAR16* data) {
  if (size != 0 && data == nullptr) return EFI_INVALID_PARAMETER;
  std::u16string text;
  if (data != nullptr) text.assign(data, size / sizeof(CHAR16));
  watchdog_.push_back(Watchdog{timeout, code, std::move(text), clock_.Ticks()});
  return EFI_SUCCESS;
}

bool FakeSystemControl::WatchdogExpired() const {
  if (watchdog_.empty() || watchdog_.back().timeoutSeconds == 0) return false;
  const Watchdog& last = watchdog_.back();
  return clock_.Ticks() - last.armedAt >= last.timeoutSeconds * 10'000'000ull;
}

EFI_STATUS FakeSystemControl::NextMonotonicCount(UINT64* count) {
  if (count == nullptr) return EFI_INVALID_PARAMETER;
  *count = ++monotonic_;
  return EFI_SUCCESS;
}

// The high half moves on and the low half starts again, as after a reboot.
EFI_STATUS FakeSystemControl::NextHighMonotonicCount(UINT32* high) {
  if (high == nullptr) return EFI_INVALID_PARAMETER;
  monotonic_ = ((monotonic_ >> 32) + 1) << 32;
  *high = static_cast<UINT32>(monotonic_ >> 32);
  return EFI_SUCCESS;
}

EFI_STATUS FakeSystemControl::InstallConfigurationTable(const EFI_GUID* guid, void* table) {
  if (guid == nullptr) return EFI_INVALID_PARAMETER;
  auto found = tables_.begin();
  while (found != tables_.end() && !(found->VendorGuid == *guid)) ++found;
  if (table == nullptr) {
    if (found == tables_.end()) return EFI_NOT_FOUND;
    tables_.erase(found);
  } else if (found != tables_.end()) {
    found->VendorTable = table;
  } else {
    tables_.push_back(EFI_CONFIGURATION_TABLE{*guid, table});
  }
  PublishTables();
  // Listeners for a table wait in the event group of its GUID.
  events_.SignalGroup(*guid);
  return EFI_SUCCESS;
}

void FakeSystemControl::PublishTables() {
  if (system_ == nullptr) return;
  system_->NumberOfTableEntries = tables_.size();
  system_->ConfigurationTable = tables_.empty() ? nullptr : tables_.data();
  // The header's CRC covers the table count and pointer, so it follows them.
  system_->Hdr.CRC32 = 0;
  system_->Hdr.CRC32 = Crc32({reinterpret_cast<const UINT8*>(system_), sizeof(*system_)});
}
