#include "toolkit/tree/compositor.h"

#include <algorithm>
#include <new>

namespace {

CDirtyRegionManager* gCompositor = nullptr;

// The ground under everything: what a pixel shows where no node paints.
constexpr std::uint32_t kGround = 0xFF000000;

// Whether a node covers the rectangle with opaque pixels of its own, drawn as they are: no
// rotation, translucency, colour matrix or cache on it or above it, and no clip that cuts it.
bool CoversRect(const CRenderNode& node, const gfx::Rect& rect) {
  const COffscreenSurface* surface = node.GetSurface();
  if (surface == nullptr || !surface->bitmap->IsOpaque() || node.IsColorMatrixOn() || node.IsBlurBehind()) return false;
  if (!node.GetBounds().Contains(rect) || node.GetEffectiveAlpha() != 255) return false;
  if (node.GetContentScale() != 1.0f) return false;
  for (const CRenderNode* n = &node; n != nullptr; n = n->GetParent()) {
    if (!n->IsVisible() || n->GetRotation() != 0 || n->IsCached()) return false;
    if (n != &node && n->IsClipChildren() && !n->GetBounds().Contains(rect)) return false;
  }
  return true;
}

// The whole pixels that an area touches on the screen, so that every rectangle is drawn and
// sent exactly.
gfx::Rect WholePixels(const gfx::Rect& area, const gfx::Rect& screen) {
  gfx::Rect r = {static_cast<float>(static_cast<int>(std::max(area.left, 0.0f))),
                 static_cast<float>(static_cast<int>(std::max(area.top, 0.0f))), area.right, area.bottom};
  r.right = std::min(screen.right, static_cast<float>(static_cast<int>(r.right + 0.999f)));
  r.bottom = std::min(screen.bottom, static_cast<float>(static_cast<int>(r.bottom + 0.999f)));
  return r.Intersect(screen);
}

// The last node in painting order that covers the rectangle: nothing before it can show. The
// search runs backwards (last child first, a node after its children), so it stops at the
// first cover and never visits the pages stacked beneath it.
const CRenderNode* TopmostCover(const CRenderNode& node, const gfx::Rect& rect) {
  if (!node.IsVisible() || node.GetRotation() != 0 || node.IsCached()) return nullptr;
  if (!node.PaintBounds().Overlaps(rect)) return nullptr;
  for (const CRenderNode* child = node.GetLastChild(); child != nullptr; child = child->GetPrevSibling()) {
    if (const CRenderNode* cover = TopmostCover(*child, rect)) return cover;
  }
  return CoversRect(node, rect) ? &node : nullptr;
}

}  // namespace

CDirtyRegionManager* CDirtyRegionManager::Existing() { return gCompositor; }

CDirtyRegionManager* CDirtyRegionManager::Instance() {
  if (gCompositor == nullptr) gCompositor = new (std::nothrow) CDirtyRegionManager();
  return gCompositor;
}

bool CDirtyRegionManager::SetScreen(CRenderNode* root, int width, int height) {
  screenRoot_ = root;
  screenRect_ = {0, 0, static_cast<float>(width), static_cast<float>(height)};
  canvas_.reset();
  screen_ = gfx::Bitmap::Create(width, height);
  if (!screen_) return false;
  screen_->Erase(kGround);
  canvas_ = std::unique_ptr<gfx::Canvas>(new (std::nothrow) gfx::Canvas(*screen_));
  count_ = 0;
  InvalidateRect(screenRect_);
  return canvas_ && canvas_->IsValid();
}

void CDirtyRegionManager::RegisterPhases() {
  if (phasesRegistered_) return;
  CUISystem* ui = CUISystem::Instance();
  ui->AddPhaseHook(this, phase::kLayout, 0);
  ui->AddPhaseHook(this, phase::kRepaint, 1);
  phasesRegistered_ = true;
}

void CDirtyRegionManager::RequestLayout(CRenderNode* node) {
  if (node != nullptr) node->MarkChanged();
  if (!layoutRequested_) {
    CUISystem::Instance()->RequestLayoutPhase();
    layoutRequested_ = true;
  }
}

