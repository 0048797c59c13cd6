// The boot menu as the POST popup menu, driven by keys: the chosen entry, "Enter Setup", Esc,
// and entries that cannot be chosen.

#include "engine/core/boot/boot_menu.h"

#include "engine/core/boot/launch.h"

#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_services.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "tests/host/engine/core/boot/boot_fixture.h"
#include "tests/host/engine/forms/textui/text_ui_fixture.h"

namespace {

// Drives the boot menus and the launch of an image with typed keys, then checks the shown screen
// and the globals left behind. SetUp builds gBootOptions and gBootNowList by hand instead of
// loading variables, and keys are queued before the call that reads them. A menu answers through
// gBootMenuChoice, or through gEnterSetup when setup was picked. The popup also needs the POST
// services protocol, which a test installs itself so that its absence can be tested too. These
// globals outlive a test, so TearDown frees or resets them.
class BootPopupTest : public TextUiTest {
 protected:
  // Entries 0 "Disk A", 1 "Disk B" (inactive), 2 "Network".
  void SetUp() override {
    TextUiTest::SetUp();
    for (auto [id, text] : {std::pair{Str::EnterSetup, u"Enter Setup"}, {Str::SelectBootDevice, u"Pick one:"}}) {
      ASSERT_EQ(SetOrAddHiiString(gEngineHiiHandle, id, "en-US", text), id);
    }
    const char16_t* names[] = {u"Disk A", u"Disk B", u"Network"};
    gBootOptions = PoolAllocZeroArray<BOOT_OPTION_RECORD>(3);
    gBootOptionCount = 3;
    gBootNowList = PoolAllocZeroArray<BOOT_NOW_ENTRY>(3);
    gBootNowCount = 3;
    for (UINT16 i = 0; i < 3; ++i) {
      gBootOptions[i].Number = i;
      gBootOptions[i].Attributes = i == 1 ? 0 : kLoadOptionActive;
      gBootOptions[i].Description = DuplicateString(names[i]);
      // Both lists share one name string, so TearDown frees the boot-now list first, while the
      // options that its names come from still exist.
      gBootNowList[i] = {gBootOptions[i].Description, i};
    }
  }
  // The engine's own POST services, ready for popup menus.
  void InstallPostServices() {
    ASSERT_EQ(gBS->InstallProtocolInterface(&servicesHandle_, &POST_SERVICES_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                            &gPostServices),
              EFI_SUCCESS);
    gPostStatus = kPostStatusReady;
  }
  void TearDown() override {
    // A null handle means that the test never installed the engine's services, so there is nothing
    // to uninstall.
    if (servicesHandle_ != nullptr) {
      IgnoreStatus(gBS->UninstallProtocolInterface(servicesHandle_, &POST_SERVICES_PROTOCOL::kGuid, &gPostServices));
    }
    gPostStatus = 0;
    FreeBootNowList();
    FreeBootAndDriverOptions();
    gEnterSetup = 0;
    gBootMenuChoice = 0;
    gBootFlow = 0;
    TextUiTest::TearDown();
  }
  EFI_HANDLE servicesHandle_ = nullptr;
};

// A popup slot that stands for the graphical list: it records the items and takes the last one.
struct OfferedMenu {
  std::vector<EFI_STRING_ID> items;
  int calls = 0;
};
OfferedMenu gOffered;
EFI_STATUS EFIAPI TakeLastItem(EFI_HII_HANDLE, EFI_STRING_ID, EFI_STRING_ID, POPUP_MENU_ITEM* items, UINTN count,
                               UINT16* selection) {
  ++gOffered.calls;
  // Cleared on each call, so the items are those of the latest menu while the call count keeps
  // growing.
  gOffered.items.clear();
  for (UINTN i = 0; i < count; ++i) gOffered.items.push_back(items[i].StringId);
  *selection = static_cast<UINT16>(count - 1);
  return EFI_SUCCESS;
}

TEST_F(BootPopupTest, TheChosenEntryOrSetupIsKept) {
  InstallPostServices();
  gBootFlow = boot_flow::kBootMenu;
  // One Down goes from entry 0 straight to "Network". The choice is then 2, the entry's index in
  // the boot-now list, and not 1, its row on the screen.
  Type({kDown, kEnter});
  ASSERT_EQ(ShowBootPopupMenu(), EFI_SUCCESS);
  EXPECT_EQ(gBootMenuChoice, 2) << "the inactive entry is passed over";
  EXPECT_EQ(gEnterSetup, 0);
  EXPECT_NE(ShownRow("Disk A"), -1);
  EXPECT_EQ(ShownRow("Disk B"), -1) << "a disabled entry is not offered";
  EXPECT_EQ(gBootFlow, boot_flow::kNone);
  // The flow is reset in its stored variable as well as in memory.
  EXPECT_EQ(firmware_.Variables().Read(kBootFlowName, kBootFlowGuid)->data, (std::vector<UINT8>{0, 0, 0, 0}));

  // The rows are "Disk A", "Network" and "Enter Setup", so two Downs reach the last. The choice of
  // 2 from the first menu must not survive next to the setup request.
  Type({kDown, kDown, kEnter});
  ASSERT_EQ(ShowBootPopupMenu(), EFI_SUCCESS);
  EXPECT_EQ(gEnterSetup, 1);
  EXPECT_EQ(gBootMenuChoice, 0);

  // Cleared by hand so that the 1 from the previous menu cannot be mistaken for a result of Esc.
  gEnterSetup = 0;
  Type({kDown, kEscape});
  ASSERT_EQ(ShowBootPopupMenu(), EFI_SUCCESS);
  EXPECT_EQ(gBootMenuChoice, 0) << "Esc boots by the defaults";
  EXPECT_EQ(gEnterSetup, 0);
}

// The list is the POST services' popup menu, whoever holds that slot; without the protocol
// there is no menu and the boot flow stays as it was.
TEST_F(BootPopupTest, TheMenuGoesThroughThePostServicesSlot) {
  gBootFlow = boot_flow::kBootMenu;
  // InstallPostServices was not called here, so the protocol lookup finds nothing.
  EXPECT_EQ(ShowBootPopupMenu(), EFI_NOT_FOUND);
  EXPECT_EQ(gBootFlow, boot_flow::kBootMenu);

  POST_SERVICES_PROTOCOL services{};
  services.ShowPopupMenu = TakeLastItem;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &POST_SERVICES_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &services),
            EFI_SUCCESS);
  gOffered = {};
  ASSERT_EQ(ShowBootPopupMenu(), EFI_SUCCESS);
  EXPECT_EQ(gOffered.calls, 1);
  // Three entries plus "Enter Setup": the last item has index 3, one past the entries, and picking
  // it asks for setup.
  ASSERT_EQ(gOffered.items.size(), 4u);
  EXPECT_EQ(gOffered.items[1], 1) << "the inactive entry cannot be chosen";
  EXPECT_EQ(gOffered.items[3], Str::EnterSetup);
  EXPECT_EQ(gEnterSetup, 1);
  EXPECT_EQ(gBootFlow, boot_flow::kNone);
  // The services are a local variable and servicesHandle_ was never set, so TearDown would not
  // remove them.
  ASSERT_EQ(gBS->UninstallProtocolInterface(handle, &POST_SERVICES_PROTOCOL::kGuid, &services), EFI_SUCCESS);
}

