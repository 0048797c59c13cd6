/*
 * Publishes the bench's forms to the fake firmware and steers and measures the setup that shows
 * them. The focus is known only from the setup's debug lines, so FocusedRow reads and clears that
 * log and remembers the last row. AppendReach builds on it to move by key presses, and HeldNow
 * uses it to empty the log before measuring.
 */
#include "tests/bench/bench_rows.h"

#include <gtest/gtest.h>

#include "bench/bench_forms.h"
#include "board/drivers/no_buffer_storage.h"
#include "board/drivers/vendor_device_path.h"
#include "platform/runtime/services.h"
#include "platform/uefi/hii.h"
#include "platform/uefi/hii_config_access.h"
#include "tests/bench/heap_count.h"

namespace {

// The protocol database keeps pointers to this and gConfigAccess, so both need static storage.
VendorDevicePath gDevicePath = MakeVendorDevicePath(bench_forms::kFormSetGuid);

// The variables are EFI variables; the rows answer no callback.
EFI_STATUS EFIAPI Callback(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_BROWSER_ACTION, EFI_QUESTION_ID, UINT8,
                           EFI_IFR_TYPE_VALUE*, EFI_BROWSER_ACTION_REQUEST*) {
  return EFI_UNSUPPORTED;
}
EFI_HII_CONFIG_ACCESS_PROTOCOL gConfigAccess = {ExtractNoBufferStorage, RouteNoBufferStorage, Callback};

// Ends with the opening quote, so the row's text starts right after it.
constexpr const char kFocusLine[] = "setup: focus on \"";

}  // namespace

EFI_STATUS InstallBenchRows() {
  auto* database = LocateProtocol<EFI_HII_DATABASE_PROTOCOL>();
  if (database == nullptr) return EFI_NOT_READY;
  for (UINTN i = 0; i < bench_forms::kVariableCount; ++i) {
    const auto& info = bench_forms::kVariables[i];
    RETURN_IF_ERROR(gRT->SetVariable(info.name, &info.guid, info.attributes, info.size, info.standardDefaults));
  }
  // A null handle asks the firmware to create a new one, which then owns the package list.
  EFI_HANDLE driver = nullptr;
  RETURN_IF_ERROR(gBS->InstallMultipleProtocolInterfaces(&driver, &EFI_DEVICE_PATH_PROTOCOL::kGuid, &gDevicePath,
                                                         &EFI_HII_CONFIG_ACCESS_PROTOCOL::kGuid, &gConfigAccess,
                                                         nullptr));
  const auto* list = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(bench_forms::kPackageList);
  EFI_HII_HANDLE forms = nullptr;
  return database->NewPackageList(database, list, driver, &forms);
}

std::string FocusedRow(WholeSetup& setup) {
  // The fake firmware keeps every debug line, which real firmware sends to its console and
  // forgets; read, they are dropped so that they do not count as memory held.
  static std::string focused;
  FakeStatusCodes& codes = setup.Firmware().StatusCodes();
  const std::vector<std::string> lines = codes.DebugLines();
  codes.Clear();
  // The newest line wins, so the search runs backwards and stops at the first match. With none,
  // the row remembered from an earlier call stands.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    const size_t at = line->find(kFocusLine);
    if (at == std::string::npos) continue;
    const size_t start = at + sizeof(kFocusLine) - 1;
    // The last quote closes the text, so a row name may itself contain quotes. For a line ending
    // in "Boot" in quotes, start is 17 and end 21, giving 4 characters. If only the opening quote
    // exists, end is below start and the result is empty.
    const size_t end = line->rfind('"');
    focused = end != std::string::npos && end >= start ? line->substr(start, end - start) : std::string();
    break;
  }
  return focused;
}

void AppendReach(std::vector<WholeStep>& script, WholeSetup& setup, const std::string& row, UINT16 scanCode, int most) {
  for (int i = 0; i < most; ++i) {
    // The check runs when the step does, so steps left over after the row is reached press
    // nothing. The setup is captured by reference and must outlive the script.
    script.push_back(WholeStep::Call([&setup, row, scanCode] {
      if (FocusedRow(setup) != row) setup.Firmware().ConIn().PushKey(0, scanCode);
    }));
  }
  script.push_back(WholeStep::Call([&setup, row] {
    if (FocusedRow(setup) != row)
      ADD_FAILURE() << "no row \"" << row << "\" reached; the focus is on \"" << FocusedRow(setup) << "\"";
  }));
}

HeldBytes HeldNow(WholeSetup& setup) {
  // The fake firmware's own records that real firmware does not keep: the debug lines and the
  // freed addresses.
  (void)FocusedRow(setup);
  FakePool& pool = setup.Firmware().Pool();
  // Must come before the heap is read, or the records of freed addresses would count as held.
  pool.ForgetFreed();
  return {pool.LiveBytes() + pool.LivePages() * FakePool::kPageSize, HeapBytesInUse()};
}
