// What the power-on flow and the launcher ask of legacy options.

#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/legacy/legacy_order.h"
#include "engine/core/legacy/stored_variable.h"
#include "platform/runtime/services.h"

EFI_STATUS LegacyBootByPath(const EFI_DEVICE_PATH_PROTOCOL* devicePath) {
  RETURN_IF_ERROR(LocateLegacyBios());
  auto* bbsPath = reinterpret_cast<BBS_BBS_DEVICE_PATH*>(const_cast<EFI_DEVICE_PATH_PROTOCOL*>(devicePath));
  return gLegacyBios->LegacyBoot(gLegacyBios, bbsPath, 0, nullptr);
}

BOOLEAN IsLegacyBootOption(UINT16 optionNumber) {
  const BOOT_OPTION_RECORD* record = FindBootOption(optionNumber);
  return record != nullptr && IsLegacyOption(*record) ? TRUE : FALSE;
}

bool LegacyGroupEnabled(UINT16 optionNumber) {
  const BOOT_OPTION_RECORD* record = FindBootOption(optionNumber);
  if (record == nullptr) return false;
  const StoredVariable stored(kLegacyDevOrderName, kLegacyDevOrderGuid);
  if (!stored.Exists()) return false;
  const std::span<const UINT8> image = stored.Span();
  const auto group = LegacyGroupAt(image, record->LegacyGroupOffset);
  return group && group->entryCount > 0 && !IsDisabledLegacyEntry(LegacyEntryAt(image, *group, 0));
}
