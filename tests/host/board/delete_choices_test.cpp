#include "board/drivers/delete_choices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board_forms.h"
#include "board/drivers/board_forms.h"
#include "board/drivers/boot_options.h"
#include "platform/runtime/services.h"
#include "platform/uefi/hii_config_access.h"
#include "tests/fake/firmware_test.h"
#include "tests/host/board/cached_variables.h"

namespace {

constexpr EFI_GUID kGlobal = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};

std::vector<UINT8> CompiledForms() {
  const UINT8* forms = board_forms::kPackageList + sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  UINT32 header;
  memcpy(&header, forms, sizeof(header));
  return {forms, forms + (header & 0xFFFFFF)};
}

// One 16-bit field (text at 2, value at 6) of each option inside the ONE_OF of a question.
std::vector<UINT16> OptionField(const std::vector<UINT8>& package, UINT16 question, size_t field) {
  std::vector<UINT16> values;
  for (size_t at = 4; at + 2 <= package.size();) {
    const UINT8 code = package[at], length = package[at + 1] & 0x7F;
    if (code == 0x05 && package[at + 6] == (question & 0xFF) && package[at + 7] == question >> 8) {
      for (size_t inner = at + length; package[inner] == 0x09; inner += package[inner + 1] & 0x7F) {
        values.push_back(static_cast<UINT16>(package[inner + field] | package[inner + field + 1] << 8));
      }
      return values;
    }
    if (length < 2) break;
    at += length;
  }
  return values;
}

std::vector<UINT16> OptionValues(const std::vector<UINT8>& package, UINT16 question) {
  return OptionField(package, question, 6);
}

TEST(RewriteOneOfChoices, ReplacesTheOptionsAfterTheFirstAndKeepsEverythingElse) {
  const std::vector<UINT8> package = CompiledForms();
  const UINT16 question = board_forms::kQuestionDelBootOptionOption;
  ASSERT_EQ(OptionValues(package, question), std::vector<UINT16>{0xFFFF});
  const OneOfChoice choices[] = {{0x700, 3}, {0x701, 0}};
  std::vector<UINT8> out(package.size() + 64);
  const UINTN size = RewriteOneOfChoices(package, question, choices, out.data(), out.size());
  ASSERT_EQ(size, package.size()) << "the choices take the one-of's room";
  out.resize(size);
  EXPECT_EQ(OptionValues(out, question), (std::vector<UINT16>{0xFFFF, 3, 0}));
  UINT32 header;
  memcpy(&header, out.data(), 4);
  EXPECT_EQ(header & 0xFFFFFF, size);
  EXPECT_EQ(OptionValues(out, board_forms::kQuestionDelDriverOptionOption), std::vector<UINT16>{0xFFFF});
  // Past the room every byte keeps its offset, which the pre-parsed pages point by.
  const UINTN firstChange = std::mismatch(package.begin(), package.end(), out.begin()).first - package.begin();
  const UINTN lastChange =
      package.size() - (std::mismatch(package.rbegin(), package.rend(), out.rbegin()).first - package.rbegin());
  // From the one-of's minimum, inside its opcode, over the kept first option to the end of the room.
  constexpr UINTN kOneOfSpan = 16 + 8 + 16 * 8 + 24;
  EXPECT_LE(lastChange - firstChange, kOneOfSpan) << "only the one-of changed";

  // Rewriting again replaces, never adds up.
  std::vector<UINT8> again(size + 64);
  const OneOfChoice one[] = {{0x702, 9}};
  again.resize(RewriteOneOfChoices(out, question, one, again.data(), again.size()));
  EXPECT_EQ(OptionValues(again, question), (std::vector<UINT16>{0xFFFF, 9}));

  EXPECT_EQ(RewriteOneOfChoices(package, 0xFFF0, choices, out.data(), out.size()), 0u) << "no such question";
  EXPECT_EQ(RewriteOneOfChoices(package, question, choices, out.data(), package.size() - 1), 0u) << "no space";
  std::vector<UINT8> cut(package.begin(), package.begin() + 200);
  EXPECT_EQ(RewriteOneOfChoices(cut, question, choices, out.data(), out.size()), 0u) << "a package cut short";
}

TEST(RewriteOneOfChoices, ChoicesBeyondTheRoomChangeThePackagesLength) {
  const std::vector<UINT8> package = CompiledForms();
  const UINT16 question = board_forms::kQuestionDelBootOptionOption;
  std::vector<OneOfChoice> choices;
  std::vector<UINT8> out(package.size() + 64 * 8);
  // The room holds 16; beyond them the room is left out and the package has the choices' length.
  struct Row {
    UINTN count;
    INTN change;
  };
  for (const Row& row : {Row{1, 0}, Row{16, 0}, Row{17, 17 * 8 - (16 * 8 + 24)}, Row{40, 40 * 8 - (16 * 8 + 24)}}) {
    choices.resize(row.count, OneOfChoice{0x700, 1});
    const UINTN size = RewriteOneOfChoices(package, question, choices, out.data(), out.size());
    ASSERT_NE(size, 0u) << row.count;
    EXPECT_EQ(static_cast<INTN>(size) - static_cast<INTN>(package.size()), row.change) << row.count;
    EXPECT_EQ(OptionValues({out.begin(), out.begin() + size}, question).size(), row.count + 1) << row.count;
  }
}

