#pragma once
// The fixture of the control tests: the widget fixture with keys typed through the firmware's
// keyboard into the UI system's loop, a front-end host that records the dialogs and keyboard
// requests it is asked for, and functions that build a widget's data record and value in pool
// buffers as the page code does.

#include <cstring>
#include <string_view>
#include <vector>

#include "engine/core/util/memory.h"
#include "tests/host/toolkit/widgets/base/widget_test.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/text/text_label.h"
#include "toolkit/widgets/base/widget_host.h"

struct RecordingHost : CWidgetHost {
  EFI_STATUS ShowMessage(UINT16 titleId, UINT16 textId, UINT8 type) override {
    messages.push_back({titleId, textId});
    return EFI_SUCCESS;
  }
  void ShowOnScreenKeyboard(KeyboardKind kind) override { keyboards.push_back(kind); }
  void HideOnScreenKeyboard() override { ++hides; }
  void ShowCurrentPage(void* focusItem) override { ++pagesShown; }
  void ShowMessageDialogPage(UINT16 titleId, UINT16 textId, UINT32 exitAction) override {
    messages.push_back({titleId, textId});
  }
  bool IsKeyboardPanelPressed() override { return panelPressed; }

  struct Message {
    UINT16 title;
    UINT16 text;
  };
  std::vector<Message> messages;
  std::vector<KeyboardKind> keyboards;
  int hides = 0;
  int pagesShown = 0;
  bool panelPressed = false;
};

class ControlsTest : public WidgetTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Focuses the control (registering it first) and types each key through one loop pass.
  void Focus(CControl* control);
  void Press(CHAR16 character, UINT16 scanCode = 0);
  void Type(std::u16string_view text);

  template <typename Record>
  static DATA_RECORD* PoolRecord(const Record& record) {
    auto* copy = static_cast<Record*>(PoolAlloc(sizeof(Record)));
    std::memcpy(copy, &record, sizeof(Record));
    return reinterpret_cast<DATA_RECORD*>(copy);
  }
  template <typename Number>
  static void* PoolValue(Number number) {
    auto* copy = static_cast<Number*>(PoolAlloc(sizeof(Number)));
    *copy = number;
    return copy;
  }
  static CHAR16* PoolText(std::u16string_view text);
  // Binds the control as the page code does: item, handler, kind, record, type, value, state.
  void Bind(CControl* control, DataKind kind, DATA_RECORD* record, VALUE_TYPE type, void* value, UINTN size);
  // The widget's calls of one event code.
  std::vector<HandlerCall> CallsOf(UINT32 code) const;

  static gfx::Typeface* SharedFont();
  LABEL_FONT fontEntry_ = {};
  RecordingHost host_;
  CUISystem* ui_ = nullptr;
};
