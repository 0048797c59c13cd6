#include "toolkit/tree/render_node.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "toolkit/runtime/image_cache.h"
#include "toolkit/tree/component.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/tree/focus.h"
#include "toolkit/tree/layout_manager.h"

namespace {

UINT64 gSurfaceBytes = 0;

// Moves on with every change of a node's place, size, visibility, extent or links anywhere in
// the tree: a subtree's paint bounds computed at the same count still hold.
UINT64 gGeometry = 1;
void GeometryChanged() { ++gGeometry; }

CDirtyRegionManager* Compositor() { return CDirtyRegionManager::Existing(); }

void InvalidateIfShown(CRenderNode* node) {
  if (CDirtyRegionManager* compositor = Compositor()) compositor->InvalidateNode(node);
}

gfx::Rect Moved(const gfx::Rect& r, float dx, float dy) {
  return {r.left - dx, r.top - dy, r.right - dx, r.bottom - dy};
}

// The bounding box of a rectangle turned about a point, widened by a pixel for the edges
// that anti-aliasing spills.
gfx::Rect RotatedBounds(const gfx::Rect& r, float degrees, float cx, float cy) {
  const double radians = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  const double xs[] = {r.left, r.right, r.right, r.left};
  const double ys[] = {r.top, r.top, r.bottom, r.bottom};
  double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
  for (int i = 0; i < 4; ++i) {
    const double dx = xs[i] - cx;
    const double dy = ys[i] - cy;
    const double x = cx + dx * c - dy * s;
    const double y = cy + dx * s + dy * c;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  return {static_cast<float>(std::floor(minX) - 1), static_cast<float>(std::floor(minY) - 1),
          static_cast<float>(std::ceil(maxX) + 1), static_cast<float>(std::ceil(maxY) + 1)};
}

}  // namespace

UINT64 SurfaceByteTotal() { return gSurfaceBytes; }

namespace {

// A copy of a surface's pixels before it is rendered again. The buffer is shared and kept, at
// the size of the largest surface copied so far: rendering is never nested.
class PixelScratch {
 public:
  PixelScratch() = default;
  PixelScratch(const PixelScratch&) = delete;
  PixelScratch& operator=(const PixelScratch&) = delete;

  void Take(const gfx::Bitmap& bitmap) {
    const std::size_t count = static_cast<std::size_t>(bitmap.Width()) * bitmap.Height();
    if (count > capacity_) {
      buffer_.reset(new (std::nothrow) std::uint32_t[count]);
      capacity_ = buffer_ ? count : 0;
    }
    if (count > capacity_) return;
    std::copy(bitmap.Pixels(), bitmap.Pixels() + count, buffer_.get());
    count_ = count;
  }
  // Whether the bitmap holds exactly what was taken; false when nothing was.
  bool Matches(const gfx::Bitmap& bitmap) const {
    const std::size_t count = static_cast<std::size_t>(bitmap.Width()) * bitmap.Height();
    return count_ != 0 && count == count_ && std::equal(bitmap.Pixels(), bitmap.Pixels() + count, buffer_.get());
  }

