#pragma once
// Controls that the setup data generated once per item of a run-time list (boot options,
// drives, drivers, languages): each is hidden by a suppress condition that compares a list
// variable with the item's index. The variable's GUID names its entry in the setup data's
// special-variable list, which says what the list is.

#include "engine/forms/tables/records.h"
#include "platform/uefi/types.h"

// One entry of the special-variable list (stored in the setup data).
struct SPECIAL_GUID_RECORD {
  EFI_GUID Guid;
  // With SPECIAL_FLAG_TRY_EACH_PATH: application paths separated by '|'.
  CHAR16 Text[40];
  UINT32 Flags;
  UINT32 Kind;
};
static_assert(sizeof(SPECIAL_GUID_RECORD) == 104);
static_assert(offsetof(SPECIAL_GUID_RECORD, Text) == 16 && offsetof(SPECIAL_GUID_RECORD, Flags) == 96);
static_assert(offsetof(SPECIAL_GUID_RECORD, Kind) == 100);

inline constexpr UINT32 SPECIAL_FLAG_RUN_ACTION = 0x1;
inline constexpr UINT32 SPECIAL_FLAG_LAUNCH = 0x2;
inline constexpr UINT32 SPECIAL_FLAG_TRY_EACH_PATH = 0x4;
inline constexpr UINT32 SPECIAL_FLAG_NOTIFY_DRIVER = 0x8;

enum SPECIAL_KIND : UINT32 {
  SPECIAL_KIND_BOOT_OVERRIDE = 1,
  SPECIAL_KIND_EXIT_ITEMS = 2,
  SPECIAL_KIND_NOTIFY_DRIVER = 3,
  SPECIAL_KIND_LANGUAGE = 5,
  SPECIAL_KIND_LEGACY_GROUP = 7,
  SPECIAL_KIND_HDD_SECURITY = 8,
  SPECIAL_KIND_HEALTH_DRIVER = 16,
  SPECIAL_KIND_HEALTH_CONTROLLER = 17,
  SPECIAL_KIND_DRIVER_ORDER = 18,
};

// The control's index as a list item when it stands for one item; kSpecialListTemplate for the
// control that stands for the whole list.
inline constexpr UINT16 kSpecialListTemplate = 0xFFFF;
inline constexpr UINT16 kNotSpecial = 0xFFFE;
// The size of one choice that ExtendControlOpcodes makes room for.
inline constexpr UINTN kExtendedChoiceSize = 28;

// The first special record whose variable GUID is `guid`; NULL when none.
const SPECIAL_GUID_RECORD* FindSpecialRecord(const EFI_GUID& guid);

// The slot of the question that the control's suppress or grey-out condition compares with a
// value; 0 when there is none.
UINT32 GetConditionVariableSlot(const CONTROL_RECORD* control);
// The EQ_ID_VAL or EQ_ID_VAL_LIST of the control's conditions that tests a special list's
// variable, and that list's record; NULL when no condition scope does. `slot` comes in as
// the first scope's variable slot and goes out as the slot that matched.
const UINT8* FindSpecialCondition(const CONTROL_RECORD* control, UINT32* slot, const SPECIAL_GUID_RECORD** record);
// The item value that the control's special condition compares with (kSpecialListTemplate
// for a list's template), or kNotSpecial.
UINT16 GetSpecialControlIndex(const CONTROL_RECORD* control, const SPECIAL_GUID_RECORD** record);
// Copies the control's conditions and opcode into a new pool buffer with room for `extra`
// more choices, and points the record at the copy. Returns the copy's opcode, or NULL (the
// record is unchanged) when the pool is short. The caller owns the buffer, which starts at the
// record's condition chain.
UINT8* ExtendControlOpcodes(UINTN extra, CONTROL_RECORD* control);
