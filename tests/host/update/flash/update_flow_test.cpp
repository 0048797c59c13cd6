#include "update/flash/update_flow.h"

#include <gtest/gtest.h>

#include <string>

#include "build_settings.h"
#include "platform/protocols/console_control.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"
#include "tests/host/update/image/image_builder.h"
#include "update/flash/capsule_hob.h"

namespace {

using namespace image_builder;

constexpr EFI_GUID kImageMarkGuid = {0x3C1B9E20, 0x4A77, 0x4D0E, {0x81, 0x6C, 0x0E, 0x52, 0x7D, 0x1A, 0x9B, 0x01}};

// A flash driver as the image's own PE32 would install it, driven by the test.
struct DriverScript {
  EFI_STATUS loadStatus = EFI_SUCCESS;
  bool loadGivesHandle = true;
  bool checkAccepts = true;
  EFI_STATUS writeStatus = EFI_SUCCESS;
  int started = 0;
  int unloaded = 0;
  int writes = 0;
  std::vector<std::pair<UINT32, UINT32>> progress;
};
DriverScript* gScript = nullptr;

UINT32 gModeWord = 0;
UINT32 gRemaining = 0;
FLASH_UPDATE_INFO gInfo{};
FLASH_UPDATE_PROTOCOL gNewDriver{};
FLASH_UPDATE_PROTOCOL gOldDriver{};
FLASH_UPDATE_PROTOCOL gOlderDriver{};

EFI_STATUS EFIAPI Check(const void*, FLASH_UPDATE_PROGRESS, UINTN flags, FLASH_UPDATE_PROTOCOL*) {
  if (gModeWord != kFlashUpdateModeWord || flags != kFlashUpdateFlags) return EFI_INVALID_PARAMETER;
  return gScript->checkAccepts ? EFI_SUCCESS : EFI_INCOMPATIBLE_VERSION;
}

EFI_STATUS EFIAPI Write(const void*, FLASH_UPDATE_PROGRESS progress, UINTN, FLASH_UPDATE_PROTOCOL*) {
  ++gScript->writes;
  for (UINT32 left : {3000u, 1000u, 0u}) {
    gRemaining = left;
    progress();
  }
  return gScript->writeStatus;
}

EFI_STATUS EFIAPI WriteNever(const void*, FLASH_UPDATE_PROGRESS, UINTN, FLASH_UPDATE_PROTOCOL*) {
  ADD_FAILURE() << "an older flash driver was asked to write";
  return EFI_DEVICE_ERROR;
}

EFI_STATUS EFIAPI LoadImage(BOOLEAN, EFI_HANDLE, EFI_DEVICE_PATH_PROTOCOL*, void* source, UINTN size,
                            EFI_HANDLE* image) {
  if (size < 2 || static_cast<const UINT8*>(source)[0] != 'M') return EFI_LOAD_ERROR;
  if (gScript->loadGivesHandle) {
    *image = nullptr;
    static int mark;
    if (EFI_ERROR(gBS->InstallProtocolInterface(image, &kImageMarkGuid, EFI_NATIVE_INTERFACE, &mark))) {
      return EFI_OUT_OF_RESOURCES;
    }
  }
  return gScript->loadStatus;
}

EFI_STATUS EFIAPI StartImage(EFI_HANDLE image, UINTN*, CHAR16**) {
  ++gScript->started;
  return gBS->InstallProtocolInterface(&image, &FLASH_UPDATE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gNewDriver);
}

EFI_STATUS EFIAPI UnloadImage(EFI_HANDLE image) {
  ++gScript->unloaded;
  void* mark = nullptr;
  RETURN_IF_ERROR(gBS->HandleProtocol(image, &kImageMarkGuid, &mark));
  return gBS->UninstallProtocolInterface(image, &kImageMarkGuid, mark);
}

// The console's input lock as the board has it: each call with the password turns it.
struct LockRecord {
  int turns = 0;
  bool locked = false;
  std::u16string password;
};
LockRecord* gLock = nullptr;
EFI_STATUS EFIAPI LockStdIn(CONSOLE_CONTROL_PROTOCOL*, const CHAR16* password) {
  ++gLock->turns;
  gLock->locked = !gLock->locked;
  gLock->password = password;
  return EFI_SUCCESS;
}

class RecordingScreen final : public UpdateScreen {
 public:
  bool confirm = true;
  int confirmations = 0;
  std::vector<UpdateOutcome> outcomes;
  std::u16string detail;
  bool progressPageShown = false;
  std::vector<std::pair<UINT32, UINT32>> progress;

