#include "board/drivers/board_forms.h"

#include <gtest/gtest.h>

#include <string>

#include "board/board_forms.h"
#include "platform/runtime/services.h"
#include "platform/uefi/hii_config_access.h"
#include "tests/fake/firmware_test.h"

namespace {

constexpr EFI_GUID kDefaultsVendor = {0x4599D26F, 0x1A11, 0x49B8, {0xB9, 0x1F, 0x85, 0x87, 0x45, 0xCF, 0xF8, 0x24}};

class BoardFormsTest : public FirmwareTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(InstallBoardForms(&hii_), EFI_SUCCESS);
    access_ = LocateProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>();
    ASSERT_NE(access_, nullptr);
    // The routing's block conversion, as the firmware does it for one byte at an offset.
    firmware_.ConfigRouting().blockToConfig = [this](EFI_CONST_STRING request, const UINT8* block, UINTN size,
                                                     EFI_STRING* config, EFI_STRING*) {
      requests_.push_back(request);
      seenBlock_.assign(block, block + size);
      const std::u16string text = std::u16string(request) + u"&VALUE=00";
      void* out = nullptr;
      EXPECT_EQ(gBS->AllocatePool(EfiBootServicesData, (text.size() + 1) * 2, &out), EFI_SUCCESS);
      memcpy(out, text.c_str(), (text.size() + 1) * 2);
      *config = static_cast<EFI_STRING>(out);
      return EFI_SUCCESS;
    };
  }

  std::u16string Extract(const CHAR16* request, EFI_STATUS expected = EFI_SUCCESS) {
    EFI_STRING progress = nullptr, results = nullptr;
    EXPECT_EQ(access_->ExtractConfig(access_, request, &progress, &results), expected);
    std::u16string out = results != nullptr ? std::u16string(results) : u"";
    if (results != nullptr) IgnoreStatus(gBS->FreePool(results));
    return out;
  }

  EFI_HII_HANDLE hii_ = nullptr;
  EFI_HII_CONFIG_ACCESS_PROTOCOL* access_ = nullptr;
  std::vector<std::u16string> requests_;
  std::vector<UINT8> seenBlock_;
};

TEST_F(BoardFormsTest, SetupIsExtractedFromNvramOrItsDefaults) {
  const std::u16string whole = Extract(nullptr);
  ASSERT_EQ(requests_.size(), 1u) << "only Setup goes through the configuration access";
  EXPECT_NE(requests_[0].find(u"&OFFSET=0&WIDTH=1c9"), std::u16string::npos) << "457 bytes, as one element";
  EXPECT_EQ(whole, requests_[0] + u"&VALUE=00");
  ASSERT_EQ(seenBlock_.size(), sizeof(board_forms::SetupVariable));
  EXPECT_EQ(seenBlock_[offsetof(board_forms::SetupVariable, startInEasyMode)], 1) << "the standard default";

  std::vector<UINT8> stored(sizeof(board_forms::SetupVariable), 0xAA);
  firmware_.Variables().Write(u"Setup", board_forms::kSetupGuid, 7, stored);
  const std::u16string request = requests_[0];
  Extract(request.c_str());
  EXPECT_EQ(requests_.back(), request) << "a request that names bytes is passed on as it is";
  EXPECT_EQ(seenBlock_, stored);
}

TEST_F(BoardFormsTest, RequestsForOtherVariablesAreNotOurs) {
  const std::u16string foreign = u"GUID=00000000000000000000000000000000&NAME=0058&PATH=00";
  Extract(foreign.c_str(), EFI_NOT_FOUND);
  Extract(u"NAME=0058", EFI_INVALID_PARAMETER);
  EXPECT_TRUE(requests_.empty());

  // A foreign or malformed second segment fails the request; the first one's result is released
  // (the fake pool's leak check at tear-down sees it otherwise).
  Extract(nullptr);
  const std::u16string ours = requests_[0];
  Extract((ours + u"&" + foreign).c_str(), EFI_NOT_FOUND);
  Extract((ours + u"&GUID=zz&NAME=0058&PATH=00").c_str(), EFI_INVALID_PARAMETER);
}

TEST_F(BoardFormsTest, DefaultCallbacksAnswerTheCompiledDefaults) {
  struct Row {
    UINT16 question;
    EFI_BROWSER_ACTION action;
    UINT64 expected;
  };
  const Row rows[] = {
      {board_forms::kQuestionSetupStartInEasyMode, browser_action::kDefaultStandard, 1},
      {board_forms::kQuestionSetupBclkFrequency, browser_action::kDefaultStandard, 10000},
      {board_forms::kQuestionBootTimeoutSeconds, browser_action::kDefaultManufacturing, 5},
      {board_forms::kQuestionSetupRestoreOnPowerLoss, browser_action::kDefaultStandard, 2},
  };
  for (const Row& row : rows) {
    EFI_IFR_TYPE_VALUE value;
    memset(&value, 0xFF, sizeof(value));
    EFI_BROWSER_ACTION_REQUEST request = 99;
    ASSERT_EQ(access_->Callback(access_, row.action, row.question, ifr_type::kNumber8, &value, &request), EFI_SUCCESS)
        << row.question;
    EXPECT_EQ(value.u64, row.expected) << row.question;
    EXPECT_EQ(request, 0u);
  }
  EFI_IFR_TYPE_VALUE value{};
  EXPECT_EQ(access_->Callback(access_, browser_action::kDefaultStandard, 0xFFF0, 0, &value, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(access_->Callback(access_, browser_action::kRetrieve, board_forms::kQuestionSetupCpuRatioMode, 0, &value,
                              nullptr),
            EFI_UNSUPPORTED);
}

TEST_F(BoardFormsTest, FirstBootWritesWhatIsMissingAndLeavesTheRest) {
  std::vector<UINT8> userTimeout = {30, 0};
  firmware_.Variables().Write(u"BootTimeout", board_forms::kBootTimeoutGuid, 7, userTimeout);
  ASSERT_EQ(WriteFirstBootDefaults(), EFI_SUCCESS);
  const auto setup = firmware_.Variables().Read(u"Setup", board_forms::kSetupGuid);
  ASSERT_TRUE(setup);
  ASSERT_EQ(setup->data.size(), 457u);
  EXPECT_EQ(setup->data[438], 1);
  EXPECT_EQ(setup->data[443], 1);
  EXPECT_EQ(setup->data[449], 1);
  const auto password = firmware_.Variables().Read(u"QONFYKSetup", board_forms::kQONFYKSetupGuid);
  ASSERT_TRUE(password);
  EXPECT_EQ(password->data.size(), 81u);
  EXPECT_EQ(password->data[80], 2);
  EXPECT_EQ(firmware_.Variables().Read(u"BootTimeout", board_forms::kBootTimeoutGuid)->data, userTimeout);
  const auto image = firmware_.Variables().Read(u"StdDefaults", kDefaultsVendor);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->data, std::vector<UINT8>(board_forms::kStdDefaultsImage,
                                            board_forms::kStdDefaultsImage + board_forms::kStdDefaultsImageSize));
  // A second boot changes nothing.
  const UINTN writes = firmware_.Variables().WritesAttempted();
  ASSERT_EQ(WriteFirstBootDefaults(), EFI_SUCCESS);
  EXPECT_EQ(firmware_.Variables().WritesAttempted(), writes);
}

TEST_F(BoardFormsTest, AFailedWriteIsReported) {
  firmware_.Variables().FailWrites(EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(WriteFirstBootDefaults(), EFI_OUT_OF_RESOURCES);
}

}  // namespace
