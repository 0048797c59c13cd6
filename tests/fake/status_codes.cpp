#include "tests/fake/status_codes.h"

#include <string.h>

#include <stdexcept>

#include "tests/fake/console_out.h"

namespace {
FakeStatusCodes* gActive = nullptr;

constexpr UINT32 kStringUnicode = 1;

EFI_STATUS EFIAPI ReportStatusCodeService(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance,
                                          const EFI_GUID* caller, const EFI_STATUS_CODE_DATA* data) {
  return FakeStatusCodes::Active().Record(type, value, instance, caller, data);
}

// The text of string data, which holds a pointer to an 8-bit or a UCS-2 string.
std::optional<std::string> TextOf(const EFI_STATUS_CODE_DATA* data) {
  if (data->Size < sizeof(EFI_STATUS_CODE_STRING_DATA) - sizeof(EFI_STATUS_CODE_DATA)) return std::nullopt;
  EFI_STATUS_CODE_STRING_DATA string;
  memcpy(&string, data, sizeof(string));
  if (string.Ascii == nullptr) return std::nullopt;
  if (string.StringType == EfiStringAscii) return std::string(string.Ascii);
  if (string.StringType == kStringUnicode) return Utf8(reinterpret_cast<const CHAR16*>(string.Ascii));
  return std::nullopt;
}
}  // namespace

FakeStatusCodes::FakeStatusCodes() : previous_(gActive) {
  gActive = this;
  protocol_.ReportStatusCode = ReportStatusCodeService;
}

FakeStatusCodes::~FakeStatusCodes() { gActive = previous_; }

FakeStatusCodes& FakeStatusCodes::Active() {
  if (gActive == nullptr) throw std::logic_error("a status code was reported without a fake firmware");
  return *gActive;
}

EFI_STATUS FakeStatusCodes::Record(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance,
                                   const EFI_GUID* caller, const EFI_STATUS_CODE_DATA* data) {
  Report report{type, value, instance, std::nullopt, std::nullopt, std::nullopt};
  if (caller != nullptr) report.caller = *caller;
  if (data != nullptr) {
    report.dataType = data->Type;
    if (data->Type == EFI_STATUS_CODE_DATA_TYPE_STRING_GUID) report.text = TextOf(data);
  }
  reports_.push_back(std::move(report));
  return EFI_SUCCESS;
}

std::vector<std::string> FakeStatusCodes::DebugLines() const {
  std::vector<std::string> lines;
  for (const Report& report : reports_) {
    if ((report.type & EFI_STATUS_CODE_TYPE_MASK) == EFI_DEBUG_CODE && report.text) lines.push_back(*report.text);
  }
  return lines;
}
