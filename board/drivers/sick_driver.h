#pragma once
// A storage driver that reports a sick controller through driver health, for the setup
// driver's health pages: the controller needs a repair (after which it reports what was
// done), its first child asks to be configured and names its configuration form, and its
// second needs a reboot.

#include "platform/uefi/component_name.h"
#include "platform/uefi/driver_health.h"
#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

// The protocol that the sick controller and its children carry, opened by the driver.
inline constexpr EFI_GUID kSickControllerGuid = {
    0x7D3C2A91, 0x5E48, 0x4B0F, {0x9A, 0x66, 0x21, 0xC4, 0x0B, 0x8E, 0x35, 0xD7}};

class SickDriver {
 public:
  static constexpr UINTN kChildren = 2;

  // Installs the driver, the controller and its children; messages go into `strings`.
  EFI_STATUS Install(EFI_HII_HANDLE strings);

  EFI_HANDLE DriverHandle() const { return driver_; }
  EFI_HANDLE Controller() const { return controller_; }
  EFI_HANDLE Child(UINTN index) const { return children_[index]; }
  EFI_DRIVER_HEALTH_STATUS StateOf(EFI_HANDLE controller, EFI_HANDLE child) const;
  UINTN Repairs() const { return repairs_; }
  // The form set that the child needing configuration names; none when HII refused it.
  EFI_HII_HANDLE ConfigurationForms() const { return forms_; }

  EFI_STATUS GetHealthStatus(EFI_HANDLE controller, EFI_HANDLE child, EFI_DRIVER_HEALTH_STATUS* status,
                             EFI_DRIVER_HEALTH_HII_MESSAGE** messages, EFI_HII_HANDLE* form);
  EFI_STATUS Repair(EFI_HANDLE controller, EFI_HANDLE child);
  EFI_STATUS ControllerName(EFI_HANDLE controller, EFI_HANDLE child, CHAR16** name) const;

 private:
  // -1 for a handle that the driver does not manage, 0 the controller, 1.. a child.
  int IndexOf(EFI_HANDLE controller, EFI_HANDLE child) const;

  EFI_HANDLE driver_ = nullptr;
  EFI_HANDLE controller_ = nullptr;
  EFI_HANDLE children_[kChildren] = {};
  EFI_DRIVER_HEALTH_STATUS states_[1 + kChildren] = {};
  EFI_HII_HANDLE strings_ = nullptr;
  EFI_HII_HANDLE forms_ = nullptr;
  EFI_STRING_ID repairedMessage_ = 0;
  bool repaired_ = false;
  UINTN repairs_ = 0;
  UINT8 marker_ = 0;
};

// The setup page links to the driver health list through "HealthDriverList": the number of
// drivers that report health, or 0xFFFF, which hides the link, when there is none.
inline constexpr EFI_GUID kHealthDriverListGuid = {
    0x9C1F4B2E, 0x6D3A, 0x4E85, {0xA7, 0xC0, 0x1B, 0x2D, 0x3E, 0x4F, 0x5A, 0x67}};
EFI_STATUS WriteHealthDriverCount();

// Installs the driver when "BoardTestDevices" asks for it.
EFI_STATUS InstallSickDriver(EFI_HII_HANDLE strings);
SickDriver* InstalledSickDriver();
