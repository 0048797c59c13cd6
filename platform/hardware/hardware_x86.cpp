#include "platform/hardware/hardware.h"

#include "platform/runtime/services.h"

UINT8 IoRead8(UINT16 port) {
  UINT8 value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void IoWrite8(UINT16 port, UINT8 value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }

UINT16 IoRead16(UINT16 port) {
  UINT16 value;
  asm volatile("inw %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void IoWrite16(UINT16 port, UINT16 value) { asm volatile("outw %0, %1" : : "a"(value), "Nd"(port)); }

UINT32 IoRead32(UINT16 port) {
  UINT32 value;
  asm volatile("inl %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void IoWrite32(UINT16 port, UINT32 value) { asm volatile("outl %0, %1" : : "a"(value), "Nd"(port)); }

UINT64 ReadMsr(UINT32 index) {
  UINT32 low;
  UINT32 high;
  asm volatile("rdmsr" : "=a"(low), "=d"(high) : "c"(index));
  return (UINT64{high} << 32) | low;
}

void WriteMsr(UINT32 index, UINT64 value) {
  asm volatile("wrmsr" : : "c"(index), "a"(static_cast<UINT32>(value)), "d"(static_cast<UINT32>(value >> 32)));
}

CpuidResult Cpuid(UINT32 leaf, UINT32 subleaf) {
  CpuidResult result;
  asm volatile("cpuid"
               : "=a"(result.eax), "=b"(result.ebx), "=c"(result.ecx), "=d"(result.edx)
               : "a"(leaf), "c"(subleaf));
  return result;
}

UINT8 MmioRead8(UINT64 address) { return *reinterpret_cast<volatile UINT8*>(address); }
UINT32 MmioRead32(UINT64 address) { return *reinterpret_cast<volatile UINT32*>(address); }
void MmioWrite8(UINT64 address, UINT8 value) { *reinterpret_cast<volatile UINT8*>(address) = value; }
void MmioWrite32(UINT64 address, UINT32 value) { *reinterpret_cast<volatile UINT32*>(address) = value; }

void ReadLegacyMemory(UINT32 address, void* buffer, UINTN size) {
  // Boot services map memory one to one, the first megabyte included.
  const auto* source = reinterpret_cast<const volatile UINT8*>(static_cast<UINTN>(address));
  auto* target = static_cast<UINT8*>(buffer);
  for (UINTN i = 0; i < size; ++i) target[i] = source[i];
}

namespace {
constexpr UINT16 kPciAddressPort = 0xCF8;
constexpr UINT16 kPciDataPort = 0xCFC;

UINT32 PciAddress(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset) {
  return 0x80000000u | (UINT32{bus} << 16) | (UINT32{device} << 11) | (UINT32{function} << 8) | (offset & 0xFC);
}
}  // namespace

UINT32 PciConfigRead32(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset) {
  IoWrite32(kPciAddressPort, PciAddress(bus, device, function, offset));
  return IoRead32(kPciDataPort);
}

void PciConfigWrite32(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset, UINT32 value) {
  IoWrite32(kPciAddressPort, PciAddress(bus, device, function, offset));
  IoWrite32(kPciDataPort, value);
}

UINT64 ReadTimeStamp() {
  UINT32 low;
  UINT32 high;
  asm volatile("rdtsc" : "=a"(low), "=d"(high));
  return (UINT64{high} << 32) | low;
}

UINT64 TimeStampFrequency() {
  // Measured once over a 10 ms Stall; under emulation the counter's rate is whatever the
  // host gives, so it is never assumed.
  static UINT64 frequency = 0;
  if (frequency == 0) {
    const UINT64 start = ReadTimeStamp();
    IgnoreStatus(gBS->Stall(10000));
    frequency = (ReadTimeStamp() - start) * 100;
    if (frequency == 0) frequency = 1;
  }
  return frequency;
}
