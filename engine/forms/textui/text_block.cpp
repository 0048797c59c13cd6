#include "engine/forms/textui/text_block.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/text/control_colors.h"
#include "engine/core/text/page_area_layout.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/memory.h"
#include "engine/forms/expr/conditions.h"
#include "platform/base/owners.h"

UINTN gTextMargin = 2;
UINTN gLabelColumn = 24;
UINTN gPromptMargin = 2;

namespace {

constexpr UINT8 kShown = 0;
constexpr UINT8 kGrayedOut = 3;
constexpr UINT8 kGrayForeground = 0x08;

// The LF-separated lines of a wrapped text, walked one at a time.
class WrappedLines {
 public:
  WrappedLines(const CHAR16* text, UINTN width) : text_(WrapTextToWidth(text, width, &count_)), next_(text_.Get()) {}
  UINTN Count() const { return text_ ? count_ : 0; }
  // The next line, zero-terminated in place; NULL after the last.
  const CHAR16* Next() {
    if (next_ == nullptr || *next_ == 0) return nullptr;
    CHAR16* line = next_;
    CHAR16* end = line;
    while (*end != 0 && *end != u'\n') ++end;
    next_ = *end == 0 ? end : end + 1;
    *end = 0;
    return line;
  }

 private:
  UINTN count_ = 0;
  PoolPtr<CHAR16> text_;
  CHAR16* next_;
};

}  // namespace

TEXT_BLOCK::~TEXT_BLOCK() { IgnoreStatus(FreePoolAndClear(&blankLine_)); }

UINT8 TEXT_BLOCK::RefreshInterval() const { return static_cast<UINT8>((Record.Flags & CONTROL_FLAG_REFRESH) >> 8); }

EFI_STATUS TEXT_BLOCK::Initialize(const CONTROL_RECORD& record) {
  RETURN_IF_ERROR(CONTROL::Initialize(record));
  CONTROL_COLOR_OUTPUTS outputs = {};
  outputs.Output[control_color::kBlockBackground] = &Background;
  outputs.Output[control_color::kBlockForeground] = &Foreground;
  IgnoreStatus(GetControlColorsHook(outputs));
  // Black on the scheme's background unless the owner says otherwise.
  Foreground = 0;
  Justification = TextAlignment::Left;
  ScrollOffset = 0;
  RefreshCountdown = RefreshInterval();
  return EFI_SUCCESS;
}

CHAR16* TEXT_BLOCK::ReadText() const {
  const UINT8* statement = Statement();
  if (statement == nullptr) return nullptr;
  return GetLocalizedString(StringsHandle(Record.Handle), GetIfrTitleToken(statement), nullptr);
}

EFI_STATUS TEXT_BLOCK::SetDimensions(UINT16 width, UINT16 height) {
  IgnoreStatus(CONTROL::SetDimensions(width, height));
  IgnoreStatus(FreePoolAndClear(&blankLine_));
  blankLine_ = PoolAllocZeroArray<CHAR16>(static_cast<UINTN>(width) + 1);
  if (blankLine_ == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINTN i = 0; i < width; ++i) blankLine_[i] = u' ';
  return EFI_SUCCESS;
}

EFI_STATUS TEXT_BLOCK::GetControlHeight(UINT16 areaWidth, UINT16* height) {
  if (areaWidth != 0) Width = static_cast<UINT16>(areaWidth > gTextMargin + 2 ? areaWidth - gTextMargin - 2 : 0);
  PoolPtr<CHAR16> text(ReadText());
  if (!text) return EFI_OUT_OF_RESOURCES;
  WrappedLines lines(text.Get(), Width);
  *height = static_cast<UINT16>(lines.Count());
  return EFI_SUCCESS;
}

EFI_STATUS TEXT_BLOCK::SetJustification(UINT8 justification) {
  if (justification > static_cast<UINT8>(TextAlignment::Right)) return EFI_INVALID_PARAMETER;
  Justification = static_cast<TextAlignment>(justification);
  return EFI_SUCCESS;
}

EFI_STATUS TEXT_BLOCK::Draw() {
  const UINT8 state = EvaluateControlConditions(&Record);
  if (state != kShown && state != kGrayedOut) return EFI_UNSUPPORTED;
  if (state == kGrayedOut) Foreground = kGrayForeground;

  PoolPtr<CHAR16> text(ReadText());
  if (!text || text.Get()[0] == 0) return EFI_OUT_OF_RESOURCES;
  const UINT8 attribute = Attribute();
  if (blankLine_ != nullptr) {
    for (UINTN r = 0; r < Height; ++r) WriteScreenString(Column, Row + r, blankLine_, attribute);
  }

  WrappedLines lines(text.Get(), Width);
  const UINTN count = lines.Count();
  if (count == 0) return EFI_OUT_OF_RESOURCES;
  const bool helpArea = AreaKind == kHelpAreaKind;
  const bool scrolling = count > Height && helpArea;
  if (count - Height < ScrollOffset && count >= Height) ScrollOffset = static_cast<UINT16>(count - Height);
  if (!scrolling) ScrollOffset = 0;

  UINTN skipped = 0;
  for (UINTN i = 0; i < count; ++i) {
    const CHAR16* line = lines.Next();
    if (line == nullptr) break;
    if (scrolling && i < ScrollOffset) {
      ++skipped;
      continue;
    }
    const UINTN row = Row + i - skipped;
    if (scrolling && row >= static_cast<UINTN>(Row) + Height) break;
    WriteAlignedScreenString(Column, Column + Width, row, Justification, line, attribute);
  }
  if (helpArea && !scrolling) {
    for (UINTN r = 0; r < Height; ++r) WriteScreenString(Column + Width, Row + r, u" ", attribute);
  }
  MarkScreenRowsDirty(Row, Height != 0 ? Row + Height - 1 : Row);
  if (scrolling) FlushScreenBuffer();
  return EFI_SUCCESS;
}

EFI_STATUS TEXT_BLOCK::HandleAction(ACTION_EVENT& action) {
  if (action.Kind == ActionKind::Tick) {
    if (RefreshCountdown == 0) return EFI_UNSUPPORTED;
    if (--RefreshCountdown != 0) return EFI_UNSUPPORTED;
    RefreshCountdown = RefreshInterval();
    return EFI_SUCCESS;
  }
  if (action.Kind == ActionKind::Key && AreaKind == kHelpAreaKind) {
    const ACTION_CODE code = action.Code();
    if (code == ActionHelpUp && ScrollOffset > 0) --ScrollOffset;
    if (code == ActionHelpDown) ++ScrollOffset;
    if (code == ActionHelpUp || code == ActionHelpDown) IgnoreStatus(Draw());
  }
  return EFI_UNSUPPORTED;
}

EFI_STATUS InitTextBrowserLayout() {
  const EFI_STATUS status = SelectTextModeForGrid();
  gTextMargin = 2;
  gLabelColumn = 24;
  gPromptMargin = 2;
  gPageAreaLayout = gPageAreaLayout80x24;
  if (gTextColumns == kMaxTextColumns) {
    gLabelColumn = 37;
    gPageAreaLayout = gPageAreaLayout100x31;
  }
  return status;
}
