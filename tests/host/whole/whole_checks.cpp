/*
 * Runs the power-on flow on the fake firmware with image loading and setup replaced by stubs, and
 * reads or writes the boot variables around it. PowerOn shares its record with the stubs through
 * file globals, so one power-on is watched at a time. Its outcome comes partly from the stubs as
 * the flow runs and partly from debug lines parsed afterwards. The load stubs stay in
 * gBS->LoadImage after a run, while the front end's setup call is put back.
 */
#include "tests/host/whole/whole_checks.h"

#include <stdio.h>

#include <algorithm>
#include <set>

#include "engine/core/post/post_flow.h"
#include "engine/forms/frontend_calls.h"
#include "platform/runtime/services.h"

#include <gtest/gtest.h>

#include "tests/fake/device_paths.h"

namespace {

constexpr EFI_GUID kGlobalVariable = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};

UINTN gLoadAttempts = 0;

// The power-on being watched, when one is.
struct Watch {
  FakeFirmware* firmware = nullptr;
  UINT64 start = 0;
  UINTN deleteAfterLoads = 0;
  bool deletePressed = false;
  PowerOnOutcome outcome;
};
// Points at a local of PowerOn, so it is null except while that call runs the flow.
Watch* gWatch = nullptr;
// A DEL timed for an earlier power-on that ended before it is not pressed in a later one.
UINT64 gWatchGeneration = 0;

constexpr UINT16 kScanDelete = 0x08;

// Both the timer and the load count can get here; the flag lets only the first of them push a key.
void PressDelete() {
  if (gWatch == nullptr || gWatch->deletePressed) return;
  gWatch->deletePressed = true;
  gWatch->firmware->ConIn().PushKey(0, kScanDelete);
}

EFI_STATUS EFIAPI WatchLoad(BOOLEAN, EFI_HANDLE, EFI_DEVICE_PATH_PROTOCOL*, void*, UINTN, EFI_HANDLE* image) {
  if (image != nullptr) *image = nullptr;
  PowerOnOutcome& outcome = gWatch->outcome;
  if (!outcome.firstLoadMicroseconds)
    outcome.firstLoadMicroseconds = gWatch->firmware->Clock().Microseconds() - gWatch->start;
  // Counts before comparing, so a limit of 0 or 1 presses DEL at the first load and 3 at the
  // third.
  if (++outcome.imageLoads >= gWatch->deleteAfterLoads) PressDelete();
  return EFI_NOT_FOUND;
}

EFI_STATUS WatchSetup() {
  PowerOnOutcome& outcome = gWatch->outcome;
  // Later entries are only counted; the state and page kept are those of the first.
  if (outcome.setupEntries++ == 0) {
    outcome.setupPostStatus = static_cast<UINT8>(gPostStatus);
    outcome.setupStartPage = gBootFlowStartPage;
  }
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI CountLoad(BOOLEAN, EFI_HANDLE, EFI_DEVICE_PATH_PROTOCOL*, void*, UINTN, EFI_HANDLE* image) {
  ++gLoadAttempts;
  if (image != nullptr) *image = nullptr;
  return EFI_NOT_FOUND;
}

// When nothing boots the flow opens setup again; here that ends the flow instead.
EFI_STATUS NoSetupAfterBoot() { return EFI_UNSUPPORTED; }

std::u16string OptionName(UINT16 number) {
  char name[16];
  snprintf(name, sizeof(name), "Boot%04X", number);
  // The name is eight characters, four of them upper-case hex digits: 26 gives Boot001A.
  return std::u16string(name, name + 8);
}

}  // namespace

std::vector<UINT16> StoredBootOrder(const FakeVariables& variables) {
  std::vector<UINT16> order;
  const auto stored = variables.Read(u"BootOrder", kGlobalVariable);
  if (!stored) return order;
  // Each number is stored low byte first, so 1A 00 reads as 26. A last byte without a partner is
  // left out.
  for (size_t i = 0; i + 1 < stored->data.size(); i += 2)
    order.push_back(static_cast<UINT16>(stored->data[i] | stored->data[i + 1] << 8));
  return order;
}

std::string BootOrderFault(const FakeVariables& variables) {
  const auto stored = variables.Read(u"BootOrder", kGlobalVariable);
  if (!stored) return {};
  // Checked before decoding, which would drop the odd byte unnoticed.
  if (stored->data.size() % 2 != 0) return "BootOrder has an odd size";
  std::set<UINT16> seen;
  for (UINT16 number : StoredBootOrder(variables)) {
    if (!seen.insert(number).second) return "BootOrder lists " + std::to_string(number) + " twice";
    if (!variables.Read(OptionName(number), kGlobalVariable))
      return "BootOrder lists " + std::to_string(number) + ", which has no Boot####";
  }
  return {};
}

