#pragma once
// The text browser's hot keys and click regions: one binding object per row of the setup
// hot-key table, and rectangles of the character screen that answer pointer actions (the
// controls area, the help area, the key legend), one set per grid.

#include "engine/core/text/setup_hot_keys.h"
#include "engine/forms/textui/object_model.h"

inline constexpr UINTN kKeyBindingCount = static_cast<UINTN>(SetupHotKey::Count);

struct CLICK_REGION_ENTRY {
  // Inclusive bounds in columns and rows.
  UINT32 Left;
  UINT32 Top;
  UINT32 Right;
  UINT32 Bottom;
  ObjectCallback Handler;
  UINT64 Flag;
};
inline constexpr UINTN kClickRegionCount = 7;
extern const CLICK_REGION_ENTRY gClickRegionTable[kClickRegionCount];

class KEY_BINDING : public OBJECT {
 public:
  void Initialize(const HOT_KEY_ENTRY& row);
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;

  UINT16 ScanCode = 0;
  CHAR16 Character = 0;
  UINT32 ShiftState = 0;
  UINT64 Flag = 0;
  SetupHotKeyHandler Handler = nullptr;
};

class CLICK_REGION : public OBJECT {
 public:
  void Initialize(const CLICK_REGION_ENTRY& row);
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;

  UINT32 Left = 0;
  UINT32 Top = 0;
  UINT32 Right = 0;
  UINT32 Bottom = 0;
  UINT64 Flag = 0;
};

// The application's callback of a binding: runs the row's handler.
void HotKeyCallback(OBJECT* container, OBJECT* binding, void* cookie);
void OnPageAreaClick(OBJECT* application, OBJECT* region, void* cookie);
void OnLegendAreaClick(OBJECT* application, OBJECT* region, void* cookie);

// Whether the key is one of the setup hot keys.
BOOLEAN IsSetupHotKey(const KEY_CODE_DATA& key);
