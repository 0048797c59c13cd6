#include "engine/forms/textui/message_box.h"

#include <string.h>

#include "engine/core/entry/post_status.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "platform/base/owners.h"
#include "string_ids.h"

namespace {

constexpr UINTN kMaxBoxWidth = 45;
constexpr UINTN kMaxLabelColumns = 10;
constexpr UINT8 kSelectedAttribute = 0x0F;

constexpr MESSAGE_BOX_DESCRIPTOR Row(UINT16 title, UINT16 text) { return {0, title, kEngineStrings, text}; }

// A label cut to what fits in `columns`; NULL when unreadable.
CHAR16* ReadLabel(EFI_HII_HANDLE handle, UINT16 id, UINTN columns) {
  if (id == kNoStringId) return nullptr;
  CHAR16* label = GetLocalizedString(handle, id, nullptr);
  if (label != nullptr) label[CountCharsThatFit(label, columns)] = 0;
  return label;
}

}  // namespace

const MESSAGE_BOX_DESCRIPTOR gMessageBoxDescriptors[static_cast<UINTN>(MessageBoxRow::Count)] = {
    Row(Str::LoadPreviousValuesTitle, Str::LoadPreviousValuesQuestion),
    Row(Str::LoadFailSafeDefaultsTitle, Str::LoadFailSafeDefaultsQuestion),
    Row(Str::LoadOptimizedDefaultsTitle, Str::LoadOptimizedDefaultsQuestion),
    Row(Str::SaveSetupValuesTitle, Str::SaveConfigurationQuestion),
    Row(Str::SaveAndExitTitle, Str::SaveAndExitQuestion),
    Row(Str::ExitWithoutSavingTitle, Str::ExitWithoutSavingQuestion),
    Row(Str::SaveAndResetTitle, Str::SaveAndResetQuestion),
    Row(Str::ResetWithoutSavingTitle, Str::ResetWithoutSavingQuestion),
    Row(Str::GeneralHelpTitle, Str::GeneralHelpText),
    Row(Str::SaveUserDefaultsTitle, Str::SaveConfigurationQuestion),
    Row(Str::RestoreUserDefaultsTitle, Str::RestoreUserDefaultsQuestion),
    Row(Str::ErrorTitle, Str::InvalidPassword),
    Row(Str::WarningTitle, Str::ClearOldPasswordQuestion),
    Row(Str::WarningTitle, Str::ClearOldShort),
    Row(Str::WarningTitle, Str::SecureBootShellWarning),
    Row(Str::ErrorTitle, Str::InvalidInputRange),
    Row(Str::WarningTitle, Str::ReservedBootOptionDelete),
    Row(Str::WarningTitle, Str::ReservedBootOptionName),
    Row(Str::WarningTitle, Str::SetBootOptionNameAndPath),
    Row(Str::WarningTitle, Str::SetDriverOptionNameAndPath),
};

UINT8 gMessageBoxResult = kMessageBoxFailed;

UINT8 MessageBoxColors(UINT32 boxType) {
  switch (boxType) {
    case 1:
      return 0x71;
    case 3:
      return 0x2F;
    case 4:
    case 5:
      return 0x4F;
    case 6:
    case 7:
      return 0x7F;
    default:
      return 0x1F;
  }
}

MESSAGE_BOX::MESSAGE_BOX() : body_(CreateObject<TEXT_BLOCK>()) {}

MESSAGE_BOX::~MESSAGE_BOX() {
  delete body_;
  if (gPostStatus == kPostStatusFrontEnd) {
    RestoreTextScreen(savedScreen_);
  } else {
    IgnoreStatus(FreePoolAndClear(&savedScreen_));
  }
  IgnoreStatus(FreePoolAndClear(&Footer));
  IgnoreStatus(FreePoolAndClear(&ownButtons_));
}

EFI_STATUS MESSAGE_BOX::SetButtonStyle(UINT8 style) {
  ButtonStyle = style;
  if (ButtonSetOf(style) != button_set::kNone) Height = static_cast<UINT16>(Height + 2);
  return EFI_SUCCESS;
}

EFI_STATUS MESSAGE_BOX::SetOwnButtons(const UINT16* ids, UINT16 count) {
  if (count > kMaxOwnButtons || (count != 0 && ids == nullptr)) return EFI_INVALID_PARAMETER;
  IgnoreStatus(FreePoolAndClear(&ownButtons_));
  ownButtonCount_ = 0;
  if (count == 0) return EFI_SUCCESS;
  ownButtons_ = PoolAllocZeroArray<UINT16>(count);
  if (ownButtons_ == nullptr) return EFI_OUT_OF_RESOURCES;
  memcpy(ownButtons_, ids, count * sizeof(UINT16));
  ownButtonCount_ = count;
  return EFI_SUCCESS;
}

