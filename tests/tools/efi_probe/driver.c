// A DXE driver that says it ran on the debug console port and, when built with
// READ_SECTIONS, finds its own file through its loaded image and prints the sections it
// reads back through the firmware volume protocol, as the setup driver finds its data.
// Offsets are those of the UEFI boot services and loaded-image protocol.
typedef unsigned long long u64;
typedef u64 (*HandleProtocolFn)(void* handle, const void* guid, void** interface);
typedef u64 (*ReadSectionFn)(void* self, const void* name, unsigned char type, u64 instance, void** buffer, u64* size,
                             unsigned* authentication);

enum {
  kBootServicesOffset = 96,
  kHandleProtocolOffset = 152,
  kDeviceHandleOffset = 24,
  kFilePathOffset = 32,
  kReadSectionOffset = 24,
};

static const unsigned char kLoadedImageGuid[16] = {0xA1, 0x31, 0x1B, 0x5B, 0x62, 0x95, 0xD2, 0x11,
                                                   0x8E, 0x3F, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B};
static const unsigned char kVolumeGuid[16] = {0xB6, 0x73, 0x0E, 0x22, 0xDB, 0x6B, 0x13, 0x44,
                                              0x84, 0x05, 0xB9, 0x74, 0xB1, 0x08, 0x61, 0x9A};

static void Out8(unsigned short port, unsigned char value) {
  __asm__ volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

static void Say(const char* text) {
  while (*text) Out8(0x402, *text++);
}

static void SayHexBytes(const unsigned char* bytes, u64 size) {
  for (u64 i = 0; i < size; ++i) {
    Out8(0x402, "0123456789ABCDEF"[bytes[i] >> 4]);
    Out8(0x402, "0123456789ABCDEF"[bytes[i] & 15]);
  }
}

static void ReadSections(void* image, unsigned char* systemTable) {
  unsigned char* boot = *(unsigned char**)(systemTable + kBootServicesOffset);
  HandleProtocolFn handleProtocol = *(HandleProtocolFn*)(boot + kHandleProtocolOffset);
  unsigned char* loaded = 0;
  unsigned char* volume = 0;
  if (handleProtocol(image, kLoadedImageGuid, (void**)&loaded)) return;
  void* device = *(void**)(loaded + kDeviceHandleOffset);
  // A driver from a volume has one file-path node: the file's name GUID after a 4-byte header.
  const unsigned char* fileName = *(unsigned char**)(loaded + kFilePathOffset) + 4;
  if (handleProtocol(device, kVolumeGuid, (void**)&volume)) return;
  ReadSectionFn readSection = *(ReadSectionFn*)(volume + kReadSectionOffset);
  static const unsigned char kWanted[][2] = {{0x18, 0}, {0x18, 1}, {0x19, 0}};
  for (int i = 0; i < 3; ++i) {
    void* buffer = 0;
    u64 size = 0;
    unsigned authentication = 0;
    if (readSection(volume, fileName, kWanted[i][0], kWanted[i][1], &buffer, &size, &authentication)) continue;
    Say("driver section ");
    SayHexBytes(kWanted[i], 2);
    Say(" ");
    SayHexBytes(buffer, size);
    Say("\n");
  }
}

u64 EfiMain(void* image, unsigned char* systemTable) {
  Say(MESSAGE);
#ifdef READ_SECTIONS
  ReadSections(image, systemTable);
#endif
  return 0;
}
