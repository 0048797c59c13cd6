#include "engine/forms/tables/tables.h"

#include <string.h>

#include "engine/core/util/memory.h"
#include "platform/runtime/debug.h"

OFFSET_LIST* gPageList = nullptr;
UINT8* gPageBase = nullptr;
OFFSET_LIST* gVariableList = nullptr;
OFFSET_LIST* gPageIdList = nullptr;
PAGE_ID_RECORD* gFirstPageIdRecord = nullptr;
OFFSET_LIST* gSpecialGuidList = nullptr;
UINT8* gControlData = nullptr;
OFFSET_LIST* gSetupPageList = nullptr;
OFFSET_LIST* gSetupVariableList = nullptr;
OFFSET_LIST* gSetupPageIdList = nullptr;
const UINT8* gSetupControlArea = nullptr;
TableBounds gTableBounds;
ParseTables gParseTables;
BOOLEAN gRebuildingFormSet = FALSE;
UINT32 gCurrentPage = 0;

namespace {

// The run-time blocks that the joins made, owned here.
struct JoinedBlocks {
  UINT8* Pages = nullptr;
  UINT8* Variables = nullptr;
  UINT8* PageIds = nullptr;
  // What the setup data's bounds were, for ResetTablesToSetupData.
  TableBounds Setup;
  UINT8* SetupPageBase = nullptr;
  PAGE_ID_RECORD* SetupFirstPageId = nullptr;
};
JoinedBlocks gBlocks;

constexpr UINTN kListHeader = sizeof(OFFSET_LIST);

UINT32 ListCount(const GrowBuffer& offsets) {
  if (offsets.Used < kListHeader) return 0;
  UINT32 count;
  memcpy(&count, offsets.Data, sizeof(count));
  return count;
}

UINT32* ListOffsets(const GrowBuffer& offsets) { return reinterpret_cast<UINT32*>(offsets.Data + kListHeader); }

// Adds one offset behind the list's count, growing it by `step`.
EFI_STATUS AddOffset(GrowBuffer* offsets, UINTN initial, UINTN step, UINT32 offset) {
  if (offsets->Data == nullptr) {
    offsets->Data = static_cast<UINT8*>(PoolAllocZero(initial));
    if (offsets->Data == nullptr) return EFI_OUT_OF_RESOURCES;
    offsets->Capacity = initial;
    offsets->Used = kListHeader;
  }
  if (offsets->Used + 4 >= offsets->Capacity) RETURN_IF_ERROR(offsets->GrowBeyond(offsets->Used + 4, step));
  const UINT32 count = ListCount(*offsets);
  ListOffsets(*offsets)[count] = offset;
  const UINT32 newCount = count + 1;
  memcpy(offsets->Data, &newCount, sizeof(newCount));
  offsets->Used += 4;
  return EFI_SUCCESS;
}

// Appends a record to a data buffer whose growth rule is "grow by `step` once used + size
// reaches the capacity".
EFI_STATUS AddRecord(GrowBuffer* records, UINTN step, const void* record, UINTN size, UINT32* offset) {
  if (records->Used + size >= records->Capacity) RETURN_IF_ERROR(records->GrowBeyond(records->Used + size, step));
  memcpy(records->Data + records->Used, record, size);
  *offset = static_cast<UINT32>(records->Used);
  records->Used += size;
  return EFI_SUCCESS;
}

TableView SplitView(const GrowBuffer& records, const GrowBuffer& offsets) {
  TableView view;
  view.List = reinterpret_cast<const OFFSET_LIST*>(offsets.Data);
  view.ListSize = offsets.Used;
  view.Base = records.Data;
  view.BaseSize = records.Used;
  return view;
}

// One block [offset list][records] with the offsets made relative to the block.
EFI_STATUS JoinList(GrowBuffer* records, GrowBuffer* offsets, UINT8** block, UINTN* blockSize) {
  const UINTN listSize = offsets->Used < kListHeader ? kListHeader : offsets->Used;
  const UINTN size = listSize + records->Used;
  UINT8* joined = static_cast<UINT8*>(PoolAllocZero(size));
  if (joined == nullptr) return EFI_OUT_OF_RESOURCES;
  if (offsets->Data != nullptr) memcpy(joined, offsets->Data, offsets->Used);
  if (records->Used != 0) memcpy(joined + listSize, records->Data, records->Used);
  auto* list = reinterpret_cast<OFFSET_LIST*>(joined);
  for (UINT32 i = 0; i < list->Count; ++i) list->Offsets[i] += static_cast<UINT32>(listSize);
  *block = joined;
  *blockSize = size;
  records->Free();
  offsets->Free();
  return EFI_SUCCESS;
}

// A joined block copied back into growable buffers with the recorded capacities.
EFI_STATUS SplitList(const UINT8* block, UINTN blockSize, UINTN recordsCapacity, UINTN offsetsCapacity,
                     GrowBuffer* records, GrowBuffer* offsets) {
  const auto* list = reinterpret_cast<const OFFSET_LIST*>(block);
  const UINTN listSize = kListHeader + 4 * UINTN{list->Count};
  if (listSize > blockSize) return EFI_VOLUME_CORRUPTED;
  const UINTN recordBytes = blockSize - listSize;
  offsets->Capacity = offsetsCapacity > listSize ? offsetsCapacity : listSize + 128;
  records->Capacity = recordsCapacity > recordBytes ? recordsCapacity : recordBytes + 256;
  offsets->Data = static_cast<UINT8*>(PoolAllocZero(offsets->Capacity));
  records->Data = static_cast<UINT8*>(PoolAllocZero(records->Capacity));
  if (offsets->Data == nullptr || records->Data == nullptr) {
    offsets->Free();
    records->Free();
    return EFI_OUT_OF_RESOURCES;
  }
  memcpy(offsets->Data, block, listSize);
  memcpy(records->Data, block + listSize, recordBytes);
  offsets->Used = listSize;
  records->Used = recordBytes;
  auto* offsetList = reinterpret_cast<OFFSET_LIST*>(offsets->Data);
  for (UINT32 i = 0; i < offsetList->Count; ++i) offsetList->Offsets[i] -= static_cast<UINT32>(listSize);
  return EFI_SUCCESS;
}

// The page-id records of the setup data lie one after another from the first offset on.
PAGE_ID_RECORD* FirstRecordOf(const TableView& view) {
  return reinterpret_cast<PAGE_ID_RECORD*>(const_cast<UINT8*>(view.Record(0, sizeof(PAGE_ID_RECORD))));
}

// Scans the control data for a reusable record of a removed form set of the same size.
bool FindReusableControl(UINTN size, UINT32* offset) {
  const GrowBuffer& data = gParseTables.ControlData;
  UINTN position = 0;
  while (position + sizeof(CONTROL_RECORD) <= data.Used) {
    const auto* control = reinterpret_cast<const CONTROL_RECORD*>(data.Data + position);
    const UINTN recordSize = ControlRecordSize(control->DefaultSize, control->PerStoreDefaultCount);
    if (control->Handle == kNoFormSet && recordSize == size) {
      *offset = static_cast<UINT32>(position);
      return true;
    }
    position += AlignTo8(recordSize);
  }
  return false;
}

}  // namespace

