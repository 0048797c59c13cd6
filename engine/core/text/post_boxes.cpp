#include "engine/core/text/post_boxes.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/keys/key_map.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/text/control_colors.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/events.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "string_ids.h"

UINT8 gPopupResult = kMessageBoxFailed;
UINT8 gTextBoxResult = kTextBoxRunning;
MESSAGE_BOX* gInfoBox = nullptr;

namespace {

constexpr UINT64 kSecond100ns = 10'000'000;

// Two engine strings that carry a caller's texts, kept and reused for the driver's life.
struct BoxTexts {
  EFI_STRING_ID title = 0;
  EFI_STRING_ID message = 0;
  MESSAGE_BOX_DESCRIPTOR descriptor{};

  const MESSAGE_BOX_DESCRIPTOR* Put(const CHAR16* titleText, const CHAR16* messageText) {
    if (titleText != nullptr) {
      const EFI_STRING_ID id = SetHiiStringAllLanguages(gEngineHiiHandle, title, titleText);
      if (id != kNoStringId) title = id;
    }
    if (messageText != nullptr) {
      const EFI_STRING_ID id = SetHiiStringAllLanguages(gEngineHiiHandle, message, messageText);
      if (id != kNoStringId) message = id;
    }
    descriptor = {0, titleText != nullptr ? title : UINT16{0}, kEngineStrings, message};
    return &descriptor;
  }
};

BoxTexts gPlainBoxTexts;
BoxTexts gExtendedBoxTexts;
BoxTexts gInfoBoxTexts;
constexpr MESSAGE_BOX_DESCRIPTOR kProgressDescriptor = {0, Str::ProgressBoxTitle, kEngineStrings,
                                                        Str::ProgressBoxMessage};

// The information box on screen: which one a timer belongs to, and the cells it covers.
UINTN gInfoBoxGeneration = 0;
SCREEN_BUFFER* gInfoBoxUnderneath = nullptr;

CONTROL_RECORD EngineRecord(const void* descriptor) {
  CONTROL_RECORD record = {};
  record.Handle = kEngineStrings;
  record.Flags = CONTROL_FLAG_VALID;
  record.Opcode = reinterpret_cast<UINTN>(descriptor);
  return record;
}

bool SameKey(const KEY_ENTRY& entry, const KEY_CODE_DATA& key) {
  return MatchKey(key, entry.ScanCode, entry.Character, entry.ShiftState);
}

KEY_ENTRY EntryOf(const KEY_CODE_DATA& key) { return {key.ScanCode, key.UnicodeChar, key.ShiftState}; }

// Puts back what an information box covered, shadow included, and nothing else.
void UncoverInfoBox(const MESSAGE_BOX& box) {
  if (gInfoBoxUnderneath == nullptr || gScreenBuffer == nullptr) return;
  const UINTN lastRow = box.Row + box.Height + 1;
  const UINTN lastColumn = box.Column + box.Width + 2;
  for (UINTN row = box.Row; row <= lastRow && row < gTextRows; ++row) {
    for (UINTN column = box.Column; column <= lastColumn && column < gTextColumns; ++column) {
      const UINTN cell = row * gTextColumns + column;
      gScreenBuffer->Characters[cell] = gInfoBoxUnderneath->Characters[cell];
      gScreenBuffer->Attributes[cell] = gInfoBoxUnderneath->Attributes[cell];
    }
  }
  MarkScreenRowsDirty(box.Row, lastRow);
  FlushScreenBuffer();
}

}  // namespace

void CloseInfoBox() {
  if (gInfoBox != nullptr) UncoverInfoBox(*gInfoBox);
  delete gInfoBox;
  gInfoBox = nullptr;
  IgnoreStatus(FreePoolAndClear(&gInfoBoxUnderneath));
}

void PopupResultCallback(OBJECT*, OBJECT*, void* cookie) {
  const auto* result = static_cast<const SELECTION_RESULT*>(cookie);
  if (result != nullptr && result->Header.Kind == kCallbackDataSelection)
    gPopupResult = static_cast<UINT8>(result->Value);
}

