#pragma once
// The element of the toolkit's retained visual tree. A node has a rectangle placed against a
// position base, appearance properties, an optional surface with its own rendered content, an
// optional owner component that paints it and handles its input, an optional layout manager
// for its children, and listeners that hear of its changes. Nodes own their children.

#include <cstdint>
#include <memory>

#include "platform/uefi/types.h"
#include "toolkit/gfx/bitmap.h"
#include "toolkit/gfx/canvas.h"

class CComponent;
class CLayoutManager;
class CRenderNode;
struct FOCUS_ENTRY;

// Event bits of CRenderNode::Notify, also the masks listeners give.
namespace node_event {
inline constexpr UINT64 kXChanged = 0x01;
inline constexpr UINT64 kYChanged = 0x02;
inline constexpr UINT64 kWidthChanged = 0x04;
inline constexpr UINT64 kHeightChanged = 0x08;
inline constexpr UINT64 kLayoutRequested = 0x10;
inline constexpr UINT64 kBroughtToFront = 0x11;
inline constexpr UINT64 kArranged = 0x12;
}  // namespace node_event

class CNodeListener {
 public:
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  virtual void OnNodeEvent() = 0;

 protected:
  virtual ~CNodeListener() = default;
};

// A reference to a node that becomes none when the node dies. Everything that remembers a
// node it does not own (the pointer's capture and hover, focus entries, timers, the
// compositor's nodes, linked nodes) holds one of these.
class NodeRef {
 public:
  NodeRef() = default;
  explicit NodeRef(CRenderNode* node) { Set(node); }
  ~NodeRef() { Set(nullptr); }
  NodeRef(const NodeRef&) = delete;
  NodeRef& operator=(const NodeRef&) = delete;
  NodeRef& operator=(CRenderNode* node) {
    Set(node);
    return *this;
  }

  void Set(CRenderNode* node);
  CRenderNode* Get() const { return node_; }
  CRenderNode* operator->() const { return node_; }
  explicit operator bool() const { return node_ != nullptr; }

 private:
  friend class CRenderNode;
  CRenderNode* node_ = nullptr;
  NodeRef* previous_ = nullptr;
  NodeRef* next_ = nullptr;
};

// Keeps a node alive across a call that may destroy it (a handler that removes its own node,
// or a nested modal loop that replaces the page).
class NodeHold {
 public:
  explicit NodeHold(CRenderNode* node);
  ~NodeHold();
  NodeHold(const NodeHold&) = delete;
  NodeHold& operator=(const NodeHold&) = delete;

 private:
  CRenderNode* node_;
};

// While one is alive, no node arranges or sizes itself to its children: each node asked to
// queues once, and when the last hold ends the queued nodes do so in the order asked. What
// that asks of a parent joins the end of the queue, behind the rows still waiting, so a list
// arranges once after its rows have settled. Making and binding a long page this way costs a
// pass or two over its rows, where each row's new size would otherwise arrange all of them
// again. Positions and sizes read meanwhile are those from before the hold.
class ArrangeHold {
 public:
  ArrangeHold();
  ~ArrangeHold();
  ArrangeHold(const ArrangeHold&) = delete;
  ArrangeHold& operator=(const ArrangeHold&) = delete;
};

struct COffscreenSurface {
  std::unique_ptr<gfx::Bitmap> bitmap;
  std::unique_ptr<gfx::Canvas> canvas;
};

// Sizes of all surfaces alive, in bytes.
UINT64 SurfaceByteTotal();

class CRenderNode {
 public:
  explicit CRenderNode(CRenderNode* parent = nullptr);
  virtual ~CRenderNode();
  CRenderNode(const CRenderNode&) = delete;
  CRenderNode& operator=(const CRenderNode&) = delete;

  void AddRef() { ++referenceCount_; }
  // Destroys the node at zero.
  void Release();
  INT32 ReferenceCount() const { return referenceCount_; }