EFI_STATUS GrowBuffer::GrowBeyond(UINTN needed, UINTN step) {
  UINTN capacity = Capacity;
  while (capacity <= needed) capacity += step;
  UINT8* grown = static_cast<UINT8*>(ResizePoolBuffer(Data, Capacity, capacity));
  if (grown == nullptr) return EFI_OUT_OF_RESOURCES;
  Data = grown;
  Capacity = capacity;
  return EFI_SUCCESS;
}

void GrowBuffer::Free() {
  IgnoreStatus(FreePoolAndClear(&Data));
  Capacity = 0;
  Used = 0;
}

UINT32 TableView::Count() const {
  if (List == nullptr || ListSize < kListHeader) return 0;
  // A count the list cannot hold is cut to what it holds.
  const UINTN room = (ListSize - kListHeader) / 4;
  return List->Count <= room ? List->Count : static_cast<UINT32>(room);
}

const UINT8* TableView::Record(UINT32 index, UINTN size) const {
  if (index >= Count()) return nullptr;
  const UINT32 offset = List->Offsets[index];
  if (offset > BaseSize || BaseSize - offset < size) return nullptr;
  return Base + offset;
}

TableView VariableTable() {
  if (gParseTables.Active) return SplitView(gParseTables.VariableRecords, gParseTables.VariableOffsets);
  TableView view;
  view.List = gVariableList;
  view.ListSize = gTableBounds.VariableListSize;
  view.Base = reinterpret_cast<const UINT8*>(gVariableList);
  view.BaseSize = gTableBounds.VariableListSize;
  return view;
}