 private:
  static inline std::unique_ptr<std::uint32_t[]> buffer_;
  static inline std::size_t capacity_ = 0;
  std::size_t count_ = 0;
};

}  // namespace

void NodeRef::Set(CRenderNode* node) {
  if (node_ == node) return;
  if (node_ != nullptr) {
    if (previous_ != nullptr) previous_->next_ = next_;
    if (next_ != nullptr) next_->previous_ = previous_;
    if (node_->watchers_ == this) node_->watchers_ = next_;
    previous_ = next_ = nullptr;
  }
  node_ = node;
  if (node_ != nullptr) {
    next_ = node_->watchers_;
    if (next_ != nullptr) next_->previous_ = this;
    node_->watchers_ = this;
  }
}

NodeHold::NodeHold(CRenderNode* node) : node_(node) {
  if (node_ != nullptr) node_->AddRef();
}

NodeHold::~NodeHold() {
  if (node_ != nullptr) node_->Release();
}

CRenderNode::CRenderNode(CRenderNode* parent) {
  if (parent == nullptr) return;
  foregroundColor_ = parent->foregroundColor_;
  parent->AppendChild(this);
  // The parent now holds the only reference.
  --referenceCount_;
}

CRenderNode::~CRenderNode() {
  if (layoutManager_ != nullptr) {
    CLayoutManager* manager = layoutManager_;
    layoutManager_ = nullptr;
    manager->Release();
  }
  for (CRenderNode* child = firstChild_; child != nullptr;) {
    CRenderNode* next = child->nextSibling_;
    RemoveChild(child);
    child = next;
  }
  FreeSurface();
  cachedBitmap_.reset();
  rotated_.reset();
  // A parent holds a reference on each child, so it outlives this destructor.
  if (parent_ != nullptr) parent_->RemoveChild(this);  // NOLINT(clang-analyzer-cplusplus.NewDelete)
  if (blurBehind_) {
    if (CDirtyRegionManager* compositor = Compositor()) compositor->CountBlurNode(-1);
  }
  if (owner_ != nullptr) {
    CComponent* owner = owner_;
    owner_ = nullptr;
    owner->AttachNode(nullptr);
  }
  for (INT32 i = 0; i < listenerCapacity_; ++i) {
    if (listeners_[i].listener != nullptr) listeners_[i].listener->Release();
  }
  delete[] listeners_;
  // Whatever still remembers this node forgets it now.
  NotifyNodeDestroyed(this);
  while (watchers_ != nullptr) watchers_->Set(nullptr);
}

void CRenderNode::Release() {
  if (--referenceCount_ <= 0) delete this;
}

UINT8 CRenderNode::GetEffectiveAlpha() const {
  UINT32 alpha = alpha_;
  for (const CRenderNode* n = parent_; n != nullptr; n = n->parent_) alpha = alpha * n->alpha_ / 255;
  return static_cast<UINT8>(alpha);
}

gfx::Rect CRenderNode::GetBounds() const {
  return {static_cast<float>(absX_), static_cast<float>(absY_), static_cast<float>(absX_ + width_),
          static_cast<float>(absY_ + height_)};
}

bool CRenderNode::ContainsPoint(INT32 x, INT32 y) const {
  return absX_ <= x && x < absX_ + width_ && absY_ <= y && y < absY_ + height_;
}

bool CRenderNode::IntersectsScreen() const {
  CDirtyRegionManager* compositor = Compositor();
  if (compositor == nullptr || compositor->ScreenRoot() == nullptr) return false;
  return GetBounds().Overlaps(compositor->ScreenRoot()->GetBounds());
}

bool CRenderNode::IsOffScreen() { return IsOffScreen(nullptr); }

bool CRenderNode::IsOffScreen(const AncestorClip* above) {
  bool off = !visible_;
  CDirtyRegionManager* compositor = Compositor();
  CRenderNode* root = compositor != nullptr ? compositor->ScreenRoot() : nullptr;
  if (!off && root != nullptr) {
    // What the subtree paints, turned as it is drawn: a rotated node or an overhanging child
    // can be on the screen while the node's own box is not. Without a turn on the way up,
    // that is the paint bounds inside every clipping ancestor.
    gfx::Rect r;
    if (above == nullptr || above->turned) {
      r = ScreenPaintBounds();
    } else {
      r = above->clipped ? PaintBounds().Intersect(above->clip) : PaintBounds();
    }
    off = r.IsEmpty() || r.right < 0 || r.left > static_cast<float>(root->GetWidth()) || r.bottom < 0 ||
          r.top > static_cast<float>(root->GetHeight());
  }
  if (off) DropSurfaces();
  return off;
}

void CRenderNode::DropSurfaces() {
  // Hidden pages are asked on every layout pass; once emptied they need no walk.
  if (bare_) return;
  if (surface_) {
    layoutPending_ = true;
    FreeSurface();
  }
  for (CRenderNode* child = firstChild_; child != nullptr; child = child->nextSibling_) child->DropSurfaces();
  bare_ = true;
}

void CRenderNode::HoldsSurfaces() {
  // Every node under a bare one is bare, so the first one that is not ends the walk.
  for (CRenderNode* n = this; n != nullptr && n->bare_; n = n->parent_) n->bare_ = false;
}

void CRenderNode::SetParent(CRenderNode* parent) {
  parent_ = parent;
  GeometryChanged();
  if (parent != nullptr && parent->GetChildPositionBase() != nullptr && positionBase_.Get() == nullptr &&
      !detachedPosition_) {
    SetPositionBase(parent->GetChildPositionBase());
  } else {
    SetPositionBase(parent);
  }
}

void CRenderNode::SetOwner(CComponent* component) {
  owner_ = component;
  if (component != nullptr) component->AttachNode(this);
}

CRenderNode* CRenderNode::AppendChild(CRenderNode* child) {
  child->nextSibling_ = nullptr;
  child->previousSibling_ = lastChild_;
  if (lastChild_ != nullptr) {
    lastChild_->nextSibling_ = child;
  } else {
    firstChild_ = child;
  }
  lastChild_ = child;
  GeometryChanged();
  if (!child->bare_) HoldsSurfaces();
  child->SetParent(this);
  child->AddRef();
  InvalidateIfShown(child);
  return child;
}

void CRenderNode::OnChildAdded(CRenderNode* child) {
  if (layoutManager_ != nullptr) layoutManager_->OnChildAdded(this, child);
}

void CRenderNode::Unlink(CRenderNode* child) {
  if (child->previousSibling_ != nullptr) {
    child->previousSibling_->nextSibling_ = child->nextSibling_;
  } else {
    firstChild_ = child->nextSibling_;
  }
  if (child->nextSibling_ != nullptr) {
    child->nextSibling_->previousSibling_ = child->previousSibling_;
  } else {
    lastChild_ = child->previousSibling_;
  }
  child->nextSibling_ = child->previousSibling_ = nullptr;
  GeometryChanged();
}

void CRenderNode::RemoveChild(CRenderNode* child) {
  if (child == nullptr || child->parent_ != this) return;
  // What the child painted goes with it.
  InvalidateIfShown(child);
  InvalidateAncestorCaches();
  Unlink(child);
  child->parent_ = nullptr;
  child->positionBase_ = nullptr;
  if (layoutManager_ != nullptr) layoutManager_->OnChildRemoved(this, child);
  child->Release();
}

void CRenderNode::MoveChildToTop(CRenderNode* child) {
  if (child == nullptr || child->parent_ != this || child == lastChild_) return;
  Unlink(child);
  child->previousSibling_ = lastChild_;
  if (lastChild_ != nullptr) lastChild_->nextSibling_ = child;
  if (firstChild_ == nullptr) firstChild_ = child;
  lastChild_ = child;
  InvalidateIfShown(child);
  InvalidateAncestorCaches();
}

void CRenderNode::MoveChildToBottom(CRenderNode* child) {
  if (child == nullptr || child->parent_ != this || child == firstChild_) return;
  Unlink(child);
  child->nextSibling_ = firstChild_;
  if (firstChild_ != nullptr) firstChild_->previousSibling_ = child;
  if (lastChild_ == nullptr) lastChild_ = child;
  firstChild_ = child;
  InvalidateIfShown(child);
  InvalidateAncestorCaches();
}

void CRenderNode::BringToFront() {
  if (parent_ != nullptr) parent_->MoveChildToTop(this);
  Notify(node_event::kBroughtToFront);
}

void CRenderNode::SendToBack() {
  if (parent_ != nullptr) parent_->MoveChildToBottom(this);
}

bool CRenderNode::IsAncestorOf(const CRenderNode* node) const {
  for (const CRenderNode* n = node != nullptr ? node->parent_ : nullptr; n != nullptr; n = n->parent_) {
    if (n == this) return true;
  }
  return false;
}

void CRenderNode::Invalidate() { InvalidateIfShown(this); }

void CRenderNode::RequestLayout() {
  layoutPending_ = true;
  if (CDirtyRegionManager* compositor = Compositor()) {
    compositor->RequestLayout(this);
  } else {
    MarkChanged();
  }
}

void CRenderNode::MarkChanged() {
  Notify(node_event::kLayoutRequested);
  layoutPending_ = true;
}

void CRenderNode::FreeSurface() {
  if (!surface_) return;
  gSurfaceBytes -= static_cast<UINT64>(surface_->bitmap->Width()) * surface_->bitmap->Height() * 4;
  surface_.reset();
  surfaceHandedOut_ = false;
}

bool CRenderNode::MakeSurface() {
  if (surface_) return true;
  auto surface = std::unique_ptr<COffscreenSurface>(new (std::nothrow) COffscreenSurface);
  if (!surface) return false;
  surface->bitmap = gfx::Bitmap::Create(width_, height_);
  if (!surface->bitmap) return false;
  surface->canvas = std::unique_ptr<gfx::Canvas>(new (std::nothrow) gfx::Canvas(*surface->bitmap));
  if (!surface->canvas || !surface->canvas->IsValid()) return false;
  surface->bitmap->SetOpaque(opaque_);
  gSurfaceBytes += static_cast<UINT64>(width_) * height_ * 4;
  surface_ = std::move(surface);
  HoldsSurfaces();
  return true;
}

// Clips intersect in any order, so the walk up needs no list of the way down.
CRenderNode::AncestorClip CRenderNode::AncestorsOf() const {
  AncestorClip clip;
  for (const CRenderNode* a = parent_; a != nullptr; a = a->parent_) clip = a->ForChildren(clip);
  return clip;
}

CRenderNode::AncestorClip CRenderNode::ForChildren(const AncestorClip& above) const {
  AncestorClip inner = above;
  if (clipChildren_ || cached_) {
    inner.clip = inner.clipped ? inner.clip.Intersect(GetBounds()) : GetBounds();
    inner.clipped = true;
  }
  if (rotation_ != 0) inner.turned = true;
  return inner;
}

void CRenderNode::UpdateSurface() { UpdateSurface(AncestorsOf()); }

void CRenderNode::UpdateSurface(const AncestorClip& above) {
  if (IsOffScreen(&above)) return;
  if (layoutPending_ && contentDirty_) {
    // What the screen shows of this node, when it is known: a surface that only this pass has
    // drawn into since it was made. Rendering it again to the same pixels changes nothing.
    const bool known = surface_ && !surfaceHandedOut_;
    // A surface made now starts out cleared.
    const bool fresh = !surface_;
    bool same = false;
    if (MakeSurface()) {
      gfx::Canvas& canvas = *surface_->canvas;
      canvas.Flush();
      PixelScratch before;
      if (known) before.Take(*surface_->bitmap);
      if (!keepContent_) {
        if (!fresh) surface_->bitmap->Erase(0);
        canvas.MarkDirty();
      }
      canvas.Save();
      if (contentScale_ != 1.0f) canvas.Scale(contentScale_, contentScale_);
      if (backgroundColor_ != 0) canvas.DrawPaint(backgroundColor_);
      if (showImage_ && image_ != nullptr) {
        const gfx::Rect source = {0, 0, static_cast<float>(image_->Width()), static_cast<float>(image_->Height())};
        canvas.DrawBitmap(*image_, source, {0, 0, static_cast<float>(width_), static_cast<float>(height_)});
      }
      if (owner_ != nullptr) {
        NodeHold hold(this);
        owner_->Paint(*surface_);
      }
      canvas.Restore();
      canvas.Flush();
      // Known, not assumed: the compositor starts a repaint at the topmost opaque surface, and
      // draws only the part of a surface that holds something.
      // The owner's paint held this node; the parent that asked holds it still.
      if (surfaceHandedOut_) {  // NOLINT(clang-analyzer-cplusplus.NewDelete)
        surface_->bitmap->SetOpaque(surface_->bitmap->MeasureOpaque());
      } else {
        surface_->bitmap->MeasureContent();
      }
      same = before.Matches(*surface_->bitmap);
    }
    layoutPending_ = false;
    if (!same) {
      InvalidateIfShown(this);
      InvalidateAncestorCaches();
    }
  }
  for (CRenderNode* child = firstChild_; child != nullptr;) {
    CRenderNode* next = child->nextSibling_;
    child->UpdateSurface(ForChildren(above));
    child = next;
  }
}

UINT32* CRenderNode::GetSurfacePixels() {
  contentDirty_ = true;
  if (!MakeSurface()) return nullptr;
  // Whoever holds the pixels may change them behind the layout pass's back, as long as the
  // surface lives.
  surfaceHandedOut_ = true;
  surface_->bitmap->ForgetContentBox();
  surface_->canvas->Flush();
  return surface_->bitmap->Pixels();
}

void CRenderNode::InvalidateAncestorCaches() {
  for (CRenderNode* n = this; n != nullptr; n = n->parent_) {
    if (n->cached_) n->InvalidateCache();
    n->rotatedValid_ = false;
  }
}

gfx::Rect CRenderNode::PaintBounds() const {
  // Asked of every node on every draw and invalidation: computed once until something moves.
  if (paintBoundsAt_ != gGeometry) {
    paintBounds_ = MeasurePaintBounds();
    paintBoundsAt_ = gGeometry;
  }
  return paintBounds_;
}

gfx::Rect CRenderNode::MeasurePaintBounds() const {
  if (!visible_) return {};
  gfx::Rect all = UnrotatedPaintBounds();
  if (rotation_ != 0 && !all.IsEmpty()) {
    all = RotatedBounds(all, static_cast<float>(rotation_), static_cast<float>(absX_ + pivotX_),
                        static_cast<float>(absY_ + pivotY_));
  }
  return all;
}

gfx::Rect CRenderNode::ScreenPaintBounds() const {
  gfx::Rect r = PaintBounds();
  for (const CRenderNode* a = parent_; a != nullptr && !r.IsEmpty(); a = a->parent_) {
    if (!a->visible_) return {};
    if (a->clipChildren_ || a->cached_) r = r.Intersect(a->GetBounds());
    if (a->rotation_ != 0 && !r.IsEmpty()) {
      r = RotatedBounds(r, static_cast<float>(a->rotation_), static_cast<float>(a->absX_ + a->pivotX_),
                        static_cast<float>(a->absY_ + a->pivotY_));
    }
  }
  return r;
}

void CRenderNode::DrawOwnContent(gfx::Canvas& canvas, const gfx::Rect& clip, float offsetX, float offsetY) {
  if (!surface_) return;
  const int x = absX_ - static_cast<int>(offsetX);
  const int y = absY_ - static_cast<int>(offsetY);
  gfx::BlendBitmap(canvas, *surface_->bitmap, x, y, GetEffectiveAlpha(), Moved(clip, offsetX, offsetY),
                   colorMatrixOn_ ? &colorMatrix_ : nullptr);
}

void CRenderNode::Draw(gfx::Canvas& canvas, const gfx::Rect& clip, float offsetX, float offsetY) {
  if (!visible_) return;
  if (!PaintBounds().Overlaps(clip)) return;
  if (rotation_ != 0) {
    DrawRotated(canvas, clip, offsetX, offsetY);
    return;
  }
  // Everything on the way to the screen is a picture on whole pixels; a clipping node only
  // narrows the rectangle its subtree may touch.
  const gfx::Rect inner = clipChildren_ || cached_ ? clip.Intersect(GetBounds()) : clip;
  if (cached_) {
    if (!cacheValid_) BuildCachedBitmap();
    if (cachedBitmap_) {
      gfx::BlendBitmap(canvas, *cachedBitmap_, absX_ - static_cast<int>(offsetX), absY_ - static_cast<int>(offsetY),
                       GetEffectiveAlpha(), Moved(inner, offsetX, offsetY));
    }
    return;
  }
  if (blurBehind_) {
    // The whole screen is being drawn (the compositor makes it so while a blur node exists):
    // what lies beneath this node is blurred before the node is drawn over it.
    CDirtyRegionManager* compositor = Compositor();
    if (compositor != nullptr && compositor->ScreenRoot() != nullptr &&
        &canvas.Target() == compositor->ScreenBitmap()) {
      canvas.Flush();
      gfx::BoxBlur(canvas.Target(), compositor->ScreenRoot()->GetWidth(), compositor->ScreenRoot()->GetHeight());
      canvas.MarkDirty();
    }
  }
  DrawOwnContent(canvas, clip, offsetX, offsetY);
  if (inner.IsEmpty()) return;
  for (CRenderNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
    child->Draw(canvas, inner, offsetX, offsetY);
  }
}

gfx::Rect CRenderNode::UnrotatedPaintBounds() const {
  gfx::Rect own = GetBounds();
  if (shadowOn_) own = own.Outset(static_cast<float>(shadowSize_));
  gfx::Rect children;
  for (const CRenderNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
    children = children.Union(child->PaintBounds());
  }
  if (clipChildren_ || cached_) children = children.Intersect(GetBounds());
  return own.IsEmpty() ? children : own.Union(children);
}

// A turned subtree is drawn flat into a picture of its own, which is then turned whole into a
// second picture placed on whole pixels. The screen copies that; so the same pixels come out
// however the screen's damage is divided into rectangles.
void CRenderNode::DrawRotated(gfx::Canvas& canvas, const gfx::Rect& clip, float offsetX, float offsetY) {
  const UINT8 alpha = GetEffectiveAlpha();
  // Made again once a repaint: a subtree's content changes in too many ways to track all of
  // them, and a stale turned picture would show wherever the damage happens to reach next.
  CDirtyRegionManager* compositor = Compositor();
  const UINT64 frame = compositor != nullptr ? compositor->Frame() : 0;
  if (!rotatedValid_ || rotatedFrame_ != frame || rotatedAlpha_ != alpha || rotatedAbsX_ != absX_ ||
      rotatedAbsY_ != absY_) {
    BuildRotated(alpha);
    rotatedFrame_ = frame;
  }
  if (!rotated_) return;
  gfx::BlendBitmap(canvas, *rotated_, static_cast<int>(rotatedLeft_ - offsetX), static_cast<int>(rotatedTop_ - offsetY),
                   255, Moved(clip, offsetX, offsetY));
}

void CRenderNode::BuildRotated(UINT8 alpha) {
  rotated_.reset();
  rotatedValid_ = true;
  rotatedAlpha_ = alpha;
  rotatedAbsX_ = absX_;
  rotatedAbsY_ = absY_;
  const gfx::Rect area = UnrotatedPaintBounds();
  if (area.IsEmpty()) return;
  const gfx::Rect flat = {std::floor(area.left), std::floor(area.top), std::ceil(area.right), std::ceil(area.bottom)};
  auto picture = gfx::Bitmap::Create(static_cast<int>(flat.Width()), static_cast<int>(flat.Height()));
  if (!picture) return;
  {
    gfx::Canvas flatCanvas(*picture);
    if (!flatCanvas.IsValid()) return;
    const gfx::Rect inner = clipChildren_ || cached_ ? flat.Intersect(GetBounds()) : flat;
    if (cached_) {
      if (!cacheValid_) BuildCachedBitmap();
      if (cachedBitmap_) {
        gfx::BlendBitmap(flatCanvas, *cachedBitmap_, absX_ - static_cast<int>(flat.left),
                         absY_ - static_cast<int>(flat.top), alpha, Moved(inner, flat.left, flat.top));
      }
    } else {
      DrawOwnContent(flatCanvas, flat, flat.left, flat.top);
      for (CRenderNode* child = firstChild_; child != nullptr && !inner.IsEmpty(); child = child->nextSibling_) {
        child->Draw(flatCanvas, inner, flat.left, flat.top);
      }
    }
  }
  const float pivotX = static_cast<float>(absX_ + pivotX_);
  const float pivotY = static_cast<float>(absY_ + pivotY_);
  const gfx::Rect turned = RotatedBounds(flat, static_cast<float>(rotation_), pivotX, pivotY);
  rotated_ = gfx::Bitmap::Create(static_cast<int>(turned.Width()), static_cast<int>(turned.Height()));
  if (!rotated_) return;
  gfx::RotateBitmap(*rotated_, static_cast<int>(turned.left), static_cast<int>(turned.top), *picture,
                    static_cast<int>(flat.left), static_cast<int>(flat.top), rotation_, pivotX, pivotY);
  rotatedLeft_ = turned.left;
  rotatedTop_ = turned.top;
}

void CRenderNode::BuildCachedBitmap() {
  cachedBitmap_.reset();
  cachedBitmap_ = gfx::Bitmap::Create(width_, height_);
  if (!cachedBitmap_) return;
  {
    gfx::Canvas canvas(*cachedBitmap_);
    if (!canvas.IsValid()) return;
    if (surface_)
      gfx::BlendBitmap(canvas, *surface_->bitmap, 0, 0, 255,
                       {0, 0, static_cast<float>(width_), static_cast<float>(height_)});
    const gfx::Rect bounds = GetBounds();
    for (CRenderNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
      child->Draw(canvas, bounds, static_cast<float>(absX_), static_cast<float>(absY_));
    }
  }
  cacheValid_ = true;
}

CNodeListener* CRenderNode::AddListener(CNodeListener* listener, UINT64 mask) {
  if (listener == nullptr) return nullptr;
  INT32 slot = -1;
  for (INT32 i = 0; i < listenerCapacity_ && slot < 0; ++i) {
    if (listeners_[i].listener == nullptr) slot = i;
  }
  if (slot < 0) {
    const INT32 capacity = listenerCapacity_ + 100;
    auto* grown = new (std::nothrow) ListenerEntry[capacity]();
    if (grown == nullptr) return listener;
    std::copy(listeners_, listeners_ + listenerCapacity_, grown);
    delete[] listeners_;
    listeners_ = grown;
    slot = listenerCapacity_;
    listenerCapacity_ = capacity;
  }
  listeners_[slot] = {listener, mask};
  ++listenerCount_;
  listener->AddRef();
  return listener;
}

void CRenderNode::RemoveListener(CNodeListener* listener) {
  for (INT32 i = 0; i < listenerCapacity_; ++i) {
    if (listeners_[i].listener != listener) continue;
    listeners_[i].listener = nullptr;
    --listenerCount_;
    listener->Release();
    return;
  }
}

void CRenderNode::Notify(UINT64 bits) {
  INT32 seen = 0;
  for (INT32 i = 0; i < listenerCapacity_ && seen < listenerCount_; ++i) {
    if (listeners_[i].listener == nullptr) continue;
    ++seen;
    if ((listeners_[i].mask & bits) != 0) listeners_[i].listener->OnNodeEvent();
  }
}

void CRenderNode::SetPositionBase(CRenderNode* node) {
  positionBase_ = node;
  RequestLayout();
  SetX(x_);
  SetY(y_);
}

void CRenderNode::UpdateAbsX() {
  const INT32 before = absX_;
  absX_ = (positionBase_ ? positionBase_->absX_ : 0) + x_;
  GeometryChanged();
  for (CRenderNode* child = firstChild_; child != nullptr; child = child->nextSibling_) child->UpdateAbsX();
  if (layoutPending_ && absX_ != before && !IsOffScreen()) RequestLayout();
}

void CRenderNode::UpdateAbsY() {
  const INT32 before = absY_;
  absY_ = (positionBase_ ? positionBase_->absY_ : 0) + y_;
  GeometryChanged();
  for (CRenderNode* child = firstChild_; child != nullptr; child = child->nextSibling_) child->UpdateAbsY();
  if (layoutPending_ && absY_ != before && !IsOffScreen()) RequestLayout();
}

void CRenderNode::SetX(INT32 x) {
  const INT32 old = x_;
  NodeHold hold(this);
  // Layouts place every child again on each pass; a node that stays where it is shows nothing new.
  const bool moves = x != old || (positionBase_ ? positionBase_->absX_ : 0) + x != absX_;
  if (moves) InvalidateIfShown(this);
  x_ = x;
  absX_ = (positionBase_ ? positionBase_->absX_ : 0) + x_;
  GeometryChanged();
  for (CRenderNode* child = firstChild_; child != nullptr; child = child->nextSibling_) child->UpdateAbsX();
  if (moves) {
    // After the children moved too: the subtree's new area is what must be painted.
    InvalidateIfShown(this);
    if (parent_ != nullptr) parent_->InvalidateAncestorCaches();
  }
  Notify(node_event::kXChanged);
  if (owner_ != nullptr) owner_->OnXChanged();
  if (x != old && parent_ != nullptr) parent_->Relayout(!noParentArrange_);
}

void CRenderNode::SetY(INT32 y) {
  const INT32 old = y_;
  NodeHold hold(this);
  const bool moves = y != old || (positionBase_ ? positionBase_->absY_ : 0) + y != absY_;
  if (moves) InvalidateIfShown(this);
  y_ = y;
  absY_ = (positionBase_ ? positionBase_->absY_ : 0) + y_;
  GeometryChanged();
  for (CRenderNode* child = firstChild_; child != nullptr; child = child->nextSibling_) child->UpdateAbsY();
  if (moves) {
    // After the children moved too: the subtree's new area is what must be painted.
    InvalidateIfShown(this);
    if (parent_ != nullptr) parent_->InvalidateAncestorCaches();
  }
  Notify(node_event::kYChanged);
  if (owner_ != nullptr) owner_->OnYChanged();
  if (y != old && parent_ != nullptr) parent_->Relayout(!noParentArrange_);
}

void CRenderNode::SetWidth(INT32 width) {
  const INT32 old = width_;
  NodeHold hold(this);
  // The same size covers the same area; a change of content is painted by the layout pass.
  if (width != old) InvalidateIfShown(this);
  width_ = width;
  GeometryChanged();
  RunArrangement(Notice::kQuiet);
  if (parent_ != nullptr) parent_->ArrangeChildren();
  if (width != old) FreeSurface();
  ApplyAlignment();
  RequestLayout();
  if (width != old) InvalidateIfShown(this);
  Notify(node_event::kWidthChanged);
  if (owner_ != nullptr) owner_->OnWidthChanged();
  if (width != old && parent_ != nullptr) parent_->Relayout(!noParentArrange_);
  if (keepInView_) ScrollIntoView();
}

void CRenderNode::SetHeight(INT32 height) {
  const INT32 old = height_;
  NodeHold hold(this);
  // The same size covers the same area; a change of content is painted by the layout pass.
  if (height != old) InvalidateIfShown(this);
  height_ = height;
  GeometryChanged();
  RunArrangement(Notice::kQuiet);
  if (parent_ != nullptr) parent_->ArrangeChildren();
  if (height != old) FreeSurface();
  ApplyAlignment();
  RequestLayout();
  if (height != old) InvalidateIfShown(this);
  Notify(node_event::kHeightChanged);
  if (owner_ != nullptr) owner_->OnHeightChanged();
  if (height != old && parent_ != nullptr) parent_->Relayout(!noParentArrange_);
  if (keepInView_) ScrollIntoView();
}

void CRenderNode::ApplyAlignment() {
  if (parent_ != nullptr || horizontalAlign_ == 0) {
    switch (horizontalAlign_) {
      case 0:
        SetX(marginX_);
        break;
      case 1:
        SetX((parent_->width_ - width_) / 2);
        break;
      case 2:
        SetX(parent_->width_ - marginX_ - width_);
        break;
      default:
        break;
    }
  }
  // SetX held its own reference, so this node is still alive.
  if (parent_ != nullptr || verticalAlign_ == 0) {  // NOLINT(clang-analyzer-cplusplus.NewDelete)
    switch (verticalAlign_) {
      case 0:
        SetY(marginY_);
        break;
      case 1:
        SetY((parent_->height_ - height_) / 2);
        break;
      case 2:
        SetY(parent_->height_ - marginY_ - height_);
        break;
      default:
        break;
    }
  }
  // The moves above hold this node while they run; its callers hold it too.
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDelete)
  for (CRenderNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
    if (child->horizontalAlign_ != 3 || child->verticalAlign_ != 3) child->ApplyAlignment();
  }
}

