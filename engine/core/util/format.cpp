#include "engine/core/util/format.h"

#include "platform/uefi/types.h"

namespace {

constexpr const CHAR8* kErrorNames[] = {
    "EFI_LOAD_ERROR",           "EFI_INVALID_PARAMETER",  "EFI_UNSUPPORTED",
    "EFI_BAD_BUFFER_SIZE",      "EFI_BUFFER_TOO_SMALL",   "EFI_NOT_READY",
    "EFI_DEVICE_ERROR",         "EFI_WRITE_PROTECTED",    "EFI_OUT_OF_RESOURCES",
    "EFI_VOLUME_CORRUPTED",     "EFI_VOLUME_FULL",        "EFI_NO_MEDIA",
    "EFI_MEDIA_CHANGED",        "EFI_NOT_FOUND",          "EFI_ACCESS_DENIED",
    "EFI_NO_RESPONSE",          "EFI_NO_MAPPING",         "EFI_TIMEOUT",
    "EFI_NOT_STARTED",          "EFI_ALREADY_STARTED",    "EFI_ABORTED",
    "EFI_ICMP_ERROR",           "EFI_TFTP_ERROR",         "EFI_PROTOCOL_ERROR",
    "EFI_INCOMPATIBLE_VERSION", "EFI_SECURITY_VIOLATION", "EFI_CRC_ERROR",
    "EFI_END_OF_MEDIA",         "EFI_UNDEFINED_29",       "EFI_UNDEFINED_30",
};
constexpr const CHAR8* kPlatformErrorNames[] = {"EFI_INTERRUPT_PENDING", "EFI_REQUEST_UNLOAD_IMAGE",
                                                "EFI_NOT_AVAILABLE_YET"};
constexpr const CHAR8* kDatabaseErrorNames[] = {"EFI_DBE_EOF", "EFI_DBE_BOF"};
constexpr const CHAR8* kWarningNames[] = {"EFI_WARN_UNKNOWN_GLYPH", "EFI_WARN_DELETE_FAILURE", "EFI_WARN_WRITE_FAILURE",
                                          "EFI_WARN_BUFFER_TOO_SMALL"};
constexpr const CHAR8* kInterruptWarningNames[] = {"EFI_WARN_INTERRUPT_SOURCE_PENDING",
                                                   "EFI_WARN_INTERRUPT_SOURCE_QUIESCED"};

constexpr UINTN kBit62 = UINTN{1} << 62;
constexpr UINTN kBit61 = UINTN{1} << 61;

template <size_t N>
const CHAR8* Pick(const CHAR8* const (&names)[N], UINTN index, UINTN firstIndex) {
  if (index < firstIndex || index - firstIndex >= N) return nullptr;
  return names[index - firstIndex];
}

// Output bounded by the caller's room: stops for good once only the terminator's place is left.
class Output {
 public:
  Output(CHAR16* buffer, UINTN maxChars) : buffer_(buffer), maxChars_(maxChars) {}

  bool Full() const { return maxChars_ != 0 && count_ + 1 >= maxChars_; }
  void Put(CHAR16 c) {
    if (!Full()) buffer_[count_++] = c;
  }
  void PutWide(const CHAR16* s) {
    for (; s != nullptr && *s != 0 && !Full(); ++s) Put(*s);
  }
  void PutAscii(const CHAR8* s) {
    for (; s != nullptr && *s != 0 && !Full(); ++s) Put(static_cast<UINT8>(*s));
  }
  UINTN Finish() {
    buffer_[count_] = 0;
    return count_;
  }

 private:
  CHAR16* buffer_;
  UINTN maxChars_;
  UINTN count_ = 0;
};

void PutNumber(Output& out, INT64 value, UINT32 base, bool isLong, bool upper, UINTN width, CHAR16 pad) {
  CHAR8 scratch[32];
  const CHAR8* last = NumberToText(value, scratch, base, isLong);
  const UINTN length = static_cast<UINTN>(last - scratch) + 1;
  for (UINTN i = length; i < width && !out.Full(); ++i) out.Put(pad);
  for (const CHAR8* p = last; p >= scratch; --p) {
    CHAR8 c = *p;
    if (upper && c >= 'a' && c <= 'z') c = static_cast<CHAR8>(c - 'a' + 'A');
    out.Put(static_cast<UINT8>(c));
  }
}

void PutGuid(Output& out, const EFI_GUID* guid, bool upper) {
  CHAR16 text[40];
  FormatStringN(text, 40, u"%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", UINT64{guid->Data1}, UINT64{guid->Data2},
                UINT64{guid->Data3}, UINT64{guid->Data4[0]}, UINT64{guid->Data4[1]}, UINT64{guid->Data4[2]},
                UINT64{guid->Data4[3]}, UINT64{guid->Data4[4]}, UINT64{guid->Data4[5]}, UINT64{guid->Data4[6]},
                UINT64{guid->Data4[7]});
  if (upper) {
    for (CHAR16* p = text; *p != 0; ++p) {
      if (*p >= u'a' && *p <= u'z') *p = static_cast<CHAR16>(*p - u'a' + u'A');
    }
  }
  out.PutWide(text);
}

}  // namespace

