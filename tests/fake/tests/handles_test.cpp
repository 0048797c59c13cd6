// The handle database: installs, notifications with their registration keys, open records
// and device-path look-ups, which every protocol-finding path of the product depends on.

#include <gtest/gtest-spi.h>

#include <algorithm>
#include <vector>

#include "platform/runtime/services.h"
#include "tests/fake/device_paths.h"
#include "tests/fake/firmware_test.h"

namespace {

// Interfaces installed under these two GUIDs are addresses of plain ints or null, so the tests
// compare pointers and never call through them.
constexpr EFI_GUID kWidget = {0xAA, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr EFI_GUID kGadget = {0xBB, 0x2, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

class HandlesTest : public FirmwareTest {
 protected:
  // The context must be the address of an int that outlives the event; each notification adds one
  // to it.
  static void EFIAPI Count(EFI_EVENT, void* context) { ++*static_cast<int*>(context); }
};

TEST_F(HandlesTest, NotifyReturnsEachNewHandleOnceThroughItsRegistration) {
  int notified = 0;
  EFI_EVENT event = nullptr;
  // The function runs at TPL_CALLBACK, above the level of the test body, so the counter is already
  // up to date when the install call that signals the event returns.
  ASSERT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Count, &notified, &event), EFI_SUCCESS);
  void* registration = nullptr;
  ASSERT_EQ(gBS->RegisterProtocolNotify(&kWidget, event, &registration), EFI_SUCCESS);

  int first = 1, second = 2;
  EFI_HANDLE a = nullptr, b = nullptr;
  // A null handle on entry asks for a new one, which is written back, so a and b end up as two
  // separate handles carrying Widget.
  ASSERT_EQ(gBS->InstallProtocolInterface(&a, &kWidget, EFI_NATIVE_INTERFACE, &first), EFI_SUCCESS);
  ASSERT_EQ(gBS->InstallProtocolInterface(&b, &kWidget, EFI_NATIVE_INTERFACE, &second), EFI_SUCCESS);
  EXPECT_EQ(notified, 2);

  EFI_HANDLE found = nullptr;
  UINTN size = sizeof(found);
  // The registration keeps its own position among the handles installed since it was made. This
  // call takes a, the oldest one not yet reported, and moves past it.
  ASSERT_EQ(gBS->LocateHandle(ByRegisterNotify, nullptr, registration, &size, &found), EFI_SUCCESS);
  EXPECT_EQ(found, a);
  void* interface = nullptr;
  // Look-ups by handle and by interface share that position: a is already used up, so this one
  // yields the interface of b, and the next finds nothing and clears the output pointer.
  ASSERT_EQ(gBS->LocateProtocol(&kWidget, registration, &interface), EFI_SUCCESS);
  EXPECT_EQ(interface, &second);
  EXPECT_EQ(gBS->LocateProtocol(&kWidget, registration, &interface), EFI_NOT_FOUND);
  EXPECT_EQ(interface, nullptr);

  // A NULL interface (a signal GUID) wakes the listeners too, and leaves no handle behind.
  const size_t handles = firmware_.Handles().HandleCount();
  EFI_HANDLE signal = nullptr;
  // The count goes from 2 to 3 here even though there is no interface to hand out.
  ASSERT_EQ(gBS->InstallProtocolInterface(&signal, &kWidget, EFI_NATIVE_INTERFACE, nullptr), EFI_SUCCESS);
  // The interface passed must match the installed one, here null. Widget was the only protocol on
  // the handle, so removing it removes the handle and the total falls back to what it was.
  ASSERT_EQ(gBS->UninstallProtocolInterface(signal, &kWidget, nullptr), EFI_SUCCESS);
  EXPECT_EQ(notified, 3);
  EXPECT_EQ(firmware_.Handles().HandleCount(), handles);
  // The handle vanished before the registration was asked about it, so it is skipped instead of
  // being returned stale.
  EXPECT_EQ(gBS->LocateProtocol(&kWidget, registration, &interface), EFI_NOT_FOUND);

  // Closing the event ends the registration.
  ASSERT_EQ(gBS->CloseEvent(event), EFI_SUCCESS);
  // The key itself is refused now. That differs from a live registration with nothing new, which
  // answers EFI_NOT_FOUND as above.
  EXPECT_EQ(gBS->LocateHandle(ByRegisterNotify, nullptr, registration, &size, &found), EFI_INVALID_PARAMETER);
  ASSERT_EQ(gBS->UninstallProtocolInterface(a, &kWidget, &first), EFI_SUCCESS);
  ASSERT_EQ(gBS->UninstallProtocolInterface(b, &kWidget, &second), EFI_SUCCESS);
  EXPECT_FALSE(firmware_.Handles().IsHandle(a));
}

TEST_F(HandlesTest, MultipleInstallsAreAllOrNothing) {
  int widget = 0, gadget = 0;
  EFI_HANDLE handle = nullptr;
  // The arguments are pairs of GUID and interface ended by a null. The first pair creates the
  // handle and the second is added to it.
  ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&handle, &kWidget, &widget, &kGadget, &gadget, nullptr),
            EFI_SUCCESS);
  EFI_GUID** protocols = nullptr;
  UINTN count = 0;
  // The array comes from the pool and belongs to the caller, but the GUIDs it points to do not, so
  // only the array is freed.
  ASSERT_EQ(gBS->ProtocolsPerHandle(handle, &protocols, &count), EFI_SUCCESS);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(*protocols[0], kWidget);
  EXPECT_EQ(*protocols[1], kGadget);
  ASSERT_EQ(gBS->FreePool(protocols), EFI_SUCCESS);

  // A second install of Widget on the same handle fails and takes Gadget2 back out with it.
  int other = 0;
  constexpr EFI_GUID kGadget2 = {0xCC, 0x3, 0x3, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Gadget2 is listed first so that it is already installed when Widget fails; with the order
  // swapped there would be nothing to roll back.
  EXPECT_EQ(gBS->InstallMultipleProtocolInterfaces(&handle, &kGadget2, &other, &kWidget, &other, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_FALSE(firmware_.Handles().InterfaceOf(handle, kGadget2));

  // Uninstalling with one wrong interface restores the ones already removed.
  EXPECT_EQ(gBS->UninstallMultipleProtocolInterfaces(handle, &kWidget, &widget, &kGadget, &other, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(firmware_.Handles().InterfaceOf(handle, kWidget), &widget);
  ASSERT_EQ(gBS->UninstallMultipleProtocolInterfaces(handle, &kWidget, &widget, &kGadget, &gadget, nullptr),
            EFI_SUCCESS);
  EXPECT_FALSE(firmware_.Handles().IsHandle(handle));
}

TEST_F(HandlesTest, OpenRecordsCountAndGuardDriverOpens) {
  int widget = 0;
  EFI_HANDLE controller = nullptr;
  EFI_HANDLE agent = nullptr, rival = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&controller, &kWidget, EFI_NATIVE_INTERFACE, &widget), EFI_SUCCESS);
  // The agents only need to be valid handles, so a null interface under Gadget is enough to create
  // them.
  ASSERT_EQ(gBS->InstallProtocolInterface(&agent, &kGadget, EFI_NATIVE_INTERFACE, nullptr), EFI_SUCCESS);
  ASSERT_EQ(gBS->InstallProtocolInterface(&rival, &kGadget, EFI_NATIVE_INTERFACE, nullptr), EFI_SUCCESS);

  void* interface = nullptr;
  // Two opens with the same agent, controller and attributes share one record, whose OpenCount
  // rises to 2.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(gBS->OpenProtocol(controller, &kWidget, &interface, agent, nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL),
              EFI_SUCCESS);
  }
  // An open by driver names the controller being managed, here the same handle that carries the
  // protocol.
  ASSERT_EQ(gBS->OpenProtocol(controller, &kWidget, &interface, agent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER),
            EFI_SUCCESS);
  // The refusal depends on who asks: the agent that already holds the driver open is told it has
  // started, while another agent is denied access.
  EXPECT_EQ(gBS->OpenProtocol(controller, &kWidget, &interface, agent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER),
            EFI_ALREADY_STARTED);
  EXPECT_EQ(gBS->OpenProtocol(controller, &kWidget, &interface, rival, controller, EFI_OPEN_PROTOCOL_BY_DRIVER),
            EFI_ACCESS_DENIED);
  // Gadget exists on agent and rival but not on controller, and only the handle asked about
  // counts.
  EXPECT_EQ(gBS->OpenProtocol(controller, &kGadget, &interface, agent, nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL),
            EFI_UNSUPPORTED);

  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY* entries = nullptr;
  UINTN count = 0;
  ASSERT_EQ(gBS->OpenProtocolInformation(controller, &kWidget, &entries, &count), EFI_SUCCESS);
  // Five opens of Widget were tried and two records exist: the pair of GET_PROTOCOL opens merged
  // into one, and the single successful driver open. The refused opens left nothing behind.
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(entries[0].OpenCount, 2u);
  EXPECT_EQ(entries[0].Attributes, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  EXPECT_EQ(entries[1].ControllerHandle, controller);
  ASSERT_EQ(gBS->FreePool(entries), EFI_SUCCESS);

  // A driver's open keeps the interface installed until it is closed.
  EXPECT_EQ(gBS->UninstallProtocolInterface(controller, &kWidget, &widget), EFI_ACCESS_DENIED);
  ASSERT_EQ(gBS->CloseProtocol(controller, &kWidget, agent, controller), EFI_SUCCESS);
  // The GET_PROTOCOL record of the same agent is still there, but it was made with a null
  // controller and so does not match this close.
  EXPECT_EQ(gBS->CloseProtocol(controller, &kWidget, agent, controller), EFI_NOT_FOUND);
  // The GET_PROTOCOL opens were never closed, yet the uninstall succeeds: only the driver's open
  // stood in its way.
  ASSERT_EQ(gBS->UninstallProtocolInterface(controller, &kWidget, &widget), EFI_SUCCESS);
}

TEST_F(HandlesTest, LocateDevicePathFindsTheLongestWholeNodePrefix) {
  constexpr EFI_GUID kVolume = {0x10, 0, 0, {0}};
  constexpr EFI_GUID kFile = {0x20, 0, 0, {0}};
  // The request is one file node longer than the longer installed path, so both installed paths
  // are prefixes of it and neither equals it.
  DevicePathBuilder volume, longer, request;
  volume.FirmwareVolume(kVolume).End();
  longer.FirmwareVolume(kVolume).FirmwareFile(kFile).End();
  request.FirmwareVolume(kVolume).FirmwareFile(kFile).FirmwareFile(kFile).End();
  int marker = 0;
  EFI_HANDLE short_ = nullptr, long_ = nullptr;
  ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&short_, &EFI_DEVICE_PATH_PROTOCOL::kGuid, volume.Data(), &kWidget,
                                                   &marker, nullptr),
            EFI_SUCCESS);
  ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&long_, &EFI_DEVICE_PATH_PROTOCOL::kGuid, longer.Data(), &kWidget,
                                                   &marker, nullptr),
            EFI_SUCCESS);
  // The same path twice is refused.
  EFI_HANDLE duplicate = nullptr;
  // The refusal holds for a brand-new handle as well, and its status differs from that for a
  // protocol installed twice on one handle, which is EFI_INVALID_PARAMETER.
  EXPECT_EQ(
      gBS->InstallMultipleProtocolInterfaces(&duplicate, &EFI_DEVICE_PATH_PROTOCOL::kGuid, volume.Data(), nullptr),
      EFI_ALREADY_STARTED);

  // The look-up moves this pointer forward, so it is a separate variable and request keeps the
  // start of the path.
  EFI_DEVICE_PATH_PROTOCOL* path = request.Data();
  EFI_HANDLE device = nullptr;
  ASSERT_EQ(gBS->LocateDevicePath(&kWidget, &path, &device), EFI_SUCCESS);
  EXPECT_EQ(device, long_);
  // Both nodes matched are 20 bytes, a 4-byte header and a 16-byte GUID, so the pointer now stands
  // 40 bytes in, on the second file node.
  EXPECT_EQ(reinterpret_cast<UINT8*>(path) - request.Bytes().data(), 40);
  // The last call left path on the unmatched rest, so it must be set back to the start. No handle
  // with a device path carries Gadget, hence no match.
  path = request.Data();
  EXPECT_EQ(gBS->LocateDevicePath(&kGadget, &path, &device), EFI_NOT_FOUND);

  for (EFI_HANDLE handle : {short_, long_}) {
    // An uninstall needs the exact pointer that was installed, so it is read back from the
    // database for each handle.
    const auto* pathOf = *firmware_.Handles().InterfaceOf(handle, EFI_DEVICE_PATH_PROTOCOL::kGuid);
    ASSERT_EQ(gBS->UninstallMultipleProtocolInterfaces(handle, &EFI_DEVICE_PATH_PROTOCOL::kGuid, pathOf, &kWidget,
                                                       &marker, nullptr),
              EFI_SUCCESS);
  }
}

TEST_F(HandlesTest, LocateHandleReportsTheSizeItNeeds) {
  UINTN size = 0;
  // A size of 0 with a null buffer is the usual way to ask for the size. One handle carries the
  // HII database, so room for one handle is reported.
  EXPECT_EQ(gBS->LocateHandle(ByProtocol, &EFI_HII_DATABASE_PROTOCOL::kGuid, nullptr, &size, nullptr),
            EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, sizeof(EFI_HANDLE));
  // The absence of any match is reported before the null buffer matters, although size is no
  // longer 0.
  EXPECT_EQ(gBS->LocateHandle(ByProtocol, &kWidget, nullptr, &size, nullptr), EFI_NOT_FOUND);
  EFI_HANDLE* buffer = nullptr;
  UINTN count = 0;
  // AllHandles needs neither protocol nor key. The buffer is allocated for the caller, who has to
  // free it.
  ASSERT_EQ(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &count, &buffer), EFI_SUCCESS);
  EXPECT_EQ(count, firmware_.Handles().HandleCount());
  EXPECT_NE(std::find(buffer, buffer + count, gImageHandle), buffer + count);
  ASSERT_EQ(gBS->FreePool(buffer), EFI_SUCCESS);
}

}  // namespace