namespace {

UINT32 gArrangeHolds = 0;
// Queued in the order asked: a list asked for by each of its rows in turn waits at the end,
// behind them all, and arranges once.
CRenderNode* gHeldFirst = nullptr;
CRenderNode* gHeldLast = nullptr;

}  // namespace

ArrangeHold::ArrangeHold() { ++gArrangeHolds; }

ArrangeHold::~ArrangeHold() {
  if (gArrangeHolds > 1) {
    --gArrangeHolds;
    return;
  }
  // The hold stays on while the queue drains, so what a node's arrangement asks of its parent
  // joins the queue instead of running at once; the last hold ends when the queue is empty.
  while (gHeldFirst != nullptr) {
    CRenderNode* node = gHeldFirst;
    gHeldFirst = node->heldNext_;
    if (gHeldFirst == nullptr) gHeldLast = nullptr;
    node->heldNext_ = nullptr;
    node->RunHeldArrangement();
    node->Release();
  }
  gArrangeHolds = 0;
}

bool CRenderNode::DeferArrangement(bool arrange, Notice notice, bool size) {
  if (gArrangeHolds == 0 || heldRunning_) return false;
  heldArrange_ = heldArrange_ || arrange;
  heldNotice_ = heldNotice_ || notice == Notice::kArranged;
  heldSize_ = heldSize_ || size;
  if (!heldQueued_) {
    heldQueued_ = true;
    AddRef();
    if (gHeldLast != nullptr) {
      gHeldLast->heldNext_ = this;
    } else {
      gHeldFirst = this;
    }
    gHeldLast = this;
  }
  return true;
}