  // Geometry.
  INT32 GetAbsX() const { return absX_; }
  INT32 GetAbsY() const { return absY_; }
  INT32 GetRelativeX(const CRenderNode& other) const { return other.absX_ - absX_; }
  INT32 GetRelativeY(const CRenderNode& other) const { return other.absY_ - absY_; }
  UINT8 GetEffectiveAlpha() const;
  gfx::Rect GetBounds() const;
  bool ContainsPoint(INT32 x, INT32 y) const;
  bool IntersectsScreen() const;
  bool IsOffScreen();
  void DropSurfaces();

  // Tree.
  CRenderNode* GetParent() const { return parent_; }
  void SetParent(CRenderNode* parent);
  CComponent* GetOwner() const { return owner_; }
  void SetOwner(CComponent* component);
  CRenderNode* AppendChild(CRenderNode* child);
  void OnChildAdded(CRenderNode* child);
  void RemoveChild(CRenderNode* child);
  void MoveChildToTop(CRenderNode* child);
  void MoveChildToBottom(CRenderNode* child);
  void BringToFront();
  void SendToBack();
  CRenderNode* GetFirstChild() const { return firstChild_; }
  CRenderNode* GetLastChild() const { return lastChild_; }
  CRenderNode* GetNextSibling() const { return nextSibling_; }
  CRenderNode* GetPrevSibling() const { return previousSibling_; }
  bool IsAncestorOf(const CRenderNode* node) const;

  // Layout and painting.
  void Invalidate();
  void RequestLayout();
  void MarkChanged();
  bool IsLayoutPending() const { return layoutPending_; }
  void UpdateSurface();
  // Draws the subtree into `canvas`, whose origin is the screen point (offsetX, offsetY),
  // inside the clip.
  void Draw(gfx::Canvas& canvas, const gfx::Rect& clip, float offsetX, float offsetY);
  UINT32* GetSurfacePixels();
  COffscreenSurface* GetSurface() const { return surface_.get(); }
  void InvalidateCache() { cacheValid_ = false; }
  void InvalidateAncestorCaches();
  // Everything the subtree paints, in screen pixels before any ancestor's rotation.
  gfx::Rect PaintBounds() const;
  // The same after the ancestors' rotations and clips: what the subtree covers on the screen.
  gfx::Rect ScreenPaintBounds() const;

  // Listeners.
  CNodeListener* AddListener(CNodeListener* listener, UINT64 mask);
  void RemoveListener(CNodeListener* listener);
  void Notify(UINT64 bits);

  // Placement and layout.
  void SetPositionBase(CRenderNode* node);
  CRenderNode* GetPositionBase() const { return positionBase_.Get(); }
  void SetChildPositionBase(CRenderNode* node) { childPositionBase_ = node; }
  CRenderNode* GetChildPositionBase() const { return childPositionBase_.Get(); }
  void UpdateAbsX();
  void UpdateAbsY();
  void ApplyAlignment();
  void Relayout(bool arrange);
  void ArrangeChildren();
  void SizeToChildren();
  CRenderNode* GetContainer();
  void ScrollIntoView();
  CLayoutManager* GetLayoutManager() const { return layoutManager_; }
  CLayoutManager* SetLayoutManager(CLayoutManager* manager);

  // Hit testing, events and searches.
  virtual CRenderNode* HitTest(INT32 x, INT32 y, UINT32 flags);
  void DispatchEvent(UINT32 code);
  void BroadcastEvent(UINT32 code);
  void BubbleEvent(UINT32 code);
  CRenderNode* FindNextFocusable(CRenderNode* from);
  CRenderNode* FindPrevFocusable(CRenderNode* from);
  CRenderNode* FindById(INT32 id);
  CRenderNode* GetLinkedNode() const { return linkedNode_.Get(); }
  void SetLinkedNode(CRenderNode* node) { linkedNode_ = node; }
  void HighlightFirstLinked();
  void NotifyFocus();
  void NotifyBlur();

