#include "frontend/osk/keyboard_host.h"

#include <gtest/gtest.h>

#include <vector>

#include "frontend/model/widgets.h"
#include "platform/protocols/pointer_device.h"
#include "platform/protocols/screen_keyboard.h"
#include "platform/runtime/services.h"
#include "platform/uefi/graphics_output.h"
#include "tests/fake/firmware_test.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/component.h"

namespace {

// A keyboard driver with a window of 300 x 100 at (100, 600) that keeps what the host sets.
struct FakeKeyboard {
  SCREEN_KEYBOARD_PROTOCOL protocol = {};
  UINTN layout = 0;
  bool shown = false;
  void* pointer = nullptr;
  EFI_GRAPHICS_OUTPUT_PROTOCOL* screen = nullptr;
  static constexpr UINT32 kLeft = 100, kTop = 600, kWidth = 300, kHeight = 100;

  FakeKeyboard() {
    protocol.StartKeyboard = Start;
    protocol.Show = Show;
    protocol.Hide = Hide;
    protocol.Stop = Hide;
    protocol.SetLayout = SetLayout;
    protocol.GetWindowSize = GetWindowSize;
    protocol.SetWindowPosition = SetWindowPosition;
    protocol.GetWindowPosition = GetWindowPosition;
    protocol.SetPointerDevice = SetPointerDevice;
    protocol.IsShown = IsShown;
    protocol.RegisterGraphicsOutput = RegisterGraphicsOutput;
    protocol.GetWindowPixels = GetWindowPixels;
  }
  static FakeKeyboard* From(SCREEN_KEYBOARD_PROTOCOL* self) { return reinterpret_cast<FakeKeyboard*>(self); }
  static EFI_STATUS EFIAPI Start(SCREEN_KEYBOARD_PROTOCOL*) { return EFI_SUCCESS; }
  static EFI_STATUS EFIAPI Show(SCREEN_KEYBOARD_PROTOCOL* self) {
    From(self)->shown = true;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Hide(SCREEN_KEYBOARD_PROTOCOL* self) {
    From(self)->shown = false;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetLayout(SCREEN_KEYBOARD_PROTOCOL* self, UINTN layout) {
    From(self)->layout = layout;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetWindowSize(SCREEN_KEYBOARD_PROTOCOL*, UINT32* w, UINT32* h) {
    *w = kWidth;
    *h = kHeight;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetWindowPosition(SCREEN_KEYBOARD_PROTOCOL*, UINTN, UINT32, UINT32) { return EFI_SUCCESS; }
  static EFI_STATUS EFIAPI GetWindowPosition(SCREEN_KEYBOARD_PROTOCOL*, UINTN, UINT32* t, UINT32* l) {
    *t = kTop;
    *l = kLeft;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetPointerDevice(SCREEN_KEYBOARD_PROTOCOL* self, void* pointer) {
    From(self)->pointer = pointer;
    return EFI_SUCCESS;
  }
  static UINT8 EFIAPI IsShown(SCREEN_KEYBOARD_PROTOCOL* self) { return From(self)->shown ? 1 : 0; }
  static EFI_STATUS EFIAPI RegisterGraphicsOutput(SCREEN_KEYBOARD_PROTOCOL* self, void* graphics, UINTN count) {
    From(self)->screen = count != 0 ? static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL*>(graphics) : nullptr;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetWindowPixels(SCREEN_KEYBOARD_PROTOCOL*, UINT32** buffer) {
    for (UINT32 i = 0; i < kWidth * kHeight; ++i) (*buffer)[i] = 0xFF000001;
    return EFI_SUCCESS;
  }
};
static_assert(offsetof(FakeKeyboard, protocol) == 0);

EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Pixels(std::vector<UINT32>& pixels) {
  return reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(pixels.data());
}

// The real pointer: where it is and which button it reports.
struct FakePointer {
  POINTER_DEVICE_PROTOCOL protocol = {};
  static inline UINT32 x = 0, y = 0, button = 0;
  FakePointer() {
    protocol.GetPosition = GetPosition;
    protocol.GetButtonEvent = GetButtonEvent;
  }
  static EFI_STATUS EFIAPI GetPosition(POINTER_DEVICE_PROTOCOL*, UINT32* px, UINT32* py) {
    *px = x;
    *py = y;
    return EFI_SUCCESS;
  }
  static UINT32 EFIAPI GetButtonEvent(POINTER_DEVICE_PROTOCOL*) { return button; }
};

class KeyboardHostTest : public FirmwareTest {
 protected:
  void SetUp() override {
    static CRenderNode* const madeWith = CRootComponent::Instance()->GetNode();
    (void)madeWith;
    CRootComponent::Instance()->Build(1024, 768);
    ASSERT_EQ(gBS->InstallProtocolInterface(&pointerHandle_, &POINTER_DEVICE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                            &pointer_.protocol),
              EFI_SUCCESS);
  }
  void TearDown() override {
    ReleaseOnScreenKeyboard();
    CRootComponent::Instance()->Teardown();
    ReleaseDeferred();
  }
  void InstallDriver() {
    ASSERT_EQ(gBS->InstallProtocolInterface(&keyboardHandle_, &SCREEN_KEYBOARD_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                            &keyboard_.protocol),
              EFI_SUCCESS);
    ASSERT_EQ(StartOnScreenKeyboard(), EFI_SUCCESS);
  }
  // The pointer the driver reads: the host's filtered copy.
  POINTER_DEVICE_PROTOCOL* DriverPointer() { return static_cast<POINTER_DEVICE_PROTOCOL*>(keyboard_.pointer); }
  std::vector<UINT32> ReadBack() {
    std::vector<UINT32> pixels(FakeKeyboard::kWidth * FakeKeyboard::kHeight);
    EXPECT_EQ(KeyboardDrawCallback(keyboard_.screen, Pixels(pixels), EfiBltVideoToBltBuffer, FakeKeyboard::kLeft,
                                   FakeKeyboard::kTop, 0, 0, FakeKeyboard::kWidth, FakeKeyboard::kHeight, 0),
              EFI_SUCCESS);
    return pixels;
  }
  FakeKeyboard keyboard_;
  FakePointer pointer_;
  EFI_HANDLE keyboardHandle_ = nullptr;
  EFI_HANDLE pointerHandle_ = nullptr;
};

TEST_F(KeyboardHostTest, WithoutADriverNothingIsShownAndThePointerStaysWithSetup) {
  EXPECT_EQ(StartOnScreenKeyboard(), EFI_NOT_FOUND);
  EXPECT_EQ(ShowOnScreenKeyboard(KeyboardKind::Text), EFI_NOT_FOUND);
  EXPECT_EQ(UpdateOnScreenKeyboardForPage(), EFI_NOT_FOUND);
  EXPECT_FALSE(PointerInsideKeyboard(200, 650));
  EXPECT_FALSE(KeyboardShown());
}

TEST_F(KeyboardHostTest, EachFieldGetsItsLayoutAndTheEditPutsTheKeyboardAway) {
  InstallDriver();
  const struct {
    KeyboardKind kind;
    UINTN layout;
  } cases[] = {{KeyboardKind::Decimal, 1}, {KeyboardKind::Hex, 3}, {KeyboardKind::Text, 3}};
  for (const auto& c : cases) {
    ASSERT_EQ(ShowOnScreenKeyboard(c.kind), EFI_SUCCESS);
    EXPECT_EQ(keyboard_.layout, c.layout);
    EXPECT_TRUE(keyboard_.shown);
    HideOnScreenKeyboard();
    EXPECT_FALSE(keyboard_.shown);
    EXPECT_EQ(keyboard_.layout, 0u);
  }
  // A field of no known kind keeps the layout the driver has.
  keyboard_.layout = 3;
  ASSERT_EQ(ShowOnScreenKeyboard(KeyboardKind::None), EFI_SUCCESS);
  EXPECT_EQ(keyboard_.layout, 3u);
}

TEST_F(KeyboardHostTest, AKeyboardTheUserSwitchedOnOutlastsAnEdit) {
  InstallDriver();
  ASSERT_EQ(UpdateOnScreenKeyboardForPage(), EFI_SUCCESS);
  EXPECT_TRUE(keyboard_.shown);
  ASSERT_EQ(ShowOnScreenKeyboard(KeyboardKind::Decimal), EFI_SUCCESS);
  HideOnScreenKeyboard();
  EXPECT_TRUE(keyboard_.shown);
  ASSERT_EQ(UpdateOnScreenKeyboardForPage(), EFI_SUCCESS);
  EXPECT_FALSE(keyboard_.shown);
}

TEST_F(KeyboardHostTest, ThePointerIsTheKeyboardsOnlyStrictlyInsideItsWindow) {
  InstallDriver();
  EXPECT_FALSE(PointerInsideKeyboard(200, 650)) << "a hidden keyboard takes nothing";
  ASSERT_EQ(UpdateOnScreenKeyboardForPage(), EFI_SUCCESS);
  const struct {
    UINT32 x, y;
    bool inside;
  } cases[] = {{100, 650, false}, {200, 600, false}, {101, 601, true},
               {399, 699, true},  {400, 650, false}, {200, 700, false}};
  for (const auto& c : cases) EXPECT_EQ(PointerInsideKeyboard(c.x, c.y), c.inside) << c.x << "," << c.y;

  // The driver reads the real pointer inside its window, and nothing outside it.
  ASSERT_TRUE(PointerInsideKeyboard(150, 650));
  POINTER_DEVICE_PROTOCOL* pointer = DriverPointer();
  ASSERT_NE(pointer, nullptr);
  FakePointer::x = 150, FakePointer::y = 650, FakePointer::button = pointer_button::kLeft;
  UINT32 x = 1, y = 1;
  EXPECT_EQ(pointer->GetPosition(pointer, &x, &y), EFI_SUCCESS);
  EXPECT_EQ(x, 150u);
  EXPECT_EQ(pointer->GetButtonEvent(pointer), pointer_button::kLeft);
  FakePointer::x = 50;
  EXPECT_EQ(pointer->GetPosition(pointer, &x, &y), EFI_NOT_READY);
  EXPECT_EQ(x, 0u);
  EXPECT_EQ(y, 0u);
  EXPECT_EQ(pointer->GetButtonEvent(pointer), 0u);
  EXPECT_FALSE(PointerInsideKeyboard(50, 650));
  EXPECT_EQ(keyboard_.pointer, nullptr);
}

TEST_F(KeyboardHostTest, APartialDrawKeepsTheRestOfThePicture) {
  InstallDriver();
  ASSERT_EQ(UpdateOnScreenKeyboardForPage(), EFI_SUCCESS);
  constexpr UINT32 kW = FakeKeyboard::kWidth, kH = FakeKeyboard::kHeight;
  std::vector<UINT32> whole(kW * kH, 0xFF0000AA);
  ASSERT_EQ(KeyboardDrawCallback(keyboard_.screen, Pixels(whole), EfiBltBufferToVideo, 0, 0, FakeKeyboard::kLeft,
                                 FakeKeyboard::kTop, kW, kH, 0),
            EFI_SUCCESS);
  EXPECT_EQ(ReadBack(), whole);
  std::vector<UINT32> key(10 * 4, 0xFF00BB00);
  ASSERT_EQ(KeyboardDrawCallback(keyboard_.screen, Pixels(key), EfiBltBufferToVideo, 0, 0, FakeKeyboard::kLeft + 20,
                                 FakeKeyboard::kTop + 30, 10, 4, 0),
            EFI_SUCCESS);
  const std::vector<UINT32> after = ReadBack();
  EXPECT_EQ(after[30 * kW + 20], 0xFF00BB00u);
  EXPECT_EQ(after[33 * kW + 29], 0xFF00BB00u);
  EXPECT_EQ(after[34 * kW + 29], 0xFF0000AAu);
  EXPECT_EQ(after[30 * kW + 30], 0xFF0000AAu);
  EXPECT_EQ(after[0], 0xFF0000AAu);
  // A rectangle reaching out of the window is ignored.
  EXPECT_EQ(KeyboardDrawCallback(keyboard_.screen, Pixels(key), EfiBltBufferToVideo, 0, 0, FakeKeyboard::kLeft + 295,
                                 FakeKeyboard::kTop, 10, 4, 0),
            EFI_SUCCESS);
  EXPECT_EQ(ReadBack(), after);
}

}  // namespace
