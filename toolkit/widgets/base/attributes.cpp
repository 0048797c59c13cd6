#include "toolkit/widgets/base/attributes.h"

#include <string.h>

#include "engine/core/util/memory.h"

UINT64 LAYOUT_ATTRIBUTE::Number(UINT32 width) const {
  const std::span<const UINT8> bytes = Bytes();
  const size_t count = bytes.size() < width ? bytes.size() : width;
  UINT64 number = 0;
  for (size_t i = 0; i < count; ++i) number |= static_cast<UINT64>(bytes[i]) << (8 * i);
  return number;
}

EFI_GUID LAYOUT_ATTRIBUTE::Guid() const {
  EFI_GUID guid = {};
  const std::span<const UINT8> bytes = Bytes();
  memcpy(&guid, bytes.data(), bytes.size() < sizeof(guid) ? bytes.size() : sizeof(guid));
  return guid;
}

const LAYOUT_ATTRIBUTE* FindAttribute(const LAYOUT_ATTRIBUTE* first, Attr id) {
  for (const LAYOUT_ATTRIBUTE* attribute = first; attribute != nullptr; attribute = attribute->Next) {
    if (attribute->Id == id) return attribute;
  }
  return nullptr;
}

AttributeList::~AttributeList() { Clear(); }

void AttributeList::Clear() {
  for (LAYOUT_ATTRIBUTE* attribute = first_; attribute != nullptr;) {
    auto* next = const_cast<LAYOUT_ATTRIBUTE*>(attribute->Next);
    IgnoreStatus(FreePoolAndClear(&attribute));
    attribute = next;
  }
  first_ = last_ = nullptr;
}

bool AttributeList::Append(Attr id, std::span<const UINT8> value) {
  if (value.size() > 0xFFFF) return false;
  auto* attribute = static_cast<LAYOUT_ATTRIBUTE*>(PoolAllocZero(sizeof(LAYOUT_ATTRIBUTE) + value.size()));
  if (attribute == nullptr) return false;
  attribute->Id = id;
  attribute->Length = static_cast<UINT16>(value.size());
  attribute->Next = nullptr;
  if (!value.empty()) memcpy(attribute + 1, value.data(), value.size());
  if (last_ != nullptr) {
    last_->Next = attribute;
  } else {
    first_ = attribute;
  }
  last_ = attribute;
  return true;
}

bool AttributeList::AppendU8(Attr id, UINT8 value) { return Append(id, {&value, 1}); }

bool AttributeList::AppendU16(Attr id, UINT16 value) {
  const UINT8 bytes[] = {static_cast<UINT8>(value), static_cast<UINT8>(value >> 8)};
  return Append(id, bytes);
}

bool AttributeList::AppendU32(Attr id, UINT32 value) {
  const UINT8 bytes[] = {static_cast<UINT8>(value), static_cast<UINT8>(value >> 8), static_cast<UINT8>(value >> 16),
                         static_cast<UINT8>(value >> 24)};
  return Append(id, bytes);
}

bool AttributeList::AppendGuid(Attr id, const EFI_GUID& guid) {
  return Append(id, {reinterpret_cast<const UINT8*>(&guid), sizeof(guid)});
}
