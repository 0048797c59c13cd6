// The setup session: the screen's scale, and the save that writes the changed settings and the
// boot order with the options' active bits.

#include "frontend/session/session.h"
#include "frontend/session/save_changes.h"

#include "engine/core/boot/boot_options.h"
#include "engine/core/post/post_services.h"
#include "frontend/model/form_pages.h"
#include "platform/runtime/services.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

TEST(ScaleTest, OnlyAScreenOtherThan1024By768Scales) {
  struct Case {
    UINT32 width, height;
    float x, y;
  };
  const Case cases[] = {{1024, 768, 1.0f, 1.0f}, {1024, 600, 1.0f, 0.78125f}, {1280, 1024, 1.25f, 1024.0f / 768.0f}};
  for (const Case& c : cases) {
    float x = 1.0f;
    float y = 1.0f;
    ComputeScale(c.width, c.height, &x, &y);
    EXPECT_FLOAT_EQ(x, c.x) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(y, c.y) << c.width << "x" << c.height;
  }
}

constexpr EFI_GUID kGlobal = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};

class SaveChangesTest : public FormsTest {
 protected:
  void TearDown() override {
    ForgetStoredValues();
    gBootOptions = nullptr;
    gBootOptionCount = 0;
    FormsTest::TearDown();
  }
  std::vector<UINT8> Stored(const std::u16string& name) {
    const auto variable = firmware_.Variables().Read(name, kGlobal);
    return variable ? variable->data : std::vector<UINT8>{};
  }
};

