#include "tests/host/toolkit/widgets/text/controls_test.h"

// One typeface for the whole program: loading the face for every test costs seconds.
gfx::Typeface* ControlsTest::SharedFont() {
  static std::vector<std::uint8_t> bytes = ReadFileBytes(TOOLKIT_TEST_FONT);
  static std::unique_ptr<gfx::Typeface> face = gfx::Typeface::FromMemory(bytes);
  return face.get();
}

void ControlsTest::SetUp() {
  WidgetTest::SetUp();
  // Real text sizes: labels measure with the test font.
  fontEntry_ = {{}, SharedFont()};
  SetLabelFonts({&fontEntry_, 1});
  ui_ = CUISystem::Instance();
  ui_->OpenKeyboard();
  SetWidgetHost(&host_);
  gPopupFlags = {};
}

void ControlsTest::TearDown() {
  SetWidgetHost(nullptr);
  gPopupFlags = {};
  WidgetTest::TearDown();
}

void ControlsTest::Focus(CControl* control) {
  control->RegisterFocusable();
  ui_->SetFocus(control->Node());
}

void ControlsTest::Press(CHAR16 character, UINT16 scanCode) {
  firmware_.ConIn().PushKey(character, scanCode);
  ui_->RunOnce(false);
}

void ControlsTest::Type(std::u16string_view text) {
  for (char16_t c : text) Press(c);
}

CHAR16* ControlsTest::PoolText(std::u16string_view text) {
  auto* copy = PoolAllocZeroArray<CHAR16>(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) copy[i] = text[i];
  return copy;
}

void ControlsTest::Bind(CControl* control, DataKind kind, DATA_RECORD* record, VALUE_TYPE type, void* value,
                        UINTN size) {
  control->SetItemData(&item_);
  control->SetEventHandler(Record);
  control->SetDataKind(kind);
  control->SetDataRecord(record);
  control->SetValueType(type);
  control->SetValue(value, size);
  control->SetSelectable(true);
  control->SetState(WIDGET_STATE::Active);
}

std::vector<HandlerCall> ControlsTest::CallsOf(UINT32 code) const {
  std::vector<HandlerCall> found;
  for (const HandlerCall& call : calls) {
    if (call.code == code) found.push_back(call);
  }
  return found;
}
