#pragma once
// The stored legacy device order ("LegacyDevOrder"): one group of BBS table indices per
// device class, each a u32 type, a u16 length that counts itself and one u16 per device. A
// high byte of 0xFF marks a device the user disabled. Everything here works on the bytes.

#include <optional>
#include <span>

#include "platform/protocols/legacy_dev_order.h"
#include "platform/uefi/types.h"

inline constexpr EFI_GUID kDisabledDevsGuid = {
    0xB4909CF3, 0x7B93, 0x4751, {0x9B, 0xD8, 0x5B, 0xA8, 0x22, 0x0B, 0x9B, 0xB2}};
inline constexpr EFI_GUID kDefaultLegacyDevOrderGuid = {
    0x3C4EAD08, 0x45AE, 0x4315, {0x8D, 0x15, 0xA6, 0x0E, 0xAA, 0x8C, 0xAF, 0x69}};
inline constexpr const CHAR16* kDisabledDevsName = u"DisabledDevs";

// Type and length before the entries.
inline constexpr UINTN kLegacyGroupHeaderSize = 6;
inline constexpr UINT16 kLegacyDisabledMark = 0xFF00;

inline bool IsDisabledLegacyEntry(UINT16 entry) { return entry >= kLegacyDisabledMark; }

// One group where it lies in an image.
struct LegacyGroup {
  UINTN offset = 0;  // of the group's type field
  UINT32 deviceType = 0;
  UINT16 length = 0;
  UINTN entryCount = 0;  // (length - 2) / 2

  UINTN Size() const { return length + 4; }
  UINTN EntriesOffset() const { return offset + kLegacyGroupHeaderSize; }
};

// The group at `offset`. None when it is malformed: a length of 0, odd, or not below the
// image's size, or a group that runs past the image's end.
std::optional<LegacyGroup> LegacyGroupAt(std::span<const UINT8> image, UINTN offset);

// Whether one of the group's first `count` entries is `value`.
bool LegacyGroupHolds(std::span<const UINT8> image, const LegacyGroup& group, UINTN count, UINT16 value);
UINT16 LegacyEntryAt(std::span<const UINT8> image, const LegacyGroup& group, UINTN index);
void SetLegacyEntryAt(std::span<UINT8> image, const LegacyGroup& group, UINTN index, UINT16 value);

// Hands every group, from the first, to `visit(group)`, which answers false to stop early. The
// answer is false when a malformed group ended the walk.
template <typename Visit>
bool WalkLegacyGroups(std::span<const UINT8> image, Visit visit) {
  UINTN offset = 0;
  while (offset < image.size()) {
    const auto group = LegacyGroupAt(image, offset);
    if (!group) return false;
    if (!visit(*group)) return true;
    offset += group->Size();
  }
  return true;
}

// The edits of one group's entries in place, the free option number meaning "disabled".

// Disabled entries become enabled where `reEnable(entry)` says so, then every disabled entry
// moves behind the enabled ones (the enabled keep their order).
template <typename ReEnable>
void NormalizeLegacyEntries(std::span<UINT16> entries, ReEnable reEnable) {
  for (UINT16& entry : entries) {
    if (IsDisabledLegacyEntry(entry) && reEnable(entry)) entry = static_cast<UINT16>(entry & 0xFF);
  }
  for (UINTN i = 0; i < entries.size(); ++i) {
    if (!IsDisabledLegacyEntry(entries[i])) continue;
    UINTN next = i + 1;
    while (next < entries.size() && IsDisabledLegacyEntry(entries[next])) ++next;
    if (next == entries.size()) return;
    const UINT16 held = entries[i];
    entries[i] = entries[next];
    entries[next] = held;
  }
}

// One position of a group edited from the setup pages: `value` chosen for `position`, with
// `freeNumber` standing for a disabled place. The free entries stay behind the enabled ones.
void EditLegacyEntries(std::span<UINT16> entries, UINTN position, UINT16 value, UINT16 freeNumber);

// The neighbour of a position for the ordered-list step: the position's own entry when it is
// free; towards the start the entry before (the first stays the first); towards the end the
// entry after when it is there and not free.
UINT16 AdjacentLegacyEntry(std::span<const UINT16> entries, UINTN position, bool towardsStart, UINT16 freeNumber);
