#include "tests/fake/hardware.h"

#include <gtest/gtest.h>

#include "tests/fake/events.h"

namespace {
FakeHardware* gActive = nullptr;

UINT32 Mask(UINT8 width) { return width >= 4 ? 0xFFFFFFFFu : (1u << (width * 8)) - 1; }

// Reading the counter this often without the clock moving is a busy-wait that can never end
// here: time moves only through Stall, waits and the test.
constexpr UINT64 kSpinLimit = 10'000'000;
}  // namespace

FakeHardware::FakeHardware(const FakeClock& clock) : clock_(clock), previous_(gActive) { gActive = this; }
FakeHardware::~FakeHardware() { gActive = previous_; }

FakeHardware& FakeHardware::Active() {
  if (gActive == nullptr) throw std::logic_error("the hardware was touched without a fake machine");
  return *gActive;
}

void FakeHardware::OnPort(UINT16 port, PortRead read, PortWrite write) {
  devices_[port] = {std::move(read), std::move(write)};
}

void FakeHardware::SetMmio(UINT64 address, UINT32 value, UINT8 width) {
  for (UINT8 i = 0; i < width; ++i) mmio_[address + i] = static_cast<UINT8>(value >> (8 * i));
}

UINT64 FakeHardware::PciKey(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset) {
  return (UINT64{bus} << 24) | (UINT64{device} << 19) | (UINT64{function} << 16) | (offset & 0xFFC);
}

void FakeHardware::SetPci(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset, UINT32 value) {
  pci_[PciKey(bus, device, function, offset)] = value;
}

UINT32 FakeHardware::Port(UINT16 port) const {
  const auto found = ports_.find(port);
  return found == ports_.end() ? 0xFFFFFFFFu : found->second;
}

UINT64 FakeHardware::Msr(UINT32 index) const {
  const auto found = msrs_.find(index);
  return found == msrs_.end() ? 0 : found->second;
}

UINT32 FakeHardware::Mmio(UINT64 address, UINT8 width) const {
  UINT32 value = 0;
  for (UINT8 i = 0; i < width; ++i) {
    const auto found = mmio_.find(address + i);
    value |= UINT32{found == mmio_.end() ? UINT8{0xFF} : found->second} << (8 * i);
  }
  return value;
}

UINT32 FakeHardware::Pci(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset) const {
  const auto found = pci_.find(PciKey(bus, device, function, offset));
  return found == pci_.end() ? 0xFFFFFFFFu : found->second;
}

std::vector<FakeHardware::Access> FakeHardware::Writes(Space space) const {
  std::vector<Access> writes;
  for (const Access& access : accesses_) {
    if (access.space == space && access.write) writes.push_back(access);
  }
  return writes;
}

UINT32 FakeHardware::ReadPort(UINT16 port, UINT8 width) {
  const auto device = devices_.find(port);
  const UINT32 value =
      (device != devices_.end() && device->second.first ? device->second.first(port, width) : Port(port)) & Mask(width);
  accesses_.push_back({Space::Io, false, port, width, value});
  return value;
}

void FakeHardware::WritePort(UINT16 port, UINT8 width, UINT32 value) {
  value &= Mask(width);
  accesses_.push_back({Space::Io, true, port, width, value});
  const auto device = devices_.find(port);
  if (device != devices_.end() && device->second.second) {
    device->second.second(port, width, value);
    return;
  }
  ports_[port] = value;
}

UINT64 FakeHardware::ReadMsr(UINT32 index) {
  const auto found = msrs_.find(index);
  if (found == msrs_.end()) ADD_FAILURE() << "rdmsr of MSR " << std::hex << index << ", which this machine lacks";
  const UINT64 value = found == msrs_.end() ? 0 : found->second;
  accesses_.push_back({Space::Msr, false, index, 8, value});
  return value;
}

void FakeHardware::WriteMsr(UINT32 index, UINT64 value) {
  accesses_.push_back({Space::Msr, true, index, 8, value});
  msrs_[index] = value;
}

