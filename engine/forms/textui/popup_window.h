#pragma once
// The framed, shadowed box centred on the text screen that every engine popup is built on: the
// frame and title, and in the banded layout a title band above and a text band below the box.

#include "engine/forms/textui/object_model.h"

enum class PopupLayout : UINT16 { Plain = 0, Banded = 1 };

class POPUP_WINDOW : public CONTROL {
 public:
  ~POPUP_WINDOW() override;
  // Centres the box on the grid (kept inside it) and draws it.
  EFI_STATUS Draw() override;
  // The title writer of every popup: edit prompts wrap from the top border, other titles are
  // cut to the box and centred on it. May shorten `text` in place.
  void DrawPopupTitle(CHAR16* text, UINTN row);

  // Owned texts (NULL = none).
  CHAR16* Title = nullptr;
  CHAR16* BandText = nullptr;
  UINT8 Framed = 0;
  PopupLayout Layout = PopupLayout::Plain;

 protected:
  // Rows that the banded layout adds above the box (title band) and below it (text band).
  UINTN TitleBandRows() const;
  UINTN TextBandRows() const;

 private:
  void PlaceOnGrid();
  void DrawBanded();
};