UINT8 MESSAGE_BOX::ButtonCount() const {
  switch (ButtonSetOf(ButtonStyle)) {
    case button_set::kNone:
    case button_set::kProgress:
      return 0;
    case button_set::kOkCancel:
    case button_set::kYesNo:
      return 2;
    case button_set::kOwn:
      return static_cast<UINT8>(ownButtonCount_);
    default:
      return 1;
  }
}

EFI_STATUS MESSAGE_BOX::Initialize(const CONTROL_RECORD& record) {
  if (body_ == nullptr) return EFI_OUT_OF_RESOURCES;
  RETURN_IF_ERROR(POPUP_WINDOW::Initialize(record));
  const auto* descriptor = reinterpret_cast<const MESSAGE_BOX_DESCRIPTOR*>(Statement());
  const UINT8 colors = MessageBoxColors(BoxType);
  Background = colors & 0xF0;
  Foreground = colors & 0x0F;
  ClearCallbackContainer();
  Framed = 1;

  if (descriptor->TitleStringId != 0) {
    IgnoreStatus(FreePoolAndClear(&Title));
    if (descriptor->TitleStringId != kNoTitleText) {
      Title = GetLocalizedString(StringsHandle(Record.Handle), descriptor->TitleStringId, nullptr);
    }
    if (Title == nullptr) Title = DuplicateString(u" ");
    if (Title == nullptr) return EFI_OUT_OF_RESOURCES;
  }

  // The text is measured in the package it is shown from.
  const EFI_HII_HANDLE textHandle = StringsHandle(descriptor->HiiHandle);
  UINTN width = GetWidestLineColumns(textHandle, descriptor->TextStringId);
  const UINTN titleColumns = TextColumnsOf(Title);
  if (titleColumns > width) width = titleColumns;
  width += 4;
  const UINTN footerColumns = TextColumnsOf(Footer);
  if (ButtonStyle == 0 && footerColumns > width) width = footerColumns + 8;
  if (width > kMaxBoxWidth) width = kMaxBoxWidth;
  Width = static_cast<UINT16>(width);

  if (gPostStatus == kPostStatusFrontEnd && savedScreen_ == nullptr) savedScreen_ = SaveTextScreen();
  // While booting, the box replaces whatever the boot left: the picture and the text.
  if (gPostStatus == kPostStatusBooting) {
    ClearGraphicsScreen();
    ClearTextScreen();
  }

  bodyStatement_[0] = ifr::kSubtitle;
  bodyStatement_[1] = sizeof(bodyStatement_);
  memcpy(&bodyStatement_[2], &descriptor->TextStringId, sizeof(UINT16));
  CONTROL_RECORD bodyRecord = {};
  bodyRecord.Handle = descriptor->HiiHandle;
  bodyRecord.Flags = CONTROL_FLAG_VALID;
  bodyRecord.Type = CONTROL_TYPE_SUBTITLE;
  bodyRecord.Opcode = reinterpret_cast<UINTN>(bodyStatement_);
  RETURN_IF_ERROR(body_->Initialize(bodyRecord));
  body_->Width = static_cast<UINT16>(Width - 2);
  UINT16 lines = 0;
  RETURN_IF_ERROR(body_->GetControlHeight(0, &lines));
  Height = static_cast<UINT16>(lines + 4);
  body_->Foreground = Foreground;
  body_->Background = Background;
  RETURN_IF_ERROR(body_->SetDimensions(static_cast<UINT16>(Width - 2), static_cast<UINT16>(Height - 3)));
  IgnoreStatus(body_->SetJustification(static_cast<UINT8>(TextAlignment::Centre)));
  return EFI_SUCCESS;
}

void MESSAGE_BOX::SetBodyText(UINT16 stringId) { memcpy(&bodyStatement_[2], &stringId, sizeof(UINT16)); }

EFI_STATUS MESSAGE_BOX::Draw() {
  RETURN_IF_ERROR(POPUP_WINDOW::Draw());
  DrawButtons();
  if (body_ != nullptr) {
    IgnoreStatus(body_->SetPosition(static_cast<UINT16>(Column + 1), static_cast<UINT16>(Row + 2)));
    IgnoreStatus(body_->SetJustification(static_cast<UINT8>(ButtonStyle >> 4)));
    IgnoreStatus(body_->Draw());
  }
  if (ButtonStyle == 0 && Footer != nullptr) DrawFooter();
  MarkScreenRowsDirty(Row, Row + Height);
  FlushScreenBuffer();
  return EFI_SUCCESS;
}

