// The text browser inside OVMF. This driver travels in a volume of its own beside the board's
// setup data, in the setup driver's place: it starts the engine as the setup driver does,
// withdraws the power-on flow, loads the board's forms and values as setup does, and browses
// them on the text console until the browser ends. Its loop draws the current page and offers
// each action to the page first and to the application when the page leaves it. The setup
// start hooks are not raised, so date and numeric controls keep drawing.
// Lines go to QEMU's debug console, where the test reads them.

#include "engine/core/entry/entry.h"
#include "engine/core/hii/languages.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_hooks.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/values/save.h"
#include "engine/forms/browser/form_browser.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/textui/text_block.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "platform/uefi/loaded_image.h"

namespace {

void ReportStatus(const char* what, EFI_STATUS status) {
  DebugPrint("textbrowser: %s: %s (0x%llx)\n", what, EFI_ERROR(status) ? "failed" : "done",
             static_cast<unsigned long long>(status));
}

void DrawCurrentPage(APPLICATION& application) {
  gCurrentPage = application.CurrentPage;
  if (PAGE* page = application.CurrentPageObject(); page != nullptr) IgnoreStatus(page->Draw());
  application.Redraw = 0;
  FlushScreenBuffer();
}

// The console's rows as the screen buffer's shadow holds them: the text in ASCII (a submenu's
// pointer becomes '>', every other character outside ASCII '#'), then each cell's attribute
// in two hex digits.
void ReportScreen() {
  if (gScreenShadow == nullptr) return;
  static const char kHex[] = "0123456789abcdef";
  for (UINTN row = 0; row < gTextRows; ++row) {
    char text[kMaxTextColumns + 1] = {};
    char attributes[2 * kMaxTextColumns + 1] = {};
    for (UINTN column = 0; column < gTextColumns; ++column) {
      const UINTN cell = row * gTextColumns + column;
      const CHAR16 c = gScreenShadow->Characters[cell];
      text[column] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : c == 0x25BA ? '>' : c == 0 ? ' ' : '#';
      attributes[2 * column] = kHex[gScreenShadow->Attributes[cell] >> 4];
      attributes[2 * column + 1] = kHex[gScreenShadow->Attributes[cell] & 0x0F];
    }
    DebugPrint("textbrowser: screen %02u |%s|\n", static_cast<unsigned>(row), text);
    DebugPrint("textbrowser: colour %02u |%s|\n", static_cast<unsigned>(row), attributes);
  }
  DebugPrint("textbrowser: screen end\n");
}

// What the test follows: the page shown and the focused control of its controls area.
void ReportPosition(const APPLICATION& application) {
  const PAGE* page = application.CurrentPageObject();
  const PAGE_AREA* controls = page != nullptr ? page->Area(PageAreaKind::Controls) : nullptr;
  DebugPrint("textbrowser: page %u control %u of %u\n", application.CurrentPage,
             controls != nullptr ? controls->Current : kNoControl, controls != nullptr ? controls->Count() : 0u);
}

void Browse(APPLICATION& application) {
  ACTION_EVENT& event = *application.Event;
  DrawCurrentPage(application);
  ReportScreen();
  ReportPosition(application);
  while (!application.Exit) {
    if (EFI_ERROR(event.ReadAction())) continue;
    const bool key = event.Kind == ActionKind::Key;
    if (key) {
      DebugPrint("textbrowser: key scan=%04x char=%04x\n", event.Payload.Key.ScanCode, event.Payload.Key.UnicodeChar);
    }
    gCurrentPage = application.CurrentPage;
    PAGE* page = application.CurrentPageObject();
    if (page == nullptr || page->HandleAction(event) != EFI_SUCCESS) IgnoreStatus(application.HandleAction(event));
    event.ClearAction();
    // Ticks only redraw what asked for it; a key always ends with the page as it now is.
    if (!key && !application.Redraw) continue;
    DrawCurrentPage(application);
    if (!key) continue;
    ReportScreen();
    ReportPosition(application);
  }
}

// The first page that stands as a tab: a page of a form set with no parent.
UINT32 FirstTabPage(const APPLICATION& application) {
  for (UINT32 i = 1; i < application.PageCount(); ++i) {
    const PAGE* page = application.Page(i);
    if (page != nullptr && page->Record.ParentPage == 0 && (page->Record.Flags & PAGE_FLAG_NOT_A_TAB) == 0) return i;
  }
  return 0;
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE* systemTable) {
  if (auto* image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(imageHandle)) {
    DebugPrint("image textbrowser_probe loaded at 0x%llx\n",
               static_cast<unsigned long long>(reinterpret_cast<UINTN>(image->ImageBase)));
  }
  const EFI_STATUS started = SetupEngineEntryPoint(imageHandle, systemTable);
  ReportStatus("engine started", started);
  if (EFI_ERROR(started)) return started;
  // Only the browser below uses the screen and the keys.
  CloseConsoleNotifications();
  IgnoreStatus(UninstallPostFlowEntry(gEngineProtocolHandle));

  // The version and title lines are formatted as the power-on flow does before setup.
  LoadPlatformLanguages();
  FormatTitleVersionStrings();
  gTextColumns = kMaxTextColumns;
  gTextRows = kMaxTextRows;
  ReportStatus("text grid", InitTextBrowserLayout());
  DebugPrint("textbrowser: grid %llux%llu\n", static_cast<unsigned long long>(gTextColumns),
             static_cast<unsigned long long>(gTextRows));
  const EFI_STATUS loaded = ReloadSetupState();
  ReportStatus("forms and values loaded", loaded);
  if (EFI_ERROR(loaded)) return EFI_SUCCESS;
  // The platform's tab pages move to the top level as when setup starts; only this handler of
  // the setup start runs (the others would stop date and numeric drawing for good).
  SelectSetupStartPage();

  gApplication = CreateObject<APPLICATION>();
  const EFI_STATUS made = gApplication != nullptr ? gApplication->Initialize() : EFI_OUT_OF_RESOURCES;
  ReportStatus("application made", made);
  if (!EFI_ERROR(made)) {
    DebugPrint("textbrowser: %u pages\n", gApplication->PageCount());
    for (UINT32 i = 0; i < gApplication->PageCount(); ++i) {
      if (const PAGE* page = gApplication->Page(i); page != nullptr) {
        DebugPrint("textbrowser: page record %u form %u parent %u flags %x controls %u\n", i, page->Record.FormId,
                   page->Record.ParentPage, page->Record.Flags, page->Record.ControlCount);
      }
    }
    gApplication->CurrentPage = FirstTabPage(*gApplication);
    ClearTextScreen();
    Browse(*gApplication);
    DebugPrint("textbrowser: ended on page %u\n", gApplication->CurrentPage);
  }
  delete gApplication;
  gApplication = nullptr;
  return EFI_SUCCESS;
}
