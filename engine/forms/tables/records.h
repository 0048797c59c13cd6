#pragma once
// The records of the engine's tables. They are stored in the build-time setup data and built
// again at run time by the forms parser in the same layout, so every layout here is exact.

#include <string.h>

#include "platform/uefi/types.h"

// A u32 count, then one u32 byte offset per record; the records follow.
struct OFFSET_LIST {
  UINT32 Count;
  UINT32 Offsets[];
};
static_assert(sizeof(OFFSET_LIST) == 4);

inline constexpr UINT32 PAGE_FLAG_NOT_A_TAB = 0x01;
inline constexpr UINT32 PAGE_FLAG_MODAL = 0x10;
inline constexpr UINT32 PAGE_FLAG_DEFAULT_PARENT = 0x20;
inline constexpr UINT32 PAGE_FLAG_FORM_MAP = 0x40;

// Page handles with a meaning of their own.
inline constexpr UINT64 kNoFormSet = 0;
inline constexpr UINT64 kRemovedFormSet = 0xFFFF;

// Stored records start on 4-byte boundaries only.
#pragma pack(push, 4)
struct PAGE_RECORD {
  UINT64 Handle;
  UINT16 PageIdIndex;
  UINT16 FormId;
  UINT16 Reserved12;
  UINT16 TitleStringId;
  UINT16 PageNumber;
  UINT16 ParentPage;
  UINT32 Flags;
  UINT32 Reserved24;
  UINT32 ControlCount;
  UINT32 ControlOffsets[];
};
#pragma pack(pop)
static_assert(sizeof(PAGE_RECORD) == 32);
static_assert(offsetof(PAGE_RECORD, PageIdIndex) == 8 && offsetof(PAGE_RECORD, FormId) == 10);
static_assert(offsetof(PAGE_RECORD, TitleStringId) == 14 && offsetof(PAGE_RECORD, PageNumber) == 16);
static_assert(offsetof(PAGE_RECORD, ParentPage) == 18 && offsetof(PAGE_RECORD, Flags) == 20);
static_assert(offsetof(PAGE_RECORD, ControlCount) == 28);

inline constexpr UINTN PageRecordSize(UINT32 controlCount) { return sizeof(PAGE_RECORD) + 4 * UINTN{controlCount}; }

enum CONTROL_TYPE : UINT16 {
  CONTROL_TYPE_NONE = 0x00,
  CONTROL_TYPE_SUBMENU = 0x01,
  CONTROL_TYPE_COMMAND_ITEM = 0x02,
  CONTROL_TYPE_TEXT = 0x03,
  CONTROL_TYPE_DATE = 0x04,
  CONTROL_TYPE_TIME = 0x05,
  CONTROL_TYPE_POPUP = 0x06,
  CONTROL_TYPE_SUBTITLE = 0x08,
  CONTROL_TYPE_INCONSISTENT_IF = 0x09,
  CONTROL_TYPE_CHECKBOX = 0x0A,
  CONTROL_TYPE_NUMERIC = 0x0B,
  CONTROL_TYPE_PASSWORD = 0x0D,
  CONTROL_TYPE_PAGE_TABS = 0x0E,
  CONTROL_TYPE_ORDERED_LIST = 0x0F,
  CONTROL_TYPE_STRING = 0x13,
  CONTROL_TYPE_INCONSISTENT_IF_INTERIM = 0x15,
  CONTROL_TYPE_NO_SUBMIT_IF = 0x16,
  CONTROL_TYPE_ACTION = 0x1B,
  CONTROL_TYPE_RESET_BUTTON = 0x1C,
  CONTROL_TYPE_RULE = 0x1D,
  CONTROL_TYPE_PAGE_LINK = 0x1E,
  CONTROL_TYPE_MARKED_CHECKBOX = 0x1F,
  CONTROL_TYPE_SCOPE_START = 0x8000,
  CONTROL_TYPE_SCOPE_END = 0x8001,
};

inline constexpr UINT32 CONTROL_FLAG_VALID = 0x01;
inline constexpr UINT32 CONTROL_FLAG_ACCESS = 0x06;
inline constexpr UINT32 CONTROL_FLAG_RESET_REQUIRED = 0x08;
inline constexpr UINT32 CONTROL_FLAG_READ_ONLY = 0x10;
inline constexpr UINT32 CONTROL_FLAG_INTERACTIVE = 0x20;
inline constexpr UINT32 CONTROL_FLAG_DEFAULT_BY_EXPRESSION = 0x40;
inline constexpr UINT32 CONTROL_FLAG_REFRESH = 0xFF00;
inline constexpr UINT32 CONTROL_FLAG_REFRESH_EVENT = 0x10000;
inline constexpr UINT32 CONTROL_FLAG_STORAGE_EXPRESSION = 0x20000;

inline constexpr UINT32 kAccessGreyedForUser = 2;
inline constexpr UINT32 kAccessHiddenForUser = 3;
inline constexpr UINT32 AccessBits(UINT32 flags) { return (flags & CONTROL_FLAG_ACCESS) >> 1; }
inline constexpr UINT32 RefreshTicks(UINT32 flags) { return (flags & CONTROL_FLAG_REFRESH) >> 8; }

// An engine-internal control: nothing to call back.
inline constexpr UINT64 kEngineInternalHandle = ~UINT64{0};
inline constexpr UINT16 kNoDestinationPage = 0xFFFF;

