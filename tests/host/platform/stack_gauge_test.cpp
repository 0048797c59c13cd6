// The stack gauge finds the stack's bounds in the hand-off list, bounded by the list's bytes,
// and finds the deepest byte written over its paint.

#include "platform/runtime/stack_gauge.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "platform/uefi/hob.h"

namespace {

constexpr UINT64 kStackBase = 0x7F000000;
constexpr UINT64 kStackLength = 0x20000;

void Append(std::vector<UINT8>* list, const void* record, size_t size) {
  const auto* bytes = static_cast<const UINT8*>(record);
  list->insert(list->end(), bytes, bytes + size);
}

EFI_HOB_MEMORY_ALLOCATION Allocation(const EFI_GUID& name, UINT64 base, UINT64 length) {
  EFI_HOB_MEMORY_ALLOCATION hob = {};
  hob.Header = {EFI_HOB_TYPE_MEMORY_ALLOCATION, sizeof(hob), 0};
  hob.AllocDescriptor.Name = name;
  hob.AllocDescriptor.MemoryBaseAddress = base;
  hob.AllocDescriptor.MemoryLength = length;
  hob.AllocDescriptor.MemoryType = EfiBootServicesData;
  return hob;
}

// A hand-off table, another allocation of the same size, the stack, then the end.
std::vector<UINT8> HobList() {
  std::vector<UINT8> list;
  EFI_HOB_HANDOFF_INFO_TABLE handoff = {};
  handoff.Header = {EFI_HOB_TYPE_HANDOFF, sizeof(handoff), 0};
  Append(&list, &handoff, sizeof(handoff));
  const EFI_HOB_MEMORY_ALLOCATION other = Allocation(EFI_HOB_LIST_GUID, kStackBase - kStackLength, kStackLength);
  Append(&list, &other, sizeof(other));
  const EFI_HOB_MEMORY_ALLOCATION stack = Allocation(EFI_HOB_MEMORY_ALLOC_STACK_GUID, kStackBase, kStackLength);
  Append(&list, &stack, sizeof(stack));
  const EFI_HOB_GENERIC_HEADER end = {EFI_HOB_TYPE_END_OF_HOB_LIST, sizeof(end), 0};
  Append(&list, &end, sizeof(end));
  return list;
}

constexpr size_t kStackHobOffset = sizeof(EFI_HOB_HANDOFF_INFO_TABLE) + sizeof(EFI_HOB_MEMORY_ALLOCATION);

TEST(StackGaugeTest, FindsOnlyTheStackThatHoldsThePointer) {
  const std::vector<UINT8> list = HobList();
  const auto found = FindStackInHobList(list, kStackBase + 0x1000);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->base, kStackBase);
  EXPECT_EQ(found->top, kStackBase + kStackLength);
  // The other allocation holds this address, but it is no stack; the top is outside.
  EXPECT_FALSE(FindStackInHobList(list, kStackBase - 0x1000).has_value());
  EXPECT_FALSE(FindStackInHobList(list, kStackBase + kStackLength).has_value());
}

TEST(StackGaugeTest, AMalformedListEndsTheWalk) {
  const UINT64 inside = kStackBase + 0x1000;
  struct Case {
    const char* what;
    void (*spoil)(std::vector<UINT8>*);
  };
  const Case cases[] = {
      {"a zero length before the stack",
       [](std::vector<UINT8>* l) {
         (*l)[sizeof(EFI_HOB_HANDOFF_INFO_TABLE) + 2] = 0;
         (*l)[sizeof(EFI_HOB_HANDOFF_INFO_TABLE) + 3] = 0;
       }},
      {"the list cut inside the stack's record", [](std::vector<UINT8>* l) { l->resize(kStackHobOffset + 20); }},
      {"the stack's length past the list's end", [](std::vector<UINT8>* l) { (*l)[kStackHobOffset + 2] = 0x40; }},
      {"an end before the stack",
       [](std::vector<UINT8>* l) {
         (*l)[kStackHobOffset] = 0xFF;
         (*l)[kStackHobOffset + 1] = 0xFF;
       }},
  };
  for (const Case& c : cases) {
    std::vector<UINT8> list = HobList();
    c.spoil(&list);
    EXPECT_FALSE(FindStackInHobList(list, inside).has_value()) << c.what;
  }
}

TEST(StackGaugeTest, TheFirstByteThatLostThePaintIsTheDeepest) {
  std::vector<UINT64> words(64, 0);
  PaintStackWords(words);
  EXPECT_FALSE(FirstTouchedByte(words).has_value());
  // Writes further up do not hide a deeper one below them.
  words[40] = 0;
  EXPECT_EQ(FirstTouchedByte(words), 40 * sizeof(UINT64));
  reinterpret_cast<UINT8*>(words.data())[77] ^= 0x01;
  EXPECT_EQ(FirstTouchedByte(words), 77u);
}

}  // namespace
