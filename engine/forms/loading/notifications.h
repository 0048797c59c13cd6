#pragma once
// Form sets that drivers publish or remove while setup runs. The HII database's notifications
// are only queued; the UI main loop applies the queue between two of its passes, never while
// a driver callback runs.

#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

inline constexpr UINTN kNotifyNewPackageList = 1;
inline constexpr UINTN kNotifyRemovePackage = 2;
inline constexpr UINTN kNotifyAddPackage = 8;

struct PACKAGE_NOTIFY_NODE {
  UINT64 Handle;
  UINT64 Type;
  UINT8* Package;
  UINT64 ExportSize;
  PACKAGE_NOTIFY_NODE* Older;
  PACKAGE_NOTIFY_NODE* Newer;
};

struct PACKAGE_NOTIFY_QUEUE {
  UINTN Count;
  PACKAGE_NOTIFY_NODE* Oldest;
  PACKAGE_NOTIFY_NODE* Newest;
};

extern PACKAGE_NOTIFY_QUEUE gPackageNotifyQueue;
extern UINT8 gPackagesChanged;
// Set while the text browser's page applies the queue between two of its actions.
extern UINT8 gApplyingPackageNotifications;
extern UINT64 gRebuildHandle;

// The notification function registered with the HII database.
EFI_STATUS EFIAPI OnHiiPackageNotify(UINT8 packageType, const EFI_GUID* packageGuid,
                                     const EFI_HII_PACKAGE_HEADER* package, EFI_HII_HANDLE handle, UINTN notifyType);
// Queues one notification, with a copy of the list's forms for a new or added package.
EFI_STATUS QueuePackageNotification(UINT64 handle, UINT64 type, UINT8* package, UINT64 exportSize);
// Reduces the queue to each handle's net change: one removal, one addition or one rebuild.
EFI_STATUS CoalescePackageNotifications();
// The count of dynamic form sets into "DynamicPageCount", and its cache slot read again.
void WriteDynamicPageCount();
// Applies the coalesced queue to the tables, oldest first, and empties it.
EFI_STATUS ApplyPackageNotifications();
void DiscardPackageNotifications();

EFI_STATUS RegisterPackageNotifications();
void UnregisterPackageNotifications();

EFI_STATUS AddDynamicFormSet(UINT64 handle, UINT8* package, UINT64 exportSize);
EFI_STATUS RemoveDynamicFormSet(UINT64 handle);
void GrowValueCaches(UINT64 handle, UINT32 previousCount);
