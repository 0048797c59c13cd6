#pragma once
// The controller behind a render node: it paints the node's surface and handles its pointer,
// key, focus, timer and event notices. A component is reference counted and owned by its
// node: it starts at 2, one reference for its creator (dropped after set-up) and one for the
// node (dropped when the node dies).

#include "platform/uefi/types.h"
#include "toolkit/tree/render_node.h"

class CComponent {
 public:
  // Creates the component's node under `parent` (none for a parentless node).
  explicit CComponent(CRenderNode* parent);
  CComponent(const CComponent&) = delete;
  CComponent& operator=(const CComponent&) = delete;

  CRenderNode* GetNode() const { return node_; }
  void AttachNode(CRenderNode* node);
  void AddRef() { ++referenceCount_; }
  void Release();
  INT32 ReferenceCount() const { return referenceCount_; }

  virtual void Paint(COffscreenSurface& surface) {}
  // Unhandled pointer notices bubble to the parent node, with coordinates local to the hit.
  virtual void OnPointerDown(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  virtual void OnPointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  virtual void OnClickOutside(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  virtual void OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  virtual void OnDoubleClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  virtual void OnPointerDrag(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {}
  virtual void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  virtual void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  virtual bool OnKey(UINT32 action) { return false; }
  virtual void OnFocus() {}
  virtual void OnBlur() {}
  virtual void OnXChanged() {}
  virtual void OnYChanged() {}
  virtual void OnWidthChanged() {}
  virtual void OnHeightChanged() {}
  virtual void OnTimer(INT32 id) {}
  virtual UINT64 GetExtValue() { return 0; }
  virtual void SetExtValue(UINT64 value) {}
  virtual UINT64 GetExtValue2() { return 0; }
  virtual void SetExtValue2(UINT64 value) {}
  virtual void OnEvent(UINT32 code) {}
  virtual void UpdateHighlight() {}

  // Classes mark their instances with a class-name text, compared by address.
  bool IsTag(const void* tag) const { return tag_ != nullptr && tag_ == tag; }
  void SetTag(const void* tag) { tag_ = tag; }
  const void* GetTag() const { return tag_; }

 protected:
  virtual ~CComponent() = default;
  // Lets go of the node without a release, for a component that counts its node apart.
  void ForgetNode() { node_ = nullptr; }

 private:
  const void* tag_ = nullptr;
  CRenderNode* node_ = nullptr;
  INT32 referenceCount_ = 2;
};

// The component at the top of the front end's tree: the parentless, screen-sized screen node
// (the compositor's root), the content node under it where pages live, and above them the
// tooltip panel and the pointer cursor.
class CLabelPanel;

class CRootComponent : public CComponent {
 public:
  static CRootComponent* Instance();
  // Builds the screen: screen node of the given size, content node, tooltip and cursor;
  // makes the screen node the compositor's root and the content node the pointer's root.
  void Build(UINT32 width, UINT32 height);
  // Destroys the tree (the screen node with everything below it).
  void Teardown();

  CRenderNode* ScreenNode() const { return screen_; }
  CRenderNode* ContentNode() const { return screen_ != nullptr ? GetNode() : nullptr; }
  CComponent* Cursor() const { return cursor_; }
  CLabelPanel* Tooltip() const { return tooltip_; }
  UINT32 ScreenWidth() const { return width_; }
  UINT32 ScreenHeight() const { return height_; }

 private:
  CRootComponent() : CComponent(nullptr) {}
  void ReleaseFirstNode();
  CRenderNode* screen_ = nullptr;
  CComponent* cursor_ = nullptr;
  CLabelPanel* tooltip_ = nullptr;
  UINT32 width_ = 0;
  UINT32 height_ = 0;
};