void CRenderNode::RunHeldArrangement() {
  const bool arrange = heldArrange_;
  const Notice notice = heldNotice_ ? Notice::kArranged : Notice::kQuiet;
  const bool size = heldSize_;
  heldQueued_ = heldArrange_ = heldNotice_ = heldSize_ = false;
  heldRunning_ = true;
  if (notice == Notice::kArranged || (arrange && layoutManager_ != nullptr)) {
    // Arranged first, so the size is taken from where the children end up.
    sizeAgain_ = sizeAgain_ || size;
    RunArrangement(notice);
  } else if (size) {
    SizeToChildren();
  }
  heldRunning_ = false;
}

void CRenderNode::Relayout(bool arrange) {
  if (DeferArrangement(arrange, arrange ? Notice::kArranged : Notice::kQuiet, true)) return;
  // A child moved by this node's own pass: size once when the pass is over, not per child.
  if (arranging_) {
    sizeAgain_ = true;
    if (arrange) arrangeAgain_ = true;
    return;
  }
  SizeToChildren();
  // Resizing holds this node while it runs; its callers hold it too.
  if (arrange) ArrangeChildren();  // NOLINT(clang-analyzer-cplusplus.NewDelete)
}

void CRenderNode::ArrangeChildren() { RunArrangement(Notice::kArranged); }

