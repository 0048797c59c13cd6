#pragma once
// Writing attribute tables as named looks. A Style is a short list of attribute values; styles
// add up with +, the right-hand value of an id replacing the left-hand one in place, so a shared
// look can be taken and adjusted per node:
//
//   constexpr Style kRowText = Text(Type::Body) + TextColours(Colour::Text, ...);
//   constexpr NodeStyle kSets[] = {{kPromptNode, kRowText + Box(16, 0, 400, 40)}, ...};
//   constexpr auto kTable = Flatten<RowCount(kSets)>(kSets);
//
// Everything here is evaluated at compile time; only the flattened rows reach the image.

#include <array>
#include <initializer_list>
#include <span>

#include "frontend/model/page_node.h"
#include "platform/protocols/gui_resource.h"
#include "toolkit/widgets/base/attributes.h"

namespace layout {

struct AttrValue {
  UINT32 id = 0;
  UINT8 bytes[16] = {};
};

class Style {
 public:
  static constexpr UINT32 kCapacity = 48;

  constexpr Style() = default;
  constexpr Style(std::initializer_list<AttrValue> values) {
    for (const AttrValue& value : values) Put(value);
  }

  constexpr UINT32 Count() const { return count_; }
  constexpr const AttrValue& operator[](UINT32 i) const { return values_[i]; }
  constexpr const AttrValue* Find(Attr id) const {
    for (UINT32 i = 0; i < count_; ++i) {
      if (values_[i].id == static_cast<UINT32>(id)) return &values_[i];
    }
    return nullptr;
  }

  // A later value of an id replaces the earlier one where it stands, so the order in which a
  // widget meets its attributes (a picture's file before its index) stays the first style's.
  constexpr void Put(const AttrValue& value) {
    for (UINT32 i = 0; i < count_; ++i) {
      if (values_[i].id == value.id) {
        values_[i] = value;
        return;
      }
    }
    // Past the capacity the build fails here: a constant expression cannot write out of range.
    values_[count_++] = value;
  }

  friend constexpr Style operator+(Style left, const Style& right) {
    for (UINT32 i = 0; i < right.count_; ++i) left.Put(right.values_[i]);
    return left;
  }

