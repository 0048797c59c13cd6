#include "engine/core/legacy/legacy_order.h"

#include <string.h>

#include "platform/base/byte_reader.h"

std::optional<LegacyGroup> LegacyGroupAt(std::span<const UINT8> image, UINTN offset) {
  ByteReader reader(image);
  if (!reader.Seek(offset)) return std::nullopt;
  const auto type = reader.Read<UINT32>();
  const auto length = reader.Read<UINT16>();
  if (!type || !length || *length == 0 || *length >= image.size()) return std::nullopt;
  // The length counts itself and whole entries: what follows it must be there too, and an odd
  // length would put every later group's entries off their alignment.
  if (*length < sizeof(UINT16) || *length % 2 != 0 || !reader.Skip(*length - sizeof(UINT16))) return std::nullopt;
  return LegacyGroup{offset, *type, *length, (*length - sizeof(UINT16)) / sizeof(UINT16)};
}

UINT16 LegacyEntryAt(std::span<const UINT8> image, const LegacyGroup& group, UINTN index) {
  UINT16 entry;
  memcpy(&entry, image.data() + group.EntriesOffset() + index * sizeof(UINT16), sizeof(entry));
  return entry;
}

void SetLegacyEntryAt(std::span<UINT8> image, const LegacyGroup& group, UINTN index, UINT16 value) {
  memcpy(image.data() + group.EntriesOffset() + index * sizeof(UINT16), &value, sizeof(value));
}

bool LegacyGroupHolds(std::span<const UINT8> image, const LegacyGroup& group, UINTN count, UINT16 value) {
  for (UINTN i = 0; i < count && i < group.entryCount; ++i) {
    if (LegacyEntryAt(image, group, i) == value) return true;
  }
  return false;
}

namespace {

// The first position from `from` on that holds `value`, or the count.
UINTN FindEntry(std::span<const UINT16> entries, UINT16 value, UINTN from = 0) {
  for (UINTN i = from; i < entries.size(); ++i) {
    if (entries[i] == value) return i;
  }
  return entries.size();
}

void MoveTowardsStart(std::span<UINT16> entries, UINTN from, UINTN end) {
  for (UINTN i = from; i + 1 < end; ++i) entries[i] = entries[i + 1];
}

}  // namespace

void EditLegacyEntries(std::span<UINT16> entries, UINTN position, UINT16 value, UINT16 freeNumber) {
  if (position >= entries.size()) return;
  const UINT16 old = entries[position];
  if (value == old) return;
  if (value == freeNumber) {
    MoveTowardsStart(entries, position, entries.size());
    entries[entries.size() - 1] = freeNumber;
    return;
  }
  if (old == freeNumber) {
    const UINTN held = FindEntry(entries, value);
    if (held == entries.size()) {
      entries[FindEntry(entries, freeNumber)] = value;
      return;
    }
    // The device goes last among the enabled ones. A default order may bring a free entry
    // before an enabled one; without a free entry behind the device, the group's end bounds it.
    const UINTN end = FindEntry(entries, freeNumber, held + 1);
    MoveTowardsStart(entries, held, end);
    entries[end - 1] = value;
    return;
  }
  UINTN other = FindEntry(entries, value);
  if (other == position) other = FindEntry(entries, value, position + 1);
  entries[position] = value;
  if (other < entries.size()) entries[other] = old;
}

UINT16 AdjacentLegacyEntry(std::span<const UINT16> entries, UINTN position, bool towardsStart, UINT16 freeNumber) {
  if (position >= entries.size()) return freeNumber;
  const UINT16 own = entries[position];
  if (own == freeNumber) return own;
  if (towardsStart) return position == 0 ? entries[0] : entries[position - 1];
  if (position + 1 < entries.size() && entries[position + 1] != freeNumber) return entries[position + 1];
  return own;
}