EFI_STATUS RunTextMessageBox(const CHAR16* title, const CHAR16* message, UINT32 boxType, UINT8* selection) {
  if (message == nullptr) return EFI_INVALID_PARAMETER;
  const MESSAGE_BOX_DESCRIPTOR* descriptor = gPlainBoxTexts.Put(title, message);
  CurrentActionEventScope scope;
  if (!scope.Ready()) return EFI_OUT_OF_RESOURCES;
  const UINT8 chosen = RunMessageBox(descriptor, static_cast<UINT8>(boxType));
  if (chosen == kMessageBoxFailed) return EFI_OUT_OF_RESOURCES;
  if (selection != nullptr) *selection = chosen;
  return EFI_SUCCESS;
}

EFI_STATUS ShowMessageBoxExText(const CHAR16* title, const CHAR16* message, const CHAR16* legend, UINT32 typeFlags,
                                UINT8 style, const UINT16* buttons, UINTN buttonCount, const KEY_ENTRY* keys,
                                UINTN keyCount, UINT8* selection, KEY_ENTRY* key) {
  if (gST->ConIn == nullptr || !TextKeyboardPresent()) return EFI_NOT_READY;
  const UINT8 set = ButtonSetOf(style);
  if (title == nullptr || message == nullptr || (set == button_set::kOwn && buttons == nullptr) ||
      (buttonCount != 0 && buttons == nullptr) || (keyCount != 0 && keys == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if (set == button_set::kOwn && buttonCount > kMaxOwnButtons) return EFI_UNSUPPORTED;

  const MESSAGE_BOX_DESCRIPTOR* descriptor = gExtendedBoxTexts.Put(title, message);
  CurrentActionEventScope scope;
  MESSAGE_BOX* box = CreateObject<MESSAGE_BOX>();
  // A box that could not be made is an error, never a selection value that reads as a warning.
  if (!scope.Ready() || box == nullptr) {
    delete box;
    return EFI_OUT_OF_RESOURCES;
  }
  box->BoxType = typeFlags & ~kMessageBoxClearScreen;
  if (legend != nullptr) box->Footer = DuplicateString(legend);
  EFI_STATUS status =
      set == button_set::kOwn ? box->SetOwnButtons(buttons, static_cast<UINT16>(buttonCount)) : EFI_SUCCESS;
  if (!EFI_ERROR(status)) status = box->Initialize(EngineRecord(descriptor));
  if (EFI_ERROR(status)) {
    delete box;
    return status;
  }
  IgnoreStatus(box->SetButtonStyle(style));
  static SELECTION_RESULT choice;
  gPopupResult = kMessageBoxFailed;
  IgnoreStatus(box->SetCallback(nullptr, PopupResultCallback, &choice));
  if ((typeFlags & kMessageBoxClearScreen) != 0) ClearTextScreen();

  ACTION_EVENT& action = *gCurrentActionEvent;
  while (gPopupResult == kMessageBoxFailed) {
    if (action.Kind != ActionKind::None) action.ClearAction();
    IgnoreStatus(box->Draw());
    if (EFI_ERROR(action.ReadAction())) continue;
    const bool isKey = action.Kind == ActionKind::Key;
    const KEY_CODE_DATA pressed = action.Payload.Key;
    IgnoreStatus(box->HandleAction(action));
    FlushScreenBuffer();
    if (!isKey) continue;
    bool listed = false;
    for (UINTN i = 0; i < keyCount && !listed; ++i) listed = SameKey(keys[i], pressed);
    // A listed key is reported even when the box ended on it by itself (Esc).
    if (listed && key != nullptr) *key = EntryOf(pressed);
    if (gPopupResult != kMessageBoxFailed) continue;
    if (listed || (keyCount == 0 && set == button_set::kNone)) gPopupResult = box->SelectedButton;
  }
  if (selection != nullptr) *selection = gPopupResult;
  delete box;
  return status;
}

EFI_STATUS ShowInfoBoxText(const CHAR16* title, const CHAR16* message, UINTN seconds, EFI_EVENT* event) {
  const MESSAGE_BOX_DESCRIPTOR* descriptor = gInfoBoxTexts.Put(title, message);
  // A newer box replaces the one on screen; the older box's timer then finds nothing of its own.
  CloseInfoBox();
  ++gInfoBoxGeneration;
  gInfoBox = CreateObject<MESSAGE_BOX>();
  // An error, so that the caller does not wait for a box that is not there.
  if (gInfoBox == nullptr) return EFI_OUT_OF_RESOURCES;
  const EFI_STATUS status = gInfoBox->Initialize(EngineRecord(descriptor));
  if (EFI_ERROR(status)) {
    CloseInfoBox();
    return status;
  }
  IgnoreStatus(gInfoBox->SetButtonStyle(0));
  gInfoBoxUnderneath = SaveTextScreen();
  IgnoreStatus(gInfoBox->Draw());
  if (seconds == 0) return EFI_SUCCESS;

  EFI_EVENT timer = nullptr;
  const EFI_STATUS armed = CreateTimerEvent(&timer, InfoBoxTimeoutCallback, reinterpret_cast<void*>(gInfoBoxGeneration),
                                            TimerRelative, seconds * kSecond100ns, TPL_CALLBACK);
  if (event != nullptr) *event = timer;
  return armed;
}

void EFIAPI InfoBoxTimeoutCallback(EFI_EVENT event, void* context) {
  if (reinterpret_cast<UINTN>(context) == gInfoBoxGeneration) CloseInfoBox();
  IgnoreStatus(gBS->CloseEvent(event));
}

EFI_STATUS ShowProgressBoxText(UINTN action, const CHAR16* title, const CHAR16* message, const CHAR16* thirdLine,
                               UINTN percentage, void** box, KEY_ENTRY* key) {
  if (box == nullptr) return EFI_INVALID_PARAMETER;
  auto* progress = static_cast<MESSAGE_BOX*>(*box);
  switch (action) {
    case progress_box::kOpen: {
      progress = CreateObject<MESSAGE_BOX>();
      if (progress == nullptr) return EFI_UNSUPPORTED;
      if (title != nullptr) SetHiiStringAllLanguages(gEngineHiiHandle, Str::ProgressBoxTitle, title);
      if (message != nullptr) SetHiiStringAllLanguages(gEngineHiiHandle, Str::ProgressBoxMessage, message);
      const EFI_STATUS status = progress->Initialize(EngineRecord(&kProgressDescriptor));
      if (EFI_ERROR(status)) {
        delete progress;
        return status;
      }
      *box = progress;
      if (thirdLine != nullptr) progress->Footer = DuplicateString(thirdLine);
      progress->Progress = 0;
      IgnoreStatus(progress->SetButtonStyle(button_set::kProgress));
      IgnoreStatus(progress->Draw());
      FlushScreenBuffer();
      return EFI_SUCCESS;
    }
    case progress_box::kUpdate: {
      if (progress == nullptr) return EFI_UNSUPPORTED;
      progress->Progress = percentage;
      if (message != nullptr) {
        const EFI_STRING_ID id = SetHiiStringAllLanguages(gEngineHiiHandle, 0, message);
        if (id != kNoStringId) progress->SetBodyText(id);
      }
      IgnoreStatus(progress->Draw());
      FlushScreenBuffer();
      // One short look at the keyboard, so that the caller can react to Esc.
      ACTION_EVENT* reader = ACTION_EVENT::Create();
      if (reader == nullptr) return EFI_OUT_OF_RESOURCES;
      EFI_STATUS status = reader->ReadAction();
      if (!EFI_ERROR(status) && reader->Kind == ActionKind::Key && key != nullptr) *key = EntryOf(reader->Payload.Key);
      delete reader;
      return status;
    }
    case progress_box::kClose:
      delete progress;
      *box = nullptr;
      return EFI_SUCCESS;
    default:
      return EFI_SUCCESS;
  }
}