void CRenderNode::RunArrangement(Notice notice) {
  if (arranging_) {
    arrangeAgain_ = true;
    return;
  }
  if (layoutManager_ == nullptr && notice == Notice::kQuiet) return;
  if (DeferArrangement(true, notice, false)) return;
  NodeHold hold(this);
  arranging_ = true;
  // Moving a child re-enters here; a bounded number of further passes settles the rows
  // without recursion.
  for (int pass = 0; pass < 4; ++pass) {
    arrangeAgain_ = false;
    if (layoutManager_ != nullptr) layoutManager_->Arrange(this);
    if (!arrangeAgain_) break;
  }
  arranging_ = false;
  if (sizeAgain_) {
    sizeAgain_ = false;
    // A new size arranges this node once more, where every child already is.
    SizeToChildren();
  }
  if (notice == Notice::kArranged) Notify(node_event::kArranged);
}

void CRenderNode::SizeToChildren() {
  if (!autoSize_ && !autoWidth_ && !autoHeight_) return;
  INT32 right = 0;
  INT32 bottom = 0;
  for (CRenderNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
    if (!child->visible_) continue;
    right = std::max(right, child->width_ + child->x_);
    bottom = std::max(bottom, child->height_ + child->y_);
  }
  if (right != width_ && (autoSize_ || autoWidth_)) SetWidth(fitPadding2_ + fitPadding_ + right);
  // SetWidth held its own reference, so this node is still alive.
  if (bottom != height_ && (autoSize_ || autoHeight_)) SetHeight(bottom);  // NOLINT(clang-analyzer-cplusplus.NewDelete)
}