TableView PageIdTable() {
  if (gParseTables.Active) return SplitView(gParseTables.PageIdRecords, gParseTables.PageIdOffsets);
  TableView view;
  view.List = gPageIdList;
  view.ListSize = gTableBounds.PageIdListSize;
  view.Base = reinterpret_cast<const UINT8*>(gPageIdList);
  view.BaseSize = gTableBounds.PageIdListSize;
  return view;
}

UINT32 VariableCount() { return VariableTable().Count(); }

VARIABLE_RECORD* GetVariableRecord(UINT32 slot) {
  return reinterpret_cast<VARIABLE_RECORD*>(const_cast<UINT8*>(VariableTable().Record(slot, sizeof(VARIABLE_RECORD))));
}

PAGE_ID_RECORD* GetPageIdRecord(UINT32 index) {
  const TableView view = PageIdTable();
  if (index >= view.Count()) return nullptr;
  // Page-id index i is the record at first record + 20 x i.
  const UINT8* first = view.Record(0, sizeof(PAGE_ID_RECORD));
  if (first == nullptr) return nullptr;
  const UINTN offset = static_cast<UINTN>(first - view.Base) + UINTN{index} * sizeof(PAGE_ID_RECORD);
  if (offset > view.BaseSize || view.BaseSize - offset < sizeof(PAGE_ID_RECORD)) return nullptr;
  return reinterpret_cast<PAGE_ID_RECORD*>(const_cast<UINT8*>(view.Base + offset));
}

UINT32 PageCount() {
  if (gParseTables.Active) return ListCount(gParseTables.PageOffsets);
  TableView view;
  view.List = gPageList;
  view.ListSize = gTableBounds.PageListSize;
  return view.Count();
}

PAGE_RECORD* PageAt(UINT32 pageNumber) {
  if (gParseTables.Active) {
    if (pageNumber == 0) {
      if (gParseTables.RootPage.Used < sizeof(PAGE_RECORD)) return nullptr;
      return reinterpret_cast<PAGE_RECORD*>(gParseTables.RootPage.Data);
    }
    const TableView view = SplitView(gParseTables.PageData, gParseTables.PageOffsets);
    return reinterpret_cast<PAGE_RECORD*>(const_cast<UINT8*>(view.Record(pageNumber, sizeof(PAGE_RECORD))));
  }
  if (gPageList == nullptr || gPageBase == nullptr) return nullptr;
  TableView view;
  view.List = gPageList;
  view.ListSize = gTableBounds.PageListSize;
  view.Base = gPageBase;
  view.BaseSize = gTableBounds.PageBaseSize;
  auto* page = reinterpret_cast<PAGE_RECORD*>(const_cast<UINT8*>(view.Record(pageNumber, sizeof(PAGE_RECORD))));
  if (page == nullptr) return nullptr;
  // The control offsets must lie inside the block too.
  const UINTN offset = static_cast<UINTN>(reinterpret_cast<UINT8*>(page) - gPageBase);
  if ((gTableBounds.PageBaseSize - offset - sizeof(PAGE_RECORD)) / 4 < page->ControlCount) return nullptr;
  return page;
}