  // Input delivered to the owner; without one, pointer notices go to the parent.
  virtual bool DeliverKey(UINT32 action);
  virtual void PointerDown(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  virtual void PointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  virtual void PointerClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  virtual void PointerClickOutside(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  virtual void PointerDoubleClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  virtual void PointerDrag(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  virtual void PointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  virtual void PointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  // Widgets that react to the right button override these; the base node ignores it.
  virtual void RightDown(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {}
  virtual void RightUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {}
  virtual void DeliverTimer(INT32 id);

  // Colour matrix and images.
  void SetColorMatrix(const float matrix[20]);
  void SetImage(const gfx::Bitmap* image);
  void SetImageFromResource(const EFI_GUID& file, UINT16 index);
  void SetImagePath(const char* path);
  // Raw 32-bit pixels at the node's size, kept by the image cache under the caller's key.
  void SetImageFromMemory(const UINT32* pixels, UINTN size, const EFI_GUID& key);
  const gfx::Bitmap* GetImage() const { return image_; }
  INT32 GetImageWidth() const { return imageWidth_; }
  INT32 GetImageHeight() const { return imageHeight_; }

  // Properties.
  INT32 GetId() const { return id_; }
  void SetId(INT32 id) { id_ = id; }
  INT32 GetX() const { return x_; }
  void SetX(INT32 x);
  INT32 GetY() const { return y_; }
  void SetY(INT32 y);
  INT32 GetWidth() const { return width_; }
  void SetWidth(INT32 width);
  INT32 GetHeight() const { return height_; }
  void SetHeight(INT32 height);
  INT32 GetRotation() const { return rotation_; }
  void SetRotation(INT32 degrees);
  INT32 GetPivotX() const { return pivotX_; }
  void SetPivotX(INT32 x);
  INT32 GetPivotY() const { return pivotY_; }
  void SetPivotY(INT32 y);
  UINT8 GetAlpha() const { return alpha_; }
  void SetAlpha(UINT8 alpha);
  UINT32 GetBackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(UINT32 argb);
  UINT32 GetForegroundColor() const { return foregroundColor_; }
  void SetForegroundColor(UINT32 argb);
  bool IsCached() const { return cached_; }
  void SetCached(bool cached);
  bool IsSelectable() const { return selectable_; }
  void SetSelectable(bool value) { selectable_ = value; }
  bool IsKeyRedirect() const { return keyRedirect_; }
  void SetKeyRedirect(bool value) { keyRedirect_ = value; }
  bool IsClipChildren() const { return clipChildren_; }
  void SetClipChildren(bool value);
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }
  bool IsDrawShadow() const { return drawShadow_; }
  void SetDrawShadow(bool value) { SetDrawingFlag(drawShadow_, value); }
  bool IsDrawBorder() const { return drawBorder_; }
  void SetDrawBorder(bool value) { SetDrawingFlag(drawBorder_, value); }
  bool IsDrawFill() const { return drawFill_; }
  void SetDrawFill(bool value) { SetDrawingFlag(drawFill_, value); }
  INT32 GetHorizontalAlign() const { return horizontalAlign_; }
  void SetHorizontalAlign(INT32 mode);
  INT32 GetVerticalAlign() const { return verticalAlign_; }
  void SetVerticalAlign(INT32 mode);
  bool IsVisible() const { return visible_; }
  void SetVisible(bool visible);
  bool IsDetachedPosition() const { return detachedPosition_; }
  void SetDetachedPosition(bool value) { detachedPosition_ = value; }
  bool IsShadowOn() const { return shadowOn_; }
  void SetShadowOn(bool value);
  INT32 GetShadowBlur() const { return shadowBlur_; }
  void SetShadowBlur(INT32 value) { shadowBlur_ = value; }
  INT32 GetShadowSize() const { return shadowSize_; }
  void SetShadowSize(INT32 value);
  INT32 GetMarginX() const { return marginX_; }
  void SetMarginX(INT32 value) { marginX_ = value; }
  INT32 GetMarginY() const { return marginY_; }
  void SetMarginY(INT32 value) { marginY_ = value; }
  bool IsHitTestable() const { return hitTestable_; }
  void SetHitTestable(bool value) { hitTestable_ = value; }
  bool IsBlurBehind() const { return blurBehind_; }
  void SetBlurBehind(bool value);
  bool IsShowImage() const { return showImage_; }
  void SetShowImage(bool value);
  bool IsContentDirty() const { return contentDirty_; }
  void SetContentDirty(bool value) { contentDirty_ = value; }
  bool IsOpaque() const { return opaque_; }
  void SetOpaque(bool value) { opaque_ = value; }
  bool IsNoParentArrange() const { return noParentArrange_; }
  void SetNoParentArrange(bool value) { noParentArrange_ = value; }
  INT32 GetFitPadding() const { return fitPadding_; }
  void SetFitPadding(INT32 value) { fitPadding_ = value; }
  INT32 GetFitPadding2() const { return fitPadding2_; }
  void SetFitPadding2(INT32 value) { fitPadding2_ = value; }
  bool IsAutoSize() const { return autoSize_; }
  void SetAutoSize(bool value) { autoSize_ = value; }
  bool IsAutoWidth() const { return autoWidth_; }
  void SetAutoWidth(bool value) { autoWidth_ = value; }
  bool IsAutoHeight() const { return autoHeight_; }
  void SetAutoHeight(bool value) { autoHeight_ = value; }
  bool IsKeepInView() const { return keepInView_; }
  void SetKeepInView(bool value) { keepInView_ = value; }
  bool IsColorMatrixOn() const { return colorMatrixOn_; }
  void SetColorMatrixOn(bool value);
  float GetContentScale() const { return contentScale_; }
  void SetContentScale(float scale);
  bool IsKeepContent() const { return keepContent_; }
  void SetKeepContent(bool value) { keepContent_ = value; }
  CRenderNode* GetHighlightedNode() const { return highlightedNode_.Get(); }
  void SetHighlightedNode(CRenderNode* node) { highlightedNode_ = node; }
  bool IsHighlightEnabled() const { return highlightEnabled_; }
  void SetHighlightEnabled(bool value) { highlightEnabled_ = value; }
  bool IsHighlighted() const { return highlighted_; }
  void SetHighlighted(bool value) { highlighted_ = value; }

 private:
  friend class NodeRef;
  struct ListenerEntry {
    CNodeListener* listener;
    UINT64 mask;
  };

  using PointerNotice = void (CComponent::*)(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  using PointerPass = void (CRenderNode::*)(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  // The owner hears the notice; a node without one passes it up with `pass`, when given.
  void OfferPointer(PointerNotice notice, PointerPass pass, INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  void Unlink(CRenderNode* child);
  enum class Notice : UINT8 { kQuiet, kArranged };
  // One pass of the layout manager over the children; re-entry while it runs becomes "run again".
  void RunArrangement(Notice notice);
  // Under an arrangement hold: note what this node owes and queue it; false when no hold applies.
  bool DeferArrangement(bool arrange, Notice notice, bool size);
  void RunHeldArrangement();
  friend class ArrangeHold;
  // The focus manager counts its entries for the node here, and keeps the entry while it is the
  // only one, so that a node is answered without a walk of the whole list.
  friend class CFocusManager;
  UINT32 focusEntries_ = 0;
  FOCUS_ENTRY* focusEntry_ = nullptr;
  void SetDrawingFlag(bool& flag, bool value);
  // What a node's ancestors do to what it paints, gathered on the way down a layout pass so
  // that no node of a deep tree walks up to the root again.
  struct AncestorClip {
    gfx::Rect clip;        // the clipping ancestors' boxes, intersected
    bool clipped = false;  // some ancestor clips
    bool turned = false;   // some ancestor turns its subtree, which a box cannot follow
  };
  AncestorClip AncestorsOf() const;
  AncestorClip ForChildren(const AncestorClip& above) const;
  void UpdateSurface(const AncestorClip& above);
  bool IsOffScreen(const AncestorClip* above);
  bool MakeSurface();
  // This subtree is about to hold a surface: it and its ancestors are no longer bare.
  void HoldsSurfaces();
  void FreeSurface();
  void BuildCachedBitmap();
  gfx::Rect MeasurePaintBounds() const;
  gfx::Rect UnrotatedPaintBounds() const;
  void DrawRotated(gfx::Canvas& canvas, const gfx::Rect& clip, float offsetX, float offsetY);
  void BuildRotated(UINT8 alpha);
  void DrawOwnContent(gfx::Canvas& canvas, const gfx::Rect& clip, float offsetX, float offsetY);
  void InvalidateAround(void (*change)(CRenderNode&, INT32), INT32 value);

  CRenderNode* parent_ = nullptr;
  CRenderNode* firstChild_ = nullptr;
  CRenderNode* lastChild_ = nullptr;
  CRenderNode* nextSibling_ = nullptr;
  CRenderNode* previousSibling_ = nullptr;
  bool layoutPending_ = false;
  CComponent* owner_ = nullptr;
  std::unique_ptr<COffscreenSurface> surface_;
  // The surface's pixels were given out (GetSurfacePixels), so its content is not only what the
  // layout pass rendered.
  bool surfaceHandedOut_ = false;
  // Known to hold no surface anywhere in the subtree (its surfaces were all dropped since).
  bool bare_ = false;
  bool cacheValid_ = false;
  std::unique_ptr<gfx::Bitmap> cachedBitmap_;
  // The turned picture of a rotated subtree, and what it was made for.
  std::unique_ptr<gfx::Bitmap> rotated_;
  bool rotatedValid_ = false;
  UINT64 rotatedFrame_ = 0;
  UINT8 rotatedAlpha_ = 0;
  INT32 rotatedAbsX_ = 0;
  INT32 rotatedAbsY_ = 0;
  float rotatedLeft_ = 0;
  float rotatedTop_ = 0;
  INT32 absX_ = 0;
  INT32 absY_ = 0;
  mutable gfx::Rect paintBounds_;
  mutable UINT64 paintBoundsAt_ = 0;
  CLayoutManager* layoutManager_ = nullptr;
  NodeRef linkedNode_;
  // Re-entry of ArrangeChildren while the layout manager runs becomes "run again".
  bool arranging_ = false;
  bool arrangeAgain_ = false;
  // A child's move asked for this node's size while the pass ran.
  bool sizeAgain_ = false;
  // What an arrangement hold owes this node; the queue holds a reference.
  bool heldQueued_ = false;
  bool heldArrange_ = false;
  bool heldNotice_ = false;
  bool heldSize_ = false;
  bool heldRunning_ = false;
  CRenderNode* heldNext_ = nullptr;

  INT32 id_ = 0;
  INT32 x_ = 0;
  INT32 y_ = 0;
  INT32 width_ = 0;
  INT32 height_ = 0;
  INT32 rotation_ = 0;
  INT32 pivotX_ = 0;
  INT32 pivotY_ = 0;
  UINT8 alpha_ = 255;
  UINT32 backgroundColor_ = 0;
  UINT32 foregroundColor_ = 0;
  bool cached_ = false;
  bool selectable_ = false;
  bool keyRedirect_ = false;
  bool clipChildren_ = false;
  bool enabled_ = false;
  bool drawShadow_ = false;
  bool drawBorder_ = true;
  bool drawFill_ = true;
  INT32 horizontalAlign_ = 3;
  INT32 verticalAlign_ = 3;
  bool visible_ = true;
  bool detachedPosition_ = false;
  NodeRef childPositionBase_;
  NodeRef positionBase_;
  bool shadowOn_ = false;
  INT32 shadowBlur_ = 0;
  INT32 shadowSize_ = 0;
  INT32 marginX_ = 0;
  INT32 marginY_ = 0;
  bool hitTestable_ = false;
  bool blurBehind_ = false;
  bool showImage_ = false;
  bool contentDirty_ = false;
  bool opaque_ = false;
  bool noParentArrange_ = false;
  INT32 fitPadding_ = 0;
  INT32 fitPadding2_ = 0;
  bool autoSize_ = false;
  bool autoWidth_ = false;
  bool autoHeight_ = false;
  bool keepInView_ = false;
  bool colorMatrixOn_ = false;
  float contentScale_ = 1.0f;
  bool keepContent_ = false;
  NodeRef highlightedNode_;
  bool highlightEnabled_ = false;
  bool highlighted_ = false;

  INT32 listenerCapacity_ = 0;
  INT32 listenerCount_ = 0;
  ListenerEntry* listeners_ = nullptr;
  const gfx::Bitmap* image_ = nullptr;
  INT32 imageWidth_ = 0;
  INT32 imageHeight_ = 0;
  float colorMatrix_[20] = {};
  INT32 referenceCount_ = 1;
  NodeRef* watchers_ = nullptr;
};
