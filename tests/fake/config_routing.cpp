/*
 * Serves the configuration-routing protocol by handing each call to a replaceable function object
 * of the fake that owns the protocol structure. The constructor links the structure to its fake,
 * fills in the service entries and calls Reset, which installs the default answers. A separate
 * parser, StandardConfigToBlock, is not installed by Reset; a test can assign it to configToBlock
 * when it wants real conversion.
 */
#include "tests/fake/config_routing.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {
using Bound = BoundProtocol<EFI_HII_CONFIG_ROUTING_PROTOCOL, FakeConfigRouting>;

// The function object is looked up on each call, so a test may replace it even after the code
// under test has taken the protocol pointer.
EFI_STATUS EFIAPI ExtractConfigService(const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_CONST_STRING request,
                                       EFI_STRING* progress, EFI_STRING* results) {
  return Bound::From(self).extractConfig(request, progress, results);
}
EFI_STATUS EFIAPI ExportConfigService(const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_STRING* results) {
  return Bound::From(self).exportConfig(results);
}
EFI_STATUS EFIAPI RouteConfigService(const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_CONST_STRING configuration,
                                     EFI_STRING* progress) {
  return Bound::From(self).routeConfig(configuration, progress);
}
EFI_STATUS EFIAPI BlockToConfigService(const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_CONST_STRING request,
                                       const UINT8* block, UINTN blockSize, EFI_STRING* config, EFI_STRING* progress) {
  return Bound::From(self).blockToConfig(request, block, blockSize, config, progress);
}
EFI_STATUS EFIAPI ConfigToBlockService(const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_CONST_STRING response,
                                       UINT8* block, UINTN* blockSize, EFI_STRING* progress) {
  return Bound::From(self).configToBlock(response, block, blockSize, progress);
}
EFI_STATUS EFIAPI GetAltConfigService(const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_CONST_STRING response,
                                      const EFI_GUID* guid, EFI_CONST_STRING name, const EFI_DEVICE_PATH_PROTOCOL* path,
                                      const UINT16* altCfgId, EFI_STRING* altCfgResp) {
  return Bound::From(self).getAltConfig(response, guid, name, path, altCfgId, altCfgResp);
}

// Hex digits up to the next '&' or the end, as a number; FALSE when there are none, one is
// no hex digit, or there are more than 16.
bool ReadNumber(std::u16string_view& text, UINT64* value) {
  *value = 0;
  UINTN digits = 0;
  // The '&' that ends the number stays in the text, because the next prefix, such as "&WIDTH=",
  // begins with it. "1F&" gives 1, then 1 * 16 + 15 = 31.
  for (; !text.empty() && text.front() != u'&'; text.remove_prefix(1), ++digits) {
    const char16_t c = text.front();
    const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                      : c >= u'a' && c <= u'f' ? c - u'a' + 10
                      : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                               : -1;
    // Sixteen hex digits fill a UINT64, so a seventeenth is refused, even when the leading ones
    // are zeros.
    if (digit < 0 || digits == 16) return false;
    *value = *value << 4 | static_cast<UINT64>(digit);
  }
  return digits != 0;
}

// Consumes the prefix only when it matches; on a mismatch the text stays put, so that a fault is
// reported where the prefix was expected.
bool TakePrefix(std::u16string_view& text, std::u16string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}
}  // namespace