class DeleteChoicesTest : public FirmwareTest {
 protected:
  void AddBootOption(UINT16 number, const char16_t* description, UINT32 attributes = kLoadOptionActive,
                     std::vector<UINT8> path = {0x7F, 0xFF, 4, 0}) {
    std::vector<UINT8> option(128);
    option.resize(BuildLoadOption(attributes, description, path.data(), path.size(), option.data(), option.size()));
    wchar_t name[16];
    swprintf(name, 16, L"Boot%04X", number);
    firmware_.Variables().Write(std::u16string(name, name + 8), kGlobal, 7, option);
  }
  std::vector<UINT8> RegisteredForms(EFI_HII_HANDLE hii) {
    for (const auto& package : firmware_.HiiDatabase().Find(hii)->packages) {
      if (package.type == 0x02) return package.bytes;
    }
    return {};
  }
};

TEST_F(DeleteChoicesTest, TheBootPageOffersEveryOptionAndDeletesTheOneChosen) {
  AddBootOption(1, u"Disk A");
  AddBootOption(4, u"Disk B");
  firmware_.Variables().Write(u"BootOrder", kGlobal, 7, {4, 0, 1, 0});
  EFI_HII_HANDLE hii = nullptr;
  ASSERT_EQ(InstallBoardForms(&hii), EFI_SUCCESS);
  EXPECT_EQ(OptionValues(RegisteredForms(hii), board_forms::kQuestionDelBootOptionOption),
            (std::vector<UINT16>{0xFFFF, 4, 1}));
  EXPECT_EQ(RegisteredForms(hii).size(), CompiledForms().size()) << "the setup data's recorded length holds";
  const auto textsBefore = OptionField(RegisteredForms(hii), board_forms::kQuestionDelBootOptionOption, 2);

  auto* access = LocateProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>();
  ASSERT_NE(access, nullptr);
  EFI_IFR_TYPE_VALUE value{};
  value.u16 = 4;
  EFI_BROWSER_ACTION_REQUEST request = 0;
  ASSERT_EQ(access->Callback(access, browser_action::kChanged, board_forms::kQuestionDelBootOptionOption,
                             ifr_type::kNumber16, &value, &request),
            EFI_SUCCESS);
  EXPECT_FALSE(firmware_.Variables().Read(u"Boot0004", kGlobal));
  EXPECT_EQ(firmware_.Variables().Read(u"BootOrder", kGlobal)->data, (std::vector<UINT8>{1, 0}));
  EXPECT_EQ(OptionValues(RegisteredForms(hii), board_forms::kQuestionDelBootOptionOption),
            (std::vector<UINT16>{0xFFFF, 1}));
  const auto textsAfter = OptionField(RegisteredForms(hii), board_forms::kQuestionDelBootOptionOption, 2);
  ASSERT_EQ(textsAfter.size(), 2u);
  EXPECT_EQ(textsAfter[1], textsBefore[1]) << "a refresh rewrites its rows' strings instead of adding new ones";
  // The row now names Boot0001 in every language the forms carry, not only in English.
  auto* strings = LocateProtocol<EFI_HII_STRING_PROTOCOL>();
  ASSERT_NE(strings, nullptr);
  for (const char* language : {"en-US", "de-DE", "ja-JP"}) {
    CHAR16 text[32] = {};
    UINTN size = sizeof(text);
    ASSERT_EQ(strings->GetString(strings, language, hii, textsAfter[1], text, &size, nullptr), EFI_SUCCESS) << language;
    EXPECT_EQ(std::u16string(text), u"Disk A") << language;
  }
  value.u16 = 4;
  EXPECT_EQ(access->Callback(access, browser_action::kChanged, board_forms::kQuestionDelBootOptionOption,
                             ifr_type::kNumber16, &value, &request),
            EFI_NOT_FOUND);
}

