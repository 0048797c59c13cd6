#pragma once
// A control that shows one HII string wrapped to its width: the body of every message box and,
// in the text browser, subtitles and the title, help, legend and bottom-line areas. In the help
// area it scrolls with the 'k' and 'm' keys. The text is read anew at every draw.

#include "engine/core/post/screen_buffer.h"
#include "engine/forms/textui/object_model.h"

class TEXT_BLOCK : public CONTROL {
 public:
  ~TEXT_BLOCK() override;
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS Draw() override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  EFI_STATUS SetCallback(OBJECT*, ObjectCallback, void*) override { return EFI_UNSUPPORTED; }
  EFI_STATUS SetDimensions(UINT16 width, UINT16 height) override;
  // Lines of the wrapped text; with an area width the block first takes the area's width less
  // its margins.
  EFI_STATUS GetControlHeight(UINT16 areaWidth, UINT16* height) override;
  // EFI_INVALID_PARAMETER above Right, keeping the old value.
  EFI_STATUS SetJustification(UINT8 justification);

  TextAlignment Justification = TextAlignment::Left;
  UINT16 ScrollOffset = 0;
  UINT8 RefreshCountdown = 0;

 private:
  CHAR16* ReadText() const;
  UINT8 RefreshInterval() const;

  CHAR16* blankLine_ = nullptr;
};

// Layout values of the text browser, set by InitTextBrowserLayout.
extern UINTN gTextMargin;
extern UINTN gLabelColumn;
extern UINTN gPromptMargin;

// Selects the console mode for the engine's grid and the layout values that go with it.
EFI_STATUS InitTextBrowserLayout();