EFI_STATUS StandardConfigToBlock(EFI_CONST_STRING response, UINT8* block, UINTN* blockSize, EFI_STRING* progress) {
  if (response == nullptr || blockSize == nullptr || progress == nullptr) return EFI_INVALID_PARAMETER;
  std::u16string_view text(response);
  // The view always points into the response, so its start tells how far parsing got; capturing it
  // by reference makes each fault report the current place.
  const auto fault = [&] {
    *progress = const_cast<EFI_STRING>(response + (text.data() - response));
    return EFI_INVALID_PARAMETER;
  };
  if (!TakePrefix(text, u"GUID=")) return fault();
  // The header's values are not examined: NAME and PATH need only occur somewhere, and a response
  // without a single block is a fault.
  const UINTN blocks = text.find(u"&OFFSET=");
  if (text.find(u"&NAME=") == std::u16string_view::npos || text.find(u"&PATH=") == std::u16string_view::npos ||
      blocks == std::u16string_view::npos) {
    return fault();
  }
  text.remove_prefix(blocks);
  // Largest end among the blocks that do not fit; zero means that all of them fitted.
  UINTN needed = 0;
  while (!text.empty()) {
    UINT64 offset = 0, width = 0;
    if (!TakePrefix(text, u"&OFFSET=") || !ReadNumber(text, &offset) || !TakePrefix(text, u"&WIDTH=") ||
        !ReadNumber(text, &width) || width == 0 || !TakePrefix(text, u"&VALUE=")) {
      return fault();
    }
    const UINTN digits = text.find(u'&') == std::u16string_view::npos ? text.size() : text.find(u'&');
    // A width of 2 takes one to four digits; an empty value is refused.
    if (digits == 0 || digits > 2 * width) return fault();
    const std::u16string_view value = text.substr(0, digits);
    UINT64 ignored;
    // Digits are checked one at a time because a wide value may exceed the 16 that ReadNumber
    // takes at once. The text moves on only afterwards, so a bad digit is reported at the start of
    // its value, and nothing of that block has been written.
    for (UINTN i = 0; i < digits; ++i) {
      if (std::u16string_view one = value.substr(i, 1); !ReadNumber(one, &ignored)) return fault();
    }
    text.remove_prefix(digits);
    // With a block of 4 bytes, offset 3 and width 2 leave room for 1, so needed becomes 5. Parsing
    // goes on, and later blocks that fit are still written.
    if (offset > *blockSize || width > *blockSize - offset) {
      if (offset + width > needed) needed = offset + width;
      continue;
    }
    // Checked only once something is to be written, so a null block with a size of 0 can be used
    // to ask for the size needed.
    if (block == nullptr) return EFI_INVALID_PARAMETER;
    // The last two digits are the block's first byte; missing high digits are zeros.
    for (UINT64 i = 0; i < width; ++i) {
      UINT8 byte = 0;
      for (UINTN d = 0; d < 2; ++d) {
        // Counts digits from the right, high half of the byte first. For "123" with width 2, byte
        // 0 takes digits 1 and 0 from the end, giving 0x23; byte 1 finds no digit 3 and takes
        // digit 2, giving 0x01.
        const UINTN fromEnd = 2 * i + (1 - d);
        if (fromEnd >= digits) continue;
        std::u16string_view one = value.substr(digits - 1 - fromEnd, 1);
        UINT64 nibble = 0;
        if (!ReadNumber(one, &nibble)) return fault();
        byte = static_cast<UINT8>(byte | nibble << (4 * (1 - d)));
      }
      block[offset + i] = byte;
    }
  }
  *progress = const_cast<EFI_STRING>(response + (text.data() - response));
  // The size is raised only after the loop, which compares against it; raising it earlier would
  // let later blocks be written past the caller's buffer.
  if (needed != 0) {
    *blockSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  return EFI_SUCCESS;
}

FakeConfigRouting::FakeConfigRouting() {
  bound_.owner = this;
  auto& protocol = bound_.protocol;
  protocol.ExtractConfig = ExtractConfigService;
  protocol.ExportConfig = ExportConfigService;
  protocol.RouteConfig = RouteConfigService;
  protocol.BlockToConfig = BlockToConfigService;
  protocol.ConfigToBlock = ConfigToBlockService;
  protocol.GetAltConfig = GetAltConfigService;
  // Gives every function object a target, since calling an empty std::function throws.
  Reset();
}

void FakeConfigRouting::Reset() {
  extractConfig = [](EFI_CONST_STRING request, EFI_STRING* progress, EFI_STRING* results) {
    if (request == nullptr || progress == nullptr || results == nullptr) return EFI_INVALID_PARAMETER;
    *progress = const_cast<EFI_STRING>(request);
    *results = nullptr;
    return EFI_NOT_FOUND;
  };
  exportConfig = [](EFI_STRING* results) {
    if (results == nullptr) return EFI_INVALID_PARAMETER;
    *results = nullptr;
    return EFI_NOT_FOUND;
  };
  routeConfig = [](EFI_CONST_STRING configuration, EFI_STRING* progress) {
    if (configuration == nullptr || progress == nullptr) return EFI_INVALID_PARAMETER;
    *progress = const_cast<EFI_STRING>(configuration);
    return EFI_NOT_FOUND;
  };
  blockToConfig = [](EFI_CONST_STRING, const UINT8*, UINTN, EFI_STRING*, EFI_STRING*) {
    // The test fails here, while the caller still gets an error status and its outputs stay
    // untouched.
    ADD_FAILURE() << "BlockToConfig was called but the test gave the routing no answer for it";
    return EFI_UNSUPPORTED;
  };
  configToBlock = [](EFI_CONST_STRING, UINT8*, UINTN*, EFI_STRING*) {
    ADD_FAILURE() << "ConfigToBlock was called but the test gave the routing no answer for it";
    return EFI_UNSUPPORTED;
  };
  getAltConfig = [](EFI_CONST_STRING response, const EFI_GUID*, EFI_CONST_STRING, const EFI_DEVICE_PATH_PROTOCOL*,
                    const UINT16*, EFI_STRING* altCfgResp) {
    if (response == nullptr || altCfgResp == nullptr) return EFI_INVALID_PARAMETER;
    *altCfgResp = nullptr;
    return EFI_NOT_FOUND;
  };
}
