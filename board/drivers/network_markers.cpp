#include "board/drivers/network_markers.h"

#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "platform/uefi/managed_network.h"

namespace {

// Nobody calls into the marker: only its presence on a card's handle counts.
UINT8 gMarker;

}  // namespace

EFI_STATUS MarkNetworkCards() {
  UINTN count = 0;
  PoolPtr<EFI_HANDLE> cards;
  RETURN_IF_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_MANAGED_NETWORK_PROTOCOL::kServiceBindingGuid, nullptr,
                                          &count, cards.Out()));
  EFI_STATUS result = EFI_SUCCESS;
  for (UINTN i = 0; i < count; ++i) {
    EFI_HANDLE card = cards.Get()[i];
    void* present = nullptr;
    if (!EFI_ERROR(gBS->HandleProtocol(card, &kIp4ConfigProtocolGuid, &present))) continue;
    const EFI_STATUS status =
        gBS->InstallProtocolInterface(&card, &kIp4ConfigProtocolGuid, EFI_NATIVE_INTERFACE, &gMarker);
    if (EFI_ERROR(status)) result = status;
  }
  return result;
}
