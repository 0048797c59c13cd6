#pragma once
// Walking a ';'-separated list of language codes, the HII string protocol's form of a
// package's languages and the form of "PlatformLangCodes".

#include <string_view>

#include "platform/uefi/types.h"

class LanguageCodes {
 public:
  explicit LanguageCodes(const CHAR8* list) : rest_(list != nullptr ? list : "") {}

  // The next code, or an empty view at the end; empty entries (";;") are passed over.
  std::string_view Next() {
    while (*rest_ == ';') ++rest_;
    const CHAR8* start = rest_;
    while (*rest_ != 0 && *rest_ != ';') ++rest_;
    return {start, static_cast<size_t>(rest_ - start)};
  }

  // How many codes the list holds.
  static UINTN Count(const CHAR8* list) {
    LanguageCodes codes(list);
    UINTN count = 0;
    while (!codes.Next().empty()) ++count;
    return count;
  }

 private:
  const CHAR8* rest_;
};

// A new zero-terminated pool copy of a code.
CHAR8* CopyLanguageCode(std::string_view code);
