#pragma once
// A child of a network service binding, opened by driver: created on an interface, released
// (protocol closed, child destroyed) when its owner goes, so every ending gives it back.

#include <utility>

#include "platform/runtime/services.h"
#include "platform/uefi/network.h"

enum class ChildStep { None, Binding, CreateChild, OpenProtocol };

template <typename Protocol>
class NetChild {
 public:
  NetChild() = default;
  NetChild(const NetChild&) = delete;
  NetChild& operator=(const NetChild&) = delete;
  ~NetChild() { IgnoreStatus(Destroy()); }

  // `agent` is the image that opens the child's protocol; the binding sits on `controller`.
  EFI_STATUS Create(EFI_HANDLE controller, EFI_HANDLE agent) {
    IgnoreStatus(Destroy());
    agent_ = agent;
    void* binding = nullptr;
    EFI_STATUS status = gBS->OpenProtocol(controller, &Protocol::kServiceBindingGuid, &binding, agent, controller,
                                          EFI_OPEN_PROTOCOL_GET_PROTOCOL);
    if (EFI_ERROR(status) || binding == nullptr) return Fail(ChildStep::Binding, status);
    binding_ = static_cast<EFI_SERVICE_BINDING_PROTOCOL*>(binding);
    status = binding_->CreateChild(binding_, &child_);
    if (EFI_ERROR(status) || child_ == nullptr) return Fail(ChildStep::CreateChild, status);
    void* protocol = nullptr;
    status = gBS->OpenProtocol(child_, &Protocol::kGuid, &protocol, agent, child_, EFI_OPEN_PROTOCOL_BY_DRIVER);
    if (EFI_ERROR(status) || protocol == nullptr) return Fail(ChildStep::OpenProtocol, status);
    protocol_ = static_cast<Protocol*>(protocol);
    return EFI_SUCCESS;
  }

  // Closes the protocol and destroys the child; the first failure is returned.
  EFI_STATUS Destroy() {
    EFI_STATUS result = EFI_SUCCESS;
    if (protocol_ != nullptr) {
      result = gBS->CloseProtocol(child_, &Protocol::kGuid, agent_, child_);
      protocol_ = nullptr;
    }
    if (child_ != nullptr) {
      const EFI_STATUS destroyed = binding_->DestroyChild(binding_, std::exchange(child_, nullptr));
      if (!EFI_ERROR(result)) result = destroyed;
    }
    binding_ = nullptr;
    return result;
  }

  Protocol* Get() const { return protocol_; }
  Protocol* operator->() const { return protocol_; }
  EFI_HANDLE Handle() const { return child_; }
  ChildStep FailedStep() const { return failedStep_; }

 private:
  EFI_STATUS Fail(ChildStep step, EFI_STATUS status) {
    failedStep_ = step;
    IgnoreStatus(Destroy());
    // A binding or child that comes back empty is as good as a failed load.
    return EFI_ERROR(status) ? status : EFI_LOAD_ERROR;
  }

  EFI_SERVICE_BINDING_PROTOCOL* binding_ = nullptr;
  EFI_HANDLE child_ = nullptr;
  Protocol* protocol_ = nullptr;
  EFI_HANDLE agent_ = nullptr;
  ChildStep failedStep_ = ChildStep::None;
};