CRenderNode* CRenderNode::GetContainer() {
  for (CRenderNode* n = parent_; n != nullptr; n = n->parent_) {
    if (n->clipChildren_) return n;
  }
  CDirtyRegionManager* compositor = Compositor();
  return compositor != nullptr ? compositor->ScreenRoot() : nullptr;
}

void CRenderNode::ScrollIntoView() {
  CRenderNode* container = GetContainer();
  if (container == nullptr) return;
  const gfx::Rect c = container->GetBounds();
  const gfx::Rect b = GetBounds();
  if (!c.IsEmpty() && !b.IsEmpty() && c.Contains(b)) return;
  float dx = 0;
  if (b.left < c.left) {
    dx = c.left - b.left;
  } else if (b.right > c.right) {
    dx = c.right - b.right;
  }
  float dy = 0;
  if (b.top < c.top) {
    dy = c.top - b.top;
  } else if (b.bottom > c.bottom) {
    dy = c.bottom - b.bottom;
  }
  SetX(x_ + static_cast<INT32>(dx));
  SetY(y_ + static_cast<INT32>(dy));
}

CLayoutManager* CRenderNode::SetLayoutManager(CLayoutManager* manager) {
  if (manager != nullptr) {
    // Taken before the old one goes: setting the same manager again must not free it first.
    manager->AddRef();
    if (layoutManager_ != nullptr) layoutManager_->Release();
    layoutManager_ = manager;
    manager->Arrange(this);
  }
  return layoutManager_;
}

