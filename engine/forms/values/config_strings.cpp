#include "engine/forms/values/config_strings.h"

#include <string.h>

#include <utility>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/util/device_path.h"
#include "engine/core/util/format.h"
#include "engine/core/util/hex.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/values/config_access.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"

UINT8 gBrowserCallFlag = 0;

namespace {

CALLBACK_CONTEXT gContextStack[kCallbackContextDepth];
UINTN gContextDepth = 0;

// "UndiNVData" of the network driver is never written back.
constexpr EFI_GUID kUndiGuid = {0xA31ABB16, 0xC627, 0x475B, {0x98, 0x8E, 0x7E, 0xE0, 0x77, 0x67, 0x40, 0xF3}};

// A growing pool string.
class WideText {
 public:
  WideText() = default;
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;
  ~WideText() { IgnoreStatus(FreePoolAndClear(&text_)); }

  bool Append(const CHAR16* more) { return AppendN(more, StringLength(more)); }
  bool AppendN(const CHAR16* more, UINTN count) {
    if (!Reserve(length_ + count + 1)) return false;
    memcpy(text_ + length_, more, count * sizeof(CHAR16));
    length_ += count;
    text_[length_] = 0;
    return true;
  }
  // Room for `characters` more digits written in place by a hex helper.
  CHAR16* Tail(UINTN characters) { return Reserve(length_ + characters + 1) ? text_ + length_ : nullptr; }
  void Grew(UINTN characters) { length_ += characters; }
  CHAR16* Release() { return std::exchange(text_, nullptr); }
  UINTN Length() const { return length_; }
  bool Ok() const { return ok_; }
  void Fail() { ok_ = false; }

 private:
  bool Reserve(UINTN characters) {
    if (!ok_) return false;
    if (text_ != nullptr && characters <= capacity_) return true;
    UINTN grown = capacity_ == 0 ? 64 : capacity_;
    while (grown < characters) grown *= 2;
    auto* text = static_cast<CHAR16*>(ResizePoolBuffer(text_, capacity_ * sizeof(CHAR16), grown * sizeof(CHAR16)));
    if (text == nullptr) return ok_ = false;
    text_ = text;
    capacity_ = grown;
    return true;
  }

  CHAR16* text_ = nullptr;
  UINTN length_ = 0;
  UINTN capacity_ = 0;
  bool ok_ = true;
};

bool AppendBytesHex(WideText* text, const UINT8* bytes, UINTN count) {
  CHAR16* tail = text->Tail(count * 2);
  if (tail == nullptr) return false;
  if (EFI_ERROR(BytesToHexString(tail, bytes, count))) return false;
  text->Grew(count * 2);
  return true;
}

bool AppendNameHex(WideText* text, const CHAR16* name) {
  UINTN size = StringLength(name) * 8 + 2;
  CHAR16* tail = text->Tail(size / sizeof(CHAR16));
  if (tail == nullptr || EFI_ERROR(WideStringToHexString(tail, &size, name))) return false;
  text->Grew(StringLength(name) * 4);
  return true;
}

bool AppendNumber(WideText* text, const CHAR16* format, UINTN value) {
  CHAR16 digits[40];
  if (FormatStringN(digits, 40, format, static_cast<UINT64>(value)) == kFormatFailed) return false;
  return text->Append(digits);
}

// The device path of the driver that published the variable's form set.
EFI_STATUS DriverPathOf(const VARIABLE_RECORD* variable, EFI_DEVICE_PATH_PROTOCOL** path) {
  if (gHiiDatabase == nullptr) return EFI_NOT_READY;
  EFI_HANDLE driver = nullptr;
  RETURN_IF_ERROR(gHiiDatabase->GetPackageListHandle(
      gHiiDatabase, reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(variable->Handle)), &driver));
  auto* found = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(driver);
  if (found == nullptr) return EFI_NOT_FOUND;
  *path = found;
  return EFI_SUCCESS;
}

struct VariableName {
  CHAR16 Text[kVariableNameChars + 1] = {};
  explicit VariableName(const VARIABLE_RECORD& variable) { memcpy(Text, variable.Name, sizeof(variable.Name)); }
};

// The value text after `key` in a configuration string, up to the next '&' or the end.
const CHAR16* ValueAfter(const CHAR16* string, const CHAR16* key) {
  const CHAR16* found = FindString(string, key);
  return found != nullptr ? found + StringLength(key) : nullptr;
}

