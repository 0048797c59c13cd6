#include "toolkit/widgets/containers/size_watcher.h"

#include <new>

void CComponentSizeWatcher::Update() {
  if (!node_ || node_->GetOwner() != component_) return;
  if (kind_ == Kind::kHeight) {
    component_->OnHeightChanged();
  } else {
    component_->OnWidthChanged();
  }
}

bool CComponentSizeWatcher::Attach(CRenderNode* watched, CComponent* component, Kind kind, UINT64 mask) {
  if (watched == nullptr || component == nullptr) return false;
  auto* watcher = new (std::nothrow) CComponentSizeWatcher(component, kind);
  if (watcher == nullptr) return false;
  watched->AddListener(watcher, mask);
  watcher->Release();  // the watched node keeps the only reference
  return true;
}
