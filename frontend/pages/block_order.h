#pragma once
// The start screen's movable blocks and their order, kept in "FPLayoutOrder": one u16 per
// block in display order, each the index of the block's row in the start screen's table.

#include <span>

#include "frontend/model/page_node.h"
#include "platform/uefi/types.h"

inline constexpr EFI_GUID kFrontPageLayoutGuid = {
    0x4DB88A62, 0x6721, 0x47A0, {0x90, 0x82, 0x28, 0x0B, 0x00, 0x32, 0x35, 0x94}};
inline constexpr CHAR16 kFrontPageLayoutName[] = u"FPLayoutOrder";
inline constexpr UINT32 kFrontPageLayoutAttributes = 7;  // non-volatile, boot and run time
inline constexpr UINTN kMaxFrontRows = 16;

// The row that stands at each table position once the stored order is applied: a stored order
// is taken only when it is exactly one index per block and a permutation of the blocks' own
// indexes; anything else (another size, an index twice, a row that is no block) leaves the
// table's order, which the next save stores.
struct BLOCK_PLACEMENT {
  UINT16 rowAt[kMaxFrontRows];  // table index of the row placed at each position
  UINT16 order[kMaxFrontRows];  // the order to store: the blocks' indexes in display order
  UINTN blockCount;
  bool storedTaken;
};
BLOCK_PLACEMENT PlaceFrontBlocks(std::span<const PAGE_TABLE_ROW> rows, UINT32 blockParentRowId,
                                 std::span<const UINT8> stored);
