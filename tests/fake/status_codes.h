#pragma once
// The status-code protocol, recording every report; a report carrying a string (a debug
// line) keeps its text, so tests read DebugPrint output.

#include <optional>
#include <string>
#include <vector>

#include "platform/uefi/status_code.h"

class FakeStatusCodes {
 public:
  struct Report {
    EFI_STATUS_CODE_TYPE type;
    EFI_STATUS_CODE_VALUE value;
    UINT32 instance;
    std::optional<EFI_GUID> caller;
    std::optional<EFI_GUID> dataType;
    std::optional<std::string> text;
  };

  FakeStatusCodes();
  ~FakeStatusCodes();
  FakeStatusCodes(const FakeStatusCodes&) = delete;
  FakeStatusCodes& operator=(const FakeStatusCodes&) = delete;

  EFI_STATUS_CODE_PROTOCOL* Protocol() { return &protocol_; }
  EFI_STATUS Record(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance, const EFI_GUID* caller,
                    const EFI_STATUS_CODE_DATA* data);

  const std::vector<Report>& Reports() const { return reports_; }
  // The strings of the debug reports, in order.
  std::vector<std::string> DebugLines() const;
  void Clear() { reports_.clear(); }

  static FakeStatusCodes& Active();

 private:
  EFI_STATUS_CODE_PROTOCOL protocol_{};
  std::vector<Report> reports_;
  FakeStatusCodes* previous_;
};
