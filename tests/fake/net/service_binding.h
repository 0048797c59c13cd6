#pragma once
// A network service binding on a fake interface: each child is a fresh handle carrying one
// instance of the child class. A child whose protocol is still open by a driver cannot be
// destroyed, as the handle database refuses to remove it.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/uefi/network.h"
#include "tests/fake/bound_protocol.h"
#include "tests/fake/handles.h"

template <typename Child>
class FakeServiceBinding {
 public:
  using Factory = std::function<std::unique_ptr<Child>()>;
  explicit FakeServiceBinding(Factory factory) : factory_(std::move(factory)) {
    bound_.protocol.CreateChild = CreateChildService;
    bound_.protocol.DestroyChild = DestroyChildService;
    bound_.owner = this;
  }
  ~FakeServiceBinding() { EXPECT_TRUE(children_.empty()) << children_.size() << " network children left behind"; }

  EFI_SERVICE_BINDING_PROTOCOL* Protocol() { return &bound_.protocol; }
  size_t ChildCount() const { return children_.size(); }
  size_t ChildrenMade() const { return made_; }
  // The most recent child, for the test's script.
  Child* Last() { return last_; }

 private:
  static EFI_STATUS EFIAPI CreateChildService(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE* handle) {
    auto& me = Bound::From(self);
    if (handle == nullptr) return EFI_INVALID_PARAMETER;
    auto child = me.factory_();
    EFI_HANDLE created = nullptr;
    RETURN_IF_ERROR(FakeHandles::Active().InstallProtocol(&created, &Child::kProtocolGuid, child->Protocol()));
    me.last_ = child.get();
    me.children_[created] = std::move(child);
    ++me.made_;
    *handle = created;
    return EFI_SUCCESS;
  }

  static EFI_STATUS EFIAPI DestroyChildService(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE handle) {
    auto& me = Bound::From(self);
    auto found = me.children_.find(handle);
    if (found == me.children_.end()) return EFI_INVALID_PARAMETER;
    RETURN_IF_ERROR(FakeHandles::Active().UninstallProtocol(handle, &Child::kProtocolGuid, found->second->Protocol()));
    if (me.last_ == found->second.get()) me.last_ = nullptr;
    me.children_.erase(found);
    return EFI_SUCCESS;
  }

  using Bound = BoundProtocol<EFI_SERVICE_BINDING_PROTOCOL, FakeServiceBinding>;
  Bound bound_;
  Factory factory_;
  std::map<EFI_HANDLE, std::unique_ptr<Child>> children_;
  Child* last_ = nullptr;
  size_t made_ = 0;
};
