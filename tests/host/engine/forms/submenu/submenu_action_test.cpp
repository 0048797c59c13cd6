// A text-browser submenu control that stands for an item of an engine list does that item's
// action; any other control does nothing.

#include "engine/forms/submenu/submenu_action.h"

#include "engine/core/boot/boot_options.h"
#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/frontend_calls.h"
#include "engine/forms/values/special_controls.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

constexpr EFI_GUID kListGuid = {0x6A1E0C52, 0x93B4, 0x4D27, {0x8E, 0x5F, 0x10, 0x2C, 0x3B, 0x4A, 0x59, 0x68}};
constexpr UINT16 kListQuestion = 0x10;

std::vector<UINT16> gExitItemsRun;
EFI_STATUS RecordExitItem(UINT16 id) {
  gExitItemsRun.push_back(id);
  return EFI_SUCCESS;
}

class SubmenuActionTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    gExitItemsRun.clear();
    gFrontEnd.RunExitItem = RecordExitItem;
  }
  void TearDown() override {
    gFrontEnd.RunExitItem = nullptr;
    gSpecialGuidList = nullptr;
    gTableBounds.SpecialGuidListSize = 0;
    gEditedLegacyOption = nullptr;
    gBootOptions = nullptr;
    gBootOptionCount = 0;
    gStayInSetup = 0;
    FormsTest::TearDown();
  }

  // Slots 0..15 (slot 15 holds the edited legacy option's device count), the list variable,
  // its hidden question, and one item control per value of `items`.
  void Build(UINT32 kind, UINT32 flags, std::initializer_list<UINT16> items) {
    special_.resize(8 + sizeof(SPECIAL_GUID_RECORD));
    const UINT32 header[2] = {1, 8};
    memcpy(special_.data(), header, sizeof(header));
    SPECIAL_GUID_RECORD record = {};
    record.Guid = kListGuid;
    record.Kind = kind;
    record.Flags = flags;
    memcpy(special_.data() + 8, &record, sizeof(record));
    gSpecialGuidList = reinterpret_cast<OFFSET_LIST*>(special_.data());
    gTableBounds.SpecialGuidListSize = special_.size();

    for (UINT16 i = 0; i <= slot::kLegacyDeviceCount; ++i) {
      AddVariable(u"Slot" + std::u16string(1, static_cast<char16_t>(u'A' + i)), static_cast<UINT16>(i + 1), {0, 0});
    }
    const UINT32 listSlot = AddVariable(u"List", 0x40, {0, 0});
    GetVariableRecord(listSlot)->Guid = kListGuid;
    CONTROL_RECORD list = {};
    list.Type = CONTROL_TYPE_NUMERIC;
    list.QuestionId = kListQuestion;
    list.VariableSlot = listSlot;
    AddControl(list, Op(0x07, Question(kListQuestion, 0x40, 0)), 0);
    for (const UINT16 item : items) {
      const auto chain = Cat({Op(0x0A, {}, true), Op(0x17), Op(0x12, Cat({U16(kListQuestion), U16(item)})), End()});
      CONTROL_RECORD control = {};
      control.Type = CONTROL_TYPE_SUBMENU;
      AddControl(control, Cat({chain, Op(0x0F, Cat({U16(2), U16(3), U16(0), U16(0), U16(0), {0}, U16(1)}))}),
                 chain.size(), {}, 0);
    }
    FinishPage(1);
    JoinTables();
    ASSERT_EQ(BuildVariableCache(nullptr), EFI_SUCCESS);
  }
  CONTROL_RECORD* Control(UINT32 index) {
    CONTROL_RECORD* control = nullptr;
    EXPECT_EQ(GetPageControl(1, index, &control), EFI_SUCCESS);
    return control;
  }
  UINT16 CachedU16(UINT32 slot) {
    UINT16 value = 0xAAAA;
    EXPECT_EQ(ReadCachedValue(slot, 0, sizeof(value), &value, FALSE), EFI_SUCCESS);
    return value;
  }

  std::vector<UINT8> special_;
};

TEST_F(SubmenuActionTest, AnExitItemRunsTheFrontEndsRowOfItsIdAndEndsTheControlsHandling) {
  Build(2, SPECIAL_FLAG_RUN_ACTION, {12, 4});
  EXPECT_TRUE(RunSubmenuSpecialAction(Control(2)));
  EXPECT_TRUE(RunSubmenuSpecialAction(Control(1)));
  EXPECT_EQ(gExitItemsRun, (std::vector<UINT16>{4, 12}));
  // The list's own question and a missing control are no list items.
  EXPECT_FALSE(RunSubmenuSpecialAction(Control(0)));
  EXPECT_FALSE(RunSubmenuSpecialAction(nullptr));
  EXPECT_EQ(gExitItemsRun.size(), 2u);
}

TEST_F(SubmenuActionTest, ALegacyGroupItemSelectsItsOptionAndCachesThatOptionsDeviceCount) {
  Build(SPECIAL_KIND_LEGACY_GROUP, SPECIAL_FLAG_RUN_ACTION, {1});
  // A UEFI option, then two legacy options (a BIOS boot node first) with 4 and 3 devices.
  UINT8 bbs[] = {5, 1, 8, 0, 0, 0, 0, 0, 0x7F, 0xFF, 4, 0};
  UINT8 file[] = {4, 4, 4, 0, 0x7F, 0xFF, 4, 0};
  BOOT_OPTION_RECORD options[3] = {};
  options[0] = {1, kLoadOptionActive, nullptr, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(file), sizeof(file)};
  options[1] = {2, kLoadOptionActive, nullptr, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(bbs), sizeof(bbs)};
  options[2] = options[1];
  options[1].LegacyDeviceCount = 4;
  options[2].Number = 3;
  options[2].LegacyDeviceCount = 3;
  gBootOptions = options;
  gBootOptionCount = 3;
  // Not the item's index (1): the count of the option it stands for.
  EXPECT_FALSE(RunSubmenuSpecialAction(Control(1)));
  EXPECT_EQ(gEditedLegacyOption, &options[2]);
  EXPECT_EQ(CachedU16(slot::kLegacyDeviceCount), 3);
  EXPECT_TRUE(gExitItemsRun.empty());
}

TEST_F(SubmenuActionTest, ABootEntryWaitsWhileSetupWasEnteredThroughABootFlow) {
  Build(SPECIAL_KIND_BOOT_OVERRIDE, SPECIAL_FLAG_RUN_ACTION, {0});
  gStayInSetup = 1;
  // Nothing boots (no option exists to boot either), and the control's handling ends.
  EXPECT_TRUE(RunSubmenuSpecialAction(Control(1)));
}

}  // namespace