UINTN ControlRecordBytes(const CONTROL_RECORD* control) {
  return ControlRecordSize(control->DefaultSize, control->PerStoreDefaultCount);
}

CONTROL_RECORD* ControlAtOffset(UINT32 offset) {
  const UINT8* base = gControlData;
  UINTN size = gParseTables.ControlData.Used;
  if (base == nullptr) {
    base = gSetupControlArea;
    size = gTableBounds.SetupControlAreaSize;
  }
  if (base == nullptr || offset > size || size - offset < sizeof(CONTROL_RECORD)) return nullptr;
  auto* control = reinterpret_cast<CONTROL_RECORD*>(const_cast<UINT8*>(base + offset));
  if (size - offset < ControlRecordBytes(control)) return nullptr;
  return control;
}

EFI_STATUS AppendControlRecordAt(const void* record, UINTN size, UINT32* offset) {
  GrowBuffer& data = gParseTables.ControlData;
  if (gRebuildingFormSet && FindReusableControl(size, offset)) {
    memcpy(data.Data + *offset, record, size);
    return EFI_SUCCESS;
  }
  const UINTN rounded = AlignTo8(size);
  if (data.Used + rounded >= data.Capacity) RETURN_IF_ERROR(data.GrowBeyond(data.Used + rounded, 4096));
  gControlData = data.Data;
  memcpy(data.Data + data.Used, record, size);
  *offset = static_cast<UINT32>(data.Used);
  data.Used += rounded;
  return EFI_SUCCESS;
}

UINT32 AppendControlRecord(const void* record, UINTN size) {
  UINT32 offset = 0;
  if (EFI_ERROR(AppendControlRecordAt(record, size, &offset))) DebugPrint("setup: control data cannot grow\n");
  return offset;
}

EFI_STATUS AppendVariableRecord(const VARIABLE_RECORD* record) {
  UINT32 offset = 0;
  RETURN_IF_ERROR(AddRecord(&gParseTables.VariableRecords, 256, record, sizeof(*record), &offset));
  RETURN_IF_ERROR(AddOffset(&gParseTables.VariableOffsets, 128, 128, offset));
  if (ListCount(gParseTables.VariableOffsets) >= kMaxSupportedVariables) {
    IgnoreStatus(ReportFatalSetupError(u"Reached Fyk Maximum supported variables"));
  }
  return EFI_SUCCESS;
}

EFI_STATUS AppendPageIdRecord(const PAGE_ID_RECORD* record) {
  UINT32 offset = 0;
  RETURN_IF_ERROR(AddRecord(&gParseTables.PageIdRecords, 256, record, sizeof(*record), &offset));
  return AddOffset(&gParseTables.PageIdOffsets, 128, 128, offset);
}

EFI_STATUS AppendPageRecord(const PAGE_RECORD* page, UINTN size) {
  GrowBuffer& data = gParseTables.PageData;
  if (data.Used + size >= data.Capacity) {
    const UINTN step = size > 4096 ? (size & ~UINTN{4095}) + 4096 : 4096;
    RETURN_IF_ERROR(data.GrowBeyond(data.Used + size, step));
  }
  const UINT32 offset = static_cast<UINT32>(data.Used);
  memcpy(data.Data + data.Used, page, size);
  data.Used += size;
  return AddOffset(&gParseTables.PageOffsets, 512, 128, offset);
}

EFI_STATUS AppendToOffsetList(GrowBuffer* page, const void* data, UINTN size) {
  if (page->Data == nullptr) {
    if (size < sizeof(PAGE_RECORD)) return EFI_INVALID_PARAMETER;
    page->Data = static_cast<UINT8*>(PoolAllocZero(size));
    if (page->Data == nullptr) return EFI_OUT_OF_RESOURCES;
    memcpy(page->Data, data, size);
    page->Capacity = size;
    const auto* header = static_cast<const PAGE_RECORD*>(data);
    // A header without controls counts with its 32 bytes only.
    page->Used = header->ControlCount != 0 ? size : sizeof(PAGE_RECORD);
    return EFI_SUCCESS;
  }
  if (page->Used + 4 >= page->Capacity) RETURN_IF_ERROR(page->GrowBeyond(page->Used + 4, 128));
  memcpy(page->Data + page->Used, data, 4);
  page->Used += 4;
  reinterpret_cast<PAGE_RECORD*>(page->Data)->ControlCount += 1;
  return EFI_SUCCESS;
}

