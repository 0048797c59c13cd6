#pragma once
// The look of docs/look.md by name: colours by role (32-bit ARGB), type sizes, the grid and
// the three fonts. Attribute tables and dialogs use these names, never the numbers.

#include "platform/uefi/types.h"

namespace Colour {
inline constexpr UINT32 Ground = 0xFF101418;
inline constexpr UINT32 Panel = 0xFF1B2127;
inline constexpr UINT32 PanelRaised = 0xFF232A31;
inline constexpr UINT32 Line = 0xFF313B45;
// The accent laid over the panel at one fifth, opaque: a blend per frame would cost more than
// the whole repaint.
inline constexpr UINT32 FocusFill = 0xFF1B4A52;
inline constexpr UINT32 Text = 0xFFF2F5F7;
inline constexpr UINT32 TextSecondary = 0xFF9AA7B2;
inline constexpr UINT32 TextGreyed = 0xFF8B97A2;
inline constexpr UINT32 Accent = 0xFF1CECFE;
inline constexpr UINT32 OnAccent = 0xFF101418;
inline constexpr UINT32 Warning = 0xFFFF0037;
}  // namespace Colour

// Text sizes in pixels at 768 lines; nothing is set smaller than Body.
namespace Type {
inline constexpr UINT32 Body = 15;
inline constexpr UINT32 Title = 18;
inline constexpr UINT32 Heading = 24;
inline constexpr UINT32 Clock = 28;
}  // namespace Type

// The 8-pixel grid and the heights that repeat on every page.
namespace Grid {
inline constexpr INT32 Unit = 8;
inline constexpr INT32 Gap = 16;
inline constexpr INT32 Control = 40;
inline constexpr INT32 TopBar = 64;
inline constexpr INT32 Footer = 48;
inline constexpr INT32 ScreenWidth = 1024;
inline constexpr INT32 ScreenHeight = 768;
}  // namespace Grid

// The font files, in the order of the front end's font table; the first is every label's
// fallback and the only one that carries translated text.
namespace Font {
inline constexpr EFI_GUID Ui = {0x10131007, 0x9EDD, 0x469F, {0xA0, 0x7A, 0x6D, 0x87, 0x5C, 0x1F, 0xF8, 0x5F}};
inline constexpr EFI_GUID Figures = {0x5C617E2E, 0xB148, 0x41C2, {0xA6, 0xBA, 0x88, 0x6B, 0xC6, 0xA0, 0x94, 0x20}};
inline constexpr EFI_GUID Mono = {0xF1D5B606, 0xABF8, 0x4DD1, {0x93, 0xF3, 0x16, 0x5E, 0xFB, 0x07, 0xC8, 0xA1}};
}  // namespace Font
