// The boot options' message boxes: the note after a deleted option, shown by whoever holds the
// POST services' message box, and the box for an image that Secure Boot refused.

#include "engine/core/hii/hii_strings.h"
#include "engine/core/post/post_calls.h"
#include "engine/core/post/post_services.h"
#include "engine/core/text/post_boxes.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "string_ids.h"

namespace {

constexpr UINT32 kOneButtonBox = 1;
constexpr UINT32 kViolationBoxType = 5;
constexpr UINT8 kViolationBoxStyle = 4;

}  // namespace

// Through the POST services' table, whose message box interactive setup replaces by its own
// dialog: a text box drawn over the graphical screen would stay there in pieces.
EFI_STATUS ShowOneButtonMessage(const CHAR16* title, const CHAR16* text) {
  UINT8 selection = 0;
  auto* services = LocateProtocol<POST_SERVICES_PROTOCOL>();
  if (services == nullptr || services->ShowMessageBox == nullptr) return EFI_NOT_FOUND;
  return services->ShowMessageBox(title, text, kOneButtonBox, &selection);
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
