#include "engine/core/nvar/nvar_store.h"

#include <string.h>

#include "platform/base/byte_reader.h"

namespace {

constexpr UINTN kHeaderSize = sizeof(NVAR_RECORD);
constexpr UINTN kGuidSize = sizeof(EFI_GUID);

// The bytes from `record` to the store's end, or an empty reader for a pointer outside it.
ByteReader Tail(const UINT8* record, const NVAR_STORE* store) {
  if (record == nullptr || record < store->Base || record >= store->End) return ByteReader();
  return ByteReader(record, static_cast<size_t>(store->End - record));
}

std::optional<NVAR_RECORD> Header(const UINT8* record, const NVAR_STORE* store) {
  return Tail(record, store).Peek<NVAR_RECORD>();
}

// The size of an extended header closing the record, 0 without one; nothing when it cannot
// be trusted.
std::optional<UINTN> ExtendedHeaderSize(ByteReader bytes, const NVAR_RECORD& header, UINTN ownHeader) {
  if ((header.Flags & NVAR_FLAG_EXTENDED_HEADER) == 0) return 0;
  const auto sizeField = bytes.Window(header.Size - 2, 2);
  if (!sizeField) return std::nullopt;
  const UINTN size = *sizeField->Peek<UINT16>();
  // Its attribute byte and its own size field at least, and no overlap with the header.
  if (size < 3 || size > header.Size - ownHeader) return std::nullopt;
  return size;
}

// The name's size in bytes with its terminator, found inside the record's first `limit` bytes
// after `nameOffset`; nothing when the name does not end there.
std::optional<UINTN> NameSize(ByteReader bytes, UINTN nameOffset, UINTN limit, bool ascii) {
  const UINTN unit = ascii ? 1 : 2;
  if (!bytes.Seek(nameOffset)) return std::nullopt;
  for (UINTN used = 0; used + unit <= limit; used += unit) {
    const auto unitBytes = bytes.Take(unit);
    if (!unitBytes) return std::nullopt;
    if ((*unitBytes)[0] == 0 && (ascii || (*unitBytes)[1] == 0)) return used + unit;
  }
  return std::nullopt;
}

// Header length of a record: 10, plus its GUID or GUID index and its name unless data-only.
std::optional<UINTN> RecordHeaderLength(ByteReader bytes, const NVAR_RECORD& header) {
  if ((header.Flags & NVAR_FLAG_DATA_ONLY) != 0) return kHeaderSize;
  const UINTN guidField = (header.Flags & NVAR_FLAG_GUID_IN_RECORD) != 0 ? kGuidSize : 1;
  const UINTN nameOffset = kHeaderSize + guidField;
  if (header.Size < nameOffset) return std::nullopt;
  const auto name = NameSize(bytes, nameOffset, header.Size - nameOffset, (header.Flags & NVAR_FLAG_ASCII_NAME) != 0);
  if (!name) return std::nullopt;
  return nameOffset + *name;
}

const UINT8* GuidOfEntry(const UINT8* entry, const NVAR_RECORD& header, const NVAR_STORE* store) {
  if ((header.Flags & NVAR_FLAG_GUID_IN_RECORD) != 0) return entry + kHeaderSize;
  const UINTN index = entry[kHeaderSize];
  // The table grows down from the image's end; an index past its start names nothing.
  const UINTN fromEnd = kGuidSize + kGuidSize * index;
  if (fromEnd > store->Size) return nullptr;
  return store->Base + store->Size - fromEnd;
}

bool IsEntry(const NVAR_RECORD& header) {
  return (header.Flags & NVAR_FLAG_ENTRY) != 0 && (header.Flags & NVAR_FLAG_DATA_ONLY) == 0;
}

// Whether an invalid record's size still lets the walk step over it.
bool CanStepOver(const UINT8* record, const NVAR_STORE* store) {
  const auto header = Header(record, store);
  if (!header || header->Size == 0xFFFF || header->Size <= kHeaderSize) return false;
  return header->Size < static_cast<UINTN>(store->End - record);
}

}  // namespace

BOOLEAN IsValidNvarRecord(const UINT8* record, const NVAR_STORE* store) {
  const ByteReader bytes = Tail(record, store);
  const auto header = bytes.Peek<NVAR_RECORD>();
  if (!header || header->Signature != kNvarSignature || header->Flags == NVAR_ERASED) return FALSE;
  if (header->Size == 0xFFFF || header->Size <= kHeaderSize || header->Size > bytes.Remaining()) return FALSE;
  const UINT32 next = header->NextOffset();
  if (next != kNvarNoNext && (next < header->Size || next > bytes.Remaining())) return FALSE;

  const auto ownHeader = RecordHeaderLength(bytes, *header);
  if (!ownHeader) return FALSE;
  if (!ExtendedHeaderSize(bytes, *header, *ownHeader)) return FALSE;
  if ((header->Flags & NVAR_FLAG_DATA_ONLY) == 0 && GuidOfEntry(record, *header, store) == nullptr) return FALSE;

  if ((header->Flags & NVAR_FLAG_ENTRY) != 0 && (header->Flags & NVAR_FLAG_EXTENDED_HEADER) != 0) {
    const UINT8 attributes = record[header->Size - *ExtendedHeaderSize(bytes, *header, *ownHeader)];
    if ((attributes & NVAR_EXTENDED_CHECKSUM) != 0) {
      UINT8 sum = static_cast<UINT8>(header->Flags + (header->Size & 0xFF) + (header->Size >> 8));
      for (UINTN i = kHeaderSize; i < header->Size; ++i) sum = static_cast<UINT8>(sum + record[i]);
      if (sum != 0) return FALSE;
    }
  }
  return TRUE;
}

