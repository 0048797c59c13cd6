#pragma once
// The board's test driver: a form set of its own whose callbacks answer with each of the
// browser's action requests, a level that a no-submit condition guards, and a second form set
// that it publishes and withdraws while setup runs. Off unless "BoardTestDriver" turns it on.

#include "platform/uefi/form_browser.h"
#include "platform/uefi/hii.h"
#include "platform/uefi/hii_config_access.h"
#include "platform/uefi/types.h"

// "BoardTestDriver" (one byte, under the test devices' GUID): 0 or absent off, 1 installed,
// 2 installed and its forms shown through the form browser before the power-on flow.
inline constexpr const CHAR16* kBoardTestDriverName = u"BoardTestDriver";
enum class TestDriverMode : UINT8 { Off = 0, Installed = 1, SendFormAtStart = 2 };
TestDriverMode ReadTestDriverMode();

// The action requests of UEFI 2.10, section 35.5.
namespace action_request {
inline constexpr EFI_BROWSER_ACTION_REQUEST kNone = 0;
inline constexpr EFI_BROWSER_ACTION_REQUEST kReset = 1;
inline constexpr EFI_BROWSER_ACTION_REQUEST kSubmit = 2;
inline constexpr EFI_BROWSER_ACTION_REQUEST kExit = 3;
inline constexpr EFI_BROWSER_ACTION_REQUEST kFormSubmitExit = 4;
inline constexpr EFI_BROWSER_ACTION_REQUEST kFormDiscardExit = 5;
inline constexpr EFI_BROWSER_ACTION_REQUEST kFormApply = 6;
inline constexpr EFI_BROWSER_ACTION_REQUEST kFormDiscard = 7;
}  // namespace action_request

class TestFormsDriver {
 public:
  // Puts the driver handle (device path and configuration access) and its form set in place.
  EFI_STATUS Install();
  // The browser's callback: the request that answers `question`, or a form set published or
  // withdrawn.
  EFI_STATUS Callback(EFI_BROWSER_ACTION action, EFI_QUESTION_ID question, EFI_BROWSER_ACTION_REQUEST* request);
  // Shows the driver's own form set through the form browser; `request` is what it answered.
  EFI_STATUS SendForm(EFI_BROWSER_ACTION_REQUEST* request) const;

  EFI_STATUS PublishExtra();
  EFI_STATUS WithdrawExtra();

  EFI_HII_HANDLE Forms() const { return forms_; }
  EFI_HII_HANDLE Extra() const { return extra_; }

 private:
  EFI_HANDLE driver_ = nullptr;
  EFI_HII_HANDLE forms_ = nullptr;
  EFI_HII_HANDLE extra_ = nullptr;
};

// Installs the driver when "BoardTestDriver" asks for it (EFI_NOT_STARTED otherwise).
EFI_STATUS InstallTestFormsDriver();
// Shows its forms when "BoardTestDriver" asks for that (EFI_NOT_STARTED otherwise).
EFI_STATUS ShowTestDriverFormsAtStart();
TestFormsDriver* InstalledTestFormsDriver();
