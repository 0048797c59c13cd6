// The boot options' message boxes, drawn by the engine's text boxes: the note after a
// deleted option and the box for an image that Secure Boot refused.

#include "engine/core/hii/hii_strings.h"
#include "engine/core/post/post_calls.h"
#include "engine/core/text/post_boxes.h"
#include "platform/base/owners.h"
#include "string_ids.h"

namespace {

constexpr UINT32 kOneButtonBox = 1;
constexpr UINT32 kViolationBoxType = 5;
constexpr UINT8 kViolationBoxStyle = 4;

}  // namespace

EFI_STATUS ShowOneButtonMessage(const CHAR16* title, const CHAR16* text) {
  UINT8 selection = 0;
  return RunTextMessageBox(title, text, kOneButtonBox, &selection);
}

EFI_STATUS ShowEngineStringMessage(UINT16 titleId, UINT16 textId) {
  PoolPtr<CHAR16> title(GetLocalizedString(EngineStringsHandle(), titleId, nullptr));
  PoolPtr<CHAR16> text(GetLocalizedString(EngineStringsHandle(), textId, nullptr));
  if (title.Get() == nullptr || text.Get() == nullptr) return EFI_NOT_FOUND;
  const UINT16 buttons[] = {Str::ButtonOk};
  UINT8 selection = 0;
  KEY_ENTRY key = {};
  return ShowMessageBoxExText(title.Get(), text.Get(), nullptr, kViolationBoxType, kViolationBoxStyle, buttons, 1,
                              nullptr, 0, &selection, &key);
}