EFI_STATUS StartParseTables() {
  gParseTables.Active = true;
  GrowBuffer& offsets = gParseTables.PageOffsets;
  if (offsets.Data == nullptr) {
    // Entry 0 is the root page's, set when the table is joined.
    offsets.Data = static_cast<UINT8*>(PoolAllocZero(512));
    if (offsets.Data == nullptr) return EFI_OUT_OF_RESOURCES;
    offsets.Capacity = 512;
    offsets.Used = kListHeader + 4;
    const UINT32 one = 1;
    memcpy(offsets.Data, &one, sizeof(one));
  }
  return EFI_SUCCESS;
}

EFI_STATUS PrepareTablesForParsing() {
  ParseTables& parse = gParseTables;
  if (gBlocks.PageIds != nullptr) {
    RETURN_IF_ERROR(SplitList(gBlocks.PageIds, gTableBounds.PageIdListSize, parse.PageIdRecordsCapacity,
                              parse.PageIdOffsetsCapacity, &parse.PageIdRecords, &parse.PageIdOffsets));
  }
  if (gBlocks.Variables != nullptr) {
    RETURN_IF_ERROR(SplitList(gBlocks.Variables, gTableBounds.VariableListSize, parse.VariableRecordsCapacity,
                              parse.VariableOffsetsCapacity, &parse.VariableRecords, &parse.VariableOffsets));
  }
  if (gBlocks.Pages != nullptr) {
    // [page list][root page][page data]: page offsets lose the list's size and, except the
    // root's, the root page's size.
    const auto* list = reinterpret_cast<const OFFSET_LIST*>(gBlocks.Pages);
    const UINTN listSize = kListHeader + 4 * UINTN{list->Count};
    if (list->Count == 0 || listSize + sizeof(PAGE_RECORD) > gTableBounds.PageBaseSize) return EFI_VOLUME_CORRUPTED;
    const auto* root = reinterpret_cast<const PAGE_RECORD*>(gBlocks.Pages + listSize);
    const UINTN rootSize = PageRecordSize(root->ControlCount);
    if (listSize + rootSize > gTableBounds.PageBaseSize) return EFI_VOLUME_CORRUPTED;
    const UINTN dataSize = gTableBounds.PageBaseSize - listSize - rootSize;
    GrowBuffer rootCopy;
    rootCopy.Capacity = parse.RootPageCapacity > rootSize ? parse.RootPageCapacity : rootSize + 128;
    parse.PageOffsets.Capacity = parse.PageOffsetsCapacity > listSize ? parse.PageOffsetsCapacity : listSize + 128;
    parse.PageData.Capacity = parse.PageDataCapacity > dataSize ? parse.PageDataCapacity : dataSize + 4096;
    rootCopy.Data = static_cast<UINT8*>(PoolAllocZero(rootCopy.Capacity));
    parse.PageOffsets.Data = static_cast<UINT8*>(PoolAllocZero(parse.PageOffsets.Capacity));
    parse.PageData.Data = static_cast<UINT8*>(PoolAllocZero(parse.PageData.Capacity));
    if (rootCopy.Data == nullptr || parse.PageOffsets.Data == nullptr || parse.PageData.Data == nullptr) {
      rootCopy.Free();
      parse.PageOffsets.Free();
      parse.PageData.Free();
      return EFI_OUT_OF_RESOURCES;
    }
    memcpy(rootCopy.Data, root, rootSize);
    rootCopy.Used = rootSize;
    parse.RootPage = rootCopy;
    memcpy(parse.PageOffsets.Data, list, listSize);
    parse.PageOffsets.Used = listSize;
    memcpy(parse.PageData.Data, gBlocks.Pages + listSize + rootSize, dataSize);
    parse.PageData.Used = dataSize;
    auto* offsets = reinterpret_cast<OFFSET_LIST*>(parse.PageOffsets.Data);
    offsets->Offsets[0] = 0;
    for (UINT32 i = 1; i < offsets->Count; ++i) offsets->Offsets[i] -= static_cast<UINT32>(listSize + rootSize);
  }
  return StartParseTables();
}

