#include "engine/core/boot/hot_keys.h"

#include <string.h>

#include "engine/core/boot/launch.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/keys/key_map.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/util/variables.h"
#include "platform/base/byte_reader.h"
#include "platform/base/owners.h"
#include "platform/base/variable_name_walk.h"
#include "platform/runtime/services.h"

BOOT_HOT_KEY* gBootHotKeys = nullptr;
UINTN gBootHotKeyCount = 0;

namespace {

constexpr UINTN kTableGrowth = 10;
constexpr UINT32 kShiftStateValid = 0x80000000;
constexpr UINT32 kKeySupported = 0x1;
constexpr const CHAR16* kBootOptionSupportName = u"BootOptionSupport";

UINTN gCapacity = 0;

// Modifier bits of the key data and the EFI_KEY_STATE bits each one stands for.
struct ModifierMap {
  UINT32 keyData;
  UINT32 shiftState;
};
constexpr ModifierMap kModifiers[] = {
    {1u << 8, 0x003},   // shift, either side
    {1u << 9, 0x00C},   // control
    {1u << 10, 0x030},  // alt
    {1u << 11, 0x0C0},  // logo
    {1u << 12, 0x100},  // menu key
    {1u << 13, 0x200},  // SysReq
};

bool Grow() {
  if (gBootHotKeyCount < gCapacity) return true;
  void* grown = ResizePoolBuffer(gBootHotKeys, gCapacity * sizeof(BOOT_HOT_KEY),
                                 (gCapacity + kTableGrowth) * sizeof(BOOT_HOT_KEY));
  if (grown == nullptr) return false;
  gBootHotKeys = static_cast<BOOT_HOT_KEY*>(grown);
  gCapacity += kTableGrowth;
  return true;
}

// The CRC32 of the whole Boot#### variable; 0 when it is missing or empty.
UINT32 BootOptionCrc(UINT16 number) {
  CHAR16 name[16];
  FormatStringN(name, 16, u"Boot%04X", static_cast<UINT64>(number));
  UINTN size = 0;
  PoolPtr<void> bytes(ReadVariableToBuffer(name, &EFI_GLOBAL_VARIABLE, nullptr, &size));
  if (bytes.Get() == nullptr || size == 0) return 0;
  UINT32 crc = 0;
  if (EFI_ERROR(gBS->CalculateCrc32(bytes.Get(), size, &crc))) return 0;
  return crc;
}

}  // namespace

bool ReadKeyOption(const void* bytes, UINTN size, BOOT_HOT_KEY* row) {
  ByteReader reader(bytes, size);
  const auto header = reader.Read<KEY_OPTION_HEADER>();
  if (!header) return false;
  const UINT32 keyCount = header->KeyData >> 30;
  *row = {};
  for (UINT32 i = 0; i < keyCount; ++i) {
    const auto scanCode = reader.Read<UINT16>();
    const auto character = reader.Read<CHAR16>();
    // A key that lies past the variable's end makes the whole option unusable.
    if (!scanCode || !character) return false;
    row->ScanCode |= *scanCode;
    row->Character |= *character;
  }
  row->ShiftState = kShiftStateValid;
  for (const ModifierMap& modifier : kModifiers) {
    if ((header->KeyData & modifier.keyData) != 0) row->ShiftState |= modifier.shiftState;
  }
  row->BootOptionNumber = header->BootOption;
  row->BootOptionCrc = header->BootOptionCrc;
  const UINT32 crc = BootOptionCrc(header->BootOption);
  return crc != 0 && crc == header->BootOptionCrc;
}

void ClearBootOptionHotKeys() {
  IgnoreStatus(FreePoolAndClear(&gBootHotKeys));
  gBootHotKeyCount = 0;
  gCapacity = 0;
}

void ShrinkBootOptionHotKeys() {
  if (gBootHotKeyCount == gCapacity) return;
  if (gBootHotKeyCount == 0) {
    ClearBootOptionHotKeys();
    return;
  }
  void* shrunk =
      ResizePoolBuffer(gBootHotKeys, gCapacity * sizeof(BOOT_HOT_KEY), gBootHotKeyCount * sizeof(BOOT_HOT_KEY));
  if (shrunk == nullptr) return;
  gBootHotKeys = static_cast<BOOT_HOT_KEY*>(shrunk);
  gCapacity = gBootHotKeyCount;
}

void AddBootOptionHotKey(const CHAR16* variableName) {
  if (!Grow()) return;
  UINTN size = 0;
  PoolPtr<void> bytes(ReadVariableToBuffer(variableName, &EFI_GLOBAL_VARIABLE, nullptr, &size));
  if (bytes.Get() == nullptr) return;
  BOOT_HOT_KEY row;
  if (ReadKeyOption(bytes.Get(), size, &row)) gBootHotKeys[gBootHotKeyCount++] = row;
}

EFI_STATUS LoadBootOptionHotKeys() {
  ClearBootOptionHotKeys();
  UINT32 support = 0;
  UINT32 attributes = kBsRt;
  UINTN supportSize = sizeof(support);
  if (EFI_ERROR(gRT->GetVariable(kBootOptionSupportName, &EFI_GLOBAL_VARIABLE, &attributes, &supportSize, &support)) ||
      supportSize != sizeof(support)) {
    support = 0;
    attributes = kBsRt;
  }
  support |= kKeySupported;
  IgnoreStatus(gRT->SetVariable(kBootOptionSupportName, &EFI_GLOBAL_VARIABLE, attributes, sizeof(support), &support));
  EFI_UNICODE_COLLATION_PROTOCOL* collation = nullptr;
  if (EFI_ERROR(LocateUnicodeCollation(&collation))) return EFI_SUCCESS;
  for (VariableNameWalk walk; walk.Next();) {
    // A Key#### under another vendor is another variable; reading it under the global GUID
    // would count the global one twice.
    if (!(walk.Vendor() == EFI_GLOBAL_VARIABLE) || StringSize(walk.Name()) != 16) continue;
    if (collation->MetaiMatch(collation, walk.Name(), u"Key[0-9a-f][0-9a-f][0-9a-f][0-9a-f]")) {
      AddBootOptionHotKey(walk.Name());
    }
  }
  ShrinkBootOptionHotKeys();
  return EFI_SUCCESS;
}

BOOLEAN MatchBootOptionHotKey(CHAR16 character, UINT16 scanCode, UINT32 shiftState, UINT16* optionNumber) {
  for (UINTN i = 0; i < gBootHotKeyCount; ++i) {
    const BOOT_HOT_KEY& row = gBootHotKeys[i];
    if (row.ScanCode == scanCode && row.Character == character && MatchShiftState(shiftState, row.ShiftState)) {
      *optionNumber = row.BootOptionNumber;
      return TRUE;
    }
  }
  return FALSE;
}

EFI_STATUS BootHotKeyOption() {
  if (gHotKeyBootOption == kNoHotKeyBootOption) return EFI_NOT_FOUND;
  // An option that no longer exists gives EFI_NOT_FOUND too.
  return BootOptionByNumber(static_cast<UINT16>(gHotKeyBootOption), nullptr, 0);
}
