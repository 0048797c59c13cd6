#pragma once
// The screen compositor and blitter. Changes mark damage as dirty rectangles; one repaint
// pass draws the tree once for each rectangle, clipped to it, into the screen bitmap, and the
// blitter copies exactly those rectangles to the display.

#include <memory>

#include "platform/uefi/graphics_output.h"
#include "toolkit/gfx/bitmap.h"
#include "toolkit/gfx/canvas.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/render_node.h"

class CDirtyRegionManager : public CPhaseHook {
 public:
  static constexpr int kMaxRectangles = 40;

  static CDirtyRegionManager* Instance();
  // The instance when one was made, else none: node destructors must not create it.
  static CDirtyRegionManager* Existing();

  void RequestLayout(CRenderNode* node);
  void InvalidateNode(CRenderNode* node);
  void InvalidateRect(const gfx::Rect& rect);
  void OnPhase(UINT32 phase, UINT32 argument) override;

  // Set up by the front end: the screen root and its bitmap, registered as phase hooks 1 and 2.
  bool SetScreen(CRenderNode* root, int width, int height);
  void RegisterPhases();
  CRenderNode* ScreenRoot() const { return screenRoot_.Get(); }
  const gfx::Rect& ScreenRect() const { return screenRect_; }
  gfx::Bitmap* ScreenBitmap() const { return screen_.get(); }
  void SetCursorNode(CRenderNode* node) { cursor_ = node; }
  CRenderNode* CursorNode() const { return cursor_.Get(); }
  void SetTooltipNode(CRenderNode* node) { tooltip_ = node; }
  CRenderNode* TooltipNode() const { return tooltip_.Get(); }
  // Puts the tooltip behind everything, out of sight, where it stays until it is shown again.
  void HideTooltip();
  void SetDefaultKeyTarget(CRenderNode* node) { keyTarget_ = node; }
  CRenderNode* DefaultKeyTarget() const { return keyTarget_.Get(); }

  int RectangleCount() const { return count_; }
  const gfx::Rect& Rectangle(int i) const { return rects_[i]; }
  // Draws every dirty rectangle now and sends it to the screen.
  void Repaint();
  // Draws the whole screen as if everything were dirty, without touching the rectangles.
  void PaintAll(gfx::Bitmap& target);

  // Nodes with BlurBehind make every repaint whole, since their blur reads the whole screen.
  void CountBlurNode(int delta) { blurNodes_ += delta; }
  // Counts repaint passes; pictures made during one pass serve all its rectangles.
  UINT64 Frame() const { return frame_; }
  // Pixels sent to the screen since start-up.
  UINT64 BlittedPixels() const { return blittedPixels_; }

 private:
  CDirtyRegionManager() = default;
  void PaintRect(gfx::Canvas& canvas, const gfx::Rect& rect);

  bool repaintRequested_ = false;
  bool layoutRequested_ = false;
  bool phasesRegistered_ = false;
  NodeRef screenRoot_;
  NodeRef cursor_;
  NodeRef tooltip_;
  NodeRef keyTarget_;
  std::unique_ptr<gfx::Bitmap> screen_;
  std::unique_ptr<gfx::Canvas> canvas_;
  int count_ = 0;
  gfx::Rect rects_[kMaxRectangles];
  gfx::Rect screenRect_;
  int blurNodes_ = 0;
  UINT64 blittedPixels_ = 0;
  UINT64 frame_ = 1;
};

class CScreenBlitter {
 public:
  static CScreenBlitter* Instance();

  void SetGraphicsOutput(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop) { gop_ = gop; }
  void SetScreenSize(UINT32 width, UINT32 height) {
    width_ = width;
    height_ = height;
  }
  EFI_STATUS SaveScreen();
  EFI_STATUS RestoreScreen();
  // Copies the rectangles of the screen-wide pixel buffer to the same places on the display.
  void BlitRects(int count, const gfx::Rect* rects, const UINT32* pixels);

 private:
  CScreenBlitter() = default;
  EFI_GRAPHICS_OUTPUT_PROTOCOL* gop_ = nullptr;
  UINT32 width_ = 0;
  UINT32 height_ = 0;
  std::unique_ptr<EFI_GRAPHICS_OUTPUT_BLT_PIXEL[]> backBuffer_;
  UINT32 backWidth_ = 0;
  UINT32 backHeight_ = 0;
};
