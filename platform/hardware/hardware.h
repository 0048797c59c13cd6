#pragma once
// The only door to the processor and chipset. Firmware builds get the instructions
// (hardware_x86.cpp); host builds get the fake machine of the tests, which records every
// access and answers from its own registers.

#include "platform/uefi/types.h"

UINT8 IoRead8(UINT16 port);
void IoWrite8(UINT16 port, UINT8 value);
UINT16 IoRead16(UINT16 port);
void IoWrite16(UINT16 port, UINT16 value);
UINT32 IoRead32(UINT16 port);
void IoWrite32(UINT16 port, UINT32 value);

UINT64 ReadMsr(UINT32 index);
void WriteMsr(UINT32 index, UINT64 value);

struct CpuidResult {
  UINT32 eax;
  UINT32 ebx;
  UINT32 ecx;
  UINT32 edx;
};
CpuidResult Cpuid(UINT32 leaf, UINT32 subleaf = 0);
// The extended signature leaf: EAX holds the family and model, EBX bits 28 to 31 the package.
inline constexpr UINT32 kCpuidExtendedSignature = 0x80000001;
inline constexpr UINT32 kCpuidFamilyAndModelMask = 0x0FFF0F00;
inline constexpr UINT32 kCpuidPackageTypeShift = 28;

UINT8 MmioRead8(UINT64 address);
UINT32 MmioRead32(UINT64 address);
void MmioWrite8(UINT64 address, UINT8 value);
void MmioWrite32(UINT64 address, UINT32 value);

// Bytes of the first megabyte (the real-mode memory where option ROMs leave their strings),
// by physical address.
void ReadLegacyMemory(UINT32 address, void* buffer, UINTN size);

// PCI configuration space through the legacy 0xCF8/0xCFC mechanism.
UINT32 PciConfigRead32(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset);
void PciConfigWrite32(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset, UINT32 value);

// The time-stamp counter, and its rate as measured once against the firmware's Stall.
UINT64 ReadTimeStamp();
UINT64 TimeStampFrequency();
