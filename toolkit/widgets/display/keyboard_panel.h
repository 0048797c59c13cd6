#pragma once
// The on-screen keyboard's panel: shows, inside the node tree, the window that the keyboard
// driver draws. A frame with a title bar sits around the window's position and size as the
// driver reports them; a picture node under the title bar holds the window's pixels. The
// title bar drags the panel; on release the panel is kept inside the screen and the driver
// is told where its window now lies. A press on the picture (the keys) never drags.

#include <cstddef>

#include "platform/protocols/screen_keyboard.h"
#include "platform/uefi/types.h"
#include "toolkit/widgets/base/control.h"

class COnScreenKeyboardPanel : public CControl {
 public:
  static constexpr INT32 kBorder = 2;
  static constexpr INT32 kInitialTitleHeight = 15;

  explicit COnScreenKeyboardPanel(CRenderNode* parent);

  void OnPointerDown(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override { overTitle_ = hit == Node(); }
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override { overTitle_ = hit != Node(); }
  void OnXChanged() override;
  void OnYChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  CRenderNode* GetContentNode() override { return picture_.Get(); }

  // The driver's interface while the host holds it; none before it is located.
  void SetInterface(SCREEN_KEYBOARD_PROTOCOL* keyboard) { keyboard_ = keyboard; }
  // Places the panel around the driver's window and shows its pixels: fetched from the
  // driver when `fetch` is set, else the caller's `pixels` of `size` bytes.
  void UpdateFromDriver(bool fetch, const UINT32* pixels, UINTN size);

  CRenderNode* PictureNode() const { return picture_.Get(); }
  INT32 TitleHeight() const { return titleHeight_; }
  bool IsPressed() const { return pressed_; }
  bool IsOverTitle() const { return overTitle_; }

 protected:
  ~COnScreenKeyboardPanel() override = default;

 private:
  NodeRef picture_;
  INT32 titleHeight_ = kInitialTitleHeight;
  bool pressed_ = false;
  bool overTitle_ = false;
  SCREEN_KEYBOARD_PROTOCOL* keyboard_ = nullptr;
};
