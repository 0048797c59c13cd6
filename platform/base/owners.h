#pragma once
// Owners of firmware resources: each releases its resource in its destructor, so a request
// has one ending that gives everything back on every path.

#include <utility>

#include "platform/runtime/services.h"
#include "platform/uefi/file.h"

// A pool buffer. `Release()` hands it on to a caller who frees it itself.
template <typename T = void>
class PoolPtr {
 public:
  PoolPtr() = default;
  explicit PoolPtr(T* pointer) : pointer_(pointer) {}
  PoolPtr(const PoolPtr&) = delete;
  PoolPtr& operator=(const PoolPtr&) = delete;
  PoolPtr(PoolPtr&& other) noexcept : pointer_(other.Release()) {}
  PoolPtr& operator=(PoolPtr&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~PoolPtr() { Reset(); }

  T* Get() const { return pointer_; }
  T* Release() { return std::exchange(pointer_, nullptr); }
  // For service calls that return a new pool buffer through T**.
  T** Out() {
    Reset();
    return &pointer_;
  }
  void Reset(T* pointer = nullptr) {
    if (pointer_ != nullptr) IgnoreStatus(gBS->FreePool(const_cast<void*>(static_cast<const void*>(pointer_))));
    pointer_ = pointer;
  }
  explicit operator bool() const { return pointer_ != nullptr; }
  T* operator->() const { return pointer_; }

 private:
  T* pointer_ = nullptr;
};

// An event that is closed when its owner goes.
class EventOwner {
 public:
  EventOwner() = default;
  explicit EventOwner(EFI_EVENT event) : event_(event) {}
  EventOwner(const EventOwner&) = delete;
  EventOwner& operator=(const EventOwner&) = delete;
  EventOwner(EventOwner&& other) noexcept : event_(std::exchange(other.event_, nullptr)) {}
  EventOwner& operator=(EventOwner&& other) noexcept {
    Reset(std::exchange(other.event_, nullptr));
    return *this;
  }
  ~EventOwner() { Reset(); }

  EFI_EVENT Get() const { return event_; }
  EFI_EVENT* Out() {
    Reset();
    return &event_;
  }
  void Reset(EFI_EVENT event = nullptr) {
    if (event_ != nullptr) IgnoreStatus(gBS->CloseEvent(event_));
    event_ = event;
  }
  explicit operator bool() const { return event_ != nullptr; }

 private:
  EFI_EVENT event_ = nullptr;
};

// An open file or directory of a simple file system.
class FileOwner {
 public:
  FileOwner() = default;
  explicit FileOwner(EFI_FILE_PROTOCOL* file) : file_(file) {}
  FileOwner(const FileOwner&) = delete;
  FileOwner& operator=(const FileOwner&) = delete;
  FileOwner(FileOwner&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
  FileOwner& operator=(FileOwner&& other) noexcept {
    Reset(std::exchange(other.file_, nullptr));
    return *this;
  }
  ~FileOwner() { Reset(); }

  EFI_FILE_PROTOCOL* Get() const { return file_; }
  EFI_FILE_PROTOCOL* operator->() const { return file_; }
  EFI_FILE_PROTOCOL** Out() {
    Reset();
    return &file_;
  }
  void Reset(EFI_FILE_PROTOCOL* file = nullptr) {
    if (file_ != nullptr) IgnoreStatus(file_->Close(file_));
    file_ = file;
  }
  explicit operator bool() const { return file_ != nullptr; }

 private:
  EFI_FILE_PROTOCOL* file_ = nullptr;
};
