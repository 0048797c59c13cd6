// A UEFI application that registers its built-in package list with the HII database, then
// reads every string id up to LAST_ID back in each language the database lists, prints
// each as UTF-16 hex (or the failing status) on the debug console and powers off.
// Offsets are those of the UEFI system, boot and runtime tables and of the HII protocols.
#include "package.inc"  // kPackageList, written by the test

typedef unsigned long long u64;
typedef u64 (*LocateProtocolFn)(const void* guid, void* registration, void** interface);
typedef u64 (*NewPackageListFn)(void* self, const void* list, void* driver, void** handle);
typedef u64 (*GetStringFn)(void* self, const char* language, void* list, unsigned short id, unsigned short* text,
                           u64* size, void** font);
typedef u64 (*GetLanguagesFn)(void* self, void* list, char* languages, u64* size);
typedef void (*ResetSystemFn)(int type, u64 status, u64 size, void* data);

enum {
  kRuntimeOffset = 88,
  kBootServicesOffset = 96,
  kResetSystemOffset = 104,
  kLocateProtocolOffset = 320,
  kGetStringSlot = 1,
  kGetLanguagesSlot = 3,
  kResetShutdown = 2,
};

static const unsigned char kDatabaseGuid[16] = {0x72, 0xC1, 0x9F, 0xEF, 0xB2, 0xA1, 0x93, 0x46,
                                                0xB3, 0x27, 0x6D, 0x32, 0xFC, 0x41, 0x60, 0x42};
static const unsigned char kStringGuid[16] = {0x74, 0x69, 0xD9, 0x0F, 0xAA, 0x23, 0xDC, 0x4C,
                                              0xB9, 0xCB, 0x98, 0xD1, 0x77, 0x50, 0x32, 0x2A};

static void Out8(unsigned short port, unsigned char value) {
  __asm__ volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

static void Say(const char* text) {
  while (*text) Out8(0x402, *text++);
}

static void SayHex(u64 value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) Out8(0x402, "0123456789ABCDEF"[(value >> shift) & 15]);
}

static unsigned short gText[512];
static char gLanguages[256];

static void ReadBack(void* strings, void* handle, const char* language) {
  GetStringFn getString = ((GetStringFn*)strings)[kGetStringSlot];
  for (unsigned id = 1; id <= LAST_ID; ++id) {
    u64 size = sizeof gText;
    u64 status = getString(strings, language, handle, (unsigned short)id, gText, &size, 0);
    Say("hii: ");
    Say(language);
    Say(" ");
    SayHex(id, 4);
    Say(" ");
    if (status) {
      Say("status ");
      SayHex(status, 16);
    } else {
      Say("text ");
      for (const unsigned short* c = gText; *c; ++c) SayHex(*c, 4);
    }
    Say("\n");
  }
}

u64 EfiMain(void* image, unsigned char* systemTable) {
  unsigned char* boot = *(unsigned char**)(systemTable + kBootServicesOffset);
  LocateProtocolFn locate = *(LocateProtocolFn*)(boot + kLocateProtocolOffset);
  void** database = 0;
  void** strings = 0;
  void* handle = 0;
  Say("\nhii: started\n");
  if (!locate(kDatabaseGuid, 0, (void**)&database) && !locate(kStringGuid, 0, (void**)&strings)) {
    u64 status = ((NewPackageListFn)database[0])(database, kPackageList, image, &handle);
    Say("hii: register ");
    SayHex(status, 16);
    Say("\n");
    u64 size = sizeof gLanguages;
    if (!status && !((GetLanguagesFn)strings[kGetLanguagesSlot])(strings, handle, gLanguages, &size)) {
      Say("hii: languages ");
      Say(gLanguages);
      Say("\n");
      // The list is "en-US;de-DE": read each language in turn.
      for (char* start = gLanguages; *start;) {
        char* end = start;
        while (*end && *end != ';') ++end;
        const char more = *end;
        *end = 0;
        ReadBack(strings, handle, start);
        if (!more) break;
        start = end + 1;
      }
    }
  }
  unsigned char* runtime = *(unsigned char**)(systemTable + kRuntimeOffset);
  ((ResetSystemFn) * (void**)(runtime + kResetSystemOffset))(kResetShutdown, 0, 0, 0);
  return 0;
}
