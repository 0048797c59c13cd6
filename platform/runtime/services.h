#pragma once
// The firmware's service tables, kept by the image's start-up before any other code runs.
// Over the fake firmware the test fixture sets them.

#include "platform/uefi/system_table.h"

extern EFI_HANDLE gImageHandle;
extern EFI_SYSTEM_TABLE* gST;
extern EFI_BOOT_SERVICES* gBS;
extern EFI_RUNTIME_SERVICES* gRT;

// Keeps the four values; the driver entry calls it first.
void InitializeServices(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE* systemTable);

// Typed protocol look-ups. They answer NULL when the protocol is absent.
template <UefiProtocol Protocol>
Protocol* LocateProtocol() {
  void* interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&Protocol::kGuid, nullptr, &interface))) return nullptr;
  return static_cast<Protocol*>(interface);
}

template <UefiProtocol Protocol>
Protocol* HandleProtocol(EFI_HANDLE handle) {
  void* interface = nullptr;
  if (handle == nullptr || EFI_ERROR(gBS->HandleProtocol(handle, &Protocol::kGuid, &interface))) return nullptr;
  return static_cast<Protocol*>(interface);
}
