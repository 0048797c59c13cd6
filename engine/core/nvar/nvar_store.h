#pragma once
// Reads variables out of an in-memory image of the firmware's NVRAM record format (NVAR), as
// the platform keeps its default setup values in "StdDefaults" and "MfgDefaults". Read only;
// a damaged image reads as a shorter one, never as an error.

#include "platform/uefi/types.h"

inline constexpr UINT32 kNvarSignature = 0x5241564E;  // "NVAR"
inline constexpr UINT32 kNvarNoNext = 0xFFFFFF;

inline constexpr UINT8 NVAR_FLAG_ENTRY = 0x80;
inline constexpr UINT8 NVAR_FLAG_EXTENDED_HEADER = 0x10;
inline constexpr UINT8 NVAR_FLAG_DATA_ONLY = 0x08;
inline constexpr UINT8 NVAR_FLAG_GUID_IN_RECORD = 0x04;
inline constexpr UINT8 NVAR_FLAG_ASCII_NAME = 0x02;
inline constexpr UINT8 NVAR_ERASED = 0xFF;
inline constexpr UINT8 NVAR_EXTENDED_CHECKSUM = 0x01;

#pragma pack(push, 1)
struct NVAR_RECORD {
  UINT32 Signature;
  UINT16 Size;
  UINT8 Next[3];
  UINT8 Flags;

  UINT32 NextOffset() const { return Next[0] | (Next[1] << 8) | (Next[2] << 16); }
};
#pragma pack(pop)
static_assert(sizeof(NVAR_RECORD) == 10);

struct NVAR_STORE {
  const UINT8* Base = nullptr;
  UINT64 Size = 0;
  const UINT8* GuidTableEnd = nullptr;
  const UINT8* End = nullptr;
  const UINT8* FirstRecord = nullptr;
  UINT16 Working0 = 0;
  UINT16 Working1 = 0;
  UINT64 Working2 = 0;
  UINT32 OpenerFlag = 0;
  UINT32 FirstRecordOffset = 0;
  UINT64 OpenerValue = 0;
};

// The caller has set Base and Size.
void NvarStoreInit(NVAR_STORE* store, UINT32 firstRecordOffset, UINT32 flag, UINT64 value);
BOOLEAN IsValidNvarRecord(const UINT8* record, const NVAR_STORE* store);
const UINT8* FirstNvarEntry(const NVAR_STORE* store);
const UINT8* NextNvarEntry(const UINT8* record, const NVAR_STORE* store);
BOOLEAN NvarEntryMatches(const UINT8* entry, const CHAR16* name, const EFI_GUID* vendorGuid, UINTN* nameSize,
                         const NVAR_STORE* store);
const UINT8* FindNvarEntry(const CHAR16* name, const EFI_GUID* vendorGuid, UINTN* nameSize, const NVAR_STORE* store);
// The data of the variable's newest record, inside the image.
const UINT8* NvarRecordGetData(const UINT8* entry, UINTN nameSize, UINTN* dataSize, const NVAR_STORE* store);
// GetVariable over the image; attributes are not reported.
EFI_STATUS NvarGetVariable(const CHAR16* name, const EFI_GUID* vendorGuid, UINT32* attributes, UINTN* size,
                           void* buffer, const NVAR_STORE* store);
