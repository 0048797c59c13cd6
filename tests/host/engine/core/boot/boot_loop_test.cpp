// The power-on flow past its wait: it boots BootNext, then the BootOrder entries in turn, and
// comes back to setup when every one of them failed or returned; after setup it boots again.
// Judged by which images were started, and when, against the runs of setup.

#include <vector>

#include "engine/core/hii/languages.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/frontend_calls.h"
#include "tests/host/engine/core/boot/boot_fixture.h"
#include "tests/host/engine/core/hii/language_list.h"

namespace {

// Setup as the engine sees it: each run notes how many images had been started before it.
// The first run asks to boot again; the next has no interactive setup to offer, which ends
// the flow.
struct SetupRuns {
  const boot_test::FakeImages* images = nullptr;
  std::vector<size_t> startsBefore;

  static SetupRuns*& Active() {
    static SetupRuns* active = nullptr;
    return active;
  }
  static EFI_STATUS Run() {
    SetupRuns& self = *Active();
    self.startsBefore.push_back(self.images->starts.size());
    return self.startsBefore.size() == 1 ? EFI_SUCCESS : EFI_UNSUPPORTED;
  }
};

class BootLoopTest : public BootTest {
 protected:
  void SetUp() override {
    BootTest::SetUp();
    // No wait at power-on, and stored passwords, so that the flow keeps its tables on the way
    // to the boot.
    SetCachedOrder(slot::kBootTimeout, {0});
    SetCachedOrder(slot::kPasswords, std::vector<UINT16>((kPasswordVariableSize + 1) / 2, 0));
    ASSERT_EQ(AllocScreenBuffers(), EFI_SUCCESS);
    // The flow reads the platform's languages itself; the fixture's own entry is no pool buffer.
    gLanguageList = nullptr;
    gLanguageCount = 0;
    gPostScreenReady = TRUE;
    gPostPasswordChecked = TRUE;
    setup_.images = &images_;
    SetupRuns::Active() = &setup_;
    gFrontEnd.RunGraphicalSetup = SetupRuns::Run;
  }
  void TearDown() override {
    gFrontEnd.RunGraphicalSetup = nullptr;
    SetupRuns::Active() = nullptr;
    gEnterSetup = 0;
    gStayInSetup = 0;
    gPostFlowDepth = 0;
    gPostScreenReady = FALSE;
    gPostPasswordChecked = FALSE;
    FreeScreenBuffers();
    FreeLoadedLanguages();
    BootTest::TearDown();
  }

  // Boot#### whose image loads and whose start answers the given status.
  std::vector<UINT8> AddStartingBoot(UINT16 number, EFI_STATUS answer) {
    const auto path = Loadable(AddBoot(number));
    images_.files[path] = EFI_SUCCESS;
    images_.startResults[path] = answer;
    return path;
  }
  static std::vector<UINT8> Loadable(const std::vector<UINT8>& path) {
    return DevicePathBytes(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.data())).value();
  }
  std::vector<std::vector<UINT8>> Started() const {
    std::vector<std::vector<UINT8>> paths;
    for (const auto& start : images_.starts) paths.push_back(start.path);
    return paths;
  }

  SetupRuns setup_;
};

TEST_F(BootLoopTest, EachFailingOptionFallsBackToTheNextThenToSetupAndAgainAfterIt) {
  AddBoot(1);  // no image behind it: its load fails
  const auto second = AddStartingBoot(2, EFI_LOAD_ERROR);
  const auto third = AddStartingBoot(3, EFI_SUCCESS);  // an image that returns is no boot either
  SetOrder(u"BootOrder", {1, 2, 3});

  EXPECT_EQ(RunPostAndBoot(), EFI_UNSUPPORTED) << "the answer of the setup run that ended the flow";
  EXPECT_EQ(Started(), (std::vector<std::vector<UINT8>>{second, third, second, third}));
  EXPECT_EQ(setup_.startsBefore, (std::vector<size_t>{2, 4})) << "setup after each whole round, not between";
  EXPECT_FALSE(Global(u"BootCurrent"));
  EXPECT_EQ(Order(u"BootOrder"), (std::vector<UINT16>{1, 2, 3})) << "a failed boot reorders nothing";
}

TEST_F(BootLoopTest, BootNextIsTriedOnceBeforeTheOrder) {
  const auto first = AddStartingBoot(1, EFI_LOAD_ERROR);
  const auto next = AddStartingBoot(4, EFI_NOT_FOUND);
  SetOrder(u"BootOrder", {1, 4});
  SetGlobal(u"BootNext", {4, 0});

  EXPECT_EQ(RunPostAndBoot(), EFI_UNSUPPORTED);
  EXPECT_EQ(Started(), (std::vector<std::vector<UINT8>>{next, first, next, first, next}));
  EXPECT_EQ(setup_.startsBefore, (std::vector<size_t>{3, 5}));
  EXPECT_FALSE(Global(u"BootNext")) << "consumed before its boot, so a failing one does not come back";
}

TEST_F(BootLoopTest, WithNothingToBootTheFlowGoesToSetup) {
  EXPECT_EQ(RunPostAndBoot(), EFI_UNSUPPORTED);
  EXPECT_TRUE(images_.loads.empty());
  EXPECT_EQ(setup_.startsBefore, (std::vector<size_t>{0, 0}));
}

TEST_F(BootLoopTest, SetupAskedForAtPowerOnRunsBeforeAnyBoot) {
  const auto first = AddStartingBoot(1, EFI_LOAD_ERROR);
  SetOrder(u"BootOrder", {1});
  gEnterSetup = 1;

  EXPECT_EQ(RunPostAndBoot(), EFI_UNSUPPORTED);
  EXPECT_EQ(Started(), (std::vector<std::vector<UINT8>>{first}));
  EXPECT_EQ(setup_.startsBefore, (std::vector<size_t>{0, 1}));
}

}  // namespace