const UINT8* FirstNvarEntry(const NVAR_STORE* store) {
  const UINT8* first = store->FirstRecord;
  if (!IsValidNvarRecord(first, store)) return nullptr;
  if (IsEntry(*Header(first, store))) return first;
  return NextNvarEntry(first, store);
}

const UINT8* NextNvarEntry(const UINT8* record, const NVAR_STORE* store) {
  if (record == nullptr || record < store->Base || record >= store->End) return nullptr;
  const UINT8* position = record;
  for (;;) {
    // The current record is stepped over when it is valid, or when its size can be trusted.
    if (!IsValidNvarRecord(position, store) && !CanStepOver(position, store)) return nullptr;
    const UINTN size = Header(position, store)->Size;
    if (size >= static_cast<UINTN>(store->End - position)) return nullptr;
    position += size;
    if (IsValidNvarRecord(position, store) && IsEntry(*Header(position, store))) return position;
  }
}

BOOLEAN NvarEntryMatches(const UINT8* entry, const CHAR16* name, const EFI_GUID* vendorGuid, UINTN* nameSize,
                         const NVAR_STORE* store) {
  if (!IsValidNvarRecord(entry, store)) return FALSE;
  const NVAR_RECORD header = *Header(entry, store);
  if ((header.Flags & NVAR_FLAG_DATA_ONLY) != 0) return FALSE;
  const UINT8* guid = GuidOfEntry(entry, header, store);
  const bool ascii = (header.Flags & NVAR_FLAG_ASCII_NAME) != 0;
  const UINTN nameOffset = kHeaderSize + ((header.Flags & NVAR_FLAG_GUID_IN_RECORD) != 0 ? kGuidSize : 1);
  // Validity guarantees the terminator lies inside the record.
  const UINT8* stored = entry + nameOffset;
  UINTN i = 0;
  for (;; ++i) {
    CHAR16 c;
    if (ascii) {
      c = stored[i];
    } else {
      memcpy(&c, stored + 2 * i, sizeof(c));
    }
    if (c != name[i]) return FALSE;
    if (c == 0) break;
  }
  if (memcmp(guid, vendorGuid, kGuidSize) != 0) return FALSE;
  if (nameSize != nullptr) *nameSize = (i + 1) * (ascii ? 1 : 2);
  return TRUE;
}

const UINT8* FindNvarEntry(const CHAR16* name, const EFI_GUID* vendorGuid, UINTN* nameSize, const NVAR_STORE* store) {
  for (const UINT8* entry = FirstNvarEntry(store); entry != nullptr; entry = NextNvarEntry(entry, store)) {
    if (NvarEntryMatches(entry, name, vendorGuid, nameSize, store)) return entry;
  }
  return nullptr;
}

const UINT8* NvarRecordGetData(const UINT8* entry, UINTN /*nameSize*/, UINTN* dataSize, const NVAR_STORE* store) {
  if (!IsValidNvarRecord(entry, store)) return nullptr;
  const UINT8* newest = entry;
  for (;;) {
    const UINT32 next = Header(newest, store)->NextOffset();
    if (next == kNvarNoNext || !IsValidNvarRecord(newest + next, store)) break;
    newest += next;
  }
  const NVAR_RECORD header = *Header(newest, store);
  const ByteReader bytes = Tail(newest, store);
  // A later full record of the chain carries its own name, whose size validity has checked.
  UINTN headerLength = kHeaderSize;
  if ((header.Flags & NVAR_FLAG_DATA_ONLY) == 0) {
    headerLength = *RecordHeaderLength(bytes, header);
  }
  const UINTN extended = *ExtendedHeaderSize(bytes, header, headerLength);
  *dataSize = header.Size - headerLength - extended;
  return newest + headerLength;
}

EFI_STATUS NvarGetVariable(const CHAR16* name, const EFI_GUID* vendorGuid, UINT32* attributes, UINTN* size,
                           void* buffer, const NVAR_STORE* store) {
  if (name == nullptr || vendorGuid == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
  if (buffer == nullptr && *size != 0) return EFI_INVALID_PARAMETER;
  UINTN nameSize = 0;
  const UINT8* entry = FindNvarEntry(name, vendorGuid, &nameSize, store);
  if (entry == nullptr) return EFI_NOT_FOUND;
  UINTN dataSize = 0;
  const UINT8* data = NvarRecordGetData(entry, nameSize, &dataSize, store);
  if (data == nullptr) return EFI_NOT_FOUND;
  const UINTN given = *size;
  *size = dataSize;
  if (given < dataSize) return EFI_BUFFER_TOO_SMALL;
  if (dataSize != 0) memcpy(buffer, data, dataSize);
  return EFI_SUCCESS;
}

void NvarStoreInit(NVAR_STORE* store, UINT32 firstRecordOffset, UINT32 flag, UINT64 value) {
  store->End = store->Base + store->Size;
  store->GuidTableEnd = store->Size >= kGuidSize ? store->End - kGuidSize : store->Base;
  store->FirstRecord = firstRecordOffset <= store->Size ? store->Base + firstRecordOffset : store->End;
  store->Working0 = 0;
  store->Working1 = 0;
  store->Working2 = 0;
  store->OpenerFlag = flag;
  store->FirstRecordOffset = firstRecordOffset;
  store->OpenerValue = value;
  const UINT8* entry = FirstNvarEntry(store);
  if (entry != nullptr) {
    store->FirstRecord = entry;
    return;
  }
  // Without the first entry and the first record broken, there is nothing to read at all.
  if (!IsValidNvarRecord(store->FirstRecord, store)) store->End = store->FirstRecord;
}