// Hex digits as a little-endian number of `digits` (or fewer) characters into a u64.
bool HexToUintn(const CHAR16* text, UINTN* value) {
  const UINTN digits = CountHexDigits(text);
  if (digits == 0 || digits > 16) return false;
  UINTN result = 0;
  for (UINTN i = 0; i < digits; ++i) result = (result << 4) | static_cast<UINTN>(HexDigitValue(text[i]));
  *value = result;
  return true;
}

}  // namespace

void PushCallbackContext(UINT64 hiiHandle, UINT32 slot) {
  if (hiiHandle == 0) {
    if (gContextDepth != 0) --gContextDepth;
    return;
  }
  // Ten nested driver calls are more than any form needs; deeper ones share the top entry.
  if (gContextDepth == kCallbackContextDepth) {
    DebugPrint("setup: driver calls nested too deeply\n");
    gContextStack[kCallbackContextDepth - 1] = {hiiHandle, slot};
    return;
  }
  gContextStack[gContextDepth++] = {hiiHandle, slot};
}

CALLBACK_CONTEXT CurrentCallbackContext() {
  return gContextDepth == 0 ? CALLBACK_CONTEXT{0, 0} : gContextStack[gContextDepth - 1];
}

EFI_STATUS BuildConfigHeader(const VARIABLE_RECORD* variable, CHAR16** header, UINTN* length) {
  EFI_DEVICE_PATH_PROTOCOL* path = nullptr;
  RETURN_IF_ERROR(DriverPathOf(variable, &path));
  const VariableName name(*variable);
  WideText text;
  const bool built = text.Append(u"GUID=") &&
                     AppendBytesHex(&text, reinterpret_cast<const UINT8*>(&variable->Guid), sizeof(EFI_GUID)) &&
                     text.Append(u"&NAME=") && AppendNameHex(&text, name.Text) && text.Append(u"&PATH=") &&
                     AppendBytesHex(&text, reinterpret_cast<const UINT8*>(path), DevPathSize(path));
  if (!built) return EFI_OUT_OF_RESOURCES;
  IgnoreStatus(FreePoolAndClear(header));
  if (length != nullptr) *length = text.Length();
  *header = text.Release();
  return EFI_SUCCESS;
}

EFI_STATUS AppendOffsetWidth(CHAR16** string, UINTN* length, UINTN offset, UINTN width) {
  WideText text;
  if (!text.Append(*string) || !AppendNumber(&text, u"&OFFSET=%lx", offset) ||
      !AppendNumber(&text, u"&WIDTH=%lx", width)) {
    return EFI_OUT_OF_RESOURCES;
  }
  IgnoreStatus(FreePoolAndClear(string));
  if (length != nullptr) *length = text.Length();
  *string = text.Release();
  return EFI_SUCCESS;
}

EFI_STATUS CheckConfigKeywordOrder(const CHAR16* string, BOOLEAN isNameValue) {
  if (string == nullptr || CompareStringN(string, u"GUID=", 5) != 0) return EFI_NOT_FOUND;
  static const CHAR16* const kKeywords[] = {u"&NAME=", u"&PATH=", u"&OFFSET=", u"&WIDTH=", u"&VALUE="};
  const UINTN needed = isNameValue ? 2 : 5;
  const CHAR16* position = string;
  for (UINTN i = 0; i < needed; ++i) {
    position = FindString(position, kKeywords[i]);
    if (position == nullptr) return EFI_NOT_FOUND;
  }
  return EFI_SUCCESS;
}

