// Driver health over the board's sick storage driver.

#include "engine/forms/health/driver_health.h"

#include <gmock/gmock.h>

#include "board/drivers/sick_driver.h"
#include "board/drivers/test_devices.h"
#include "engine/core/post/post_services.h"
#include "platform/uefi/form_browser.h"
#include "tests/host/engine/forms/security/security_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::u16string Take(CHAR16* text) {
  if (text == nullptr) return u"<none>";
  std::u16string copy(text);
  IgnoreStatus(FreePoolAndClear(&text));
  return copy;
}

// Each test gets the sick driver freshly installed on the form set's string handle, so repairs
// made in one test don't carry over into the next.
class DriverHealthTest : public SecurityTest {
 protected:
  void SetUp() override {
    SecurityTest::SetUp();
    firmware_.Variables().Write(kBoardTestDevicesName, kBoardTestDevicesGuid, 7, {0, 1});
    ASSERT_EQ(InstallSickDriver(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle_))), EFI_SUCCESS);
    sick_ = InstalledSickDriver();
    // `services_` starts as null, so the call creates a new handle for the protocol and stores it
    // there.
    ASSERT_EQ(
        gBS->InstallProtocolInterface(&services_, &POST_SERVICES_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gPostServices),
        EFI_SUCCESS);
  }
  void TearDown() override {
    // The list and the two globals outlive the fixture object. They are cleared before the base
    // class tears down, so that the next test doesn't start with pointers from this one.
    FreeDriverHealthList();
    gDriverHealth = nullptr;
    gDriverHealthHandle = nullptr;
    SecurityTest::TearDown();
  }
  // Gives null past the end of the list, so `Node(3) == nullptr` after a non-null `Node(2)` proves
  // exactly three nodes.
  DRIVER_HEALTH_NODE* Node(UINTN index) {
    DRIVER_HEALTH_NODE* node = gDriverHealthList;
    for (UINTN i = 0; i < index && node != nullptr; ++i) node = node->Next;
    return node;
  }
  std::string Transcript() { return firmware_.ConOut().Transcript(); }
  SickDriver* sick_ = nullptr;
  EFI_HANDLE services_ = nullptr;
};

TEST_F(DriverHealthTest, TheBoardCountsTheHealthDriversForItsLink) {
  ASSERT_EQ(WriteHealthDriverCount(), EFI_SUCCESS);
  // The count is two bytes, low byte first: {1, 0} is one driver.
  EXPECT_EQ(firmware_.Variables().Read(u"HealthDriverList", kHealthDriverListGuid)->data, (std::vector<UINT8>{1, 0}));
  // Uninstalling needs the very interface pointer that was installed, so it is looked up on the
  // handle first.
  ASSERT_EQ(gBS->UninstallProtocolInterface(sick_->DriverHandle(), &EFI_DRIVER_HEALTH_PROTOCOL::kGuid,
                                            HandleProtocol<EFI_DRIVER_HEALTH_PROTOCOL>(sick_->DriverHandle())),
            EFI_SUCCESS);
  ASSERT_EQ(WriteHealthDriverCount(), EFI_SUCCESS);
  EXPECT_EQ(firmware_.Variables().Read(u"HealthDriverList", kHealthDriverListGuid)->data, (std::vector<UINT8>{0, 0}))
      << "a count of none: the pages make no link";
}

TEST_F(DriverHealthTest, DriversAreListedWithTheirWholeState) {
  // The board's driver reports the state of its sickest controller.
  EXPECT_EQ(Take(GetDriverHealthDriverText(0)), u"Board Sick Storage Driver     Reboot Required");
  // The null past the last driver is what ends a listing. There is no buffer to free, hence no
  // `Take`.
  EXPECT_EQ(GetDriverHealthDriverText(1), nullptr);
}

