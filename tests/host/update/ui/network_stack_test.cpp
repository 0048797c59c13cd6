// Turning the platform's network stack on for the internet update: only asked for when it is
// off, only written from what was read, and always followed by a reset into the updater.

#include "update/ui/network_stack.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/post/post_variables.h"
#include "tests/fake/firmware_test.h"

namespace {

// Non-volatile (1) plus boot service access (2), without runtime access.
constexpr UINT32 kNvBs = 3;

// The question is passed as a plain function, so its answer and the number of calls are kept in
// globals that SetUp resets for each test.
bool gAnswer = false;
int gAsked = 0;
bool Ask() {
  ++gAsked;
  return gAnswer;
}

class NetworkStackTest : public FirmwareTest {
 protected:
  void SetUp() override {
    FirmwareTest::SetUp();
    gAsked = 0;
    gAnswer = false;
  }
  void Put(const CHAR16* name, const EFI_GUID& guid, std::vector<UINT8> data) {
    ASSERT_EQ(firmware_.Variables().Set(name, &guid, kNvBs, data.size(), data.data()), EFI_SUCCESS);
  }
  // A missing variable reads as an empty vector, which the tests use to check that nothing was
  // stored; one over 1024 bytes would read the same.
  std::vector<UINT8> Read(const CHAR16* name, const EFI_GUID& guid) {
    std::vector<UINT8> data(1024);
    UINTN size = data.size();
    if (EFI_ERROR(firmware_.Variables().Get(name, &guid, nullptr, &size, data.data()))) return {};
    data.resize(size);
    return data;
  }
  std::vector<UINT8> SetupBytes(UINT8 network) {
    // The filler differs from zero, so a write that touches or clears a byte beside the network
    // setting shows in the whole-buffer comparison.
    std::vector<UINT8> setup(kSetupVariableSize, 0x5A);
    setup[kSetupNetworkOffset] = network;
    return setup;
  }
};

TEST_F(NetworkStackTest, AnEnabledStackIsNotAskedAbout) {
  Put(kNetworkStackName, kNetworkStackGuid, {1, 0, 0, 0, 0, 0, 0, 0});
  Put(kSetupName, kSetupVariableGuid, SetupBytes(kSetupNetworkEnabled));
  StackAnswer answer{};
  EXPECT_TRUE(EnsureNetworkStackEnabled(Ask, &answer));
  EXPECT_EQ(answer, StackAnswer::Enabled);
  EXPECT_EQ(gAsked, 0);
  EXPECT_TRUE(firmware_.Control().Resets().empty());
}

TEST_F(NetworkStackTest, YesTurnsBothSettingsOnAsksForTheUpdaterAndResets) {
  // Only the first byte is the switch; the sevens must come back unchanged, which proves that the
  // variable is modified and not built from scratch.
  Put(kNetworkStackName, kNetworkStackGuid, {0, 7, 7, 7, 7, 7, 7, 7});
  Put(kSetupName, kSetupVariableGuid, SetupBytes(0));
  gAnswer = true;
  // Even after a yes the result is false, because the stack is not usable before the reset. The
  // null pointer shows that the detailed answer is optional.
  EXPECT_FALSE(EnsureNetworkStackEnabled(Ask, nullptr));
  EXPECT_EQ(gAsked, 1);
  EXPECT_EQ(Read(kNetworkStackName, kNetworkStackGuid), (std::vector<UINT8>{1, 7, 7, 7, 7, 7, 7, 7}));
  EXPECT_EQ(Read(kSetupName, kSetupVariableGuid), SetupBytes(kSetupNetworkEnabled));
  EXPECT_EQ(Read(kEnterUpdateName, kEnterUpdateGuid), std::vector<UINT8>{1});
  ASSERT_EQ(firmware_.Control().Resets().size(), 1u);
  EXPECT_EQ(firmware_.Control().Resets()[0].type, EfiResetCold);
}

TEST_F(NetworkStackTest, NoOrAnUnreadableSettingChangesNothing) {
  struct Case {
    bool stackStored;
    bool answer;
  };
  // A stored setting with a no is declined. With no stored setting a yes ends in NotChanged, since
  // there is nothing to modify, and a no is still Declined.
  for (const Case c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << "stack stored " << c.stackStored << ", answer " << c.answer);
    // The cases share one fake firmware, so variables left by the case before would decide this
    // one.
    firmware_.Variables().Clear();
    if (c.stackStored) Put(kNetworkStackName, kNetworkStackGuid, {0, 0, 0, 0, 0, 0, 0, 0});
    Put(kSetupName, kSetupVariableGuid, SetupBytes(0));
    gAnswer = c.answer;
    StackAnswer answer{};
    EXPECT_FALSE(EnsureNetworkStackEnabled(Ask, &answer));
    EXPECT_EQ(answer, c.answer ? StackAnswer::NotChanged : StackAnswer::Declined);
    EXPECT_EQ(Read(kSetupName, kSetupVariableGuid), SetupBytes(0));
    EXPECT_EQ(Read(kNetworkStackName, kNetworkStackGuid).empty(), !c.stackStored);
    EXPECT_TRUE(Read(kEnterUpdateName, kEnterUpdateGuid).empty());
    EXPECT_TRUE(firmware_.Control().Resets().empty());
  }
}

}  // namespace
