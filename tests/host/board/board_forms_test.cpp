/*
 * Runs the board's setup forms against the fake firmware, through the configuration access
 * protocol and through WriteFirstBootDefaults. The fixture replaces the fake routing's
 * block-to-config conversion with a recorder, so a test sees which request and which variable
 * bytes reached it. Extracting with a null request also supplies the header text from which tests
 * build further requests and configurations, so that call has to come before requests_[0] is read.
 * Results are compared with the variable store and the compiled default tables.
 */
#include "board/drivers/board_forms.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "board/board_forms.h"
#include "platform/runtime/services.h"
#include "platform/uefi/hii_config_access.h"
#include "tests/fake/config_routing.h"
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
      // The block is copied so that a test can compare it after the call has returned.
      seenBlock_.assign(block, block + size);
      // The answer has a fixed value whatever the block holds; the real bytes are visible only
      // through seenBlock_.
      const std::u16string text = std::u16string(request) + u"&VALUE=00";
      void* out = nullptr;
      // The size is in bytes: two for each UTF-16 unit, with one more unit for the terminator. The
      // string comes from the pool because Extract releases it with FreePool.
      EXPECT_EQ(gBS->AllocatePool(EfiBootServicesData, (text.size() + 1) * 2, &out), EFI_SUCCESS);
      memcpy(out, text.c_str(), (text.size() + 1) * 2);
      *config = static_cast<EFI_STRING>(out);
      return EFI_SUCCESS;
    };
  }

  // Checks the status, copies the result into a string of its own and frees the pool buffer. A
  // null result comes back as an empty string.
  std::u16string Extract(const CHAR16* request, EFI_STATUS expected = EFI_SUCCESS) {
    EFI_STRING progress = nullptr, results = nullptr;
    EXPECT_EQ(access_->ExtractConfig(access_, request, &progress, &results), expected);
    std::u16string out = results != nullptr ? std::u16string(results) : u"";
    if (results != nullptr) IgnoreStatus(gBS->FreePool(results));
    return out;
  }

  EFI_HII_HANDLE hii_ = nullptr;
  EFI_HII_CONFIG_ACCESS_PROTOCOL* access_ = nullptr;
  // Grows by one for each conversion, while seenBlock_ keeps only the latest block.
  std::vector<std::u16string> requests_;
  std::vector<UINT8> seenBlock_;
};

TEST_F(BoardFormsTest, SetupIsExtractedFromNvramOrItsDefaults) {
  const std::u16string whole = Extract(nullptr);
  ASSERT_EQ(requests_.size(), 1u) << "only Setup goes through the configuration access";
  // The width is in hex: 0x1c9 is 256 + 192 + 9.
  EXPECT_NE(requests_[0].find(u"&OFFSET=0&WIDTH=1c9"), std::u16string::npos) << "457 bytes, as one element";
  EXPECT_EQ(whole, requests_[0] + u"&VALUE=00");
  ASSERT_EQ(seenBlock_.size(), sizeof(board_forms::SetupVariable));
  EXPECT_EQ(seenBlock_[offsetof(board_forms::SetupVariable, startInEasyMode)], 1) << "the standard default";

  std::vector<UINT8> stored(sizeof(board_forms::SetupVariable), 0xAA);
  firmware_.Variables().Write(u"Setup", board_forms::kSetupGuid, 7, stored);
  // A copy is needed because the next Extract appends to requests_, and a reference into the
  // vector could dangle when it grows.
  const std::u16string request = requests_[0];
  Extract(request.c_str());
  EXPECT_EQ(requests_.back(), request) << "a request that names bytes is passed on as it is";
  EXPECT_EQ(seenBlock_, stored);
}