void CDirtyRegionManager::InvalidateNode(CRenderNode* node) {
  if (!screenRoot_ || node == nullptr) return;
  // Measuring what a subtree paints walks all of it, and a page being built changes its rows
  // one by one. So the cheap answers come first: a subtree that is hidden or not on the screen
  // paints nothing there, and one whose clipping ancestors leave it only an area that is to be
  // painted already adds nothing.
  gfx::Rect clip = screenRect_;
  bool turned = false;
  for (const CRenderNode* n = node; n != nullptr; n = n->GetParent()) {
    if (!n->IsVisible() || (n->GetParent() == nullptr && n != screenRoot_.Get())) return;
    if (n == node) continue;
    turned = turned || n->GetRotation() != 0;
    if (n->IsClipChildren() || n->IsCached()) clip = clip.Intersect(n->GetBounds());
  }
  // A turned ancestor moves what the subtree paints away from the boxes above it, which the
  // node's own walk up the tree follows.
  if (turned) {
    InvalidateRect(node->ScreenPaintBounds());
    return;
  }
  if (clip.IsEmpty()) return;
  const gfx::Rect whole = WholePixels(clip, screenRect_);
  for (int i = 0; i < count_; ++i) {
    if (rects_[i].Contains(whole)) return;
  }
  // Everything the subtree paints, children that overhang it included, cut by the clip just
  // gathered, which is what the node's own walk up the tree would give.
  InvalidateRect(node->PaintBounds().Intersect(clip));
}

void CDirtyRegionManager::InvalidateRect(const gfx::Rect& area) {
  if (!screenRoot_ || area.IsEmpty() || !area.Overlaps(screenRect_)) return;
  const gfx::Rect r = WholePixels(area, screenRect_);
  if (r.IsEmpty()) return;
  int merged = -1;
  for (int i = 0; i < count_; ++i) {
    if (merged < 0) {
      if (rects_[i].Overlaps(r)) {
        rects_[i] = rects_[i].Union(r).Intersect(screenRect_);
        merged = i;
      }
    } else if (rects_[i].Overlaps(rects_[merged])) {
      rects_[merged] = rects_[merged].Union(rects_[i]);
      rects_[i] = {};
    }
  }
  if (merged < 0) {
    if (count_ == kMaxRectangles) {
      rects_[0] = screenRect_;
      count_ = 1;
    } else {
      rects_[count_++] = r;
    }
  }
  if (!repaintRequested_) {
    CUISystem::Instance()->RequestRepaintPhase();
    repaintRequested_ = true;
  }
}

void CDirtyRegionManager::OnPhase(UINT32 phaseNumber, UINT32 argument) {
  if (argument == 0) {
    // Cleared first: a layout asked for while this pass runs (a paint that changes a node the
    // pass has already left behind) must get a pass of its own.
    layoutRequested_ = false;
    if (screenRoot_) screenRoot_->UpdateSurface();
    return;
  }
  Repaint();
}

void CDirtyRegionManager::PaintRect(gfx::Canvas& canvas, const gfx::Rect& rect) {
  CRenderNode* root = screenRoot_.Get();
  canvas.Save();
  canvas.ClipRect(rect);
  const CRenderNode* cover = blurNodes_ > 0 ? nullptr : TopmostCover(*root, rect);
  if (cover == nullptr) {
    canvas.Fill(rect, kGround);
    root->Draw(canvas, rect, 0, 0);
  } else {
    // Start at the cover: draw it and whatever follows it in painting order.
    const CRenderNode* path[64];
    int depth = 0;
    for (const CRenderNode* n = cover; n != nullptr && depth < 64; n = n->GetParent()) path[depth++] = n;
    const_cast<CRenderNode*>(cover)->Draw(canvas, rect, 0, 0);
    for (int level = 0; level + 1 < depth; ++level) {
      for (CRenderNode* sibling = path[level]->GetNextSibling(); sibling != nullptr;
           sibling = sibling->GetNextSibling()) {
        sibling->Draw(canvas, rect, 0, 0);
      }
    }
  }
  canvas.Restore();
}