CRenderNode* CRenderNode::HitTest(INT32 x, INT32 y, UINT32 flags) {
  if (!visible_) return nullptr;
  const bool onlyHitTestable = (flags & 0xFF) != 0;
  if (!clipChildren_ || ContainsPoint(x, y)) {
    for (CRenderNode* child = lastChild_; child != nullptr; child = child->previousSibling_) {
      CRenderNode* hit = child->HitTest(x, y, flags);
      if (hit != nullptr && (!onlyHitTestable || hit->hitTestable_)) return hit;
    }
  }
  return ContainsPoint(x, y) ? this : nullptr;
}

void CRenderNode::DispatchEvent(UINT32 code) {
  if (owner_ != nullptr) owner_->OnEvent(code);
}

void CRenderNode::BroadcastEvent(UINT32 code) {
  NodeHold hold(this);
  DispatchEvent(code);
  for (CRenderNode* child = firstChild_; child != nullptr;) {
    // Still a child of this node, so this node's reference keeps it.
    NodeHold next(child->nextSibling_);  // NOLINT(clang-analyzer-cplusplus.NewDelete)
    CRenderNode* following = child->nextSibling_;
    child->BroadcastEvent(code);
    child = following != nullptr && following->parent_ == this ? following : nullptr;
  }
}

void CRenderNode::BubbleEvent(UINT32 code) {
  for (CRenderNode* n = parent_; n != nullptr; n = n->parent_) {
    if (n->owner_ != nullptr) {
      n->DispatchEvent(code);
      return;
    }
  }
}

CRenderNode* CRenderNode::FindNextFocusable(CRenderNode* from) {
  for (CRenderNode* candidate = from; candidate != nullptr; candidate = candidate->nextSibling_) {
    if (!candidate->visible_) continue;
    if (candidate->owner_ != nullptr && candidate->selectable_ && candidate->enabled_) return candidate;
    if (CRenderNode* found = FindNextFocusable(candidate->GetLinkedNode())) return found;
    if (CRenderNode* found = FindNextFocusable(candidate->firstChild_)) return found;
  }
  return nullptr;
}

CRenderNode* CRenderNode::FindPrevFocusable(CRenderNode* from) {
  for (CRenderNode* candidate = from; candidate != nullptr; candidate = candidate->previousSibling_) {
    if (!candidate->visible_) continue;
    if (candidate->owner_ != nullptr && candidate->selectable_ && candidate->enabled_) return candidate;
    if (CRenderNode* found = FindPrevFocusable(candidate->GetLinkedNode())) return found;
    if (CRenderNode* found = FindPrevFocusable(candidate->lastChild_)) return found;
  }
  return nullptr;
}

CRenderNode* CRenderNode::FindById(INT32 id) {
  if (id_ == id) return this;
  for (CRenderNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
    if (CRenderNode* found = child->FindById(id)) return found;
  }
  return nullptr;
}

void CRenderNode::HighlightFirstLinked() {
  if (!highlightEnabled_) return;
  if (CRenderNode* previous = highlightedNode_.Get()) {
    previous->SetHighlighted(false);
    if (previous->owner_ != nullptr) previous->owner_->UpdateHighlight();
    highlightedNode_ = nullptr;
  }
  CRenderNode* last = GetLinkedNode();
  if (last == nullptr) return;
  // A chain that loops back on itself ends where it would repeat.
  for (int steps = 0; last->GetLinkedNode() != nullptr && steps < 1000; ++steps) last = last->GetLinkedNode();
  highlightedNode_ = last;
  last->SetHighlighted(true);
  if (last->owner_ != nullptr) last->owner_->UpdateHighlight();
}

void CRenderNode::NotifyFocus() {
  if (owner_ != nullptr) owner_->OnFocus();
}

void CRenderNode::NotifyBlur() {
  if (owner_ != nullptr) owner_->OnBlur();
}

bool CRenderNode::DeliverKey(UINT32 action) { return owner_ != nullptr && owner_->OnKey(action); }

void CRenderNode::OfferPointer(PointerNotice notice, PointerPass pass, INT32 x, INT32 y, UINT32 flags,
                               CRenderNode* hit) {
  if (owner_ != nullptr) {
    (owner_->*notice)(x, y, flags, hit);
  } else if (pass != nullptr && parent_ != nullptr) {
    (parent_->*pass)(x, y, flags, hit);
  }
}

void CRenderNode::PointerDown(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  OfferPointer(&CComponent::OnPointerDown, &CRenderNode::PointerDown, x, y, flags, hit);
}

void CRenderNode::PointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  OfferPointer(&CComponent::OnPointerUp, &CRenderNode::PointerUp, x, y, flags, hit);
}

