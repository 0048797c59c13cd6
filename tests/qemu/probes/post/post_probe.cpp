// The POST services probe, booted from a stick after the power-on flow: it calls the setup
// driver's POST_SERVICES_PROTOCOL as another driver would and prints each answer to QEMU's
// debug console ("post probe: ..."), where the test, which types the keys, reads it.

#include <stdarg.h>
#include <stdio.h>

#include <string.h>

#include <initializer_list>

#include "engine/core/post/post_services.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "platform/uefi/hii_string_package.h"

namespace {

constexpr UINT16 kDebugConsolePort = 0x402;
constexpr UINTN kMenuItems = 25;
constexpr UINTN kDisabledItem = 2;
constexpr EFI_GUID kProbeStringsGuid = {0x2B7C4E10, 0x5D3A, 0x4F61, {0x9E, 0x08, 0x7A, 0x1C, 0x33, 0x5B, 0x6D, 0x92}};

// The probe's strings, numbered from 1 in this order.
enum ProbeString : EFI_STRING_ID { kLanguageName = 1, kTitle, kLabel, kHelp, kFirstItem };
const CHAR16* const kStrings[] = {u"English", u"POST services", u"Code", u"Choose one"};
constexpr UINTN kItemNames = 10;

__attribute__((format(printf, 1, 2))) void Report(const char* format, ...) {
  char line[200];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  for (const char* c = "post probe: "; *c != '\0'; ++c) IoWrite8(kDebugConsolePort, static_cast<UINT8>(*c));
  for (const char* c = line; *c != '\0'; ++c) IoWrite8(kDebugConsolePort, static_cast<UINT8>(*c));
  IoWrite8(kDebugConsolePort, '\n');
}

const char* Name(EFI_STATUS status) {
  switch (status) {
    case EFI_SUCCESS:
      return "success";
    case EFI_ABORTED:
      return "aborted";
    case EFI_NOT_READY:
      return "not ready";
    default:
      return EFI_ERROR(status) ? "error" : "warning";
  }
}

// One string package of the probe's strings, registered with the HII database.
EFI_HII_HANDLE RegisterStrings() {
  static UINT8 list[2048];
  UINTN at = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  const UINTN package = at;
  constexpr char kLanguage[] = "en-US";
  const UINTN header = offsetof(EFI_HII_STRING_PACKAGE_HDR, Language) + sizeof(kLanguage);
  at += header;
  const auto put = [&at](const CHAR16* text) {
    list[at++] = EFI_HII_SIBT_STRING_UCS2;
    UINTN length = 0;
    while (text[length] != 0) ++length;
    const UINTN bytes = (length + 1) * sizeof(CHAR16);
    memcpy(&list[at], text, bytes);
    at += bytes;
  };
  for (const CHAR16* text : kStrings) put(text);
  CHAR16 item[] = u"Item 0";
  for (UINTN i = 0; i < kItemNames; ++i) {
    item[5] = static_cast<CHAR16>(u'0' + i);
    put(item);
  }
  list[at++] = EFI_HII_SIBT_END;
  EFI_HII_STRING_PACKAGE_HDR strings = {};
  strings.Header.LengthAndType = static_cast<UINT32>(at - package) | (UINT32{EFI_HII_PACKAGE_STRINGS} << 24);
  strings.HdrSize = static_cast<UINT32>(header);
  strings.StringInfoOffset = static_cast<UINT32>(header);
  strings.LanguageName = kLanguageName;
  memcpy(&list[package], &strings, offsetof(EFI_HII_STRING_PACKAGE_HDR, Language));
  memcpy(&list[package + offsetof(EFI_HII_STRING_PACKAGE_HDR, Language)], kLanguage, sizeof(kLanguage));
  const UINT32 end = UINT32{EFI_HII_PACKAGE_END} << 24 | sizeof(EFI_HII_PACKAGE_HEADER);
  memcpy(&list[at], &end, sizeof(end));
  at += sizeof(end);
  const EFI_HII_PACKAGE_LIST_HEADER head = {kProbeStringsGuid, static_cast<UINT32>(at)};
  memcpy(list, &head, sizeof(head));
  auto* database = LocateProtocol<EFI_HII_DATABASE_PROTOCOL>();
  EFI_HII_HANDLE handle = nullptr;
  if (database == nullptr ||
      EFI_ERROR(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list), nullptr,
                                         &handle))) {
    return nullptr;
  }
  return handle;
}

