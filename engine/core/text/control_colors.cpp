#include "engine/core/text/control_colors.h"

#include "engine/core/hooks/hooks.h"

UINT8 gControlColors[kControlColorCount] = {0x70, 0x08, 0x70, 0x01, 0x70, 0x0F, 0x70, 0x01,
                                            0x70, 0x0F, 0x01, 0x10, 0x0F, 0x0F, 0x10};

EFI_STATUS GetControlColors(const CONTROL_COLOR_OUTPUTS& outputs) {
  for (UINTN i = 0; i < kControlColorCount; ++i) {
    if (outputs.Output[i] != nullptr) *outputs.Output[i] = gControlColors[i];
  }
  return EFI_SUCCESS;
}

void GetPopupColors(UINT8* foreground, UINT8* background) {
  CONTROL_COLOR_OUTPUTS outputs = {};
  outputs.Output[control_color::kPopupForeground] = foreground;
  outputs.Output[control_color::kPopupBackground] = background;
  IgnoreStatus(GetControlColorsHook(outputs));
}
