/*
 * Works out which table row is drawn at each position when blocks, the rows under one given
 * parent, may be reordered by stored bytes. The table order is laid down first, and a stored order
 * replaces it only if it is a full permutation of the blocks.
 */
#include "frontend/pages/block_order.h"

#include "platform/base/byte_reader.h"

namespace {

bool IsBlock(std::span<const PAGE_TABLE_ROW> rows, UINT32 parent, UINTN index) {
  return index < rows.size() && rows[index].parentRowId == parent;
}

// True when the bytes hold one u16 per block, each naming a block, none twice.
bool ReadStoredOrder(std::span<const PAGE_TABLE_ROW> rows, UINT32 parent, std::span<const UINT8> stored, UINTN blocks,
                     UINT16* order) {
  if (stored.size() != 2 * blocks) return false;
  ByteReader reader(stored);
  bool used[kMaxFrontRows] = {};
  for (UINTN k = 0; k < blocks; ++k) {
    const auto index = reader.Read<UINT16>();
    // IsBlock bounds the index before used[] is read; the caller's span holds at most
    // kMaxFrontRows rows.
    if (!index || !IsBlock(rows, parent, *index) || used[*index]) return false;
    used[*index] = true;
    order[k] = *index;
  }
  return true;
}

}  // namespace

BLOCK_PLACEMENT PlaceFrontBlocks(std::span<const PAGE_TABLE_ROW> rows, UINT32 blockParentRowId,
                                 std::span<const UINT8> stored) {
  BLOCK_PLACEMENT placement{};
  const UINTN count = rows.size() < kMaxFrontRows ? rows.size() : kMaxFrontRows;
  for (UINTN i = 0; i < count; ++i) {
    placement.rowAt[i] = static_cast<UINT16>(i);
    if (IsBlock(rows, blockParentRowId, i)) placement.order[placement.blockCount++] = static_cast<UINT16>(i);
  }
  UINT16 order[kMaxFrontRows] = {};
  placement.storedTaken = ReadStoredOrder(rows.first(count), blockParentRowId, stored, placement.blockCount, order);
  if (!placement.storedTaken) return placement;
  UINTN k = 0;
  // Only block positions are refilled; other rows stay put. With blocks at 1, 2, 4 and stored
  // order 4, 1, 2, rowAt becomes 0, 4, 1, 3, 2.
  for (UINTN i = 0; i < count; ++i) {
    if (IsBlock(rows, blockParentRowId, i)) placement.rowAt[i] = order[k++];
  }
  for (UINTN b = 0; b < placement.blockCount; ++b) placement.order[b] = order[b];
  return placement;
}
