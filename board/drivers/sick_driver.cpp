#include "board/drivers/sick_driver.h"

#include "board/drivers/test_devices.h"
#include "board/sick/sick_forms.h"
#include "platform/runtime/services.h"
#include "platform/uefi/device_path.h"

namespace {

struct HealthBinding {
  EFI_DRIVER_HEALTH_PROTOCOL protocol;
  SickDriver* driver;
};
struct NameBinding {
  EFI_COMPONENT_NAME2_PROTOCOL protocol;
  SickDriver* driver;
};

SickDriver gSickDriver;
bool gSickDriverInstalled = false;
HealthBinding gHealth = {};
NameBinding gNames = {};
CHAR8 gNameLanguages[] = "en-US";

// Acpi(PNP0A03,0)/Pci(0x1C,function)/End.
struct DevicePathBytes {
  UINT8 bytes[22];
};
DevicePathBytes gPaths[1 + SickDriver::kChildren];

DevicePathBytes PathFor(UINT8 function) {
  return {{0x02, 0x01, 12, 0, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0, 0x01, 0x01, 6, 0, function, 0x1C, 0x7F, 0xFF, 4, 0}};
}

EFI_STATUS EFIAPI GetHealthStatus(EFI_DRIVER_HEALTH_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child,
                                  EFI_DRIVER_HEALTH_STATUS* status, EFI_DRIVER_HEALTH_HII_MESSAGE** messages,
                                  EFI_HII_HANDLE* form) {
  return reinterpret_cast<HealthBinding*>(self)->driver->GetHealthStatus(controller, child, status, messages, form);
}
EFI_STATUS EFIAPI Repair(EFI_DRIVER_HEALTH_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child,
                         EFI_DRIVER_HEALTH_REPAIR_NOTIFY notify) {
  if (notify != nullptr) IgnoreStatus(notify(0, 1));
  const EFI_STATUS status = reinterpret_cast<HealthBinding*>(self)->driver->Repair(controller, child);
  if (notify != nullptr && !EFI_ERROR(status)) IgnoreStatus(notify(1, 1));
  return status;
}
EFI_STATUS EFIAPI GetDriverName(EFI_COMPONENT_NAME2_PROTOCOL*, const CHAR8*, CHAR16** name) {
  static CHAR16 text[] = u"Board Sick Storage Driver";
  *name = text;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI GetControllerName(EFI_COMPONENT_NAME2_PROTOCOL* self, EFI_HANDLE controller, EFI_HANDLE child,
                                    const CHAR8*, CHAR16** name) {
  return reinterpret_cast<NameBinding*>(self)->driver->ControllerName(controller, child, name);
}

}  // namespace

int SickDriver::IndexOf(EFI_HANDLE controller, EFI_HANDLE child) const {
  if (controller == nullptr || controller != controller_) return -1;
  if (child == nullptr) return 0;
  for (UINTN i = 0; i < kChildren; ++i) {
    if (children_[i] == child) return static_cast<int>(i + 1);
  }
  return -1;
}

EFI_DRIVER_HEALTH_STATUS SickDriver::StateOf(EFI_HANDLE controller, EFI_HANDLE child) const {
  const int index = IndexOf(controller, child);
  return index < 0 ? EfiDriverHealthStatusHealthy : states_[index];
}

EFI_STATUS SickDriver::GetHealthStatus(EFI_HANDLE controller, EFI_HANDLE child, EFI_DRIVER_HEALTH_STATUS* status,
                                       EFI_DRIVER_HEALTH_HII_MESSAGE** messages, EFI_HII_HANDLE* form) {
  if (status == nullptr) return EFI_INVALID_PARAMETER;
  if (messages != nullptr) *messages = nullptr;
  if (form != nullptr) *form = nullptr;
  if (controller == nullptr) {
    // The driver as a whole is as sick as its sickest controller.
    EFI_DRIVER_HEALTH_STATUS worst = EfiDriverHealthStatusHealthy;
    for (const EFI_DRIVER_HEALTH_STATUS state : states_) worst = state > worst ? state : worst;
    *status = worst;
    return EFI_SUCCESS;
  }
  const int index = IndexOf(controller, child);
  if (index < 0) return EFI_UNSUPPORTED;
  *status = states_[index];
  if (states_[index] == EfiDriverHealthStatusConfigurationRequired && form != nullptr) *form = forms_;
  if (index == 0 && repaired_ && messages != nullptr && repairedMessage_ != 0) {
    auto* list = static_cast<EFI_DRIVER_HEALTH_HII_MESSAGE*>(nullptr);
    if (!EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, 2 * sizeof(EFI_DRIVER_HEALTH_HII_MESSAGE),
                                     reinterpret_cast<void**>(&list)))) {
      list[0] = {strings_, repairedMessage_, 1};
      list[1] = {nullptr, 0, 0};
      *messages = list;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS SickDriver::Repair(EFI_HANDLE controller, EFI_HANDLE child) {
  const int index = IndexOf(controller, child);
  if (index < 0) return EFI_UNSUPPORTED;
  if (states_[index] != EfiDriverHealthStatusRepairRequired) return EFI_SUCCESS;
  ++repairs_;
  states_[index] = EfiDriverHealthStatusHealthy;
  repaired_ = index == 0 || repaired_;
  return EFI_SUCCESS;
}

EFI_STATUS SickDriver::ControllerName(EFI_HANDLE controller, EFI_HANDLE child, CHAR16** name) const {
  static CHAR16 controllerName[] = u"Sick Controller";
  static CHAR16 childNames[kChildren][16] = {u"Sick Child 1", u"Sick Child 2"};
  const int index = IndexOf(controller, child);
  if (index < 0) return EFI_UNSUPPORTED;
  *name = index == 0 ? controllerName : childNames[index - 1];
  return EFI_SUCCESS;
}

EFI_STATUS SickDriver::Install(EFI_HII_HANDLE strings) {
  strings_ = strings;
  repaired_ = false;
  repairs_ = 0;
  states_[0] = EfiDriverHealthStatusRepairRequired;
  states_[1] = EfiDriverHealthStatusConfigurationRequired;
  states_[2] = EfiDriverHealthStatusRebootRequired;
  repairedMessage_ = 0;
  if (auto* hiiString = LocateProtocol<EFI_HII_STRING_PROTOCOL>(); hiiString != nullptr && strings != nullptr) {
    if (EFI_ERROR(hiiString->NewString(hiiString, strings, &repairedMessage_, "en-US", nullptr,
                                       u"The controller was repaired.", nullptr))) {
      repairedMessage_ = 0;
    }
  }
  gHealth = {{::GetHealthStatus, ::Repair}, this};
  gNames = {{GetDriverName, GetControllerName, gNameLanguages}, this};
  driver_ = controller_ = nullptr;
  RETURN_IF_ERROR(gBS->InstallMultipleProtocolInterfaces(&driver_, &EFI_DRIVER_HEALTH_PROTOCOL::kGuid,
                                                         &gHealth.protocol, &EFI_COMPONENT_NAME2_PROTOCOL::kGuid,
                                                         &gNames.protocol, nullptr));
  forms_ = nullptr;
  if (auto* database = LocateProtocol<EFI_HII_DATABASE_PROTOCOL>(); database != nullptr) {
    const auto* list = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(sick_forms::kPackageList);
    if (EFI_ERROR(database->NewPackageList(database, list, driver_, &forms_))) forms_ = nullptr;
  }
  gPaths[0] = PathFor(0);
  RETURN_IF_ERROR(gBS->InstallMultipleProtocolInterfaces(&controller_, &EFI_DEVICE_PATH_PROTOCOL::kGuid,
                                                         gPaths[0].bytes, &kSickControllerGuid, &marker_, nullptr));
  void* interface = nullptr;
  RETURN_IF_ERROR(gBS->OpenProtocol(controller_, &kSickControllerGuid, &interface, driver_, controller_,
                                    EFI_OPEN_PROTOCOL_BY_DRIVER));
  for (UINTN i = 0; i < kChildren; ++i) {
    children_[i] = nullptr;
    gPaths[i + 1] = PathFor(static_cast<UINT8>(i + 1));
    RETURN_IF_ERROR(gBS->InstallMultipleProtocolInterfaces(
        &children_[i], &EFI_DEVICE_PATH_PROTOCOL::kGuid, gPaths[i + 1].bytes, &kSickControllerGuid, &marker_, nullptr));
    RETURN_IF_ERROR(gBS->OpenProtocol(controller_, &kSickControllerGuid, &interface, driver_, children_[i],
                                      EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));
  }
  return EFI_SUCCESS;
}

EFI_STATUS InstallSickDriver(EFI_HII_HANDLE strings) {
  if (ReadBoardTestDevices().SickDriver == 0) return EFI_NOT_STARTED;
  RETURN_IF_ERROR(gSickDriver.Install(strings));
  gSickDriverInstalled = true;
  return EFI_SUCCESS;
}

SickDriver* InstalledSickDriver() { return gSickDriverInstalled ? &gSickDriver : nullptr; }

EFI_STATUS WriteHealthDriverCount() {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_DRIVER_HEALTH_PROTOCOL::kGuid, nullptr, &count, &handles))) {
    count = 0;
  }
  if (handles != nullptr) IgnoreStatus(gBS->FreePool(handles));
  // The setup pages make one driver-health link for each driver the count names: none, none.
  const UINT16 value = static_cast<UINT16>(count > 0xFFFE ? 0xFFFE : count);
  return gRT->SetVariable(u"HealthDriverList", &kHealthDriverListGuid, 0x7, sizeof(value), &value);
}