void MESSAGE_BOX::DrawFooter() {
  if (Width > 2 && TextColumnsOf(Footer) > static_cast<UINTN>(Width - 2)) {
    const UINTN keep = CountCharsThatFit(Footer, Width > 5 ? Width - 5 : 0);
    if (StringLength(Footer) >= keep + 3) {
      Footer[keep] = 0;
      AppendString(Footer, u"...");
    }
  }
  const UINTN size = StringLength(Footer) + 3;
  PoolPtr<CHAR16> line(PoolAllocZeroArray<CHAR16>(size));
  if (!line) return;
  FormatStringN(line.Get(), size, u" %s ", Footer);
  WriteAlignedScreenString(0, gTextColumns, Row + Height - 1, TextAlignment::Centre, line.Get(), 0);
}

void MESSAGE_BOX::DrawButtons() {
  const UINT8 set = ButtonSetOf(ButtonStyle);
  if (set == button_set::kNone || Width < 2 || Height < 3) return;
  const UINTN buttonRow = Row + Height - 2;

  PoolPtr<CHAR16> separator(PoolAllocZeroArray<CHAR16>(static_cast<UINTN>(Width) + 1));
  if (separator) {
    separator.Get()[0] = u'\x251C';
    for (UINTN i = 1; i + 1 < Width; ++i) separator.Get()[i] = u'\x2500';
    separator.Get()[Width - 1] = u'\x2524';
    WriteScreenString(Column, Row + Height - 3, separator.Get(), 0);
  }

  const EFI_HII_HANDLE handle = StringsHandle(Record.Handle);
  if (set == button_set::kOkCancel || set == button_set::kYesNo) {
    const UINT16 first = set == button_set::kYesNo ? Str::ButtonYes : Str::ButtonOk;
    const UINT16 second = set == button_set::kYesNo ? Str::ButtonNo : Str::ButtonCancel;
    PoolPtr<CHAR16> a(ReadLabel(handle, first, kMaxLabelColumns));
    PoolPtr<CHAR16> b(ReadLabel(handle, second, kMaxLabelColumns));
    if (a)
      WriteScreenString(Column + Width / 3 - 2, buttonRow, a.Get(),
                        SelectedButton == 0 ? kSelectedAttribute : Attribute());
    if (b) {
      WriteScreenString(Column + 2 * (Width / 3) - 2, buttonRow, b.Get(),
                        SelectedButton == 1 ? kSelectedAttribute : Attribute());
    }
  } else if (set == button_set::kOwn) {
    DrawOwnButtons(buttonRow);
  } else if (set == button_set::kProgress) {
    DrawProgress(buttonRow);
  } else {
    PoolPtr<CHAR16> ok(ReadLabel(handle, Str::ButtonOk, kMaxLabelColumns));
    if (ok) WriteScreenString(Column + Width / 2, buttonRow, ok.Get(), kSelectedAttribute);
  }
  MarkScreenRowsDirty(Row + Height - 3, Row + Height);
}

// Without ids there is no row of labels to lay out (and no cell width to divide by).
void MESSAGE_BOX::DrawOwnButtons(UINTN buttonRow) {
  if (ownButtonCount_ == 0) return;
  const UINTN cell = Width / ownButtonCount_;
  const EFI_HII_HANDLE handle = StringsHandle(Record.Handle);
  for (UINTN j = 0; j < ownButtonCount_; ++j) {
    PoolPtr<CHAR16> label(ReadLabel(handle, ownButtons_[j], cell));
    if (!label) break;
    const UINTN columns = TextColumnsOf(label.Get());
    const UINTN offset = columns < cell ? (cell - columns) / 2 : 0;
    WriteScreenString(Column + cell * j + offset, buttonRow, label.Get(),
                      j == SelectedButton ? kSelectedAttribute : Attribute());
  }
}