// An override that answers every message box itself and draws nothing.
int gOverrideBoxes = 0;
EFI_STATUS EFIAPI OverrideSetData(UINT32, UINT8, void*, void*) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI OverrideStart(EFI_HANDLE, EFI_SYSTEM_TABLE*) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI OverrideBox(const CHAR16*, const CHAR16*, UINT32, UINT8* selection) {
  ++gOverrideBoxes;
  *selection = 7;
  return EFI_SUCCESS;
}
POST_UI_OVERRIDE_PROTOCOL gOverride = {};

void AskMessageBoxes(POST_SERVICES_PROTOCOL* post) {
  for (const char* what : {"first", "escape"}) {
    UINT8 selection = 0xEE;
    Report("message box %s shown", what);
    const EFI_STATUS status = post->ShowMessageBox(u"POST services", u"Which button?", button_set::kYesNo, &selection);
    Report("message box %s: %s, selection %u", what, Name(status), selection);
  }
}

void AskPopupMenus(POST_SERVICES_PROTOCOL* post, EFI_HII_HANDLE strings) {
  POPUP_MENU_ITEM items[kMenuItems] = {};
  for (UINTN i = 0; i < kMenuItems; ++i) items[i].StringId = static_cast<UINT16>(kFirstItem + i % kItemNames);
  items[kDisabledItem].Kind = MenuItemKind::Disabled;
  for (const char* what : {"chosen", "escape"}) {
    UINT16 selection = 0;
    Report("popup menu %s shown", what);
    const EFI_STATUS status = post->ShowPopupMenu(strings, kTitle, kHelp, items, kMenuItems, &selection);
    Report("popup menu %s: %s, selection %u", what, Name(status), selection);
  }
}

void AskTextBox(POST_SERVICES_PROTOCOL* post, EFI_HII_HANDLE strings) {
  CHAR16 text[5] = {};
  TEXT_BOX_ITEM item = {};
  item.LabelStringId = kLabel;
  item.MaximumLength = 4;
  item.InputKind = static_cast<UINT8>(TextBoxInput::LettersAndDigits);
  item.Masked = 1;
  item.Text = text;
  Report("text box shown");
  const EFI_STATUS status = post->ShowTextBox(strings, kTitle, &item, 1, nullptr);
  char narrow[6] = {};
  for (UINTN i = 0; i < 4 && text[i] != 0; ++i) narrow[i] = static_cast<char>(text[i]);
  Report("text box: %s, text \"%s\"", Name(status), narrow);
}

void AskOverride(POST_SERVICES_PROTOCOL* post) {
  gOverride.SetData = OverrideSetData;
  gOverride.Start = OverrideStart;
  gOverride.ShowMessageBox = OverrideBox;
  EFI_HANDLE handle = nullptr;
  if (EFI_ERROR(gBS->InstallProtocolInterface(&handle, &POST_UI_OVERRIDE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                              &gOverride))) {
    return Report("override: not installed");
  }
  // The test takes its picture of the screen, then a key lets the call go.
  Report("override ready");
  UINTN index = 0;
  EFI_INPUT_KEY key;
  IgnoreStatus(gBS->WaitForEvent(1, &gST->ConIn->WaitForKey, &index));
  IgnoreStatus(gST->ConIn->ReadKeyStroke(gST->ConIn, &key));
  UINT8 selection = 0;
  const EFI_STATUS status = post->ShowMessageBox(u"POST services", u"Never drawn", button_set::kOk, &selection);
  Report("override: %s, selection %u, boxes %d", Name(status), selection, gOverrideBoxes);
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE, EFI_SYSTEM_TABLE*) {
  auto* post = LocateProtocol<POST_SERVICES_PROTOCOL>();
  if (post == nullptr) {
    Report("no POST services");
    return EFI_NOT_FOUND;
  }
  EFI_HII_HANDLE strings = RegisterStrings();
  if (strings == nullptr) Report("strings not registered");
  AskMessageBoxes(post);
  AskPopupMenus(post, strings);
  AskTextBox(post, strings);
  AskOverride(post);
  Report("done");
  // The override stays installed: the setup driver keeps what it found.
  IgnoreStatus(gBS->Stall(30'000'000));
  return EFI_SUCCESS;
}
