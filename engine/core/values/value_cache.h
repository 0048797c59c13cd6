#pragma once
// The value caches: one buffer per variable slot with the values being edited, the two
// default sets and the values as first read. Questions read and write only here; saving
// writes the caches to their stores.

#include "engine/forms/tables/records.h"
#include "platform/protocols/setup_services.h"
#include "platform/uefi/types.h"

// An array of entries (the records that the setup services lend out) indexed by slot, with its
// length.
struct VALUE_CACHE {
  VALUE_CACHE_ENTRY* Entries = nullptr;
  UINT32 Count = 0;

  explicit operator bool() const { return Entries != nullptr; }
  VALUE_CACHE_ENTRY* Entry(UINT32 slot) const { return slot < Count ? &Entries[slot] : nullptr; }
};

extern VALUE_CACHE gCurrentValues;
extern VALUE_CACHE gStandardDefaults;
extern VALUE_CACHE gManufacturingDefaults;
extern VALUE_CACHE gLoadedValues;
// Slot 1's bytes as stored when the defaults were loaded; discarding restores them.
extern VALUE_CACHE_ENTRY gStoredPlatformLanguage;

// Set once the current-values buffers were handed to other drivers (the setup services):
// from then on a rebuild leaves the old buffers allocated, since those drivers may still hold
// pointers into them.
extern BOOLEAN gCacheBuffersLent;

// The option number that stands for "Disabled" in the orders; the boot option lists set it.
extern UINT16 gFreeBootOptionNumber;

extern UINT8 gValuesChanged;
extern UINT8 gResetRequired;
extern UINT8 gInDriverCallback;
extern UINT8 gInConfigRequest;

// Slots whose meaning is fixed, and the spare ones between them.
namespace slot {
// The forms' main variable: "Setup", where a form set's own variable of that name goes.
inline constexpr UINT32 kSetup = 0;
inline constexpr UINT32 kPlatformLanguage = 1;
inline constexpr UINT32 kBootTimeout = 2;
inline constexpr UINT32 kUserDefaults = 3;
// The form-set list: a count, then one entry for each form set that a page may link to.
inline constexpr UINT32 kFormSetList = 4;
inline constexpr UINT32 kPasswords = 5;
inline constexpr UINT32 kDriveSecurity = 6;
inline constexpr UINT32 kBootOrder = 7;
inline constexpr UINT32 kLegacyDevOrder = 8;
// The questions whose chosen option is a boot or driver option to delete, and the other slot
// of each pair, which a form may use for a second such question.
inline constexpr UINT32 kDeleteBootOption = 9;
inline constexpr UINT32 kDeleteBootOptionPair = 10;
// The boot option list, the boot menu's list and the driver option list (22): each holds the
// count of its entries, and the questions that list options read them from here.
inline constexpr UINT32 kBootOptionCount = 11;
inline constexpr UINT32 kBootMenuCount = 12;
// The device count of the legacy option whose group the pages edit.
inline constexpr UINT32 kLegacyDeviceCount = 15;
// The number of dynamic form sets that parsed; its variable is re-read whenever it is written.
inline constexpr UINT32 kDynamicPageCount = 18;
inline constexpr UINT32 kDriverOptionCount = 22;
inline constexpr UINT32 kDriverOrder = 23;
inline constexpr UINT32 kDeleteDriverOptionPair = 24;
inline constexpr UINT32 kDeleteDriverOption = 25;
// Slots with no content of the engine's, kept with the list slots around them (as 13 and 14
// are between the boot lists): 17 to 20 around the dynamic page count, and 26 to 30 after the
// driver options marked for deletion. A board places variables of its own there.
inline constexpr UINT32 kFirstSpareCountSlot = 17;
inline constexpr UINT32 kLastSpareCountSlot = 20;
inline constexpr UINT32 kLastSpareDriverListSlot = 30;
// Nor do 47 to 54, which are plain EFI variables by their number, as 1 to 15 and 22 to 25 are.
inline constexpr UINT32 kFirstBoardEfiSlot = 47;
inline constexpr UINT32 kLastBoardEfiSlot = 54;

// Consecutive slots, both ends included.
struct Range {
  UINT32 First;
  UINT32 Last;
  constexpr bool Contains(UINT32 slot) const { return slot >= First && slot <= Last; }
};
}  // namespace slot

// The two 40-byte password fields at the front of slot 5, never replaced by defaults.
inline constexpr UINTN kPasswordFieldsSize = 80;
inline constexpr UINTN kPasswordVariableSize = 81;
inline constexpr UINT32 kResetRequestVarStoreId = 0xF017;

enum class CacheAccess : UINT8 { Read = 0, Write = 1 };

// The store behind a slot: an EFI variable read with GetVariable, else configuration routing.
BOOLEAN IsDirectEfiVariable(UINT32 slot, const VARIABLE_RECORD* variable);
// A control whose built-in defaults go into the caches: not the language or the orders, with
// a default size and an opcode.
bool HasStorableDefault(const CONTROL_RECORD& control);

EFI_STATUS AccessCacheBytes(CacheAccess mode, VALUE_CACHE& cache, UINT32 slot, UINTN offset, UINTN size, void* buffer);
void* ReadVariableByIndex(UINT32 slot, UINTN* size);
EFI_STATUS WriteVariableByIndex(UINT32 slot, const void* data, UINTN size);
void ReloadCacheEntry(VALUE_CACHE_ENTRY* entry, UINT32 slot);
void ReloadVariable(UINT32 slot);

EFI_STATUS CloneLoadedValues(VALUE_CACHE* out);
void FreeLoadedValues();
void FreeValueCache(VALUE_CACHE* cache);
EFI_STATUS BuildVariableCache(const VALUE_CACHE* defaults);

EFI_STATUS ReadCachedValue(UINT32 slot, UINTN offset, UINTN size, void* buffer, BOOLEAN fromDefaults);
EFI_STATUS WriteCachedValue(UINT32 slot, UINTN offset, UINTN size, const void* data);
EFI_STATUS WriteCachedValueSilently(UINT32 slot, UINTN offset, UINTN size, const void* data);
EFI_STATUS ConvertValueForStore(UINT32 slot, UINTN* offset, UINTN* size, const void* value, void** converted);
EFI_STATUS LanguageCodeToIndex(UINT32 slot, UINTN offset, UINTN size, void* buffer);

void* GetCachedVariableCopy(UINT32 slot, UINTN* size);
void* ReadVariableCachedFirst(UINT32 slot, UINTN* size);
VARIABLE_RECORD* FindResetRequestVariable(UINT32* slot);

void SaveUserDefaults();
void RestoreUserDefaults();

EFI_STATUS LoadNvarDefaults();
struct NVAR_STORE;
void LoadDefaultFromNvarStore(UINT32 slot, const NVAR_STORE* store, VALUE_CACHE_ENTRY* entry);
EFI_STATUS LoadDefaultsCaches();

// The store operations of slots that go through configuration routing; provided by the
// configuration-string module.
EFI_STATUS ExtractVarStoreConfig(const VARIABLE_RECORD* variable, void** buffer, UINTN offset, UINTN width);
EFI_STATUS SaveVarstoreViaConfigRouting(const VARIABLE_RECORD* variable, const void* bytes, UINTN size);