class TextBootMenuTest : public BootPopupTest {
 protected:
  // Twelve entries; the fourth has a name of 29 characters, the fifth one of exactly 28.
  void SetUp() override {
    BootPopupTest::SetUp();
    // The three entries of the base class go first, since the pointers to them are overwritten
    // below.
    FreeBootNowList();
    FreeBootAndDriverOptions();
    // The attributes stay zero, so all twelve options are inactive. The text menu still lets entry
    // 8 be chosen, unlike the popup, which leaves such entries out.
    gBootOptions = PoolAllocZeroArray<BOOT_OPTION_RECORD>(12);
    gBootOptionCount = 12;
    gBootNowList = PoolAllocZeroArray<BOOT_NOW_ENTRY>(12);
    gBootNowCount = 12;
    for (UINT16 i = 0; i < 12; ++i) {
      std::u16string name = u"Entry ";
      if (i >= 10) name += u'1';
      name += static_cast<char16_t>(u'0' + i % 10);
      if (i == 3) name += u" with a long name xxxx";
      if (i == 4) name += u" with a long name xxx";
      gBootOptions[i].Description = DuplicateString(name.c_str());
      gBootNowList[i] = {gBootOptions[i].Description, i};
    }
  }
};

TEST_F(TextBootMenuTest, EightRowsScrollOneEntryAtATime) {
  // The first seven Downs reach the last of the eight rows; the eighth moves the window by one, so
  // it shows entries 1 to 8 on rows 10 to 17.
  Type({kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kEnter});
  ShowTextBootMenu();
  EXPECT_EQ(gBootMenuChoice, 8);
  EXPECT_NE(ShownRow("BBS MENU"), -1);
  EXPECT_EQ(ShownRow("Entry 0"), -1) << "Down on the last visible row scrolled the window";
  // The trailing space keeps the search from matching "Entry 10" or "Entry 11".
  EXPECT_EQ(ShownRow("Entry 1 "), 10);
  EXPECT_EQ(ShownRow("Entry 8"), 17);
  EXPECT_EQ(ShownRow("Entry 9"), -1);
  // Both arrows show because entry 0 lies above the window and entries 9 to 11 below it.
  EXPECT_NE(ShownRow("\u25B2"), -1);
  EXPECT_NE(ShownRow("\u25BC"), -1);
  // The 29 characters are cut to 25 plus three dots, which makes 28, and the list's own name is
  // changed. The name of exactly 28 is left whole.
  EXPECT_EQ(std::u16string(gBootNowList[3].Name), u"Entry 3 with a long name ...");
  EXPECT_EQ(std::u16string(gBootNowList[4].Name), u"Entry 4 with a long name xxx");

  Type({kDown, kEscape});
  ShowTextBootMenu();
  EXPECT_EQ(gBootMenuChoice, 0) << "Esc boots by the defaults";
}

