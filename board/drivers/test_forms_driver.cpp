#include "board/drivers/test_forms_driver.h"

#include "board/drivers/no_buffer_storage.h"
#include "board/drivers/test_devices.h"
#include "board/drivers/vendor_device_path.h"
#include "board/test_extra/test_extra.h"
#include "board/test_forms/test_forms.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"

namespace {

VendorDevicePath gDevicePath = MakeVendorDevicePath(test_forms::kFormSetGuid);

struct RequestAnswer {
  EFI_QUESTION_ID question;
  EFI_BROWSER_ACTION_REQUEST request;
};
constexpr RequestAnswer kAnswers[] = {
    {test_forms::kQuestionRequestSubmit, action_request::kSubmit},
    {test_forms::kQuestionRequestExit, action_request::kExit},
    {test_forms::kQuestionRequestReset, action_request::kReset},
    {test_forms::kQuestionRequestFormApply, action_request::kFormApply},
    {test_forms::kQuestionRequestFormDiscard, action_request::kFormDiscard},
    {test_forms::kQuestionRequestFormSubmitExit, action_request::kFormSubmitExit},
    {test_forms::kQuestionRequestFormDiscardExit, action_request::kFormDiscardExit},
};

TestFormsDriver gDriver;
bool gInstalled = false;

EFI_HII_DATABASE_PROTOCOL* Database() { return LocateProtocol<EFI_HII_DATABASE_PROTOCOL>(); }

EFI_STATUS EFIAPI Callback(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_BROWSER_ACTION action, EFI_QUESTION_ID question,
                           UINT8, EFI_IFR_TYPE_VALUE*, EFI_BROWSER_ACTION_REQUEST* request) {
  return gDriver.Callback(action, question, request);
}
EFI_HII_CONFIG_ACCESS_PROTOCOL gConfigAccess = {ExtractNoBufferStorage, RouteNoBufferStorage, Callback};

// The driver's variables as their defaults when NVRAM has none of the right size.
void WriteMissingDefaults() {
  for (UINTN i = 0; i < test_forms::kVariableCount; ++i) {
    const auto& info = test_forms::kVariables[i];
    UINTN size = 0;
    if (gRT->GetVariable(info.name, &info.guid, nullptr, &size, nullptr) == EFI_BUFFER_TOO_SMALL && size == info.size)
      continue;
    if (EFI_ERROR(gRT->SetVariable(info.name, &info.guid, info.attributes, info.size, info.standardDefaults)))
      DebugPrint("board: the test driver's defaults could not be written\n");
  }
}

}  // namespace

TestDriverMode ReadTestDriverMode() {
  UINT8 mode = 0;
  UINTN size = sizeof(mode);
  if (EFI_ERROR(gRT->GetVariable(kBoardTestDriverName, &kBoardTestDevicesGuid, nullptr, &size, &mode)) ||
      size != sizeof(mode) || mode > static_cast<UINT8>(TestDriverMode::SendFormAtStart)) {
    return TestDriverMode::Off;
  }
  return static_cast<TestDriverMode>(mode);
}

EFI_STATUS TestFormsDriver::Install() {
  auto* database = Database();
  if (database == nullptr) return EFI_NOT_READY;
  WriteMissingDefaults();
  RETURN_IF_ERROR(gBS->InstallMultipleProtocolInterfaces(&driver_, &EFI_DEVICE_PATH_PROTOCOL::kGuid, &gDevicePath,
                                                         &EFI_HII_CONFIG_ACCESS_PROTOCOL::kGuid, &gConfigAccess,
                                                         nullptr));
  const auto* list = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(test_forms::kPackageList);
  return database->NewPackageList(database, list, driver_, &forms_);
}

EFI_STATUS TestFormsDriver::Callback(EFI_BROWSER_ACTION action, EFI_QUESTION_ID question,
                                     EFI_BROWSER_ACTION_REQUEST* request) {
  if (action == browser_action::kSubmitted) {
    DebugPrint("board: test driver: question %u submitted\n", static_cast<unsigned>(question));
    return EFI_SUCCESS;
  }
  const bool known = question >= test_forms::kQuestionRequestSubmit && question <= test_forms::kQuestionWithdrawExtra;
  // A button is pressed in two steps: the answer comes with the change, once it is taken.
  if (action == browser_action::kChanging) return known ? EFI_SUCCESS : EFI_UNSUPPORTED;
  if (action != browser_action::kChanged || !known) return EFI_UNSUPPORTED;
  if (request == nullptr) return EFI_INVALID_PARAMETER;
  *request = action_request::kNone;
  if (question == test_forms::kQuestionPublishExtra || question == test_forms::kQuestionWithdrawExtra) {
    const bool publish = question == test_forms::kQuestionPublishExtra;
    const EFI_STATUS status = publish ? PublishExtra() : WithdrawExtra();
    DebugPrint("board: test driver: extra form set %s (0x%llx)\n", publish ? "published" : "withdrawn",
               static_cast<unsigned long long>(status));
    return status;
  }
  for (const RequestAnswer& answer : kAnswers) {
    if (answer.question != question) continue;
    *request = answer.request;
    DebugPrint("board: test driver: question %u answers with request %u\n", static_cast<unsigned>(question),
               static_cast<unsigned>(answer.request));
    return EFI_SUCCESS;
  }
  return EFI_UNSUPPORTED;
}

EFI_STATUS TestFormsDriver::SendForm(EFI_BROWSER_ACTION_REQUEST* request) const {
  auto* browser = LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>();
  if (browser == nullptr) return EFI_NOT_FOUND;
  EFI_HII_HANDLE handles[] = {forms_};
  return browser->SendForm(browser, handles, 1, &test_forms::kFormSetGuid, 0, nullptr, request);
}

EFI_STATUS TestFormsDriver::PublishExtra() {
  if (extra_ != nullptr) return EFI_ALREADY_STARTED;
  auto* database = Database();
  if (database == nullptr) return EFI_NOT_READY;
  const auto* list = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(test_extra::kPackageList);
  return database->NewPackageList(database, list, driver_, &extra_);
}

EFI_STATUS TestFormsDriver::WithdrawExtra() {
  if (extra_ == nullptr) return EFI_NOT_STARTED;
  auto* database = Database();
  if (database == nullptr) return EFI_NOT_READY;
  RETURN_IF_ERROR(database->RemovePackageList(database, extra_));
  extra_ = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS InstallTestFormsDriver() {
  if (ReadTestDriverMode() == TestDriverMode::Off) return EFI_NOT_STARTED;
  RETURN_IF_ERROR(gDriver.Install());
  gInstalled = true;
  return EFI_SUCCESS;
}

EFI_STATUS ShowTestDriverFormsAtStart() {
  if (!gInstalled || ReadTestDriverMode() != TestDriverMode::SendFormAtStart) return EFI_NOT_STARTED;
  EFI_BROWSER_ACTION_REQUEST request = action_request::kNone;
  const EFI_STATUS status = gDriver.SendForm(&request);
  DebugPrint("board: test driver: the form browser answered 0x%llx with request %u\n",
             static_cast<unsigned long long>(status), static_cast<unsigned>(request));
  return status;
}

TestFormsDriver* InstalledTestFormsDriver() { return gInstalled ? &gDriver : nullptr; }