TEST_F(DriverHealthTest, AControllerWithTwoChildrenGivesThreeNodesInOrderAndTheCount) {
  // The forms declare the count, so the pages count the rows from the cache.
  AddVariable(u"Setup", 1, {0});
  const UINT32 slot = AddVariable(u"DrvHealthCtrlCnt", 9, std::vector<UINT8>(8, 0));
  auto* record = GetVariableRecord(slot);
  // `AddVariable` stores everything under `kFormsTestGuid`. The record gets its real GUID before
  // `JoinTables` builds the cache, and the variable read back below under that GUID is not the
  // copy `AddVariable` wrote.
  record->Guid = kDriverHealthCountGuid;
  JoinTables();

  ASSERT_EQ(RebuildDriverHealthList(0), EFI_SUCCESS);
  ASSERT_NE(Node(2), nullptr);
  EXPECT_EQ(Node(3), nullptr);
  // The controller's own node comes first and has no child; its children follow in the driver's
  // order.
  EXPECT_EQ(Node(0)->Controller, sick_->Controller());
  EXPECT_EQ(Node(0)->Child, nullptr);
  EXPECT_EQ(Node(1)->Child, sick_->Child(0));
  EXPECT_EQ(Node(2)->Child, sick_->Child(1));
  EXPECT_EQ(Node(0)->State, EfiDriverHealthStatusRepairRequired);
  EXPECT_EQ(Node(2)->State, EfiDriverHealthStatusRebootRequired);

  const auto stored = firmware_.Variables().Read(kDriverHealthCountName, kDriverHealthCountGuid);
  ASSERT_TRUE(stored);
  // Boot service access without the non-volatile bit: the count is not kept over a reset.
  EXPECT_EQ(stored->attributes, 2u);
  ASSERT_EQ(stored->data.size(), 8u);
  EXPECT_EQ(stored->data[0], 3);
  UINT64 cached = 0;
  // The rebuild has to update the cache as well as the store, because the pages read the cached
  // value.
  ASSERT_EQ(ReadCachedValue(slot, 0, sizeof(cached), &cached, FALSE), EFI_SUCCESS);
  EXPECT_EQ(cached, 3u);

  // A rebuild starts the list again instead of appending to it.
  ASSERT_EQ(RebuildDriverHealthList(0), EFI_SUCCESS);
  // Appending would have left six nodes, and `Node(3)` would not be null.
  EXPECT_EQ(Node(3), nullptr);
  EXPECT_EQ(Take(GetDriverHealthControllerText(Node(1))), u"Sick Child 1     Configuration Required");
}

