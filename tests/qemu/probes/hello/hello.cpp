// The toolchain's probe. Each check writes one line to QEMU's debug console (port 0x402),
// where the test reads it; the last line, "hello: PASS" or "hello: FAIL", comes from a
// static destructor after the exit handlers, and then the machine powers off.

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <concepts>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/hardware/hardware.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "platform/uefi/hii.h"

namespace {

constexpr UINT16 kDebugConsolePort = 0x402;
constexpr EFI_GUID kProbePackageListGuid = {
    0x6B1D0F3E, 0x8A52, 0x4C1E, {0x9D, 0x57, 0x3F, 0x0E, 0x2A, 0x4C, 0x7B, 0x19}};

__attribute__((format(printf, 1, 2))) void Report(const char* format, ...) {
  char line[160];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  for (const char* c = line; *c != '\0'; ++c) IoWrite8(kDebugConsolePort, static_cast<UINT8>(*c));
  IoWrite8(kDebugConsolePort, '\n');
}

int gFailures = 0;

void Check(bool passed, std::string_view what) {
  if (!passed) ++gFailures;
  Report("hello: %s %.*s", passed ? "ok" : "FAILED", static_cast<int>(what.size()), what.data());
}

// Set by its constructor, which only the start-up's walk of .init_array calls.
struct Constructed {
  Constructed() : magic(0xC0FFEE) {}
  unsigned magic;
};
Constructed gConstructed;

bool gAtExitRan = false;

// The last object destroyed: exit handlers run last-registered first, so the handler that
// DriverMain registered must already have run.
struct Finale {
  ~Finale() {
    Check(gAtExitRan, "exit handlers ran before static destructors");
    Report("hello: %s", gFailures == 0 ? "PASS" : "FAIL");
    gRT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  }
};
Finale gFinale;

struct alignas(16) Vector4 {
  float lanes[4];
};

void CheckAllocation() {
  // Enough sizes to meet the pool's 8-byte-aligned blocks at both phases.
  std::array<std::unique_ptr<Vector4[]>, 12> blocks;
  bool aligned = true;
  for (size_t i = 0; i < blocks.size(); ++i) {
    blocks[i] = std::make_unique<Vector4[]>(i + 1);
    aligned = aligned && reinterpret_cast<uintptr_t>(blocks[i].get()) % 16 == 0;
  }
  auto* single = new Vector4{{1, 2, 3, 4}};
  aligned = aligned && reinterpret_cast<uintptr_t>(single) % 16 == 0 && single->lanes[3] == 4;
  delete single;
  Check(aligned, "new and make_unique give 16-byte-aligned blocks");

  void* page = aligned_alloc(4096, 100);
  char* grown = static_cast<char*>(malloc(3));
  memcpy(grown, "ab", 3);
  grown = static_cast<char*>(realloc(grown, 5000));
  Check(
      page != nullptr && reinterpret_cast<uintptr_t>(page) % 4096 == 0 && grown != nullptr && strcmp(grown, "ab") == 0,
      "aligned_alloc honours 4096 and realloc keeps the contents");
  free(page);
  free(grown);
}

void CheckLibraries() {
  char text[64];
  snprintf(text, sizeof(text), "%s %d %#x %.2f %5.1e", "pi", -42, 255u, 3.14159, 12345.0);
  Check(strcmp(text, "pi -42 0xff 3.14 1.2e+04") == 0, "vsnprintf formats strings, integers and floats");

  std::array<int, 5> numbers = {5, 3, 9, 1, 7};
  std::span<int> view(numbers);
  std::sort(view.begin(), view.end());
  const std::optional<int> largest = *std::max_element(view.begin(), view.end());
  Check(std::is_sorted(view.begin(), view.end()) && largest == 9, "libc++ span, array, optional and algorithm");

  std::string joined = "v" + std::to_string(-42);
  joined += std::to_string(2.5);
  Check(joined == "v-422.500000", "libc++ string and to_string");
}

void CheckPackageList(EFI_HANDLE imageHandle) {
  void* interface = nullptr;
  const EFI_STATUS status = gBS->HandleProtocol(imageHandle, GuidOf<EFI_HII_PACKAGE_LIST_PROTOCOL>(), &interface);
  // The protocol's interface is the package list itself, as the image carried it.
  const auto* list = static_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(interface);
  const bool found = !EFI_ERROR(status) && list != nullptr && list->PackageListGuid == kProbePackageListGuid &&
                     list->PackageLength == sizeof(EFI_HII_PACKAGE_LIST_HEADER) + sizeof(EFI_HII_PACKAGE_HEADER);
  Report("hello: package list status %#llx, %u bytes", static_cast<unsigned long long>(StatusValue(status)),
         found ? list->PackageLength : 0u);
  Check(found, "the loader installed the HII package list from the image's resource");
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE* systemTable) {
  IgnoreStatus(systemTable->ConOut->OutputString(systemTable->ConOut, u"hello from the firmware toolchain\r\n"));
  Check(gConstructed.magic == 0xC0FFEE, "static constructors ran");
  CheckAllocation();
  CheckLibraries();
  CheckPackageList(imageHandle);
  Check(atexit([] { gAtExitRan = true; }) == 0, "atexit registers a handler");
  return EFI_SUCCESS;
}
