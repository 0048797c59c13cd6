#pragma once
// The engine's tables: pages, controls, variables and page ids. At start-up they point into
// the setup data; loading the forms builds run-time blocks that the parser grows in place.
// Records move when a table grows, so callers keep page numbers, slots and offsets, never
// addresses across an append.

#include "engine/forms/tables/records.h"
#include "platform/uefi/types.h"

// A buffer that grows by reallocation, zero-filling what it adds.
struct GrowBuffer {
  UINT8* Data = nullptr;
  UINTN Capacity = 0;
  UINTN Used = 0;

  // Grows in steps until the capacity exceeds `needed`.
  EFI_STATUS GrowBeyond(UINTN needed, UINTN step);
  void Free();
};

// One OFFSET_LIST and the bytes its offsets lead into, with the sizes that bound both.
struct TableView {
  const OFFSET_LIST* List = nullptr;
  UINTN ListSize = 0;
  const UINT8* Base = nullptr;
  UINTN BaseSize = 0;

  UINT32 Count() const;
  // The record at `index` when `size` bytes of it lie inside the base; else NULL.
  const UINT8* Record(UINT32 index, UINTN size) const;
};

// The table globals. The lists point at the setup data at start-up and at run-time blocks
// after the forms were loaded.
extern OFFSET_LIST* gPageList;
extern UINT8* gPageBase;
extern OFFSET_LIST* gVariableList;
extern OFFSET_LIST* gPageIdList;
extern PAGE_ID_RECORD* gFirstPageIdRecord;
extern OFFSET_LIST* gSpecialGuidList;
extern UINT8* gControlData;
extern OFFSET_LIST* gSetupPageList;
extern OFFSET_LIST* gSetupVariableList;
extern OFFSET_LIST* gSetupPageIdList;
extern const UINT8* gSetupControlArea;

// Bounds of what the globals point at, kept beside them.
struct TableBounds {
  UINTN PageBaseSize = 0;
  UINTN PageListSize = 0;
  UINTN VariableListSize = 0;
  UINTN PageIdListSize = 0;
  UINTN SpecialGuidListSize = 0;
  UINTN SetupControlAreaSize = 0;
};
extern TableBounds gTableBounds;

// The parse-time buffers of every table, used between PrepareTablesForParsing (or the first
// load) and the Finish operations.
struct ParseTables {
  bool Active = false;
  GrowBuffer ControlData;
  GrowBuffer PageData;
  GrowBuffer PageOffsets;
  GrowBuffer RootPage;
  GrowBuffer VariableRecords;
  GrowBuffer VariableOffsets;
  GrowBuffer PageIdRecords;
  GrowBuffer PageIdOffsets;
  // Capacities recorded when the tables were joined, so that a split restores them.
  UINTN PageDataCapacity = 0;
  UINTN PageOffsetsCapacity = 0;
  UINTN RootPageCapacity = 0;
  UINTN VariableRecordsCapacity = 0;
  UINTN VariableOffsetsCapacity = 0;
  UINTN PageIdRecordsCapacity = 0;
  UINTN PageIdOffsetsCapacity = 0;
};
extern ParseTables gParseTables;

// While a removed dynamic form set is being added again (Part of form-set loading), control
// records of removed form sets are reused.
extern BOOLEAN gRebuildingFormSet;

inline constexpr UINT32 kMaxSupportedVariables = 300;

// Views of the current tables: the parse buffers while parsing, else the joined blocks or the
// setup data.
TableView VariableTable();
TableView PageIdTable();
UINT32 VariableCount();
VARIABLE_RECORD* GetVariableRecord(UINT32 slot);
PAGE_ID_RECORD* GetPageIdRecord(UINT32 index);
UINT32 PageCount();
PAGE_RECORD* PageAt(UINT32 pageNumber);
// The control at an offset of the control data (the setup data's control area while no
// run-time control data exist).
CONTROL_RECORD* ControlAtOffset(UINT32 offset);
// The defaults a control carries fit inside its table.
UINTN ControlRecordBytes(const CONTROL_RECORD* control);

UINT32 AppendControlRecord(const void* record, UINTN size);
EFI_STATUS AppendControlRecordAt(const void* record, UINTN size, UINT32* offset);
EFI_STATUS AppendVariableRecord(const VARIABLE_RECORD* record);
EFI_STATUS AppendPageRecord(const PAGE_RECORD* page, UINTN size);
EFI_STATUS AppendPageIdRecord(const PAGE_ID_RECORD* record);
EFI_STATUS AppendToOffsetList(GrowBuffer* page, const void* data, UINTN size);

EFI_STATUS StartParseTables();
EFI_STATUS PrepareTablesForParsing();
EFI_STATUS FinishPageIdTable();
EFI_STATUS FinishVariableTable();
// The block it replaces is freed, or handed to the caller through `previousBlock`, so that
// what still points into it can be moved first.
EFI_STATUS FinishPageTable(UINT8** previousBlock = nullptr);
// Frees every run-time block and parse buffer and points the lists back at the setup data.
void FreeTableBlocks();
// Points the globals at the setup data's lists.
void ResetTablesToSetupData();
// Called once the globals point at the setup data, so that a reset can return to them.
void RememberSetupTables();

EFI_STATUS GetPageControl(UINT32 pageNumber, UINT32 index, CONTROL_RECORD** control);
EFI_STATUS GetPageControlCount(UINT32 pageNumber, UINT32* count);

// Resizes the value caches to a new variable count; provided by the value caches.
EFI_STATUS ResizeValueCaches(UINT32 newCount);
// Reports a limit of the tables to the user; provided by the parser.
EFI_STATUS ReportFatalSetupError(const CHAR16* message);

// The page the forms engine works on: name/value questions and default loading resolve their
// form set through it.
extern UINT32 gCurrentPage;