TEST_F(DriverHealthTest, RepairRunsAndShowsTheDriversMessages) {
  ASSERT_EQ(RebuildDriverHealthList(0), EFI_SUCCESS);
  // The action waits for a key before it returns, so the key is queued ahead of the call.
  firmware_.ConIn().PushAfter(100'000, EFI_KEY_DATA{{0, u'\r'}, {}});  // Ok
  RunDriverHealthAction(nullptr, 0);
  EXPECT_EQ(sick_->Repairs(), 1u);
  EXPECT_EQ(Node(0)->State, EfiDriverHealthStatusHealthy);
  EXPECT_THAT(Transcript(), HasSubstr("Driver Health"));
  EXPECT_THAT(Transcript(), HasSubstr("The controller was repaired."));
  EXPECT_EQ(Take(GetDriverHealthControllerText(Node(0))), u"Sick Controller     Healthy");
}

TEST_F(DriverHealthTest, ARebootAsksFirstAndRepairsBeforeTheReset) {
  ASSERT_EQ(RebuildDriverHealthList(0), EFI_SUCCESS);
  firmware_.ConIn().PushAfter(100'000, EFI_KEY_DATA{{0x17, 0}, {}});  // Esc: no
  // Row 2 is the second child, the one that requires a reboot.
  RunDriverHealthAction(nullptr, 2);
  EXPECT_THAT(Transcript(), HasSubstr("Proceed with Sytem Reboot"));
  EXPECT_TRUE(firmware_.Control().Resets().empty());
  EXPECT_EQ(sick_->Repairs(), 0u);
  // Declining keeps the list, so the same row can be chosen again below.
  ASSERT_NE(gDriverHealthList, nullptr);

  firmware_.ConIn().PushAfter(100'000, EFI_KEY_DATA{{0, u'\r'}, {}});  // the first button
  RunDriverHealthAction(nullptr, 2);
  EXPECT_EQ(sick_->Repairs(), 1u) << "the repair-required controller is repaired first";
  // The fake firmware records the reset and returns, which lets the test look at the state left
  // behind.
  ASSERT_EQ(firmware_.Control().Resets().size(), 1u);
  EXPECT_EQ(firmware_.Control().Resets()[0].type, EfiResetCold);
  EXPECT_EQ(gDriverHealthList, nullptr);
}

TEST_F(DriverHealthTest, AtMostSixteenMessagesAreShown) {
  std::vector<EFI_DRIVER_HEALTH_HII_MESSAGE> messages;
  // Twenty messages, "A" to "T": the 16th is 'A' + 15 = "P", and "Q" is the first one past the
  // limit.
  for (int i = 0; i < 20; ++i) {
    const std::u16string text = u"Message " + std::u16string(1, static_cast<char16_t>(u'A' + i));
    messages.push_back({reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle_)), AddString(text), 0});
  }
  // An entry with a null handle ends the array.
  messages.push_back({nullptr, 0, 0});
  firmware_.ConIn().PushAfter(100'000, EFI_KEY_DATA{{0, u'\r'}, {}});
  ShowDriverHealthMessages(messages.data());
  EXPECT_THAT(Transcript(), HasSubstr("Message P"));  // the 16th
  EXPECT_THAT(Transcript(), Not(HasSubstr("Message Q")));
}

TEST_F(DriverHealthTest, TheControllerIsFoundThroughItsDriversOpens) {
  EXPECT_TRUE(IsControllerManagedBy(sick_->Child(0), sick_->DriverHandle()) ||
              IsControllerManagedBy(sick_->Controller(), sick_->DriverHandle()));
  EXPECT_TRUE(FindHealthDriverOfController(sick_->Controller()));
  EFI_HANDLE stranger = nullptr;
  UINT8 marker = 0;
  // The stranger carries a protocol, but no driver has opened it, so no health driver may be found
  // for it.
  ASSERT_EQ(gBS->InstallProtocolInterface(&stranger, &kSickControllerGuid, EFI_NATIVE_INTERFACE, &marker), EFI_SUCCESS);
  EXPECT_FALSE(FindHealthDriverOfController(stranger));
}

TEST_F(DriverHealthTest, OpensThatFormACycleEndTheWalk) {
  // Two handles whose protocols each opened the other's: asked about a third, the walk ends.
  static constexpr EFI_GUID kLoop = {0x1001, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EFI_HANDLE a = nullptr, b = nullptr, c = nullptr;
  UINT8 marker = 0;
  for (EFI_HANDLE* handle : {&a, &b, &c}) {
    ASSERT_EQ(gBS->InstallProtocolInterface(handle, &kLoop, EFI_NATIVE_INTERFACE, &marker), EFI_SUCCESS);
  }
  void* interface = nullptr;
  // The fourth argument is the agent: b opens a's protocol, then a opens b's. Following the
  // openers from a leads to b and back to a, without ever meeting c.
  ASSERT_EQ(gBS->OpenProtocol(a, &kLoop, &interface, b, a, EFI_OPEN_PROTOCOL_BY_DRIVER), EFI_SUCCESS);
  ASSERT_EQ(gBS->OpenProtocol(b, &kLoop, &interface, a, b, EFI_OPEN_PROTOCOL_BY_DRIVER), EFI_SUCCESS);
  EXPECT_FALSE(IsControllerManagedBy(a, c));
  // b opened a's protocol directly, so the cycle must not hide a real match.
  EXPECT_TRUE(IsControllerManagedBy(a, b));
}

TEST_F(DriverHealthTest, ABootDeviceNeedingRepairIsRepairedBeforeItBoots) {
  auto* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(sick_->Controller());
  ASSERT_NE(path, nullptr);
  // Without the form browser the check gives up.
  EXPECT_TRUE(EFI_ERROR(CheckBootDeviceHealth(path)));
  EXPECT_EQ(sick_->Repairs(), 0u);
  EFI_HANDLE browser = nullptr;
  UINT8 marker = 0;
  // The interface is only a marker byte, so the check may depend on the protocol being present but
  // must not call into it.
  ASSERT_EQ(gBS->InstallProtocolInterface(&browser, &EFI_FORM_BROWSER2_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &marker),
            EFI_SUCCESS);
  EXPECT_EQ(CheckBootDeviceHealth(path), EFI_SUCCESS);
  EXPECT_EQ(sick_->Repairs(), 1u);
  // A null child asks for the state of the controller itself.
  EXPECT_EQ(sick_->StateOf(sick_->Controller(), nullptr), EfiDriverHealthStatusHealthy);
}

}  // namespace