TEST_F(BootPopupTest, AnImageThatSecureBootRefusesShowsTheViolationBoxFirst) {
  for (auto [id, text] : {std::pair{Str::SecureBootViolationTitle, u"Secure Boot Violation"},
                          {Str::SecureBootViolationText, u"Not trusted."}}) {
    ASSERT_EQ(SetOrAddHiiString(gEngineHiiHandle, id, "en-US", text), id);
  }
  boot_test::FakeImages images;
  images.variables = &firmware_.Variables();
  images.refusal = EFI_SECURITY_VIOLATION;
  // The replacement LoadImage is a plain function and finds its state through this pointer.
  boot_test::FakeImages::Active() = &images;
  gBS->LoadImage = boot_test::FakeImages::Load;
  const auto file = boot_test::FilePath(u"\\unsigned.efi");
  // Queued in advance because the box opens inside the launch call; this key answers its Ok
  // button.
  Type({kEnter});
  EXPECT_EQ(LaunchBootOption(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(file.data()), nullptr, 0,
                             LaunchReport::Errors),
            EFI_NOT_FOUND)
      << "no file system holds a removable-media file either";
  EXPECT_NE(ShownRow("Secure Boot Violation"), -1);
  EXPECT_NE(ShownRow("Ok"), -1);
  // The refused image is loaded once, with no second try, and never started.
  EXPECT_EQ(images.loads.size(), 1u);
  EXPECT_TRUE(images.starts.empty());
  // The fake is a local variable, so the pointer must not outlive this body.
  boot_test::FakeImages::Active() = nullptr;
}

}  // namespace
