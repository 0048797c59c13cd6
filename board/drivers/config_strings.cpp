#include "board/drivers/config_strings.h"

#include "platform/base/hex_digit.h"
#include "platform/runtime/services.h"
#include "platform/uefi/device_path.h"

namespace {

constexpr CHAR16 kGuidKey[] = u"GUID=";
constexpr CHAR16 kNameKey[] = u"&NAME=";
constexpr CHAR16 kPathKey[] = u"&PATH=";
constexpr CHAR16 kNextGuid[] = u"&GUID=";
constexpr CHAR16 kOffsetKey[] = u"&OFFSET=";

bool StartsWith(const CHAR16* text, const CHAR16* prefix) {
  for (; *prefix != 0; ++text, ++prefix) {
    if (*text != *prefix) return false;
  }
  return true;
}

// `digits` hex digits as one number; FALSE at the first that is none.
bool ReadHex(const CHAR16* text, UINTN digits, UINT32* value) {
  *value = 0;
  for (UINTN i = 0; i < digits; ++i) {
    const int digit = HexDigitValue(text[i]);
    if (digit < 0) return false;
    *value = *value << 4 | static_cast<UINT32>(digit);
  }
  return true;
}

CHAR16* AllocateString(UINTN characters) {
  void* buffer = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, (characters + 1) * sizeof(CHAR16), &buffer))) return nullptr;
  return static_cast<CHAR16*>(buffer);
}

CHAR16* AppendText(CHAR16* out, const CHAR16* text) {
  while (*text != 0) *out++ = *text++;
  return out;
}

constexpr CHAR16 kHexDigits[] = u"0123456789abcdef";

CHAR16* AppendHexByte(CHAR16* out, UINT8 byte) {
  *out++ = kHexDigits[byte >> 4];
  *out++ = kHexDigits[byte & 0xF];
  return out;
}

// The board's own paths are short; a walk that finds no end node within this many bytes
// has met a broken path and gives up rather than read on.
constexpr UINTN kMaxPathSize = 4096;

}  // namespace

CHAR16* AppendHexNumber(CHAR16* out, UINTN value) {
  UINTN digits = 1;
  for (UINTN rest = value >> 4; rest != 0; rest >>= 4) ++digits;
  for (UINTN i = digits; i > 0; --i, value >>= 4) out[i - 1] = kHexDigits[value & 0xF];
  out[digits] = 0;
  return out + digits;
}

UINTN ConfigStringLength(const CHAR16* text) {
  UINTN length = 0;
  while (text[length] != 0) ++length;
  return length;
}

bool ParseConfigHeader(const CHAR16* segment, ConfigHeader* header) {
  if (!StartsWith(segment, kGuidKey)) return false;
  const CHAR16* at = segment + ConfigStringLength(kGuidKey);
  auto* bytes = reinterpret_cast<UINT8*>(&header->guid);
  for (UINTN i = 0; i < sizeof(EFI_GUID); ++i, at += 2) {
    UINT32 value;
    if (!ReadHex(at, 2, &value)) return false;
    bytes[i] = static_cast<UINT8>(value);
  }
  if (!StartsWith(at, kNameKey)) return false;
  at += ConfigStringLength(kNameKey);
  UINTN length = 0;
  for (UINT32 value; HexDigitValue(at[0]) >= 0; at += 4) {
    if (length == ConfigHeader::kMaxName || !ReadHex(at, 4, &value)) return false;
    header->name[length++] = static_cast<CHAR16>(value);
  }
  header->name[length] = 0;
  if (!StartsWith(at, kPathKey)) return false;
  at += ConfigStringLength(kPathKey);
  while (HexDigitValue(*at) >= 0) ++at;
  header->rest = at;
  return true;
}

const CHAR16* ConfigSegmentEnd(const CHAR16* segment) {
  const CHAR16* at = segment;
  if (*at != 0) ++at;
  while (*at != 0 && !StartsWith(at, kNextGuid)) ++at;
  return at;
}

bool ConfigSegmentHasOffset(const CHAR16* rest, const CHAR16* end) {
  for (const CHAR16* at = rest; at < end; ++at) {
    if (StartsWith(at, kOffsetKey)) return true;
  }
  return false;
}

CHAR16* BuildConfigHeader(const EFI_GUID& guid, const CHAR16* name, const EFI_DEVICE_PATH_PROTOCOL* path,
                          const CHAR16* tail) {
  const UINTN nameLength = ConfigStringLength(name);
  const UINTN pathSize = BoundedDevicePathSize(path, kMaxPathSize);
  if (pathSize == 0) return nullptr;
  const UINTN length = ConfigStringLength(kGuidKey) + 2 * sizeof(EFI_GUID) + ConfigStringLength(kNameKey) +
                       4 * nameLength + ConfigStringLength(kPathKey) + 2 * pathSize + ConfigStringLength(tail);
  CHAR16* text = AllocateString(length);
  if (text == nullptr) return nullptr;
  CHAR16* out = AppendText(text, kGuidKey);
  const auto* bytes = reinterpret_cast<const UINT8*>(&guid);
  for (UINTN i = 0; i < sizeof(EFI_GUID); ++i) out = AppendHexByte(out, bytes[i]);
  out = AppendText(out, kNameKey);
  for (UINTN i = 0; i < nameLength; ++i) {
    out = AppendHexByte(out, static_cast<UINT8>(name[i] >> 8));
    out = AppendHexByte(out, static_cast<UINT8>(name[i]));
  }
  out = AppendText(out, kPathKey);
  const auto* pathBytes = reinterpret_cast<const UINT8*>(path);
  for (UINTN i = 0; i < pathSize; ++i) out = AppendHexByte(out, pathBytes[i]);
  out = AppendText(out, tail);
  *out = 0;
  return text;
}

CHAR16* CopyConfigSpan(const CHAR16* begin, const CHAR16* end) {
  CHAR16* text = AllocateString(static_cast<UINTN>(end - begin));
  if (text == nullptr) return nullptr;
  UINTN i = 0;
  for (; begin + i < end; ++i) text[i] = begin[i];
  text[i] = 0;
  return text;
}