// A failed assertion returns from here at once, leaving the options already written but BootOrder
// not updated.
void WriteBootOptions(FakeFirmware& firmware, const std::vector<const FakeFileVolume*>& disks) {
  std::vector<UINT8> order;
  for (size_t number = 0; number < disks.size(); ++number) {
    auto path = DevicePathBytes(static_cast<const EFI_DEVICE_PATH_PROTOCOL*>(
        *firmware.Handles().InterfaceOf(disks[number]->Handle(), EFI_DEVICE_PATH_PROTOCOL::kGuid)));
    ASSERT_TRUE(path.has_value());
    // The disk's path comes without its end node; the option's path list ends with one.
    path->insert(path->end(), {0x7F, 0xFF, 4, 0});
    // The 32-bit attributes (1, active) come first, then the 16-bit length of the path list, low
    // byte first. The length must be taken after the end node is added, since it counts those four
    // bytes.
    std::vector<UINT8> option = {1, 0, 0, 0, static_cast<UINT8>(path->size()), static_cast<UINT8>(path->size() >> 8)};
    for (char16_t c : std::u16string(u"Disk ") + static_cast<char16_t>(u'A' + number)) {
      option.push_back(static_cast<UINT8>(c));
      option.push_back(0);
    }
    // Ends the UCS-2 description; the path list starts right after it.
    option.insert(option.end(), {0, 0});
    option.insert(option.end(), path->begin(), path->end());
    // Attributes 7 are non-volatile, boot-service and runtime access.
    firmware.Variables().Write(OptionName(static_cast<UINT16>(number)), kGlobalVariable, 7, option);
    order.push_back(static_cast<UINT8>(number));
    order.push_back(0);
  }
  firmware.Variables().Write(u"BootOrder", kGlobalVariable, 7, order);
}

UINTN PowerOnBootAttempts() {
  gLoadAttempts = 0;
  gBS->LoadImage = CountLoad;
  // A power-on after the session: nothing asks for setup.
  gEnterSetup = 0;
  gStayInSetup = 0;
  const auto setup = gFrontEnd.RunGraphicalSetup;
  gFrontEnd.RunGraphicalSetup = NoSetupAfterBoot;
  IgnoreStatus(RunPostAndBoot());
  gFrontEnd.RunGraphicalSetup = setup;
  return gLoadAttempts;
}

PowerOnOutcome PowerOn(FakeFirmware& firmware, UINT64 deleteAfterMicroseconds, UINTN deleteAfterLoads) {
  Watch watch;
  watch.firmware = &firmware;
  watch.start = firmware.Clock().Microseconds();
  watch.deleteAfterLoads = deleteAfterLoads;
  gWatch = &watch;
  // The timer's callback may outlive this call, so it holds a copy of the number rather than a
  // pointer to the watch.
  const UINT64 generation = ++gWatchGeneration;
  firmware.Events().At(deleteAfterMicroseconds, [generation] {
    if (generation == gWatchGeneration) PressDelete();
  });
  // The outcome is parsed from these lines below, so those of an earlier run must go first.
  firmware.StatusCodes().Clear();
  gBS->LoadImage = WatchLoad;
  gEnterSetup = 0;
  gStayInSetup = 0;
  gBootFlowStartPage = kNoBootFlowPage;
  const auto setup = gFrontEnd.RunGraphicalSetup;
  gFrontEnd.RunGraphicalSetup = WatchSetup;
  IgnoreStatus(RunPostAndBoot());
  gFrontEnd.RunGraphicalSetup = setup;
  gWatch = nullptr;
  // Makes a timer that has not fired yet stale even before another power-on begins.
  ++gWatchGeneration;
  const std::string wait = "setup: power-on wait of ";
  for (const std::string& line : firmware.StatusCodes().DebugLines()) {
    // A match at position 0 means the line starts with the text; if several do, the last one's
    // number stays.
    if (line.rfind(wait, 0) == 0) watch.outcome.announcedWaitTenths = std::stoull(line.substr(wait.size()));
    if (line.rfind("boot: Boot", 0) == 0) ++watch.outcome.attempts;
  }
  return watch.outcome;
}

std::vector<std::string> MessagesShown(const FakeFirmware& firmware) {
  std::vector<std::string> shown;
  const std::string mark = "setup: message ";
  for (const std::string& line : const_cast<FakeFirmware&>(firmware).StatusCodes().DebugLines()) {
    if (line.rfind(mark, 0) != 0) continue;
    const std::string ids = line.substr(mark.size());
    // Keeps what stands before the first comma, or the whole rest when there is none: "12/34, x"
    // gives "12/34".
    shown.push_back(ids.substr(0, ids.find(',')));
  }
  return shown;
}
