// A UEFI application that hands its built-in volume to the DXE services, has the dispatcher
// run the volume's drivers, reports both statuses on the debug console and powers off.
// Offsets are those of the UEFI system and runtime tables and of the PI DXE services table.
#include "volume.inc"  // kVolume, written by the test

typedef unsigned long long u64;
typedef u64 (*ProcessFirmwareVolumeFn)(const void* volume, u64 size, void** handle);
typedef u64 (*DispatchFn)(void);
typedef void (*ResetSystemFn)(int type, u64 status, u64 size, void* data);

enum {
  kTableCountOffset = 104,
  kTablesOffset = 112,
  kRuntimeOffset = 88,
  kResetSystemOffset = 104,
  kDispatchSlot = 3 + 13,  // after the 24-byte table header
  kProcessVolumeSlot = 3 + 16,
  kResetShutdown = 2,
};

static const unsigned char kDxeServicesGuid[16] = {0xBA, 0x34, 0xAD, 0x05, 0x02, 0x6F, 0x14, 0x42,
                                                   0x95, 0x2E, 0x4D, 0xA0, 0x39, 0x8E, 0x2B, 0xB9};

static void Out8(unsigned short port, unsigned char value) {
  __asm__ volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

static void Say(const char* text) {
  while (*text) Out8(0x402, *text++);
}

static void SayHex(u64 value) {
  for (int shift = 60; shift >= 0; shift -= 4) Out8(0x402, "0123456789ABCDEF"[(value >> shift) & 15]);
}

static void** FindDxeServices(unsigned char* systemTable) {
  u64 count = *(u64*)(systemTable + kTableCountOffset);
  unsigned char* tables = *(unsigned char**)(systemTable + kTablesOffset);
  for (u64 i = 0; i < count; ++i) {
    int same = 1;
    for (int b = 0; b < 16; ++b) same &= tables[i * 24 + b] == kDxeServicesGuid[b];
    if (same) return *(void***)(tables + i * 24 + 16);
  }
  return 0;
}

u64 EfiMain(void* image, unsigned char* systemTable) {
  void** dxe = FindDxeServices(systemTable);
  Say("\nprobe: started\n");
  if (dxe) {
    void* handle = 0;
    u64 status = ((ProcessFirmwareVolumeFn)dxe[kProcessVolumeSlot])(kVolume, sizeof kVolume, &handle);
    Say("probe: process ");
    SayHex(status);
    Say("\n");
    status = ((DispatchFn)dxe[kDispatchSlot])();
    Say("probe: dispatch ");
    SayHex(status);
    Say("\n");
  }
  unsigned char* runtime = *(unsigned char**)(systemTable + kRuntimeOffset);
  ((ResetSystemFn) * (void**)(runtime + kResetSystemOffset))(kResetShutdown, 0, 0, 0);
  return 0;
}