  void Started() override { progressPageShown = true; }
  void Advanced(UINT32 done, UINT32 total) override { progress.emplace_back(done, total); }
  bool ConfirmFlash(const FLASH_UPDATE_INFO& info) override {
    ++confirmations;
    EXPECT_STREQ(info.model, "QX570 Aurora");
    return confirm;
  }
  void ShowOutcome(UpdateOutcome outcome, const CHAR16* text) override {
    // Every outcome is a message to confirm: the input must be open by then.
    if (gLock != nullptr) EXPECT_FALSE(gLock->locked);
    outcomes.push_back(outcome);
    if (text != nullptr) detail = text;
  }
};

class UpdateFlowTest : public FirmwareTest {
 protected:
  void SetUp() override {
    gScript = &script_;
    gModeWord = 0;
    gRemaining = 4000;
    gInfo = {};
    gInfo.model = "QX570 Aurora";
    gInfo.versionMajor = "41";
    gInfo.versionMinor = "00";
    gInfo.date = "01/02/2027";
    gInfo.modeWord = &gModeWord;
    gInfo.remaining = &gRemaining;
    gInfo.errorText = "Flash write failed: the chip is write-protected";
    gNewDriver = {1, &gInfo, Write, Check};
    gOldDriver = {1, &gInfo, WriteNever, Check};
    gOlderDriver = {1, &gInfo, WriteNever, Check};
    gBS->LoadImage = LoadImage;
    gBS->StartImage = StartImage;
    gBS->UnloadImage = UnloadImage;
    image_ = Capsule(Volume({DriverFile(PeSection())}));
    gLock = &lock_;
    console_.LockStdIn = LockStdIn;
    ASSERT_EQ(gBS->InstallProtocolInterface(&consoleHandle_, &CONSOLE_CONTROL_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                            &console_),
              EFI_SUCCESS);
  }
  void TearDown() override {
    gScript = nullptr;
    gLock = nullptr;
  }

  LockRecord lock_;
  CONSOLE_CONTROL_PROTOCOL console_{};
  EFI_HANDLE consoleHandle_ = nullptr;

  DriverScript script_;
  RecordingScreen screen_;
  Bytes image_;
};

TEST_F(UpdateFlowTest, WritesThroughTheImagesOwnDriverWithProgressThenResetsCold) {
  // Two earlier drivers, each with its own instance: neither may be left to do the writing.
  EFI_HANDLE old = nullptr;
  EFI_HANDLE older = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&old, &FLASH_UPDATE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gOldDriver),
            EFI_SUCCESS);
  ASSERT_EQ(gBS->InstallProtocolInterface(&older, &FLASH_UPDATE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gOlderDriver),
            EFI_SUCCESS);

  EXPECT_EQ(ConfirmAndFlash(image_, screen_, Confirmation::Ask), UpdateOutcome::Flashed);

  EXPECT_EQ(script_.started, 1);
  EXPECT_EQ(LocateProtocol<FLASH_UPDATE_PROTOCOL>(), &gNewDriver);
  EXPECT_EQ(HandleProtocol<FLASH_UPDATE_PROTOCOL>(old), nullptr);
  EXPECT_EQ(HandleProtocol<FLASH_UPDATE_PROTOCOL>(older), nullptr);
  EXPECT_EQ(screen_.confirmations, 1);
  EXPECT_TRUE(screen_.progressPageShown);
  const std::vector<std::pair<UINT32, UINT32>> expected = {{1000, 4000}, {3000, 4000}, {4000, 4000}};
  EXPECT_EQ(screen_.progress, expected);
  EXPECT_EQ(screen_.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::Flashed});
  EXPECT_EQ(lock_.turns, 2);
  EXPECT_EQ(lock_.password, std::u16string(kUpdateLockPassword));
  ASSERT_FALSE(firmware_.Control().Resets().empty());
  EXPECT_EQ(firmware_.Control().Resets().back().type, EfiResetCold);
}

TEST_F(UpdateFlowTest, EachRefusalStopsBeforeAnyWrite) {
  struct Row {
    const char* name;
    std::function<void(DriverScript&, RecordingScreen&, Bytes&)> arrange;
    UpdateOutcome outcome;
  };
  const Row rows[] = {
      {"no driver in the file", [](DriverScript&, RecordingScreen&, Bytes& image) { image = Bytes(8192, 0x11); },
       UpdateOutcome::NotUpdateImage},
      {"truncated capsule", [](DriverScript&, RecordingScreen&, Bytes& image) { image.pop_back(); },
       UpdateOutcome::NotUpdateImage},
      {"another model", [](DriverScript& script, RecordingScreen&, Bytes&) { script.checkAccepts = false; },
       UpdateOutcome::NotForThisBoard},
      {"declined", [](DriverScript&, RecordingScreen& screen, Bytes&) { screen.confirm = false; },
       UpdateOutcome::Declined},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DriverScript script;
    gScript = &script;
    RecordingScreen screen;
    Bytes image = image_;
    row.arrange(script, screen, image);
    EXPECT_EQ(ConfirmAndFlash(image, screen, Confirmation::Ask), row.outcome);
    EXPECT_EQ(script.writes, 0);
    EXPECT_TRUE(firmware_.Control().Resets().empty());
  }
}

