#include "update/net/ip_text.h"

namespace {

bool IsBlank(CHAR16 c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(CHAR16 c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<EFI_IPv4_ADDRESS> ParseIpv4Text(const CHAR16* text) {
  if (text == nullptr) return std::nullopt;
  size_t length = 0;
  while (text[length] != 0) {
    if (++length >= kIpTextCapacity) return std::nullopt;
  }
  const CHAR16* at = text;
  while (IsBlank(*at)) ++at;
  EFI_IPv4_ADDRESS address{};
  for (int part = 0; part < 4; ++part) {
    if (!IsDigit(*at)) return std::nullopt;
    UINT32 value = 0;
    while (IsDigit(*at)) {
      value = value * 10 + static_cast<UINT32>(*at - '0');
      if (value > 255) return std::nullopt;
      ++at;
    }
    address.Addr[part] = static_cast<UINT8>(value);
    if (part < 3) {
      if (*at != '.') return std::nullopt;
      ++at;
    }
  }
  if (*at != 0 && !IsBlank(*at)) return std::nullopt;
  return address;
}
