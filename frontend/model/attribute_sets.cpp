#include "frontend/model/attribute_sets.h"

#include <string.h>

#include "frontend/session/session.h"

namespace {

struct IdRange {
  UINT16 first;
  UINT16 last;
};
struct WidthClass {
  ATTRIBUTE_WIDTH width;
  const IdRange* ranges;
  UINTN count;
};

constexpr IdRange kSignedX[] = {{301, 301}, {322, 322}, {333, 334}};
constexpr IdRange kSignedY[] = {{302, 302}, {323, 323}};
constexpr IdRange kUnsignedX[] = {{303, 303}, {350, 351}, {362, 365}, {402, 404}, {513, 513}, {527, 527}, {537, 537}};
constexpr IdRange kUnsignedY[] = {{304, 304}, {310, 310}, {512, 512}, {528, 528}, {538, 538}};
constexpr IdRange kFour[] = {{305, 306}, {314, 317}, {336, 347}, {389, 389},
                             {397, 397}, {407, 407}, {517, 518}, {1000, 1024}};
constexpr IdRange kSixteen[] = {{309, 309}, {313, 313}, {324, 324}, {326, 327}, {367, 368}, {370, 371},
                                {377, 379}, {381, 381}, {501, 510}, {514, 516}, {519, 526}, {529, 536},
                                {539, 548}, {559, 561}, {565, 571}, {573, 581}};
constexpr IdRange kEight[] = {{356, 361}, {387, 387}};
constexpr IdRange kTwo[] = {{372, 373}, {375, 376}, {382, 386}, {549, 558}, {562, 564}, {582, 597}, {599, 605}};
constexpr IdRange kOne[] = {{312, 312}, {328, 332}, {335, 335}, {348, 349}, {352, 355}, {366, 366},
                            {388, 388}, {390, 395}, {398, 401}, {405, 406}, {408, 409}};

template <UINTN N>
constexpr WidthClass Class(UINT8 bytes, AttributeScale scale, bool isSigned, const IdRange (&ranges)[N]) {
  return {{bytes, scale, isSigned}, ranges, N};
}

constexpr WidthClass kClasses[] = {
    Class(4, AttributeScale::X, true, kSignedX),    Class(4, AttributeScale::Y, true, kSignedY),
    Class(4, AttributeScale::X, false, kUnsignedX), Class(4, AttributeScale::Y, false, kUnsignedY),
    Class(4, AttributeScale::None, false, kFour),   Class(16, AttributeScale::None, false, kSixteen),
    Class(8, AttributeScale::None, false, kEight),  Class(2, AttributeScale::None, false, kTwo),
    Class(1, AttributeScale::None, false, kOne),
};

}  // namespace

ATTRIBUTE_WIDTH AttributeWidth(UINT32 attributeId) {
  for (const WidthClass& widthClass : kClasses) {
    for (UINTN i = 0; i < widthClass.count; ++i) {
      if (attributeId >= widthClass.ranges[i].first && attributeId <= widthClass.ranges[i].last)
        return widthClass.width;
    }
  }
  return {0, AttributeScale::None, false};
}

INT32 ScaleSigned(INT32 value, float factor) { return static_cast<INT32>(static_cast<float>(value) * factor); }
UINT32 ScaleUnsigned(UINT32 value, float factor) { return static_cast<UINT32>(static_cast<float>(value) * factor); }

EFI_STATUS CopyNodeAttributes(const LAYOUT_ATTRIBUTE** head, const ATTRIBUTE_SET_ENTRY* set) {
  FreeNodeAttributes(head);
  *head = nullptr;
  for (const ATTRIBUTE_SET_ENTRY* entry = set; entry->attributeId != 0; ++entry) {
    const ATTRIBUTE_WIDTH width = AttributeWidth(entry->attributeId);
    if (width.bytes == 0) continue;
    UINT8 value[16];
    memcpy(value, entry->value, sizeof(value));
    if (width.scale != AttributeScale::None) {
      const float factor = width.scale == AttributeScale::X ? gScaleX : gScaleY;
      UINT32 number;
      memcpy(&number, value, sizeof(number));
      number = width.isSigned ? static_cast<UINT32>(ScaleSigned(static_cast<INT32>(number), factor))
                              : ScaleUnsigned(number, factor);
      memcpy(value, &number, sizeof(number));
    }
    RETURN_IF_ERROR(AppendLayoutAttribute(head, entry->attributeId, width.bytes, value));
  }
  return EFI_SUCCESS;
}

void AttachNodeAttributes(PAGE_NODE* root, const ATTRIBUTE_SET_ENTRY* table) {
  for (PAGE_NODE* node = root; node != nullptr;) {
    node->pendingLevel = pending::kValue;
    for (const ATTRIBUTE_SET_ENTRY* entry = table; table != nullptr && entry->nodeId != 0; ++entry) {
      if (entry->nodeId != node->nodeId) continue;
      IgnoreStatus(CopyNodeAttributes(&node->attributes, entry));
      break;
    }
    // Pre-order without recursion.
    if (node->firstChild != nullptr) {
      node = node->firstChild;
      continue;
    }
    while (node != root && node->nextSibling == nullptr) node = node->parent;
    node = node == root ? nullptr : node->nextSibling;
  }
}