void CDirtyRegionManager::Repaint() {
  if (!screenRoot_ || !canvas_) {
    count_ = 0;
    repaintRequested_ = false;
    return;
  }
  ++frame_;
  if (blurNodes_ > 0 && count_ > 0) {
    rects_[0] = screenRect_;
    count_ = 1;
  }
  for (int i = 0; i < count_; ++i) {
    if (!rects_[i].IsEmpty()) PaintRect(*canvas_, rects_[i]);
  }
  canvas_->Flush();
  for (int i = 0; i < count_; ++i) {
    blittedPixels_ += static_cast<UINT64>(rects_[i].Width()) * static_cast<UINT64>(rects_[i].Height());
  }
  CScreenBlitter::Instance()->BlitRects(count_, rects_, screen_->Pixels());
  count_ = 0;
  repaintRequested_ = false;
}

void CDirtyRegionManager::PaintAll(gfx::Bitmap& target) {
  if (!screenRoot_) return;
  gfx::Canvas canvas(target);
  if (!canvas.IsValid()) return;
  ++frame_;
  canvas.Fill(screenRect_, kGround);
  canvas.Save();
  canvas.ClipRect(screenRect_);
  screenRoot_->Draw(canvas, screenRect_, 0, 0);
  canvas.Restore();
}

CScreenBlitter* CScreenBlitter::Instance() {
  static CScreenBlitter* blitter = nullptr;
  if (blitter == nullptr) blitter = new (std::nothrow) CScreenBlitter();
  return blitter;
}

EFI_STATUS CScreenBlitter::SaveScreen() {
  if (gop_ == nullptr || gop_->Mode == nullptr || gop_->Mode->Info == nullptr) return EFI_NOT_READY;
  const UINT32 w = gop_->Mode->Info->HorizontalResolution;
  const UINT32 h = gop_->Mode->Info->VerticalResolution;
  backBuffer_.reset(new (std::nothrow) EFI_GRAPHICS_OUTPUT_BLT_PIXEL[static_cast<std::size_t>(w) * h]);
  if (!backBuffer_) return EFI_OUT_OF_RESOURCES;
  backWidth_ = w;
  backHeight_ = h;
  return gop_->Blt(gop_, backBuffer_.get(), EfiBltVideoToBltBuffer, 0, 0, 0, 0, w, h, w * 4);
}

EFI_STATUS CScreenBlitter::RestoreScreen() {
  if (gop_ == nullptr || !backBuffer_) return EFI_NOT_READY;
  return gop_->Blt(gop_, backBuffer_.get(), EfiBltBufferToVideo, 0, 0, 0, 0, backWidth_, backHeight_, backWidth_ * 4);
}

void CScreenBlitter::BlitRects(int count, const gfx::Rect* rects, const UINT32* pixels) {
  if (gop_ == nullptr || pixels == nullptr) return;
  auto* buffer = reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(const_cast<UINT32*>(pixels));
  for (int i = 0; i < count; ++i) {
    const gfx::Rect& r = rects[i];
    const auto left = static_cast<UINTN>(r.left);
    const auto top = static_cast<UINTN>(r.top);
    const auto width = static_cast<UINTN>(r.right - r.left);
    const auto height = static_cast<UINTN>(r.bottom - r.top);
    if (width == 0 || height == 0 || left + width > width_ || top + height > height_) continue;
    // A failed copy leaves that area stale until it is next damaged; nothing else to do.
    IgnoreStatus(gop_->Blt(gop_, buffer, EfiBltBufferToVideo, left, top, left, top, width, height, width_ * 4));
  }
}

void CDirtyRegionManager::HideTooltip() {
  CRenderNode* tooltip = TooltipNode();
  if (tooltip == nullptr) return;
  tooltip->SendToBack();
  tooltip->RequestLayout();
}