EFI_STATUS FinishPageIdTable() {
  ParseTables& parse = gParseTables;
  UINT8* old = gBlocks.PageIds;
  if (ListCount(parse.PageIdOffsets) == 0 && parse.PageIdRecords.Used == 0) {
    parse.PageIdOffsets.Free();
    parse.PageIdRecords.Free();
    gBlocks.PageIds = nullptr;
    gPageIdList = nullptr;
    gFirstPageIdRecord = nullptr;
    gTableBounds.PageIdListSize = 0;
  } else {
    const UINTN recordsCapacity = parse.PageIdRecords.Capacity;
    const UINTN offsetsCapacity = parse.PageIdOffsets.Capacity;
    UINT8* block = nullptr;
    UINTN size = 0;
    RETURN_IF_ERROR(JoinList(&parse.PageIdRecords, &parse.PageIdOffsets, &block, &size));
    parse.PageIdRecordsCapacity = recordsCapacity;
    parse.PageIdOffsetsCapacity = offsetsCapacity;
    gBlocks.PageIds = block;
    gPageIdList = reinterpret_cast<OFFSET_LIST*>(block);
    gTableBounds.PageIdListSize = size;
    TableView view;
    view.List = gPageIdList;
    view.ListSize = size;
    view.Base = block;
    view.BaseSize = size;
    gFirstPageIdRecord = FirstRecordOf(view);
  }
  IgnoreStatus(FreePoolAndClear(&old));
  return EFI_SUCCESS;
}

EFI_STATUS FinishVariableTable() {
  ParseTables& parse = gParseTables;
  const UINT32 newCount = ListCount(parse.VariableOffsets);
  TableView previous;
  previous.List = gVariableList;
  previous.ListSize = gTableBounds.VariableListSize;
  if (newCount != previous.Count()) RETURN_IF_ERROR(ResizeValueCaches(newCount));
  const UINTN recordsCapacity = parse.VariableRecords.Capacity;
  const UINTN offsetsCapacity = parse.VariableOffsets.Capacity;
  UINT8* block = nullptr;
  UINTN size = 0;
  RETURN_IF_ERROR(JoinList(&parse.VariableRecords, &parse.VariableOffsets, &block, &size));
  parse.VariableRecordsCapacity = recordsCapacity;
  parse.VariableOffsetsCapacity = offsetsCapacity;
  UINT8* old = gBlocks.Variables;
  gBlocks.Variables = block;
  gVariableList = reinterpret_cast<OFFSET_LIST*>(block);
  gTableBounds.VariableListSize = size;
  IgnoreStatus(FreePoolAndClear(&old));
  return EFI_SUCCESS;
}