namespace {

enum class WideHex : UINT8 { Text, Number };

EFI_STATUS DecodeConfigHex(void** buffer, UINTN* size, const CHAR16* hex, UINTN width, WideHex wide) {
  const UINTN digits = CountHexDigits(hex);
  UINTN needed = (digits + 1) / 2;
  if (needed < width) needed = width;
  auto* bytes = static_cast<UINT8*>(PoolAllocZero(needed == 0 ? 1 : needed));
  if (bytes == nullptr) return EFI_OUT_OF_RESOURCES;
  if (width > 8 && wide == WideHex::Text) {
    // Wider values are strings: four digits per character, high byte first.
    UINTN room = needed;
    const EFI_STATUS status = HexStringToWideString(reinterpret_cast<CHAR16*>(bytes), &room, hex, nullptr);
    if (EFI_ERROR(status) && status != EFI_BUFFER_TOO_SMALL) {
      IgnoreStatus(FreePoolAndClear(&bytes));
      return status;
    }
  } else if (digits != 0) {
    UINTN room = needed;
    const EFI_STATUS status = HexStringToNumberBuffer(bytes, &room, hex, nullptr);
    if (EFI_ERROR(status)) {
      IgnoreStatus(FreePoolAndClear(&bytes));
      return status;
    }
  }
  IgnoreStatus(FreePoolAndClear(buffer));
  *buffer = bytes;
  *size = needed;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS ConfigHexToBuffer(void** buffer, UINTN* size, const CHAR16* hex, UINTN width) {
  return DecodeConfigHex(buffer, size, hex, width, WideHex::Text);
}

EFI_STATUS ConfigBlockHexToBuffer(void** buffer, UINTN* size, const CHAR16* hex, UINTN width) {
  return DecodeConfigHex(buffer, size, hex, width, WideHex::Number);
}

EFI_STATUS ApplyConfigToCache(UINT8* buffer, UINTN size, const CHAR16* config) {
  if (config == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS result = EFI_NOT_FOUND;
  const CHAR16* position = config;
  // Every block counts, each within the variable.
  while ((position = FindString(position, u"OFFSET=")) != nullptr) {
    UINTN offset = 0;
    UINTN width = 0;
    if (!HexToUintn(position + 7, &offset)) return EFI_INVALID_PARAMETER;
    const CHAR16* widthText = ValueAfter(position, u"&WIDTH=");
    const CHAR16* valueText = widthText != nullptr ? ValueAfter(widthText, u"&VALUE=") : nullptr;
    if (valueText == nullptr || !HexToUintn(widthText, &width)) return EFI_INVALID_PARAMETER;
    position = valueText;
    if (offset > size || width > size - offset) {
      result = EFI_INVALID_PARAMETER;
      continue;
    }
    void* value = nullptr;
    UINTN valueSize = 0;
    UINTN digits = CountHexDigits(valueText);
    // A value has two digits per byte of its width; the number is little-endian.
    UINTN room = width;
    value = PoolAllocZero(width == 0 ? 1 : width);
    if (value == nullptr) return EFI_OUT_OF_RESOURCES;
    if (digits > width * 2) {
      IgnoreStatus(FreePoolAndClear(&value));
      result = EFI_INVALID_PARAMETER;
      continue;
    }
    if (digits != 0 && EFI_ERROR(HexStringToNumberBuffer(static_cast<UINT8*>(value), &room, valueText, nullptr))) {
      IgnoreStatus(FreePoolAndClear(&value));
      return EFI_INVALID_PARAMETER;
    }
    valueSize = width;
    memcpy(buffer + offset, value, valueSize);
    IgnoreStatus(FreePoolAndClear(&value));
    if (result == EFI_NOT_FOUND) result = EFI_SUCCESS;
    position = valueText + digits;
  }
  return result;
}

EFI_STATUS ExtractVarStoreConfig(const VARIABLE_RECORD* variable, void** buffer, UINTN offset, UINTN width) {
  const bool nameValue = (variable->Flags & VARIABLE_FLAG_NAME_VALUE) != 0;
  const VariableName name(*variable);
  CHAR16* request = nullptr;
  RETURN_IF_ERROR(BuildConfigHeader(variable, &request, nullptr));
  WideText full;
  if (!full.Append(request)) {
    IgnoreStatus(FreePoolAndClear(&request));
    return EFI_OUT_OF_RESOURCES;
  }
  IgnoreStatus(FreePoolAndClear(&request));
  if (nameValue) {
    if (!full.Append(u"&") || !full.Append(name.Text)) return EFI_OUT_OF_RESOURCES;
  } else if (!AppendNumber(&full, u"&OFFSET=%lx", offset) || !AppendNumber(&full, u"&WIDTH=%lx", width)) {
    return EFI_OUT_OF_RESOURCES;
  }
  request = full.Release();

  PushCallbackContext(variable->Handle, 0);
  const UINT8 wasInRequest = gInConfigRequest;
  gInConfigRequest = 1;
  EFI_STRING progress = nullptr;
  EFI_STRING results = nullptr;
  EFI_STATUS status = EFI_NOT_READY;
  if (nameValue) {
    EFI_HANDLE driver = nullptr;
    status = gHiiDatabase != nullptr
                 ? gHiiDatabase->GetPackageListHandle(
                       gHiiDatabase, reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(variable->Handle)), &driver)
                 : EFI_NOT_READY;
    auto* access = EFI_ERROR(status) ? nullptr : HandleProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>(driver);
    if (!EFI_ERROR(status))
      status = access != nullptr ? access->ExtractConfig(access, request, &progress, &results) : EFI_NOT_FOUND;
  } else if (gHiiConfigRouting != nullptr) {
    status = gHiiConfigRouting->ExtractConfig(gHiiConfigRouting, request, &progress, &results);
  }
  gInConfigRequest = wasInRequest;
  PushCallbackContext(0, 0);
  IgnoreStatus(FreePoolAndClear(&request));
  if (!EFI_ERROR(status)) status = CheckConfigKeywordOrder(results, nameValue ? TRUE : FALSE);
  if (!EFI_ERROR(status)) {
    const CHAR16* value = nullptr;
    if (nameValue) {
      WideText key;
      if (!key.Append(name.Text) || !key.Append(u"=")) {
        status = EFI_OUT_OF_RESOURCES;
      } else {
        CHAR16* keyText = key.Release();
        value = ValueAfter(results, keyText);
        IgnoreStatus(FreePoolAndClear(&keyText));
      }
    } else {
      value = ValueAfter(results, u"&VALUE=");
    }
    if (!EFI_ERROR(status)) {
      UINTN size = 0;
      void* decoded = nullptr;
      if (value == nullptr) {
        status = EFI_NOT_FOUND;
      } else {
        status = nameValue ? ConfigHexToBuffer(&decoded, &size, value, width)
                           : ConfigBlockHexToBuffer(&decoded, &size, value, width);
      }
      if (!EFI_ERROR(status)) {
        IgnoreStatus(FreePoolAndClear(buffer));
        *buffer = decoded;
      }
    }
  }
  IgnoreStatus(FreePoolAndClear(&results));
  return status;
}

EFI_STATUS SaveVarstoreViaConfigRouting(const VARIABLE_RECORD* variable, const void* bytes, UINTN size) {
  const VariableName name(*variable);
  if (variable->Guid == kUndiGuid && CompareString(name.Text, u"UndiNVData") == 0) return EFI_SUCCESS;
  if (gHiiConfigRouting == nullptr) return EFI_NOT_READY;
  CHAR16* header = nullptr;
  RETURN_IF_ERROR(BuildConfigHeader(variable, &header, nullptr));
  WideText config;
  const bool started = config.Append(header);
  IgnoreStatus(FreePoolAndClear(&header));
  if (!started) return EFI_OUT_OF_RESOURCES;
  CHAR16* hex = nullptr;
  UINTN hexSize = 0;
  bool built = false;
  if ((variable->Flags & VARIABLE_FLAG_NAME_VALUE) != 0) {
    built = !EFI_ERROR(ValueToConfigHexString(&hex, &hexSize, bytes, size)) && config.Append(u"&") &&
            config.Append(name.Text) && config.Append(u"=") && config.Append(hex) && config.Append(u"&");
  } else {
    // The whole buffer as one little-endian number, most significant byte first.
    built = AppendNumber(&config, u"&OFFSET=%lx", 0) && AppendNumber(&config, u"&WIDTH=%lx", size) &&
            config.Append(u"&VALUE=");
    CHAR16* tail = built ? config.Tail(size * 2) : nullptr;
    UINTN length = 0;
    built = tail != nullptr &&
            !EFI_ERROR(NumberBufferToHexString(tail, &length, static_cast<const UINT8*>(bytes), size, size * 2));
    if (built) config.Grew(size * 2);
  }
  IgnoreStatus(FreePoolAndClear(&hex));
  if (!built) return EFI_OUT_OF_RESOURCES;
  CHAR16* text = config.Release();
  const UINT8 wasSet = gBrowserCallFlag;
  gBrowserCallFlag = 1;
  EFI_STRING progress = nullptr;
  const EFI_STATUS status = gHiiConfigRouting->RouteConfig(gHiiConfigRouting, text, &progress);
  gBrowserCallFlag = wasSet;
  IgnoreStatus(FreePoolAndClear(&text));
  return status;
}

EFI_STATUS BuildCachedConfigResponse(const VARIABLE_RECORD* variable, const UINT8* bytes, UINTN size,
                                     const CHAR16* header, CHAR16** response) {
  if ((variable->Flags & VARIABLE_FLAG_NAME_VALUE) != 0) return EFI_UNSUPPORTED;
  if (gHiiConfigRouting == nullptr) return EFI_NOT_READY;
  WideText request;
  if (!request.Append(header) || !AppendNumber(&request, u"&OFFSET=%lx", 0) ||
      !AppendNumber(&request, u"&WIDTH=%lx", size)) {
    return EFI_OUT_OF_RESOURCES;
  }
  CHAR16* text = request.Release();
  EFI_STRING progress = nullptr;
  const EFI_STATUS status = gHiiConfigRouting->BlockToConfig(gHiiConfigRouting, text, bytes, size, response, &progress);
  IgnoreStatus(FreePoolAndClear(&text));
  return status;
}
