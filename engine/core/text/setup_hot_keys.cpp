#include "engine/core/text/setup_hot_keys.h"

#include "engine/core/keys/key_map.h"
#include "engine/core/util/trivial_handlers.h"
#include "platform/protocols/key_code.h"

namespace {

constexpr HOT_KEY_ENTRY Key(UINT16 scanCode, UINT64 flag, SetupHotKeyHandler handler = nullptr) {
  return {scanCode, 0, 0, handler, flag};
}

}  // namespace

HOT_KEY_ENTRY gHotKeyTable[static_cast<UINTN>(SetupHotKey::Count)] = {
    Key(scan_code::kF3, 0),
    Key(scan_code::kF7, 0),
    Key(scan_code::kF8, 0),
    Key(scan_code::kF12, 0),
    Key(scan_code::kF6, 0),
    Key(scan_code::kF10, 0),
    Key(scan_code::kF2, 1),
    Key(scan_code::kF5, 1),
    Key(scan_code::kF1, 1),
    Key(scan_code::kEscape, 0),
    Key(scan_code::kF11, 0, DoNothing),
};

BOOLEAN DispatchSetupHotKey(const KEY_CODE_DATA& key) {
  for (const HOT_KEY_ENTRY& row : gHotKeyTable) {
    if (row.Handler != nullptr && MatchKey(key, row.ScanCode, row.Character, row.ShiftState)) row.Handler();
  }
  return FALSE;
}