// Clicks, double clicks and drags stay with the node's own owner.
void CRenderNode::PointerClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  OfferPointer(&CComponent::OnClick, nullptr, x, y, flags, hit);
}

void CRenderNode::PointerClickOutside(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  OfferPointer(&CComponent::OnClickOutside, &CRenderNode::PointerClickOutside, x, y, flags, hit);
}

void CRenderNode::PointerDoubleClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  OfferPointer(&CComponent::OnDoubleClick, nullptr, x, y, flags, hit);
}

void CRenderNode::PointerDrag(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  OfferPointer(&CComponent::OnPointerDrag, nullptr, x, y, flags, hit);
}

void CRenderNode::PointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  OfferPointer(&CComponent::OnPointerOver, &CRenderNode::PointerOver, x, y, flags, hit);
}

void CRenderNode::PointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  OfferPointer(&CComponent::OnPointerLeave, &CRenderNode::PointerLeave, x, y, flags, hit);
}

void CRenderNode::DeliverTimer(INT32 id) {
  if (owner_ != nullptr) owner_->OnTimer(id);
}

void CRenderNode::SetColorMatrix(const float matrix[20]) {
  std::copy(matrix, matrix + 20, colorMatrix_);
  if (colorMatrixOn_) InvalidateIfShown(this);
}

void CRenderNode::SetImage(const gfx::Bitmap* image) {
  image_ = image;
  imageWidth_ = image != nullptr ? image->Width() : 0;
  imageHeight_ = image != nullptr ? image->Height() : 0;
  RequestLayout();
}

void CRenderNode::SetImageFromResource(const EFI_GUID& file, UINT16 index) {
  SetImage(CImageCache::Instance()->GetByResource(file, index));
}

void CRenderNode::SetImagePath(const char* path) { SetImage(CImageCache::Instance()->GetByPath(path)); }

void CRenderNode::SetImageFromMemory(const UINT32* pixels, UINTN size, const EFI_GUID& key) {
  SetImage(CImageCache::Instance()->GetByMemory(pixels, size, width_, height_, key));
}

void CRenderNode::InvalidateAround(void (*change)(CRenderNode&, INT32), INT32 value) {
  InvalidateIfShown(this);
  change(*this, value);
  GeometryChanged();
  InvalidateIfShown(this);
}

void CRenderNode::SetRotation(INT32 degrees) {
  InvalidateAround([](CRenderNode& n, INT32 v) { n.rotation_ = v; }, degrees);
  InvalidateAncestorCaches();
}

void CRenderNode::SetPivotX(INT32 x) {
  InvalidateAround([](CRenderNode& n, INT32 v) { n.pivotX_ = v; }, x);
  InvalidateAncestorCaches();
}

void CRenderNode::SetPivotY(INT32 y) {
  InvalidateAround([](CRenderNode& n, INT32 v) { n.pivotY_ = v; }, y);
  InvalidateAncestorCaches();
}

void CRenderNode::SetAlpha(UINT8 alpha) {
  alpha_ = alpha;
  InvalidateIfShown(this);
  InvalidateAncestorCaches();
}

void CRenderNode::SetBackgroundColor(UINT32 argb) {
  backgroundColor_ = argb;
  contentDirty_ = true;
  RequestLayout();
}

void CRenderNode::SetForegroundColor(UINT32 argb) {
  foregroundColor_ = argb;
  contentDirty_ = true;
  RequestLayout();
}

void CRenderNode::SetCached(bool cached) {
  // A cached subtree is cut at the node's box: what overhung it before must be repainted.
  InvalidateAround([](CRenderNode& n, INT32 v) { n.cached_ = v != 0; }, cached);
  cacheValid_ = false;
  InvalidateAncestorCaches();
}

void CRenderNode::SetClipChildren(bool value) {
  InvalidateAround([](CRenderNode& n, INT32 v) { n.clipChildren_ = v != 0; }, value);
  InvalidateAncestorCaches();
  RequestLayout();
}

void CRenderNode::SetDrawingFlag(bool& flag, bool value) {
  flag = value;
  if (value) contentDirty_ = true;
  RequestLayout();
}

void CRenderNode::SetHorizontalAlign(INT32 mode) {
  horizontalAlign_ = mode;
  ApplyAlignment();
  RequestLayout();
}

void CRenderNode::SetVerticalAlign(INT32 mode) {
  verticalAlign_ = mode;
  ApplyAlignment();
  RequestLayout();
}

void CRenderNode::SetVisible(bool visible) {
  if (visible == visible_) {
    RequestLayout();
    return;
  }
  NodeHold hold(this);
  // Hiding must clear what the subtree painted; showing must paint it.
  InvalidateIfShown(this);
  visible_ = visible;
  GeometryChanged();
  InvalidateIfShown(this);
  InvalidateAncestorCaches();
  RequestLayout();
  if (layoutManager_ != nullptr) layoutManager_->Arrange(this);
  if (parent_ != nullptr) parent_->ArrangeChildren();
}

void CRenderNode::SetShadowOn(bool value) {
  InvalidateAround([](CRenderNode& n, INT32 v) { n.shadowOn_ = v != 0; }, value);
  InvalidateAncestorCaches();
}

void CRenderNode::SetShadowSize(INT32 value) {
  InvalidateAround([](CRenderNode& n, INT32 v) { n.shadowSize_ = v; }, value);
  InvalidateAncestorCaches();
}

void CRenderNode::SetBlurBehind(bool value) {
  if (value == blurBehind_) return;
  blurBehind_ = value;
  if (CDirtyRegionManager* compositor = CDirtyRegionManager::Instance()) {
    compositor->CountBlurNode(value ? 1 : -1);
    compositor->InvalidateRect(compositor->ScreenRect());
  }
}

void CRenderNode::SetShowImage(bool value) {
  showImage_ = value;
  contentDirty_ = true;
  RequestLayout();
}

void CRenderNode::SetColorMatrixOn(bool value) {
  colorMatrixOn_ = value;
  InvalidateIfShown(this);
  InvalidateAncestorCaches();
}

void CRenderNode::SetContentScale(float scale) {
  contentScale_ = scale;
  RequestLayout();
}
