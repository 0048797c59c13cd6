#include "toolkit/tree/component.h"

#include <new>

#include "toolkit/text/text_label.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/tree/focus.h"

CComponent::CComponent(CRenderNode* parent) {
  auto* node = new (std::nothrow) CRenderNode(parent);
  if (node == nullptr) return;
  node->SetOwner(this);
  if (parent != nullptr) parent->OnChildAdded(node);
}

void CComponent::AttachNode(CRenderNode* node) {
  if (node != nullptr || node_ == nullptr) {
    node_ = node;
    return;
  }
  Release();
}

void CComponent::Release() {
  if (--referenceCount_ <= 0) delete this;
}

void CComponent::OnPointerDown(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (node_ != nullptr && node_->GetParent() != nullptr) node_->GetParent()->PointerDown(x, y, flags, hit);
}

void CComponent::OnPointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (node_ != nullptr && node_->GetParent() != nullptr) node_->GetParent()->PointerUp(x, y, flags, hit);
}

void CComponent::OnClickOutside(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (node_ != nullptr && node_->GetParent() != nullptr) node_->GetParent()->PointerClickOutside(x, y, flags, hit);
}

void CComponent::OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (node_ != nullptr && node_->GetParent() != nullptr) node_->GetParent()->PointerClick(x, y, flags, hit);
}

void CComponent::OnDoubleClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (node_ != nullptr && node_->GetParent() != nullptr) node_->GetParent()->PointerDoubleClick(x, y, flags, hit);
}

void CComponent::OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (node_ != nullptr && node_->GetParent() != nullptr) node_->GetParent()->PointerOver(x, y, flags, hit);
}

void CComponent::OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (node_ != nullptr && node_->GetParent() != nullptr) node_->GetParent()->PointerLeave(x, y, flags, hit);
}

CRootComponent* CRootComponent::Instance() {
  static CRootComponent* root = nullptr;
  if (root == nullptr) {
    root = new (std::nothrow) CRootComponent();
    // Its node is made in Build, under the screen node; until then it holds itself.
    if (root != nullptr) root->Release();
  }
  // Made with two references, so the release above leaves it alive.
  return root;  // NOLINT(clang-analyzer-cplusplus.NewDelete)
}

void CRootComponent::Build(UINT32 width, UINT32 height) {
  Teardown();
  ReleaseFirstNode();
  width_ = width;
  height_ = height;
  screen_ = new (std::nothrow) CRenderNode(nullptr);
  if (screen_ == nullptr) return;
  screen_->SetWidth(static_cast<INT32>(width));
  screen_->SetHeight(static_cast<INT32>(height));
  screen_->SetContentDirty(false);
  auto* content = new (std::nothrow) CRenderNode(screen_);
  if (content == nullptr) return;
  content->SetWidth(static_cast<INT32>(width));
  content->SetHeight(static_cast<INT32>(height));
  tooltip_ = new (std::nothrow) CLabelPanel(screen_);
  if (tooltip_ != nullptr) tooltip_->Release();
  cursor_ = CreatePointerCursor(screen_);
  // The root component keeps its own reference; the content node holds one more.
  AddRef();
  content->SetOwner(this);
  CDirtyRegionManager* compositor = CDirtyRegionManager::Instance();
  compositor->SetScreen(screen_, static_cast<int>(width), static_cast<int>(height));
  compositor->SetTooltipNode(tooltip_ != nullptr ? tooltip_->GetNode() : nullptr);
  compositor->SetCursorNode(cursor_ != nullptr ? cursor_->GetNode() : nullptr);
  CPointerRouter::Instance()->PushRoot(content);
}

// Until the first screen is built, the parentless node that the constructor made serves as a
// root of its own. The content node replaces it; it goes without taking this component along.
void CRootComponent::ReleaseFirstNode() {
  CRenderNode* first = GetNode();
  if (first == nullptr) return;
  // It never held a reference apart from the singleton's, so none is dropped.
  first->SetOwner(nullptr);
  ForgetNode();
  first->Release();
}

void CRootComponent::Teardown() {
  if (screen_ == nullptr) return;
  // The content node's reference on this component goes now; the singleton keeps its own.
  if (CRenderNode* content = GetNode()) {
    content->SetOwner(nullptr);
    ForgetNode();
    Release();
  }
  // The singleton's own reference outlives the node's.
  CRenderNode* screen = screen_;  // NOLINT(clang-analyzer-cplusplus.NewDelete)
  screen_ = nullptr;
  cursor_ = nullptr;
  tooltip_ = nullptr;
  screen->Release();
}
