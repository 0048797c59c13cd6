#pragma once
// The settings being edited after a profile was loaded. A serializer may apply a profile to
// the variable stores rather than to setup's caches; setup would then go on showing, and on
// saving write back, the values from before the load. So the caches are kept as they were
// before the serializer ran, and afterwards every variable the serializer did not change in
// its cache is read again from its store.

#include "platform/uefi/types.h"

class CSettingsSnapshot {
 public:
  // Copies every cached variable as it is now.
  CSettingsSnapshot();
  ~CSettingsSnapshot();
  CSettingsSnapshot(const CSettingsSnapshot&) = delete;
  CSettingsSnapshot& operator=(const CSettingsSnapshot&) = delete;

  // Reads again from its store each variable whose cache still holds the copied bytes, and
  // has every engine page refreshed. Answers how many were read again.
  UINT32 ReloadUnchanged();

 private:
  struct Copy {
    void* bytes;
    UINTN size;
  };
  Copy* copies_ = nullptr;
  UINT32 count_ = 0;
};