// Two disabled entries take the inactive options in list order; the active bits follow the
// order; and the cache holds what was written, so a second save changes nothing.
TEST_F(SaveChangesTest, TheBootOrderKeepsEveryOptionAndTheActiveBitsFollowIt) {
  for (UINT32 slot = 0; slot < 7; ++slot) AddVariable(u"Pad" + std::u16string(1, u'0' + slot), 1, {0});
  const UINT32 order = AddVariable(u"BootOrder", 9, {2, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_EQ(order, 7u);
  GetVariableRecord(order)->Guid = kGlobal;
  GetVariableRecord(order)->Size = 0;
  firmware_.Variables().Write(u"BootOrder", kGlobal, 7, {1, 0, 2, 0, 3, 0});
  const std::vector<UINT8> load = {0, 0, 0, 0, 4, 0, 'x', 0, 0, 0};
  for (const char16_t* name : {u"Boot0001", u"Boot0002", u"Boot0003", u"Boot0004"}) {
    firmware_.Variables().Write(name, kGlobal, 7, load);
  }
  BOOT_OPTION_RECORD options[4] = {};
  const UINT32 attributes[4] = {kLoadOptionActive, kLoadOptionActive, 0, kLoadOptionHidden};
  for (UINT16 i = 0; i < 4; ++i) {
    options[i].Number = static_cast<UINT16>(i + 1);
    options[i].Attributes = attributes[i];
  }
  gBootOptions = options;
  gBootOptionCount = 4;
  gFreeBootOptionNumber = 0xFFFF;
  JoinTables();
  // The cached order: option 2, then two disabled entries.
  const UINT16 edited[3] = {2, 0xFFFF, 0xFFFF};
  ASSERT_EQ(gCurrentValues.Entries[order].Size, sizeof(edited));
  memcpy(gCurrentValues.Entries[order].Buffer, edited, sizeof(edited));

  ASSERT_EQ(SaveSetupChanges(), EFI_SUCCESS);
  // Option 1 was not named and became inactive; it and option 3 fill the two markers.
  EXPECT_EQ(Stored(u"BootOrder"), (std::vector<UINT8>{2, 0, 1, 0, 3, 0}));
  EXPECT_EQ(Stored(u"Boot0001")[0], 0);
  EXPECT_EQ(Stored(u"Boot0002")[0], kLoadOptionActive);
  EXPECT_EQ(Stored(u"Boot0004")[0], kLoadOptionHidden);
  UINT16 cached[3] = {};
  ASSERT_EQ(ReadCachedValue(order, 0, sizeof(cached), cached, FALSE), EFI_SUCCESS);
  EXPECT_EQ(cached[1], 1);
  ASSERT_EQ(SaveSetupChanges(), EFI_SUCCESS);
  EXPECT_EQ(Stored(u"BootOrder"), (std::vector<UINT8>{2, 0, 1, 0, 3, 0}));
}

// Only what the user changed is written: a store that refuses writes nobody asked for holds
// nothing back, and a change saved and then reverted in the same run is written again.
TEST_F(SaveChangesTest, OnlyChangedSettingsAreWrittenAndARevertAfterASaveIsToo) {
  AddVariable(u"Other", 1, {5, 5});
  AddVariable(u"Language", 2, {0});  // slot 1 is the language's, which stores itself at once
  const UINT32 edited = AddVariable(u"Mine", 3, {1, 2});
  JoinTables();
  RememberStoredValues();  // as setup entry does
  // Someone else changes the untouched store behind the cache: a save must not put it back.
  firmware_.Variables().Write(u"Other", kFormsTestGuid, 7, {6, 6});
  const UINT8 change[2] = {9, 9};
  ASSERT_EQ(WriteCachedValue(edited, 0, 2, change), EFI_SUCCESS);
  // The first write of the save fails: it must be the edited variable's own, which is reported.
  firmware_.Variables().FailNthWrite(1, EFI_WRITE_PROTECTED);
  EXPECT_EQ(SaveSetupChanges(), EFI_WRITE_PROTECTED);
  EXPECT_EQ(firmware_.Variables().Read(u"Mine", kFormsTestGuid)->data, (std::vector<UINT8>{1, 2}));
  ASSERT_EQ(SaveSetupChanges(), EFI_SUCCESS);
  EXPECT_EQ(firmware_.Variables().Read(u"Mine", kFormsTestGuid)->data, (std::vector<UINT8>{9, 9}));
  EXPECT_EQ(firmware_.Variables().Read(u"Other", kFormsTestGuid)->data, (std::vector<UINT8>{6, 6}));
  const UINT8 back[2] = {1, 2};
  ASSERT_EQ(WriteCachedValue(edited, 0, 2, back), EFI_SUCCESS);
  ASSERT_EQ(SaveSetupChanges(), EFI_SUCCESS);
  EXPECT_EQ(firmware_.Variables().Read(u"Mine", kFormsTestGuid)->data, (std::vector<UINT8>{1, 2}));
}

}  // namespace

namespace {

EFI_STATUS EFIAPI GraphicalMessage(const CHAR16*, const CHAR16*, UINT32, UINT8*) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI GraphicalPopup(EFI_HII_HANDLE, EFI_STRING_ID, EFI_STRING_ID, POPUP_MENU_ITEM*, UINTN, UINT16*) {
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI GraphicalProgress(UINTN, const CHAR16*, const CHAR16*, const CHAR16*, UINTN, void**, KEY_ENTRY*) {
  return EFI_SUCCESS;
}

class PostOperationsTest : public FirmwareTest {};

TEST_F(PostOperationsTest, TheEngineGetsItsOwnOperationsBackAfterARun) {
  const POST_SERVICES_PROTOCOL engine = gPostServices;
  CaptureEnginePostOperations();
  const GRAPHICAL_POST_OPERATIONS graphical = {GraphicalMessage, GraphicalPopup, GraphicalProgress};
  // Without the protocol nothing is replaced (or restored).
  EXPECT_FALSE(ReplacePostOperations(&graphical));
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(
      gBS->InstallProtocolInterface(&handle, &POST_SERVICES_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gPostServices),
      EFI_SUCCESS);
  ASSERT_TRUE(ReplacePostOperations(&graphical));
  EXPECT_EQ(gPostServices.ShowMessageBox, &GraphicalMessage);
  EXPECT_EQ(gPostServices.ShowPopupMenu, &GraphicalPopup);
  EXPECT_EQ(gPostServices.ShowProgressBox, &GraphicalProgress);
  EXPECT_NE(gPostServices.InitProgressBar, engine.InitProgressBar);
  EXPECT_EQ(gPostServices.StepProgressBar(), EFI_SUCCESS);
  RestorePostOperations();
  EXPECT_EQ(gPostServices.ShowMessageBox, engine.ShowMessageBox);
  EXPECT_EQ(gPostServices.InitProgressBar, engine.InitProgressBar);
  EXPECT_EQ(gPostServices.StepProgressBar, engine.StepProgressBar);
  EXPECT_EQ(gPostServices.ShowPopupMenu, engine.ShowPopupMenu);
  EXPECT_EQ(gPostServices.ShowProgressBox, engine.ShowProgressBox);
  IgnoreStatus(gBS->UninstallProtocolInterface(handle, &POST_SERVICES_PROTOCOL::kGuid, &gPostServices));
}

}  // namespace