EFI_STATUS FinishPageTable(UINT8** previousBlock) {
  ParseTables& parse = gParseTables;
  GrowBuffer& offsets = parse.PageOffsets;
  if (offsets.Data == nullptr) RETURN_IF_ERROR(StartParseTables());
  if (parse.RootPage.Data == nullptr) {
    const PAGE_RECORD empty = {};
    RETURN_IF_ERROR(AppendToOffsetList(&parse.RootPage, &empty, sizeof(empty)));
  }
  const UINT32 count = ListCount(offsets);
  const UINTN listSize = kListHeader + 4 * UINTN{count};
  const UINTN rootSize = parse.RootPage.Used;
  const UINTN size = listSize + rootSize + parse.PageData.Used;
  UINT8* block = static_cast<UINT8*>(PoolAllocZero(size));
  if (block == nullptr) return EFI_OUT_OF_RESOURCES;
  memcpy(block, offsets.Data, listSize);
  memcpy(block + listSize, parse.RootPage.Data, rootSize);
  if (parse.PageData.Used != 0) memcpy(block + listSize + rootSize, parse.PageData.Data, parse.PageData.Used);
  auto* list = reinterpret_cast<OFFSET_LIST*>(block);
  list->Offsets[0] = static_cast<UINT32>(listSize);
  for (UINT32 i = 1; i < count; ++i) list->Offsets[i] += static_cast<UINT32>(listSize + rootSize);

  parse.PageDataCapacity = parse.PageData.Capacity;
  parse.PageOffsetsCapacity = offsets.Capacity;
  parse.RootPageCapacity = parse.RootPage.Capacity;
  parse.PageData.Free();
  offsets.Free();
  parse.RootPage.Free();
  parse.Active = false;

  UINT8* old = gBlocks.Pages;
  gBlocks.Pages = block;
  gPageList = list;
  gPageBase = block;
  gTableBounds.PageListSize = listSize;
  gTableBounds.PageBaseSize = size;
  if (previousBlock != nullptr) {
    *previousBlock = old;
  } else {
    IgnoreStatus(FreePoolAndClear(&old));
  }

  return EFI_SUCCESS;
}

void ResetTablesToSetupData() {
  gPageList = gSetupPageList;
  gVariableList = gSetupVariableList;
  gPageIdList = gSetupPageIdList;
  gFirstPageIdRecord = gBlocks.SetupFirstPageId;
  gTableBounds.PageListSize = gBlocks.Setup.PageListSize;
  gTableBounds.VariableListSize = gBlocks.Setup.VariableListSize;
  gTableBounds.PageIdListSize = gBlocks.Setup.PageIdListSize;
  // The setup data's pages are read against the setup data's start, never against a freed
  // run-time block.
  gPageBase = gBlocks.SetupPageBase;
  gTableBounds.PageBaseSize = gBlocks.Setup.PageBaseSize;
}

void FreeTableBlocks() {
  ParseTables& parse = gParseTables;
  parse.ControlData.Free();
  parse.PageData.Free();
  parse.PageOffsets.Free();
  parse.RootPage.Free();
  parse.VariableRecords.Free();
  parse.VariableOffsets.Free();
  parse.PageIdRecords.Free();
  parse.PageIdOffsets.Free();
  parse = ParseTables{};
  IgnoreStatus(FreePoolAndClear(&gBlocks.Pages));
  IgnoreStatus(FreePoolAndClear(&gBlocks.Variables));
  IgnoreStatus(FreePoolAndClear(&gBlocks.PageIds));
  gControlData = nullptr;
  ResetTablesToSetupData();
}

// Remembers the setup data's bounds so that the lists can be pointed back at them.
void RememberSetupTables() {
  gBlocks.Setup = gTableBounds;
  gBlocks.SetupFirstPageId = gFirstPageIdRecord;
  gBlocks.SetupPageBase = gPageBase;
}

EFI_STATUS GetPageControlCount(UINT32 pageNumber, UINT32* count) {
  if (gPageBase == nullptr && !gParseTables.Active) return EFI_NOT_READY;
  const PAGE_RECORD* page = PageAt(pageNumber);
  if (page == nullptr) return EFI_INVALID_PARAMETER;
  *count = page->ControlCount;
  return EFI_SUCCESS;
}

EFI_STATUS GetPageControl(UINT32 pageNumber, UINT32 index, CONTROL_RECORD** control) {
  if (gPageBase == nullptr && !gParseTables.Active) return EFI_NOT_READY;
  const PAGE_RECORD* page = PageAt(pageNumber);
  if (page == nullptr) return EFI_INVALID_PARAMETER;
  if (page->Handle == kNoFormSet) return EFI_NOT_FOUND;
  if (index >= page->ControlCount) return EFI_INVALID_PARAMETER;
  CONTROL_RECORD* found = ControlAtOffset(page->ControlOffsets[index]);
  if (found == nullptr) return EFI_VOLUME_CORRUPTED;
  *control = found;
  return EFI_SUCCESS;
}
