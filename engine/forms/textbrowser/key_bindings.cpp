#include "engine/forms/textbrowser/key_bindings.h"

#include "engine/core/hooks/hooks.h"
#include "engine/core/keys/key_map.h"
#include "engine/core/post/post_hooks.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/util/trivial_handlers.h"
#include "engine/core/values/save.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/textui/message_box.h"

namespace {

// The pointer code that the default pointer map turns into Esc.
constexpr UINT32 kPointerEscapeCode = 1;
constexpr UINT8 kGeneralHelpStyle = 0x11;

// The key legend's lines, from the top of its region.
enum class LegendLine : UINT32 {
  SelectScreen = 0,
  SelectItem,
  Select,
  ChangeOption,
  GeneralHelp,
  PreviousValues,
  OptimizedDefaults,
  SaveAndExit,
  Exit,
};

}  // namespace

const CLICK_REGION_ENTRY gClickRegionTable[kClickRegionCount] = {
    {1, 3, 65, 29, OnPageAreaClick, 0}, {67, 3, 99, 14, DoNothingOnCallback, 1}, {67, 16, 99, 29, OnLegendAreaClick, 1},
    {1, 3, 52, 21, OnPageAreaClick, 0}, {54, 3, 78, 11, DoNothingOnCallback, 1}, {54, 13, 78, 21, OnLegendAreaClick, 1},
    {0, 0, 0, 0, nullptr, 0},
};

void KEY_BINDING::Initialize(const HOT_KEY_ENTRY& row) {
  ScanCode = row.ScanCode;
  Character = row.Character;
  ShiftState = row.ShiftState;
  Flag = row.Flag;
  Handler = row.Handler;
}

EFI_STATUS KEY_BINDING::HandleAction(ACTION_EVENT& action) {
  if (action.Kind != ActionKind::Key) return EFI_UNSUPPORTED;
  const KEY_CODE_DATA& key = action.Payload.Key;
  if (!MatchKey(key, ScanCode, Character, ShiftState)) return EFI_UNSUPPORTED;
  Report(nullptr);
  action.ClearAction();
  return EFI_SUCCESS;
}

void HotKeyCallback(OBJECT*, OBJECT* binding, void*) {
  auto* key = static_cast<KEY_BINDING*>(binding);
  if (key->Handler != nullptr) key->Handler();
}

void CLICK_REGION::Initialize(const CLICK_REGION_ENTRY& row) {
  Left = row.Left;
  Top = row.Top;
  Right = row.Right;
  Bottom = row.Bottom;
  Flag = row.Flag;
}

EFI_STATUS CLICK_REGION::HandleAction(ACTION_EVENT& action) {
  if (action.Kind != ActionKind::Pointer) return EFI_UNSUPPORTED;
  if (gApplication == nullptr || gApplication->CurrentPageObject() == nullptr) return EFI_UNSUPPORTED;
  if (IsModalPage(gApplication->CurrentPage)) return EFI_UNSUPPORTED;
  const POINTER_ACTION& pointer = action.Payload.Pointer;
  if (pointer.Column < Left || pointer.Column > Right || pointer.Row < Top || pointer.Row > Bottom) {
    return EFI_UNSUPPORTED;
  }
  Report(nullptr);
  action.ClearAction();
  return EFI_SUCCESS;
}

void OnPageAreaClick(OBJECT* application, OBJECT*, void*) {
  auto* app = static_cast<APPLICATION*>(application);
  if (app->Event == nullptr || app->Event->Payload.Pointer.Kind != kPointerEscapeCode) return;
  app->Exit = DiscardChangesAndContinue();
}

void OnLegendAreaClick(OBJECT* application, OBJECT* region, void*) {
  auto* app = static_cast<APPLICATION*>(application);
  if (app->Event == nullptr) return;
  POINTER_ACTION pointer = app->Event->Payload.Pointer;
  const ACTION_CODE code = MapMouseToActionHook(&pointer);
  if (code != ActionSelect && code != ActionPointerClick) return;
  const auto* area = static_cast<CLICK_REGION*>(region);
  const auto line = static_cast<LegendLine>(pointer.Row - area->Top);
  const bool pastRoot = app->CurrentPage != 0;
  switch (line) {
    case LegendLine::GeneralHelp:
      if (pastRoot)
        static_cast<void>(RunMessageBox(MessageBoxDescriptor(MessageBoxRow::GeneralHelp), kGeneralHelpStyle));
      break;
    case LegendLine::PreviousValues:
      if (pastRoot) static_cast<void>(DiscardChanges(TRUE));
      break;
    case LegendLine::OptimizedDefaults:
      if (pastRoot) {
        LoadDefaultsHook(&gStandardDefaults,
                         reinterpret_cast<UINT64>(MessageBoxDescriptor(MessageBoxRow::LoadOptimizedDefaults)));
      }
      break;
    case LegendLine::SaveAndExit: {
      if (SaveChanges(MessageBoxDescriptor(MessageBoxRow::SaveAndExit))) {
        gChangesSaved = 1;
        app->Exit = 1;
      } else {
        app->Exit = 0;
      }
      break;
    }
    case LegendLine::Exit:
      LeavePage();
      break;
    default:
      break;
  }
}

BOOLEAN IsSetupHotKey(const KEY_CODE_DATA& key) {
  for (const HOT_KEY_ENTRY& row : gHotKeyTable) {
    if (MatchKey(key, row.ScanCode, row.Character, row.ShiftState)) return TRUE;
  }
  return FALSE;
}