 private:
  UINT32 count_ = 0;
  AttrValue values_[kCapacity] = {};
};

struct NodeStyle {
  UINT32 node;
  Style style;
};

// Rows of a table: each set and its end row, then the table's end row.
constexpr UINTN RowCount(std::span<const NodeStyle> sets) {
  UINTN rows = 1;
  for (const NodeStyle& set : sets) rows += set.style.Count() + 1;
  return rows;
}

template <UINTN N>
constexpr std::array<ATTRIBUTE_SET_ENTRY, N> Flatten(std::span<const NodeStyle> sets) {
  std::array<ATTRIBUTE_SET_ENTRY, N> rows{};
  UINTN at = 0;
  for (const NodeStyle& set : sets) {
    for (UINT32 i = 0; i < set.style.Count(); ++i) {
      rows[at].nodeId = set.node;
      rows[at].attributeId = set.style[i].id;
      for (UINT32 b = 0; b < 16; ++b) rows[at].value[b] = set.style[i].bytes[b];
      ++at;
    }
    rows[at++] = ATTRIBUTE_SET_ENTRY{set.node, 0, {}};
  }
  rows[at] = ATTRIBUTE_SET_ENTRY{0, 0, {}};
  return rows;
}

// ---- Single values -------------------------------------------------------------------------

constexpr AttrValue Number(Attr id, UINT32 value) {
  AttrValue v{static_cast<UINT32>(id), {}};
  for (UINT32 b = 0; b < 4; ++b) v.bytes[b] = static_cast<UINT8>(value >> (8 * b));
  return v;
}
constexpr AttrValue Signed(Attr id, INT32 value) { return Number(id, static_cast<UINT32>(value)); }
constexpr AttrValue GuidValue(Attr id, const EFI_GUID& guid) {
  AttrValue v{static_cast<UINT32>(id), {}};
  for (UINT32 b = 0; b < 4; ++b) v.bytes[b] = static_cast<UINT8>(guid.Data1 >> (8 * b));
  v.bytes[4] = static_cast<UINT8>(guid.Data2);
  v.bytes[5] = static_cast<UINT8>(guid.Data2 >> 8);
  v.bytes[6] = static_cast<UINT8>(guid.Data3);
  v.bytes[7] = static_cast<UINT8>(guid.Data3 >> 8);
  for (UINT32 b = 0; b < 8; ++b) v.bytes[8 + b] = guid.Data4[b];
  return v;
}
constexpr Style One(Attr id, UINT32 value) { return Style{Number(id, value)}; }
constexpr Style On(Attr id) { return One(id, 1); }

// ---- Geometry, in pixels at 1024 x 768 -----------------------------------------------------

constexpr Style Pos(INT32 x, INT32 y) { return {Signed(Attr::X, x), Signed(Attr::Y, y)}; }
constexpr Style Size(INT32 width, INT32 height) { return {Signed(Attr::Width, width), Signed(Attr::Height, height)}; }
constexpr Style Box(INT32 x, INT32 y, INT32 width, INT32 height) { return Pos(x, y) + Size(width, height); }
constexpr Style Margins(INT32 x, INT32 y) { return {Signed(Attr::MarginX, x), Signed(Attr::MarginY, y)}; }
// Inner margins and gaps of a panel's pinned layout.
constexpr Style PanelLayout(INT32 marginX, INT32 marginY, INT32 spacingX, INT32 spacingY) {
  return {Signed(Attr::LayoutMarginX, marginX), Signed(Attr::LayoutMarginY, marginY),
          Signed(Attr::LayoutSpacingX, spacingX), Signed(Attr::LayoutSpacingY, spacingY)};
}
// Start offset and gap of a list's children along its axis.
constexpr Style ListLayout(INT32 margin, INT32 spacing) {
  return {Signed(Attr::ListMargin, margin), Signed(Attr::ListSpacing, spacing)};
}

// ---- Colours by look -----------------------------------------------------------------------

struct Looks {
  UINT32 normal = 0;
  UINT32 focused = 0;
  UINT32 hover = 0;
  UINT32 greyed = 0;
};

constexpr Style TextColours(Looks c) {
  return {Number(Attr::FgColor, c.normal), Number(Attr::FgColorFocused, c.focused), Number(Attr::FgColorHover, c.hover),
          Number(Attr::FgColorHoverFocused, c.focused), Number(Attr::FgColorGreyed, c.greyed)};
}
constexpr Style Backgrounds(Looks c) {
  return {Number(Attr::BgColor, c.normal), Number(Attr::BgColorFocused, c.focused), Number(Attr::BgColorHover, c.hover),
          Number(Attr::BgColorHoverFocused, c.focused), Number(Attr::BgColorGreyed, c.greyed)};
}
constexpr Style Fills(Looks c) {
  return Style{Number(Attr::FillColor, c.normal), Number(Attr::FillColorFocused, c.focused),
               Number(Attr::FillColorHover, c.hover), Number(Attr::FillColorHoverFocused, c.focused),
               Number(Attr::FillColorGreyed, c.greyed)} +
         On(Attr::DrawFill);
}
constexpr Style Borders(Looks c) {
  return Style{Number(Attr::BorderColor, c.normal), Number(Attr::BorderColorFocused, c.focused),
               Number(Attr::BorderColorHover, c.hover), Number(Attr::BorderColorHoverFocused, c.focused),
               Number(Attr::BorderColorGreyed, c.greyed)} +
         On(Attr::DrawBorder);
}
constexpr Style Foreground(UINT32 colour) { return One(Attr::FgColor, colour); }
constexpr Style Background(UINT32 colour) { return One(Attr::BgColor, colour); }

// ---- Text ----------------------------------------------------------------------------------

enum class AlignH : UINT32 { Left = 0, Centre = 1, Right = 2 };
enum class AlignV : UINT32 { Top = 0, Middle = 1, Bottom = 2 };

constexpr Style Text(UINT32 size) { return One(Attr::FontSize, size); }
constexpr Style Face(const EFI_GUID& font) { return Style{GuidValue(Attr::FontGuid, font)}; }
constexpr Style Align(AlignH h, AlignV v = AlignV::Middle) {
  return {Number(Attr::TextAlignH, static_cast<UINT32>(h)), Number(Attr::TextAlignV, static_cast<UINT32>(v))};
}

// ---- Pictures of the setup resource file ---------------------------------------------------

// The node's own picture per look; 0 leaves a look without one. The file comes first so that
// the index finds it.
constexpr Style Picture(UINT16 normal, UINT16 focused = 0, UINT16 hover = 0) {
  Style s{GuidValue(Attr::ImageResGuid, SETUP_RESOURCE_FILE_GUID), Number(Attr::ImageIndex, normal)};
  if (focused != 0) {
    s = s + Style{GuidValue(Attr::ImageResGuidFocused, SETUP_RESOURCE_FILE_GUID),
                  Number(Attr::ImageIndexFocused, focused),
                  GuidValue(Attr::ImageResGuidHoverFocused, SETUP_RESOURCE_FILE_GUID),
                  Number(Attr::ImageIndexHoverFocused, focused)};
  }
  if (hover != 0) {
    s = s + Style{GuidValue(Attr::ImageResGuidHover, SETUP_RESOURCE_FILE_GUID), Number(Attr::ImageIndexHover, hover)};
  }
  return s;
}

enum class IconPlace : UINT32 { Left = 1, Right = 2, Above = 3 };

// A button's icon, at rest and focused (hovering shows the focused one too).
constexpr Style Icon(UINT16 normal, UINT16 focused, INT32 size, IconPlace place = IconPlace::Left) {
  return {GuidValue(AttrAt(Attr::ExtraImageGuid, 0), SETUP_RESOURCE_FILE_GUID),
          GuidValue(AttrAt(Attr::ExtraImageGuid, 1), SETUP_RESOURCE_FILE_GUID),
          GuidValue(AttrAt(Attr::ExtraImageGuid, 2), SETUP_RESOURCE_FILE_GUID),
          Number(AttrAt(Attr::ExtraImageIndex, 0), normal),
          Number(AttrAt(Attr::ExtraImageIndex, 1), focused),
          Number(AttrAt(Attr::ExtraImageIndex, 2), focused),
          Number(AttrAt(Attr::ExtraImageIndex, 3), focused),
          Signed(Attr::IconSize, size),
          Number(Attr::IconLayout, static_cast<UINT32>(place))};
}

// A toggle switch's position pictures: on and off at rest (also hovered and greyed) and
// focused (also hovered). The switch keeps each look's file and index in slots of its own
// order; this fills them all.
constexpr Style TogglePictures(UINT16 on, UINT16 off, UINT16 onFocused, UINT16 offFocused) {
  struct Slots {
    UINT32 file;
    UINT32 index;
    bool focused;
  };
  // Normal, greyed, hover, focused, hover-and-focused.
  constexpr Slots kLooks[] = {{0, 0, false}, {2, 2, false}, {4, 6, false}, {8, 8, true}, {6, 4, true}};
  Style s;
  for (const Slots& look : kLooks) {
    s.Put(GuidValue(AttrAt(Attr::ToggleImageRes, look.file), SETUP_RESOURCE_FILE_GUID));
    s.Put(GuidValue(AttrAt(Attr::ToggleImageRes, look.file + 1), SETUP_RESOURCE_FILE_GUID));
    s.Put(Number(AttrAt(Attr::ToggleImageIndex, look.index), look.focused ? onFocused : on));
    s.Put(Number(AttrAt(Attr::ToggleImageIndex, look.index + 1), look.focused ? offFocused : off));
  }
  // The knob tells the position; no texts over it.
  s.Put(Number(Attr::ToggleMode, 0));
  return s;
}

// ---- Behaviour -----------------------------------------------------------------------------

// How a page container moves the focus among its children (the container's modes 0 to 7).
enum class Nav : UINT32 {
  Wrap = 0,
  WrapAtRoot = 1,
  Row = 2,
  DownLeaves = 3,
  UpLeaves = 4,
  UpDownLeave = 5,
  RowWrapAtRoot = 6,
  PassUp = 7,
};
constexpr Style Navigation(Nav mode) { return One(Attr::NavMode, static_cast<UINT32>(mode)); }
// A page timer of this many 100 ms ticks.
constexpr Style PageTimer(UINT32 ticks) { return One(Attr::PageTimer, ticks); }
// The panel's pinned layout mode; 3 places children right to left from the bottom-right corner.
enum class Pinning : UINT32 { Free = 0, RightToLeft = 3 };
constexpr Style PanelMode(Pinning mode) { return One(Attr::PanelMode, static_cast<UINT32>(mode)); }
constexpr Style NotSelectable() { return One(Attr::Selectable, 0); }
constexpr Style Selectable() { return On(Attr::Selectable); }

}  // namespace layout