void MESSAGE_BOX::DrawProgress(UINTN buttonRow) {
  if (Progress > 100) Progress = 100;
  CHAR16 percent[8] = {};
  FormatStringN(percent, 8, u"%d%%", static_cast<UINT32>(Progress));

  UINTN slots = Width - 2;
  while (slots > 1 && slots < 100 && 100 % slots != 0 && 99 % slots != 0 && 98 % slots != 0) --slots;
  const UINTN step = slots != 0 ? 100 / slots : 100;
  const UINT8 barAttribute = static_cast<UINT8>(Background | 0x03);
  const UINTN barEnd = Column + Width - 2;
  UINTN barColumn = Column;
  for (UINTN k = 0; k < Progress; ++k) {
    if (k % step == 0 && barColumn < barEnd) {
      ++barColumn;
      WriteScreenString(barColumn, buttonRow, u"\x2588", barAttribute);
    }
  }
  if (Progress == 100) {
    while (barColumn < barEnd) WriteScreenString(++barColumn, buttonRow, u"\x2588", barAttribute);
  }
  WriteScreenString(Column + Width / 2 - StringLength(percent) / 2, Row + Height - 3, percent, Attribute());
  if (Footer != nullptr)
    WriteScreenString(Column + Width / 2 - StringLength(Footer) / 2, Row + Height - 1, Footer, Attribute());
}

EFI_STATUS MESSAGE_BOX::HandleAction(ACTION_EVENT& action) {
  if (action.Kind == ActionKind::Tick || action.Kind == ActionKind::Pointer) return EFI_UNSUPPORTED;
  if (action.Kind != ActionKind::Key) return EFI_SUCCESS;
  const UINT8 set = ButtonSetOf(ButtonStyle);
  auto* result = static_cast<SELECTION_RESULT*>(Cookie());
  const bool canReport = HasCallbackAndCookie() && result->Header.Kind == kCallbackDataSelection;
  switch (action.Code()) {
    case ActionLeft:
      if (SelectedButton > 0 && ButtonCount() > 1) --SelectedButton;
      IgnoreStatus(Draw());
      break;
    case ActionRight:
      if (SelectedButton + 1 < ButtonCount()) ++SelectedButton;
      IgnoreStatus(Draw());
      break;
    case ActionSelect:
      if (set != button_set::kNone && canReport) {
        result->Value = SelectedButton;
        Report(result);
      }
      break;
    case ActionEscape:
      SelectedButton = kMessageBoxEscape;
      if (canReport) {
        result->Value = kMessageBoxEscape;
        Report(result);
      }
      action.ClearAction();
      break;
    default:
      break;
  }
  return EFI_SUCCESS;
}

void MessageBoxResultCallback(OBJECT*, OBJECT*, void* cookie) {
  const auto* result = static_cast<const SELECTION_RESULT*>(cookie);
  if (result != nullptr && result->Header.Kind == kCallbackDataSelection) {
    gMessageBoxResult = static_cast<UINT8>(result->Value);
  }
}

UINT8 RunMessageBoxLoop(MESSAGE_BOX& box) {
  static SELECTION_RESULT selection;
  gMessageBoxResult = kMessageBoxFailed;
  if (gCurrentActionEvent == nullptr) return kMessageBoxFailed;
  IgnoreStatus(box.SetCallback(nullptr, MessageBoxResultCallback, &selection));
  ACTION_EVENT& action = *gCurrentActionEvent;
  while (gMessageBoxResult == kMessageBoxFailed) {
    if (action.Kind != ActionKind::None) action.ClearAction();
    IgnoreStatus(box.Draw());
    if (EFI_ERROR(action.ReadAction())) continue;
    if (EFI_ERROR(box.HandleAction(action))) gMessageBoxResult = kMessageBoxFailed;
    FlushScreenBuffer();
  }
  return gMessageBoxResult;
}

UINT8 RunMessageBox(const MESSAGE_BOX_DESCRIPTOR* descriptor, UINT8 style) {
  if (descriptor == nullptr || !TextKeyboardPresent()) return kMessageBoxFailed;
  MESSAGE_BOX* box = CreateObject<MESSAGE_BOX>();
  if (box == nullptr) return kMessageBoxFailed;
  CONTROL_RECORD record = {};
  record.Handle = kEngineStrings;
  record.Flags = CONTROL_FLAG_VALID;
  record.Opcode = reinterpret_cast<UINTN>(descriptor);
  UINT8 result = kMessageBoxFailed;
  if (!EFI_ERROR(box->Initialize(record))) {
    IgnoreStatus(box->SetButtonStyle(style));
    // The loop needs an action record; a box shown outside any modal run makes its own.
    CurrentActionEventScope scope;
    if (scope.Ready()) result = RunMessageBoxLoop(*box);
  }
  delete box;
  return result;
}