TEST_F(UpdateFlowTest, AWriteFailureIsReportedWithTheDriversWordsAndNoReset) {
  script_.writeStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ(ConfirmAndFlash(image_, screen_, Confirmation::Skip), UpdateOutcome::WriteFailed);
  EXPECT_EQ(screen_.confirmations, 0);
  EXPECT_EQ(screen_.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::WriteFailed});
  EXPECT_EQ(screen_.detail, u"Flash write failed: the chip is write-protected");
  EXPECT_EQ(lock_.turns, 2);
  EXPECT_TRUE(firmware_.Control().Resets().empty());
}

TEST_F(UpdateFlowTest, ADriverThePlatformRefusesIsNeverStarted) {
  for (const EFI_STATUS status : {EFI_SECURITY_VIOLATION, EFI_ACCESS_DENIED}) {
    DriverScript script;
    script.loadStatus = status;
    gScript = &script;
    EXPECT_EQ(LoadFlashDriverFromImage(image_), status);
    EXPECT_EQ(script.started, 0);
    // The handle that came back with the refusal is let go.
    EXPECT_EQ(script.unloaded, 1);
    EXPECT_EQ(LocateProtocol<FLASH_UPDATE_PROTOCOL>(), nullptr);
  }
}

// The HOB list as the platform leaves it after a capsule reset: the hand-off table with the
// boot mode, then capsule HOBs, then the end.
class CapsuleHobTest : public FirmwareTest {
 protected:
  void Build(UINT32 bootMode, const std::vector<std::pair<UINT16, const Bytes*>>& capsules) {
    hobs_.assign(56, 0);
    Put16(hobs_, 0, 0x0001);
    Put16(hobs_, 2, 56);
    Put32(hobs_, 12, bootMode);
    for (const auto& [length, capsule] : capsules) {
      Bytes hob(length < 24 ? 24 : length, 0);
      Put16(hob, 0, 0x000B);
      Put16(hob, 2, length);
      Put64(hob, 8, reinterpret_cast<UINTN>(capsule->data()));
      Put64(hob, 16, capsule->size());
      hob.resize(length);
      Append(hobs_, hob);
    }
    Bytes end(8, 0);
    Put16(end, 0, 0xFFFF);
    Put16(end, 2, 8);
    Append(hobs_, end);
    ASSERT_EQ(gBS->InstallConfigurationTable(&EFI_HOB_LIST_GUID, hobs_.data()), EFI_SUCCESS);
  }
  static Bytes Outer(const EFI_GUID& guid, const Bytes& payload) {
    Bytes out(28, 0);
    memcpy(out.data(), &guid, 16);
    Put32(out, 16, 28);
    Append(out, payload);
    Put32(out, 24, static_cast<UINT32>(out.size()));
    return out;
  }
  Bytes hobs_;
};

TEST_F(CapsuleHobTest, FindsThePayloadOfTheFirstFittingCapsule) {
  const Bytes update = Capsule(Volume({DriverFile(PeSection())}));
  const Bytes wrapped = Outer(kUpdateCapsuleDefaultGuid, update);
  Bytes cut = update;
  cut.resize(cut.size() - 16);
  const Bytes foreign = Outer(kImageMarkGuid, Bytes(64, 0x22));
  // A record shorter than a capsule HOB is passed over; so are payloads cut short.
  Build(0x12, {{16, &update}, {24, &foreign}, {24, &cut}, {24, &wrapped}});

  EXPECT_EQ(ReadBootMode(), 0x12u);
  const UINT8* image = nullptr;
  UINTN size = 0;
  ASSERT_EQ(FindUpdateCapsuleInHob(&image, &size), EFI_SUCCESS);
  EXPECT_EQ(image, wrapped.data() + 28);
  EXPECT_EQ(size, update.size());
}

TEST_F(CapsuleHobTest, AnotherOuterGuidFromTheVariableLeavesTheDefaultWrapperShut) {
  const Bytes wrapped = Outer(kUpdateCapsuleDefaultGuid, Capsule(Volume({DriverFile(PeSection())})));
  Build(0x12, {{24, &wrapped}});
  ASSERT_EQ(firmware_.Variables().Set(u"FwUpdCapGuid", &kUpdateCapsuleGuidVendor, 7, sizeof(EFI_GUID), &kImageMarkGuid),
            EFI_SUCCESS);
  const UINT8* image = nullptr;
  UINTN size = 0;
  EXPECT_EQ(FindUpdateCapsuleInHob(&image, &size), EFI_NOT_FOUND);
}

TEST_F(CapsuleHobTest, OutsideTheFlashUpdateBootModeNothingHappens) {
  const Bytes update = Capsule(Volume({DriverFile(PeSection())}));
  Build(0x20, {{24, &update}});
  DriverScript script;
  gScript = &script;
  RecordingScreen screen;
  FlashCapsuleAfterReset(screen);
  EXPECT_TRUE(screen.outcomes.empty());
  EXPECT_EQ(script.started, 0);
}

TEST_F(CapsuleHobTest, AFlashUpdateBootWithoutACapsuleSaysSo) {
  Build(0x12, {});
  RecordingScreen screen;
  FlashCapsuleAfterReset(screen);
  EXPECT_EQ(screen.outcomes, std::vector<UpdateOutcome>{UpdateOutcome::NotUpdateImage});
}

}  // namespace
