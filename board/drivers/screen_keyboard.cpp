#include "board/drivers/screen_keyboard.h"

#include <string.h>

#include "board/drivers/key_code.h"
#include "platform/protocols/pointer_device.h"
#include "platform/protocols/screen_keyboard.h"
#include "platform/runtime/services.h"
#include "platform/uefi/graphics_output.h"

namespace {

constexpr UINT32 kKeyWidth = 48;
constexpr UINT32 kKeyHeight = 40;
constexpr UINT32 kColumns = 6;
constexpr UINT32 kGap = 4;
constexpr UINT32 kGlyphScale = 3;
constexpr UINT32 kMaxRows = 3;
constexpr UINT32 kWindowWidth = kColumns * kKeyWidth + (kColumns + 1) * kGap;
constexpr UINT32 kMaxWindowHeight = kMaxRows * kKeyHeight + (kMaxRows + 1) * kGap;
// Opaque colours: the window is drawn with alpha 0xFF.
constexpr UINT32 kWindowColour = 0xFF1B2127;
constexpr UINT32 kKeyColour = 0xFF2C3640;
constexpr UINT32 kGlyphColour = 0xFFF2F5F7;
constexpr UINT64 kPollPeriod100ns = 200000;  // 20 ms
constexpr UINTN kLayoutNumeric = 1;
constexpr UINTN kLayoutFull = 3;
constexpr CHAR16 kBackspace = 0x08;
constexpr CHAR16 kEnter = 0x0D;

// The keys of the two layouts, in rows of six.
constexpr CHAR16 kNumericKeys[] =
    u"123456"
    u"7890\b\r";
constexpr CHAR16 kFullKeys[] =
    u"123456"
    u"7890\b\r"
    u"ABCDEF";

// 5 x 7 glyphs, one byte a row, the low five bits from the left.
struct GLYPH {
  CHAR16 key;
  UINT8 rows[7];
};
constexpr GLYPH kGlyphs[] = {
    {u'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},       {u'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {u'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},       {u'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {u'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},       {u'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {u'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},       {u'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {u'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},       {u'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {u'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},       {u'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {u'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},       {u'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {u'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},       {u'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {kBackspace, {0x00, 0x04, 0x08, 0x1F, 0x08, 0x04, 0x00}}, {kEnter, {0x01, 0x01, 0x05, 0x09, 0x1F, 0x08, 0x04}},
};

struct KEYBOARD {
  SCREEN_KEYBOARD_PROTOCOL protocol = {};
  EFI_GRAPHICS_OUTPUT_PROTOCOL* screen = nullptr;
  POINTER_DEVICE_PROTOCOL* pointer = nullptr;
  EFI_EVENT poll = nullptr;
  UINT32 left = 368;
  UINT32 top = 608;
  UINTN layout = kLayoutNumeric;
  bool started = false;
  bool shown = false;
  bool pressed = false;
  UINT32 pixels[kWindowWidth * kMaxWindowHeight] = {};
};
KEYBOARD gKeyboard;

const CHAR16* Keys() { return gKeyboard.layout == kLayoutFull ? kFullKeys : kNumericKeys; }
UINT32 KeyCount() { return static_cast<UINT32>(gKeyboard.layout == kLayoutFull ? 18 : 12); }
UINT32 Rows() { return (KeyCount() + kColumns - 1) / kColumns; }
UINT32 WindowHeight() { return Rows() * kKeyHeight + (Rows() + 1) * kGap; }

void Fill(UINT32 x, UINT32 y, UINT32 width, UINT32 height, UINT32 colour) {
  for (UINT32 row = y; row < y + height; ++row) {
    for (UINT32 column = x; column < x + width; ++column) gKeyboard.pixels[row * kWindowWidth + column] = colour;
  }
}

void DrawGlyph(CHAR16 key, UINT32 x, UINT32 y) {
  for (const GLYPH& glyph : kGlyphs) {
    if (glyph.key != key) continue;
    for (UINT32 row = 0; row < 7; ++row) {
      for (UINT32 column = 0; column < 5; ++column) {
        if ((glyph.rows[row] >> (4 - column)) & 1) {
          Fill(x + column * kGlyphScale, y + row * kGlyphScale, kGlyphScale, kGlyphScale, kGlyphColour);
        }
      }
    }
    return;
  }
}

void Render() {
  const UINT32 height = WindowHeight();
  Fill(0, 0, kWindowWidth, height, kWindowColour);
  for (UINT32 i = 0; i < KeyCount(); ++i) {
    const UINT32 x = kGap + (i % kColumns) * (kKeyWidth + kGap);
    const UINT32 y = kGap + (i / kColumns) * (kKeyHeight + kGap);
    Fill(x, y, kKeyWidth, kKeyHeight, kKeyColour);
    DrawGlyph(Keys()[i], x + (kKeyWidth - 5 * kGlyphScale) / 2, y + (kKeyHeight - 7 * kGlyphScale) / 2);
  }
}

void Draw() {
  if (gKeyboard.screen == nullptr) return;
  if (!gKeyboard.shown) {
    IgnoreStatus(gKeyboard.screen->Blt(gKeyboard.screen, nullptr, EfiBltBufferToVideo, 0, 0, 0, 0, 0, 0, 0));
    return;
  }
  Render();
  IgnoreStatus(
      gKeyboard.screen->Blt(gKeyboard.screen, reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(gKeyboard.pixels),
                            EfiBltBufferToVideo, 0, 0, gKeyboard.left, gKeyboard.top, kWindowWidth, WindowHeight(), 0));
}

// The key under a point of the screen, or 0 between keys and outside.
CHAR16 KeyAt(UINT32 x, UINT32 y) {
  if (x < gKeyboard.left + kGap || y < gKeyboard.top + kGap) return 0;
  const UINT32 dx = x - gKeyboard.left - kGap;
  const UINT32 dy = y - gKeyboard.top - kGap;
  const UINT32 column = dx / (kKeyWidth + kGap);
  const UINT32 row = dy / (kKeyHeight + kGap);
  if (column >= kColumns || row >= Rows() || dx % (kKeyWidth + kGap) >= kKeyWidth ||
      dy % (kKeyHeight + kGap) >= kKeyHeight) {
    return 0;
  }
  const UINT32 index = row * kColumns + column;
  return index < KeyCount() ? Keys()[index] : 0;
}

// A press on a key types it once; holding the button types nothing more.
void EFIAPI Poll(EFI_EVENT, void*) {
  POINTER_DEVICE_PROTOCOL* pointer = gKeyboard.pointer;
  if (!gKeyboard.shown || pointer == nullptr) {
    gKeyboard.pressed = false;
    return;
  }
  UINT32 x = 0;
  UINT32 y = 0;
  if (EFI_ERROR(pointer->GetPosition(pointer, &x, &y))) {
    gKeyboard.pressed = false;
    return;
  }
  const bool down = pointer->GetButtonEvent(pointer) == pointer_button::kLeft;
  if (down && !gKeyboard.pressed) {
    const CHAR16 key = KeyAt(x, y);
    if (key != 0) QueueKeyCode(key);
  }
  gKeyboard.pressed = down;
}

EFI_STATUS EFIAPI Start(SCREEN_KEYBOARD_PROTOCOL*) {
  if (gKeyboard.poll == nullptr) {
    RETURN_IF_ERROR(gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Poll, nullptr, &gKeyboard.poll));
  }
  RETURN_IF_ERROR(gBS->SetTimer(gKeyboard.poll, TimerPeriodic, kPollPeriod100ns));
  gKeyboard.started = true;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Show(SCREEN_KEYBOARD_PROTOCOL*) {
  if (!gKeyboard.started) return EFI_NOT_STARTED;
  gKeyboard.shown = true;
  Draw();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Hide(SCREEN_KEYBOARD_PROTOCOL*) {
  const bool was = gKeyboard.shown;
  gKeyboard.shown = false;
  if (was) Draw();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetLayout(SCREEN_KEYBOARD_PROTOCOL*, UINTN layout) {
  // Layout 0 (none) keeps the keys as they are.
  if (layout != kLayoutNumeric && layout != kLayoutFull) return EFI_SUCCESS;
  if (layout == gKeyboard.layout) return EFI_SUCCESS;
  gKeyboard.layout = layout;
  if (gKeyboard.shown) Draw();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetWindowSize(SCREEN_KEYBOARD_PROTOCOL*, UINT32* width, UINT32* height) {
  if (width == nullptr || height == nullptr) return EFI_INVALID_PARAMETER;
  *width = kWindowWidth;
  *height = WindowHeight();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetWindowPosition(SCREEN_KEYBOARD_PROTOCOL*, UINTN, UINT32 top, UINT32 left) {
  gKeyboard.top = top;
  gKeyboard.left = left;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetWindowPosition(SCREEN_KEYBOARD_PROTOCOL*, UINTN, UINT32* top, UINT32* left) {
  if (top == nullptr || left == nullptr) return EFI_INVALID_PARAMETER;
  *top = gKeyboard.top;
  *left = gKeyboard.left;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetPointerDevice(SCREEN_KEYBOARD_PROTOCOL*, void* pointer) {
  gKeyboard.pointer = static_cast<POINTER_DEVICE_PROTOCOL*>(pointer);
  return EFI_SUCCESS;
}

UINT8 EFIAPI IsShown(SCREEN_KEYBOARD_PROTOCOL*) { return gKeyboard.shown ? 1 : 0; }

EFI_STATUS EFIAPI Stop(SCREEN_KEYBOARD_PROTOCOL*) {
  if (gKeyboard.poll != nullptr) IgnoreStatus(gBS->SetTimer(gKeyboard.poll, TimerCancel, 0));
  gKeyboard.started = false;
  gKeyboard.shown = false;
  gKeyboard.pointer = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RegisterGraphicsOutput(SCREEN_KEYBOARD_PROTOCOL*, void* graphics, UINTN count) {
  gKeyboard.screen = count != 0 ? static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL*>(graphics) : nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetWindowPixels(SCREEN_KEYBOARD_PROTOCOL*, UINT32** buffer) {
  if (buffer == nullptr || *buffer == nullptr) return EFI_INVALID_PARAMETER;
  Render();
  memcpy(*buffer, gKeyboard.pixels, UINTN{kWindowWidth} * WindowHeight() * 4);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS InstallScreenKeyboard() {
  SCREEN_KEYBOARD_PROTOCOL& p = gKeyboard.protocol;
  p.StartKeyboard = Start;
  p.Show = Show;
  p.Hide = Hide;
  p.SetLayout = SetLayout;
  p.GetWindowSize = GetWindowSize;
  p.SetWindowPosition = SetWindowPosition;
  p.GetWindowPosition = GetWindowPosition;
  p.SetPointerDevice = SetPointerDevice;
  p.IsShown = IsShown;
  p.Stop = Stop;
  p.RegisterGraphicsOutput = RegisterGraphicsOutput;
  p.GetWindowPixels = GetWindowPixels;
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, &SCREEN_KEYBOARD_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &p);
}
