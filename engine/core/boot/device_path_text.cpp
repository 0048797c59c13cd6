// The short text of a device path that names drivers and controllers in the driver lists.

#include <string.h>

#include "engine/core/boot/boot_options.h"
#include "engine/core/util/device_path.h"
#include "engine/core/util/format.h"
#include "engine/core/util/strings.h"
#include "platform/base/byte_reader.h"

namespace {

constexpr UINTN kWorkChars = 1024 / sizeof(CHAR16);
constexpr UINT8 kEndOfInstanceText = 0xFF;

// The text grows in a fixed work area; a node whose text does not fit fails the whole text.
class TextBuilder {
 public:
  bool Append(const CHAR16* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const UINTN room = kWorkChars - length_;
    const UINTN written = FormatStringV(text_ + length_, room, format, arguments);
    va_end(arguments);
    if (written == kFormatFailed || written + 1 >= room) {
      failed_ = true;
      return false;
    }
    length_ += written;
    return true;
  }
  bool Failed() const { return failed_; }
  CHAR16* Copy() const { return failed_ ? nullptr : DuplicateString(text_); }

 private:
  CHAR16 text_[kWorkChars] = {};
  UINTN length_ = 0;
  bool failed_ = false;
};

template <typename T>
T Field(const UINT8* node, UINTN offset) {
  T value;
  memcpy(&value, node + offset, sizeof(T));
  return value;
}

// Node bytes each text reads, past the header.
UINTN NeededLength(UINT8 type, UINT8 subType) {
  switch (type << 8 | subType) {
    case 0x0101:
    case 0x0305:
      return 6;
    case 0x0102:
      return 5;
    case 0x0301:
    case 0x0302:
      return 8;
    case 0x0104:
    case 0x030A:
    case 0x0403:
      return 20;
    case 0x0401:
      return 42;
    case 0x0402:
      return 8;
    default:
      return 4;
  }
}

void AppendHardDrive(TextBuilder& text, const UINT8* node) {
  const UINT32 partition = Field<UINT32>(node, 4);
  const UINT8 mbrType = node[40], signatureType = node[41];
  if (signatureType == 1) {
    text.Append(u"HD(Part%d,Sig%08X)", static_cast<UINT64>(partition), static_cast<UINT64>(Field<UINT32>(node, 24)));
  } else if (signatureType == 2) {
    const EFI_GUID signature = Field<EFI_GUID>(node, 24);
    text.Append(u"HD(Part%d,Sig%g)", static_cast<UINT64>(partition), &signature);
  } else {
    text.Append(u"HD(Part%d,MBRType=%02x,SigType=%02x)", static_cast<UINT64>(partition), static_cast<UINT64>(mbrType),
                static_cast<UINT64>(signatureType));
  }
}

// A file-path node holds a UTF-16 path to the node's end, terminated or not.
void AppendFilePath(TextBuilder& text, const UINT8* node, UINTN length) {
  CHAR16 name[kWorkChars] = {};
  const UINTN chars = (length - 4) / sizeof(CHAR16);
  for (UINTN i = 0; i < chars && i + 1 < kWorkChars; ++i) {
    name[i] = Field<CHAR16>(node, 4 + i * sizeof(CHAR16));
    if (name[i] == 0) break;
  }
  text.Append(u"%s", name);
}

void AppendGeneric(TextBuilder& text, UINT8 type, UINT8 subType) {
  text.Append(u"DevicePath(Type %x, SubType %x)", static_cast<UINT64>(type), static_cast<UINT64>(subType));
}

// One node's text; false at the node that ends the text.
bool AppendNode(TextBuilder& text, const UINT8* node, UINTN length) {
  const UINT8 type = node[0], subType = node[1];
  if (type == device_path::kEnd) return subType != device_path::kEndEntire;
  if (type == 0xFF) {
    text.Append(u"|");
    return subType != kEndOfInstanceText;
  }
  if (type == device_path::kAcpi) return true;
  if (length < NeededLength(type, subType)) {
    AppendGeneric(text, type, subType);
    return true;
  }
  const EFI_GUID vendor = length >= 20 ? Field<EFI_GUID>(node, 4) : EFI_GUID{};
  switch (type << 8 | subType) {
    case 0x0101:
      text.Append(u"PCI(%X|%X)\\", static_cast<UINT64>(node[5]), static_cast<UINT64>(node[4]));
      break;
    case 0x0102:
      text.Append(u"Pccard(Socket %x)\\", static_cast<UINT64>(node[4]));
      break;
    case 0x0104:
      text.Append(u"VenHw(%g)\\", &vendor);
      break;
    case 0x0301:
      text.Append(u"ATA(%s,%s)\\", node[4] == 0 ? u"Pri" : u"Sec", node[5] == 0 ? u"Ma" : u"Sl");
      break;
    case 0x0302:
      text.Append(u"SCSI(%x,%x)\\", static_cast<UINT64>(Field<UINT16>(node, 4)),
                  static_cast<UINT64>(Field<UINT16>(node, 6)));
      break;
    case 0x0305:
      text.Append(u"USB(%x,%x)\\", static_cast<UINT64>(node[4]), static_cast<UINT64>(node[5]));
      break;
    case 0x030A:
      text.Append(u"VenMsg(%g)\\", &vendor);
      break;
    case 0x0401:
      AppendHardDrive(text, node);
      break;
    case 0x0402:
      text.Append(u"CDROM(Entry%x)\\", static_cast<UINT64>(Field<UINT32>(node, 4)));
      break;
    case 0x0403:
      text.Append(u"VenMedia(%g)\\", &vendor);
      break;
    case 0x0404:
      AppendFilePath(text, node, length);
      break;
    default:
      AppendGeneric(text, type, subType);
      break;
  }
  return true;
}

}  // namespace

CHAR16* DevicePathToOptionText(const EFI_DEVICE_PATH_PROTOCOL* devicePath) {
  if (devicePath == nullptr) return nullptr;
  TextBuilder text;
  ByteReader reader(devicePath, DevPathSize(devicePath));
  while (const auto header = reader.Peek<EFI_DEVICE_PATH_PROTOCOL>()) {
    const UINTN length = header->NodeLength();
    const UINT8* node = reader.Rest().data();
    if (length < sizeof(EFI_DEVICE_PATH_PROTOCOL) || !reader.Skip(length)) break;
    if (!AppendNode(text, node, length) || text.Failed()) break;
  }
  return text.Copy();
}