const CHAR8* StatusToText(EFI_STATUS status) {
  const UINTN value = StatusValue(status);
  if (value == 0) return "EFI_SUCCESS";
  if (!EFI_ERROR(status)) {
    if (value & kBit61) return Pick(kInterruptWarningNames, value & ~kBit61, 0);
    return Pick(kWarningNames, value, 1);
  }
  const UINTN index = value & ~(kEfiErrorBit | kBit62 | kBit61);
  if (value & kBit61) return Pick(kPlatformErrorNames, index, 0);
  if (value & kBit62) return Pick(kDatabaseErrorNames, index, 1);
  return Pick(kErrorNames, index, 1);
}

CHAR8* NumberToText(INT64 value, CHAR8* scratch, UINT32 base, BOOLEAN isLong) {
  bool negative = false;
  UINT64 magnitude = static_cast<UINT64>(value);
  if (value < 0) {
    if (base == 10) {
      negative = true;
      magnitude = 0 - magnitude;
    } else if (!isLong) {
      magnitude &= 0xFFFFFFFF;
    }
  }
  CHAR8* p = scratch;
  do {
    const UINT32 digit = static_cast<UINT32>(magnitude % base);
    *p++ = static_cast<CHAR8>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    magnitude /= base;
  } while (magnitude != 0);
  if (negative) *p++ = '-';
  *p = 0;
  return p - 1;
}

INT32 ParseFormatWidth(const CHAR16* text, const CHAR16** end) {
  INT32 width = 0;
  while (*text >= u'0' && *text <= u'9') width = width * 10 + (*text++ - u'0');
  if (end != nullptr) *end = text;
  return width;
}

UINTN FormatStringV(CHAR16* buffer, UINTN maxChars, const CHAR16* format, va_list arguments) {
  if (buffer == nullptr || format == nullptr) return kFormatFailed;
  Output out(buffer, maxChars);
  va_list args;
  va_copy(args, arguments);
  for (const CHAR16* p = format; *p != 0 && !out.Full(); ++p) {
    if (*p != u'%') {
      out.Put(*p);
      continue;
    }
    if (*++p == 0) break;  // a '%' at the very end produces nothing
    CHAR16 pad = u' ';
    if (*p == u'0') {
      pad = u'0';
      ++p;
    }
    UINTN width = 0;
    if (*p == u'*') {
      width = static_cast<UINT32>(va_arg(args, UINT64));
      ++p;
    } else {
      width = static_cast<UINTN>(ParseFormatWidth(p, &p));
    }
    bool isLong = false;
    if (*p == u'l') {
      isLong = true;
      ++p;
    }
    switch (*p) {
      case 0:
        --p;  // the loop's increment must not step past the terminator
        break;
      case u'%':
        out.Put(u'%');
        break;
      case u's':
        out.PutWide(va_arg(args, const CHAR16*));
        break;
      case u'S':
      case u'a':
        out.PutAscii(va_arg(args, const CHAR8*));
        break;
      case u'c':
        out.Put(static_cast<CHAR16>(va_arg(args, UINT64) & 0xFFFF));
        break;
      case u'g':
      case u'G':
        PutGuid(out, va_arg(args, const EFI_GUID*), *p == u'G');
        break;
      case u'r': {
        const UINT64 status = va_arg(args, UINT64);
        const CHAR8* name = StatusToText(EFI_STATUS{status});
        if (name != nullptr) {
          out.PutAscii(name);
        } else {
          out.PutAscii("Status Code(");
          PutNumber(out, static_cast<INT64>(status & 0xFFFFFFFF), 16, false, true, 0, u' ');
          out.Put(u')');
        }
        break;
      }
      case u'd':
      case u'i': {
        const UINT64 raw = va_arg(args, UINT64);
        const INT64 value = isLong ? static_cast<INT64>(raw) : INT64{static_cast<INT32>(raw & 0xFFFFFFFF)};
        PutNumber(out, value, 10, isLong, false, width, pad);
        break;
      }
      case u'x':
      case u'X': {
        const UINT64 raw = va_arg(args, UINT64);
        const INT64 value = static_cast<INT64>(isLong ? raw : raw & 0xFFFFFFFF);
        PutNumber(out, value, 16, isLong, *p == u'X', width, pad);
        break;
      }
      default:
        out.Put(*p);
        break;
    }
  }
  va_end(args);
  return out.Finish();
}

UINTN FormatStringN(CHAR16* buffer, UINTN maxChars, const CHAR16* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const UINTN count = FormatStringV(buffer, maxChars, format, arguments);
  va_end(arguments);
  return count;
}

UINTN FormatString(CHAR16* buffer, const CHAR16* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const UINTN count = FormatStringV(buffer, 0, format, arguments);
  va_end(arguments);
  return count;
}