CpuidResult FakeHardware::ReadCpuid(UINT32 leaf, UINT32 subleaf) {
  const auto found = cpuid_.find({leaf, subleaf});
  const CpuidResult result = found == cpuid_.end() ? CpuidResult{0, 0, 0, 0} : found->second;
  accesses_.push_back({Space::Cpuid, false, (UINT64{leaf} << 32) | subleaf, 16, result.eax});
  return result;
}

UINT32 FakeHardware::ReadMmio(UINT64 address, UINT8 width) {
  const UINT32 value = Mmio(address, width);
  accesses_.push_back({Space::Mmio, false, address, width, value});
  return value;
}

void FakeHardware::WriteMmio(UINT64 address, UINT8 width, UINT32 value) {
  accesses_.push_back({Space::Mmio, true, address, width, value & Mask(width)});
  SetMmio(address, value, width);
}

UINT32 FakeHardware::ReadPci(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset) {
  const UINT32 value = Pci(bus, device, function, offset);
  accesses_.push_back({Space::PciConfig, false, PciKey(bus, device, function, offset), 4, value});
  return value;
}

void FakeHardware::WritePci(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset, UINT32 value) {
  accesses_.push_back({Space::PciConfig, true, PciKey(bus, device, function, offset), 4, value});
  SetPci(bus, device, function, offset, value);
}

UINT64 FakeHardware::TimeStamp() {
  if (clock_.Ticks() != lastStampTicks_) {
    lastStampTicks_ = clock_.Ticks();
    stampsWithoutProgress_ = 0;
  } else if (++stampsWithoutProgress_ == kSpinLimit) {
    ADD_FAILURE() << "the time stamp was read " << kSpinLimit
                  << " times without the clock moving: a busy-wait that only Stall could end";
    throw FirmwareHang("busy-wait on the time stamp");
  }
  return clock_.TimeStamp();
}

// The seam itself.
UINT8 IoRead8(UINT16 port) { return static_cast<UINT8>(FakeHardware::Active().ReadPort(port, 1)); }
void IoWrite8(UINT16 port, UINT8 value) { FakeHardware::Active().WritePort(port, 1, value); }
UINT16 IoRead16(UINT16 port) { return static_cast<UINT16>(FakeHardware::Active().ReadPort(port, 2)); }
void IoWrite16(UINT16 port, UINT16 value) { FakeHardware::Active().WritePort(port, 2, value); }
UINT32 IoRead32(UINT16 port) { return FakeHardware::Active().ReadPort(port, 4); }
void IoWrite32(UINT16 port, UINT32 value) { FakeHardware::Active().WritePort(port, 4, value); }
UINT64 ReadMsr(UINT32 index) { return FakeHardware::Active().ReadMsr(index); }
void WriteMsr(UINT32 index, UINT64 value) { FakeHardware::Active().WriteMsr(index, value); }
CpuidResult Cpuid(UINT32 leaf, UINT32 subleaf) { return FakeHardware::Active().ReadCpuid(leaf, subleaf); }
UINT8 MmioRead8(UINT64 address) { return static_cast<UINT8>(FakeHardware::Active().ReadMmio(address, 1)); }
UINT32 MmioRead32(UINT64 address) { return FakeHardware::Active().ReadMmio(address, 4); }
void MmioWrite8(UINT64 address, UINT8 value) { FakeHardware::Active().WriteMmio(address, 1, value); }
void MmioWrite32(UINT64 address, UINT32 value) { FakeHardware::Active().WriteMmio(address, 4, value); }
// Low memory is part of the fake's physical address space, set with SetMmio.
void ReadLegacyMemory(UINT32 address, void* buffer, UINTN size) {
  auto* target = static_cast<UINT8*>(buffer);
  for (UINTN i = 0; i < size; ++i) target[i] = static_cast<UINT8>(FakeHardware::Active().ReadMmio(address + i, 1));
}
UINT32 PciConfigRead32(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset) {
  return FakeHardware::Active().ReadPci(bus, device, function, offset);
}
void PciConfigWrite32(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset, UINT32 value) {
  FakeHardware::Active().WritePci(bus, device, function, offset, value);
}
UINT64 ReadTimeStamp() { return FakeHardware::Active().TimeStamp(); }
UINT64 TimeStampFrequency() { return FakeClock::kTimeStampHz; }