TEST_F(BoardFormsTest, RequestsForOtherVariablesAreNotOurs) {
  const std::u16string foreign = u"GUID=00000000000000000000000000000000&NAME=0058&PATH=00";
  // A well-formed header with a GUID the forms do not have is "not found", while a request that
  // lacks the GUID part is an invalid parameter. Neither may get as far as the block conversion.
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

// The header of "Setup" as the configuration access answers it, without its elements.
std::u16string SetupHeader(const std::u16string& request) { return request.substr(0, request.find(u"&OFFSET=")); }

// Offset and width are written in hex, as configuration strings need. The value is passed as hex
// digits, highest byte first. Text beyond 63 characters would be cut, so values must stay short.
std::u16string Block(UINTN offset, UINTN width, const char* value) {
  char text[64];
  snprintf(text, sizeof(text), "&OFFSET=%zx&WIDTH=%zx&VALUE=%s", offset, width, value);
  return std::u16string(text, text + strlen(text));
}

TEST_F(BoardFormsTest, RoutedBlocksLandInTheVariableAndNothingElseChanges) {
  Extract(nullptr);
  const std::u16string header = SetupHeader(requests_[0]);
  // From here on, blocks are really applied to bytes; the recorder in SetUp covers only the other
  // direction.
  firmware_.ConfigRouting().configToBlock = StandardConfigToBlock;
  constexpr UINTN kEasyMode = offsetof(board_forms::SetupVariable, startInEasyMode);
  constexpr UINTN kBclk = offsetof(board_forms::SetupVariable, bclkFrequency);
  // Returns progress as a character offset into the configuration: its full length when everything
  // was consumed, 0 when the first segment failed, and all ones when progress was left null.
  const auto route = [&](const std::u16string& configuration, EFI_STATUS expected) {
    EFI_STRING progress = nullptr;
    EXPECT_EQ(access_->RouteConfig(access_, configuration.c_str(), &progress), expected);
    return progress != nullptr ? static_cast<UINTN>(progress - configuration.c_str()) : ~UINTN{0};
  };
  // Reads the store anew at each call, so it shows the effect of the latest route.
  const auto stored = [&] { return firmware_.Variables().Read(u"Setup", board_forms::kSetupGuid); };
  // Entry 0 of kVariables is taken to be "Setup"; reordering that table would compare against
  // another variable's defaults.
  const std::vector<UINT8> defaults(board_forms::kVariables[0].standardDefaults,
                                    board_forms::kVariables[0].standardDefaults + sizeof(board_forms::SetupVariable));

  // Without a stored "Setup" the blocks go over the standard defaults; two blocks, one of two bytes.
  const std::u16string two = header + Block(kEasyMode, 1, "00") + Block(kBclk, 2, "2774");
  EXPECT_EQ(route(two, EFI_SUCCESS), two.size());
  ASSERT_TRUE(stored());
  std::vector<UINT8> expected = defaults;
  expected[kEasyMode] = 0;
  // The value 2774 is the number 0x2774 (10100), stored low byte first: 0x74, then 0x27.
  expected[kBclk] = 0x74;
  expected[kBclk + 1] = 0x27;
  EXPECT_EQ(stored()->data, expected);

  // A second segment of the same variable, after the first: each reads what the one before wrote.
  const std::u16string segments = header + Block(kEasyMode, 1, "01") + u"&" + header + Block(kBclk, 1, "10");
  EXPECT_EQ(route(segments, EFI_SUCCESS), segments.size());
  expected[kEasyMode] = 1;
  // A block one byte wide replaces only the low byte. The 0x27 from the previous route stays, so
  // the field now holds 0x2710, which is 10000.
  expected[kBclk] = 0x10;
  EXPECT_EQ(stored()->data, expected);

  // A block past the end, or one that straddles it, is refused and nothing of its segment is written.
  constexpr UINTN kSize = sizeof(board_forms::SetupVariable);
  // With a size of 457, the first case starts at offset 457, after a valid block that must not be
  // written either; the second covers offsets 456 and 457.
  for (const std::u16string& past :
       {header + Block(kEasyMode, 1, "00") + Block(kSize, 1, "01"), header + Block(kSize - 1, 2, "0101")}) {
    const UINTN writes = firmware_.Variables().WritesAttempted();
    route(past, EFI_INVALID_PARAMETER);
    EXPECT_EQ(firmware_.Variables().WritesAttempted(), writes);
  }
  EXPECT_EQ(stored()->data, expected);

  // A name the form set has no variable of is not ours; progress stops at its segment.
  const std::u16string name = u"&NAME=";
  std::u16string unknown = header;
  // Four hex digits encode one character of the name, so only its first character changes and the
  // GUID and path still match.
  unknown.replace(unknown.find(name) + name.size(), 4, u"0058");
  const std::u16string mixed = header + Block(kEasyMode, 1, "00") + u"&" + unknown + Block(0, 1, "00");
  // The expected offset is where the second segment begins, just after the "&" that joins the two.
  EXPECT_EQ(route(mixed, EFI_NOT_FOUND), mixed.find(unknown, 1));
  EXPECT_EQ(route(header + u"&OFFSET=zz&WIDTH=1&VALUE=00", EFI_INVALID_PARAMETER), 0u);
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
    // Filling all eight bytes with 0xFF shows whether the callback sets the whole value: writing
    // only one byte of 1 would leave 0xFFFFFFFFFFFFFF01 in u64.
    memset(&value, 0xFF, sizeof(value));
    EFI_BROWSER_ACTION_REQUEST request = 99;
    // The 8-bit type is passed for every row, even the one that expects 10000, so the answer must
    // not be cut to the type's width.
    ASSERT_EQ(access_->Callback(access_, row.action, row.question, ifr_type::kNumber8, &value, &request), EFI_SUCCESS)
        << row.question;
    EXPECT_EQ(value.u64, row.expected) << row.question;
    EXPECT_EQ(request, 0u);
  }
  EFI_IFR_TYPE_VALUE value{};
  // An unknown question is refused for a default action, and below a known question is refused for
  // an action that asks for no default. Both calls pass a null action request.
  EXPECT_EQ(access_->Callback(access_, browser_action::kDefaultStandard, 0xFFF0, 0, &value, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(access_->Callback(access_, browser_action::kRetrieve, board_forms::kQuestionSetupCpuRatioMode, 0, &value,
                              nullptr),
            EFI_UNSUPPORTED);
}

TEST_F(BoardFormsTest, FirstBootWritesWhatIsMissingAndLeavesTheRest) {
  // Thirty seconds, low byte first; it differs from the default of 5, so an overwrite would be
  // noticed.
  std::vector<UINT8> userTimeout = {30, 0};
  firmware_.Variables().Write(u"BootTimeout", board_forms::kBootTimeoutGuid, 7, userTimeout);
  ASSERT_EQ(WriteFirstBootDefaults(), EFI_SUCCESS);
  const auto setup = firmware_.Variables().Read(u"Setup", board_forms::kSetupGuid);
  ASSERT_TRUE(setup);
  ASSERT_EQ(setup->data.size(), 457u);
  // These offsets are plain numbers, not offsetof, so a shift in the structure's layout shows up
  // here.
  EXPECT_EQ(setup->data[438], 1);
  EXPECT_EQ(setup->data[443], 0) << "the F8 boot menu is not turned off";
  EXPECT_EQ(setup->data[449], 1);
  const auto password = firmware_.Variables().Read(u"QONFYKSetup", board_forms::kQONFYKSetupGuid);
  ASSERT_TRUE(password);
  EXPECT_EQ(password->data.size(), 81u);
  EXPECT_EQ(password->data[80], 2);
  EXPECT_EQ(firmware_.Variables().Read(u"BootTimeout", board_forms::kBootTimeoutGuid)->data, userTimeout);
  // Setup's own records, declared without non-volatile storage, are setup's to write.
  for (UINTN i = 0; i < board_forms::kVariableCount; ++i) {
    const auto& info = board_forms::kVariables[i];
    // Non-volatile variables are skipped; those that remain must be absent from the store after
    // first boot.
    if ((info.attributes & EFI_VARIABLE_NON_VOLATILE) != 0) continue;
    EXPECT_FALSE(firmware_.Variables().Read(info.name, info.guid)) << "written: " << i;
  }
  const auto image = firmware_.Variables().Read(u"StdDefaults", kDefaultsVendor);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->data, std::vector<UINT8>(board_forms::kStdDefaultsImage,
                                            board_forms::kStdDefaultsImage + board_forms::kStdDefaultsImageSize));
  // A second boot changes nothing.
  const UINTN writes = firmware_.Variables().WritesAttempted();
  ASSERT_EQ(WriteFirstBootDefaults(), EFI_SUCCESS);
  // The counter includes attempts, so even rewriting identical data would fail here.
  EXPECT_EQ(firmware_.Variables().WritesAttempted(), writes);
}

TEST_F(BoardFormsTest, AFailedWriteIsReported) {
  // Every SetVariable fails from here, and the caller must get that same status back.
  firmware_.Variables().FailWrites(EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(WriteFirstBootDefaults(), EFI_OUT_OF_RESOURCES);
}

}  // namespace
