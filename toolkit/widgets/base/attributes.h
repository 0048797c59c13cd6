#pragma once
// Layout attributes: the list of {id, length, value} records that the page code builds for a
// node and that every widget reads in ApplyAttributes. Ids have their own type, apart from the
// widget type codes that share their numbers. Values are read by their length: a reader takes
// at most the width its id calls for, and never a byte past the record.

#include <span>

#include "platform/uefi/types.h"

enum class Attr : UINT32 {
  X = 301,
  Y = 302,
  Width = 303,
  Height = 304,
  FgColor = 305,
  BgColor = 306,
  AuxData = 308,
  FontGuid = 309,
  FontSize = 310,
  TextAlignH = 312,
  ImageGuid = 313,
  FgColorFocused = 314,
  FgColorGreyed = 315,
  FgColorHover = 316,
  FgColorHoverFocused = 317,
  MarginX = 322,
  MarginY = 323,
  ImageGuidFocused = 324,
  ImageGuidGreyed = 325,
  ImageGuidHover = 326,
  ImageGuidHoverFocused = 327,
  TextAlignV = 328,
  Alpha = 329,
  AutoHeight = 330,
  AutoWidth = 331,
  AutoSize = 332,
  TextX = 333,
  TextRightInset = 334,
  Selectable = 335,
  BgColorFocused = 336,
  BgColorHover = 337,
  BgColorHoverFocused = 338,
  BgColorGreyed = 339,
  Orientation = 340,
  ExtraSize = 341,
  LayoutMarginX = 342,
  LayoutMarginY = 343,
  LayoutSpacingX = 344,
  LayoutSpacingY = 345,
  ListMargin = 346,
  ListSpacing = 347,
  TextNodeAutoSize = 349,
  IconSize = 350,
  TextWidth = 351,
  IconLayout = 352,
  NavMode = 353,
  PageTimer = 354,
  HighlightEnabled = 366,
  ImageResGuid = 367,
  ImageResGuidFocused = 368,
  ImageResGuidGreyed = 369,
  ImageResGuidHover = 370,
  ImageResGuidHoverFocused = 371,
  ImageIndex = 372,
  ImageIndexFocused = 373,
  ImageIndexGreyed = 374,
  ImageIndexHover = 375,
  ImageIndexHoverFocused = 376,
  ExtraImageGuid = 377,   // 377 to 381, the five extra pictures in order
  ExtraImageIndex = 382,  // 382 to 386
  ActivateOnMove = 388,
  ListAutoHeight = 390,
  DropdownMayOpenUp = 391,
  ActivateOnFocus = 392,
  DrawFill = 393,
  DrawBorder = 394,
  DrawShadow = 395,
  TextBgColor = 396,
  TextBgColorFocused = 397,
  ToggleMode = 398,
  ActivateUnselectable = 399,
  NoWrap = 400,
  ReportHover = 401,
  LabelMinHeight = 402,
  LabelX = 403,
  LabelY = 404,
  Clip = 405,
  TextWrap = 406,
  PanelMode = 407,
  CancelOnOutsideClick = 408,
  KeyRedirect = 409,
  ToggleImage = 501,  // 501 to 510
  DropdownButtonHeight = 512,
  DropdownButtonWidth = 513,
  ToggleImageRes = 539,    // 539 to 548
  ToggleImageIndex = 549,  // 549 to 558
  BorderColor = 1000,
  BorderColorFocused = 1001,
  BorderColorGreyed = 1002,
  BorderColorHover = 1003,
  BorderColorHoverFocused = 1004,
  FillColor = 1005,
  FillColorFocused = 1006,
  FillColorGreyed = 1007,
  FillColorHover = 1008,
  FillColorHoverFocused = 1009,
  ListFgColor = 1010,
  ListBgColor = 1011,
  ListFgColorFocused = 1012,
  ListBgColorFocused = 1013,
  ListFgColorHover = 1014,
  ListBgColorHover = 1015,
  RowFgColor = 1016,
  RowBgColor = 1017,
  RowFgColorFocused = 1018,
  RowBgColorFocused = 1019,
  RowFgColorHover = 1020,
  RowBgColorHover = 1021,
  RowFgColorHoverFocused = 1022,
  RowBgColorHoverFocused = 1023,
  ButtonTextColor = 1024,
};

// The n-th id of a run of ids (the extra pictures, the toggle's pictures).
constexpr Attr AttrAt(Attr first, UINT32 n) { return static_cast<Attr>(static_cast<UINT32>(first) + n); }

// One record; its value follows it inline. Records are allocated by AttributeList (or the
// page code through it) and never copied.
struct LAYOUT_ATTRIBUTE {
  Attr Id;
  UINT16 Length;
  const LAYOUT_ATTRIBUTE* Next;

  std::span<const UINT8> Bytes() const { return {reinterpret_cast<const UINT8*>(this + 1), Length}; }

  // Little-endian numbers of at most the given width, read over what the record holds; a
  // shorter value reads as if zero-extended.
  UINT8 U8() const { return static_cast<UINT8>(Number(1)); }
  UINT16 U16() const { return static_cast<UINT16>(Number(2)); }
  UINT32 U32() const { return static_cast<UINT32>(Number(4)); }
  INT32 I32() const { return static_cast<INT32>(U32()); }
  bool Flag() const { return U8() != 0; }
  // The number over the record's own length, up to 4 bytes (for ids stored at several widths).
  UINT32 ByLength() const { return static_cast<UINT32>(Number(4)); }
  // The first 16 bytes as a GUID, zero-padded when the value is shorter.
  EFI_GUID Guid() const;

 private:
  UINT64 Number(UINT32 width) const;
};

// The first record with the id in the list, or none.
const LAYOUT_ATTRIBUTE* FindAttribute(const LAYOUT_ATTRIBUTE* first, Attr id);

// An owned list of records, appended in order. The page code builds node lists with it.
class AttributeList {
 public:
  AttributeList() = default;
  ~AttributeList();
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;

  // Appends a copy of the bytes; false when the pool is exhausted.
  bool Append(Attr id, std::span<const UINT8> value);
  bool AppendU8(Attr id, UINT8 value);
  bool AppendU16(Attr id, UINT16 value);
  bool AppendU32(Attr id, UINT32 value);
  bool AppendGuid(Attr id, const EFI_GUID& guid);
  // Frees every record.
  void Clear();

  const LAYOUT_ATTRIBUTE* First() const { return first_; }

 private:
  LAYOUT_ATTRIBUTE* first_ = nullptr;
  LAYOUT_ATTRIBUTE* last_ = nullptr;
};