TEST_F(DeleteChoicesTest, SelectOneAndLegacyOptionsDeleteNothing) {
  AddBootOption(1, u"Disk A");
  // A legacy option: its path starts with a BBS node, and setup keeps it in its lists.
  AddBootOption(2, u"Floppy", kLoadOptionActive, {0x05, 0x01, 12, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 4, 0});
  firmware_.Variables().Write(u"BootOrder", kGlobal, 7, {1, 0, 2, 0});
  EFI_HII_HANDLE hii = nullptr;
  ASSERT_EQ(InstallBoardForms(&hii), EFI_SUCCESS);
  auto* access = LocateProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>();
  EFI_BROWSER_ACTION_REQUEST request = 0;
  struct Row {
    UINT16 question;
    UINT16 value;
    EFI_STATUS status;
  };
  const Row rows[] = {
      {board_forms::kQuestionDelBootOptionOption, 0xFFFF, EFI_SUCCESS},
      {board_forms::kQuestionDelDriverOptionOption, 0xFFFF, EFI_SUCCESS},
      {board_forms::kQuestionDelBootOptionOption, 2, EFI_ACCESS_DENIED},
  };
  for (const Row& row : rows) {
    EFI_IFR_TYPE_VALUE value{};
    value.u16 = row.value;
    EXPECT_EQ(access->Callback(access, browser_action::kChanged, row.question, ifr_type::kNumber16, &value, &request),
              row.status)
        << row.question << " " << row.value;
    EXPECT_EQ(request, 0u);
  }
  EXPECT_TRUE(firmware_.Variables().Read(u"Boot0001", kGlobal));
  EXPECT_TRUE(firmware_.Variables().Read(u"Boot0002", kGlobal));
  EXPECT_EQ(firmware_.Variables().Read(u"BootOrder", kGlobal)->data, (std::vector<UINT8>{1, 0, 2, 0}));
  EXPECT_EQ(OptionValues(RegisteredForms(hii), board_forms::kQuestionDelBootOptionOption),
            (std::vector<UINT16>{0xFFFF, 1}))
      << "a legacy option is not offered";
}

TEST_F(DeleteChoicesTest, RestoringTheBootOrderSortsItByOptionNumber) {
  AddBootOption(1, u"Disk A");
  AddBootOption(4, u"Disk B");
  AddBootOption(2, u"Disk C");
  firmware_.Variables().Write(u"BootOrder", kGlobal, 7, {4, 0, 1, 0, 2, 0});
  EFI_HII_HANDLE hii = nullptr;
  ASSERT_EQ(InstallBoardForms(&hii), EFI_SUCCESS);
  auto* access = LocateProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>();
  EFI_IFR_TYPE_VALUE value{};
  EFI_BROWSER_ACTION_REQUEST request = 0;
  ASSERT_EQ(access->Callback(access, browser_action::kChanged, board_forms::kQuestionRestoreBootOrder,
                             ifr_type::kNumber8, &value, &request),
            EFI_SUCCESS);
  EXPECT_EQ(firmware_.Variables().Read(u"BootOrder", kGlobal)->data, (std::vector<UINT8>{1, 0, 2, 0, 4, 0}));
  EXPECT_EQ(OptionValues(RegisteredForms(hii), board_forms::kQuestionDelBootOptionOption),
            (std::vector<UINT16>{0xFFFF, 1, 2, 4}));
}

TEST_F(DeleteChoicesTest, WhileSetupRunsTheBootOrderIsRestoredInItsCache) {
  AddBootOption(1, u"Disk A");
  AddBootOption(4, u"Disk B");
  AddBootOption(2, u"Disk C");
  AddBootOption(3, u"Hidden", kLoadOptionActive | kLoadOptionHidden);
  const std::vector<UINT8> stored = {4, 0, 1, 0, 2, 0, 3, 0};
  firmware_.Variables().Write(u"BootOrder", kGlobal, 7, stored);
  EFI_HII_HANDLE hii = nullptr;
  ASSERT_EQ(InstallBoardForms(&hii), EFI_SUCCESS);
  CachedVariables cache;
  ASSERT_TRUE(cache.Installed());
  // Setup's edit: Disk B, a disabled place (setup's free number), Disk A, the hidden option.
  std::vector<UINT8>& order = cache.Add(u"BootOrder", kGlobal, {4, 0, 0xFF, 0xFF, 1, 0, 3, 0});
  auto* access = LocateProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>();
  EFI_IFR_TYPE_VALUE value{};
  EFI_BROWSER_ACTION_REQUEST request = 0;
  ASSERT_EQ(access->Callback(access, browser_action::kChanging, board_forms::kQuestionRestoreBootOrder,
                             ifr_type::kNumber8, &value, &request),
            EFI_SUCCESS);
  EXPECT_EQ(order, (std::vector<UINT8>{4, 0, 0xFF, 0xFF, 1, 0, 3, 0})) << "done once, when reported as changed";
  ASSERT_EQ(access->Callback(access, browser_action::kChanged, board_forms::kQuestionRestoreBootOrder,
                             ifr_type::kNumber8, &value, &request),
            EFI_SUCCESS);
  EXPECT_EQ(order, (std::vector<UINT8>{1, 0, 0xFF, 0xFF, 4, 0, 3, 0})) << "the visible options sorted in their places";
  EXPECT_EQ(firmware_.Variables().Read(u"BootOrder", kGlobal)->data, stored) << "the save stores it, not the board";
}

}  // namespace