// Stored records start on 4-byte boundaries only.
#pragma pack(push, 4)
struct CONTROL_RECORD {
  UINT64 Handle;
  UINT32 VariableSlot;
  UINT16 QuestionId;
  UINT16 DevicePathStringId;
  UINT8 PerStoreDefaultCount;
  UINT8 Reserved17;
  UINT16 RefQuestionId;
  UINT16 Type;
  UINT16 PageNumber;
  UINT16 DestinationPage;
  UINT16 Reserved26;
  UINT32 Flags;
  UINT16 HelpStringId;
  UINT16 Reserved34;
  UINT16 ScopedOpcodeCount;
  UINT16 Reserved38;
  UINT64 Opcode;
  UINT64 ConditionChain;
  UINT16 ValueSize;
  UINT16 DefaultSize;
  UINT16 PromptStringId;
  UINT16 Reserved62;

  const UINT8* OpcodeBytes() const { return reinterpret_cast<const UINT8*>(static_cast<UINTN>(Opcode)); }
  const UINT8* ChainBytes() const { return reinterpret_cast<const UINT8*>(static_cast<UINTN>(ConditionChain)); }
  // The defaults follow the record: manufacturing, standard, then {u16 store id, value} each.
  const UINT8* ManufacturingDefault() const { return reinterpret_cast<const UINT8*>(this + 1); }
  const UINT8* StandardDefault() const { return ManufacturingDefault() + DefaultSize; }
};
#pragma pack(pop)
static_assert(sizeof(CONTROL_RECORD) == 64);
static_assert(offsetof(CONTROL_RECORD, VariableSlot) == 8 && offsetof(CONTROL_RECORD, QuestionId) == 12);
static_assert(offsetof(CONTROL_RECORD, DevicePathStringId) == 14 &&
              offsetof(CONTROL_RECORD, PerStoreDefaultCount) == 16);
static_assert(offsetof(CONTROL_RECORD, RefQuestionId) == 18 && offsetof(CONTROL_RECORD, Type) == 20);
static_assert(offsetof(CONTROL_RECORD, PageNumber) == 22 && offsetof(CONTROL_RECORD, DestinationPage) == 24);
static_assert(offsetof(CONTROL_RECORD, Flags) == 28 && offsetof(CONTROL_RECORD, HelpStringId) == 32);
static_assert(offsetof(CONTROL_RECORD, Reserved34) == 34 && offsetof(CONTROL_RECORD, ScopedOpcodeCount) == 36);
static_assert(offsetof(CONTROL_RECORD, Opcode) == 40 && offsetof(CONTROL_RECORD, ConditionChain) == 48);
static_assert(offsetof(CONTROL_RECORD, ValueSize) == 56 && offsetof(CONTROL_RECORD, DefaultSize) == 58);
static_assert(offsetof(CONTROL_RECORD, PromptStringId) == 60);

// The default stores whose DEFAULT values become a control's standard and manufacturing
// defaults; values of other stores are kept only as per-store entries.
inline constexpr UINT16 kDefaultStoreForStandard = 0;
inline constexpr UINT16 kDefaultStoreForManufacturing = 0x20;

// 64 + 2 x D + K x (D + 2) bytes: the record and its defaults.
inline constexpr UINTN ControlRecordSize(UINT16 defaultSize, UINT8 perStoreCount) {
  return sizeof(CONTROL_RECORD) + 2 * UINTN{defaultSize} + UINTN{perStoreCount} * (defaultSize + 2u);
}
inline constexpr UINTN AlignTo8(UINTN size) { return (size + 7) & ~UINTN{7}; }

inline constexpr UINT32 VARIABLE_FLAG_NO_WRITE_BACK = 0x0002;
inline constexpr UINT32 VARIABLE_FLAG_INTERNAL = 0x0004;
inline constexpr UINT32 VARIABLE_FLAG_EFI = 0x1000;
inline constexpr UINT32 VARIABLE_FLAG_NAME_VALUE = 0x2000;

inline constexpr UINTN kVariableNameChars = 40;
// Non-volatile, boot-service and runtime access: what attributes 0 stand for.
inline constexpr UINT32 kDefaultVariableAttributes = 7;

// Stored records start on 4-byte boundaries only.
#pragma pack(push, 4)
struct VARIABLE_RECORD {
  EFI_GUID Guid;
  CHAR16 Name[kVariableNameChars];
  UINT32 Attributes;
  UINT32 VarStoreId;
  UINT32 Flags;
  UINT16 StorageInfo;
  UINT16 Reserved110;
  UINT64 Handle;
  UINT16 Size;
  UINT8 Reserved122[6];
};
#pragma pack(pop)
static_assert(sizeof(VARIABLE_RECORD) == 128);
static_assert(offsetof(VARIABLE_RECORD, Name) == 16 && offsetof(VARIABLE_RECORD, Attributes) == 96);
static_assert(offsetof(VARIABLE_RECORD, VarStoreId) == 100 && offsetof(VARIABLE_RECORD, Flags) == 104);
static_assert(offsetof(VARIABLE_RECORD, StorageInfo) == 108 && offsetof(VARIABLE_RECORD, Handle) == 112);
static_assert(offsetof(VARIABLE_RECORD, Size) == 120);

struct PAGE_ID_RECORD {
  EFI_GUID FormSetGuid;
  UINT16 Class;
  UINT16 SubClass;
};
static_assert(sizeof(PAGE_ID_RECORD) == 20);

// One HII package list that holds forms (in memory only).
struct FORM_SET_ENTRY {
  UINT8* Package;
  UINT64 Handle;
  UINT16 Class;
  UINT64 ExportSize;
  UINT8 Loaded;
  UINT16 SubClass;
};
