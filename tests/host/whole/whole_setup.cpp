#include "tests/host/whole/whole_setup.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>

#include <gtest/gtest.h>

#include "board/drivers/board_forms.h"
#include "board/drivers/board_sensors.h"
#include "board/drivers/console_modes.h"
#include "board/drivers/gui_resource.h"
#include "board/drivers/key_code.h"
#include "engine/core/entry/entry.h"
#include "engine/core/hii/languages.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/setup/setup_data.h"
#include "engine/forms/frontend_calls.h"
#include "frontend/favourites/favorite_list.h"
#include "frontend/model/widgets.h"
#include "frontend/save/review_dialog.h"
#include "platform/runtime/services.h"
#include "platform/uefi/firmware_volume.h"
#include "tests/host/engine/core/boot/boot_fixture.h"
#include "toolkit/runtime/ui_system.h"

extern const UINT8 kBoardPictures[];
extern const UINTN kBoardPicturesSize;

namespace {

// The volume files the driver reads besides its own: the fonts, as the volume writer lays
// them out (resources/fonts/CMakeLists.txt).
struct VolumeFile {
  EFI_GUID guid;
  const char* path;
};
const VolumeFile kFontFiles[] = {
    {{0x10131007, 0x9EDD, 0x469F, {0xA0, 0x7A, 0x6D, 0x87, 0x5C, 0x1F, 0xF8, 0x5F}}, WHOLE_FONTS_DIR "/ui.ttf"},
    {{0x5C617E2E, 0xB148, 0x41C2, {0xA6, 0xBA, 0x88, 0x6B, 0xC6, 0xA0, 0x94, 0x20}}, WHOLE_FONTS_DIR "/figures.ttf"},
    {{0xF1D5B606, 0xABF8, 0x4DD1, {0x93, 0xF3, 0x16, 0x5E, 0xFB, 0x07, 0xC8, 0xA1}}, WHOLE_FONTS_DIR "/mono.ttf"},
};

// Rounds of "close whatever is open" before a session that will not end counts as a hang.
constexpr int kClosingRounds = 2000;
// Times a step waits for an animation to end before it is fed all the same.
constexpr int kMostPostponed = 20;

// The board's boot options name devices that hold nothing to load: a boot that a script picks
// fails as it would with an empty drive, and the setup goes on.
EFI_STATUS EFIAPI LoadNothing(BOOLEAN, EFI_HANDLE, EFI_DEVICE_PATH_PROTOCOL*, void*, UINTN, EFI_HANDLE* image) {
  if (image != nullptr) *image = nullptr;
  return EFI_NOT_FOUND;
}

// One read of the file's size: the fonts and the package list are megabytes, and a character
// iterator over them costs a noticeable share of every test case under the sanitizers.
std::vector<UINT8> ReadWholeFile(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  std::vector<UINT8> bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    ADD_FAILURE() << "cannot read the whole of " << path;
  }
  return bytes;
}

}  // namespace

WholeStep WholeStep::Key(CHAR16 character, UINT16 scanCode, std::string name) {
  WholeStep step;
  step.kind = kKey;
  step.character = character;
  step.scanCode = scanCode;
  step.name = std::move(name);
  return step;
}
WholeStep WholeStep::Move(UINT32 x, UINT32 y, std::string name) {
  WholeStep step;
  step.kind = kMove;
  step.x = x;
  step.y = y;
  step.name = std::move(name);
  return step;
}
WholeStep WholeStep::Press(UINT32 button, std::string name) {
  WholeStep step;
  step.kind = kPress;
  step.button = button;
  step.name = std::move(name);
  return step;
}
WholeStep WholeStep::Release(std::string name) {
  WholeStep step;
  step.kind = kRelease;
  step.name = std::move(name);
  return step;
}
WholeStep WholeStep::Wait(UINT64 microseconds, std::string name) {
  WholeStep step;
  step.kind = kWait;
  step.waitMicroseconds = microseconds;
  step.name = std::move(name);
  return step;
}
WholeStep WholeStep::Call(std::function<void()> call, std::string name) {
  WholeStep step;
  step.kind = kCall;
  step.call = std::move(call);
  step.name = std::move(name);
  return step;
}

void WholeFrameClock::OnPhase(UINT32, UINT32) {
  inFrame_ = true;
  firmware_.Advance(kFrameMicroseconds);
  inFrame_ = false;
}

WholeSetup::WholeSetup() {
  screen_.OnBlt([this] { lastBlt_ = std::chrono::steady_clock::now(); });
}

WholeSetup::~WholeSetup() {
  // The driver stays resident with what its entry installed, as it does in firmware. Its
  // favourites and the change review's lines outlive the session in globals whose destructors
  // would run after the firmware.
  gFavorites.Clear();
  FreeReviewDialogs();
  ReleaseDeferred();
  firmware_.Pool().KeepAll();
}

void WholeSetup::Start(const std::function<void()>& beforeEntry, EFI_STATUS* entry) {
  ASSERT_FALSE(started_);
  started_ = true;
  ASSERT_EQ(screen_.Install(), EFI_SUCCESS);
  ASSERT_EQ(pointer_.Install(), EFI_SUCCESS);
  gBS->LoadImage = LoadNothing;
  // What the board prepares before it hands the setup volume to the dispatcher.
  ASSERT_EQ(WriteFirstBootDefaults(), EFI_SUCCESS);
  ASSERT_EQ(SetPlatformLanguages(BOARD_LANGUAGE_CODES), EFI_SUCCESS);
  ASSERT_EQ(InstallKeyCodeProtocol(), EFI_SUCCESS);
  ASSERT_EQ(InstallGuiResources(kBoardPictures, kBoardPicturesSize), EFI_SUCCESS);
  EFI_HII_HANDLE forms = nullptr;
  ASSERT_EQ(InstallBoardForms(&forms), EFI_SUCCESS);
  ASSERT_EQ(InstallBoardSensors(), EFI_SUCCESS);
  // The platform's collation, which the boot options' names are matched with.
  static boot_test::FakeCollation collation;
  collation.protocol.MetaiMatch = boot_test::FakeCollation::Match;
  EFI_HANDLE collationHandle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&collationHandle, &EFI_UNICODE_COLLATION_PROTOCOL::kGuid2,
                                          EFI_NATIVE_INTERFACE, &collation.protocol),
            EFI_SUCCESS);

  // The setup volume: the driver's strings on its image, the board's pre-parsed pages in its
  // file, and the fonts.
  ASSERT_EQ(firmware_.Image().InstallPackageList(ReadWholeFile(WHOLE_DRIVER_PACKAGE_LIST)), EFI_SUCCESS);
  std::vector<UINT8> section(sizeof(EFI_GUID));
  memcpy(section.data(), &SETUP_DATA_SECTION_GUID, sizeof(EFI_GUID));
  const std::vector<UINT8> data = ReadWholeFile(WHOLE_BOARD_SETUP_DATA);
  section.insert(section.end(), data.begin(), data.end());
  firmware_.Volume().AddSection(kFakeImageFileGuid, EFI_SECTION_FREEFORM_SUBTYPE_GUID, section);
  for (const VolumeFile& font : kFontFiles) {
    firmware_.Volume().AddSection(font.guid, EFI_SECTION_RAW, ReadWholeFile(font.path));
  }
  if (beforeEntry) beforeEntry();
  const EFI_STATUS status = SetupEngineEntryPoint(firmware_.ImageHandle(), &firmware_.SystemTable());
  if (entry != nullptr) {
    *entry = status;
    return;
  }
  ASSERT_EQ(status, EFI_SUCCESS);
  // The power-on flow reads the platform's languages before it offers setup: the language list
  // and the version line are made from them.
  LoadPlatformLanguages();
}

const WholeStepCost* WholeSetup::Cost(const std::string& name) const {
  for (const WholeStepCost& cost : costs_) {
    if (cost.name == name) return &cost;
  }
  return nullptr;
}

EFI_STATUS WholeSetup::Run(std::vector<WholeStep> script) {
  script_ = std::move(script);
  costs_.clear();
  if (keepCosts_) costs_.reserve(script_.size() + 1);  // the record does not grow the heap as a run goes
  fed_ = 0;
  closingRounds_ = 0;
  const UINT64 generation = ++generation_;
  stepStart_ = lastBlt_ = std::chrono::steady_clock::now();
  bltCallsAtStart_ = screen_.BltCalls();
  pixelsAtStart_ = screen_.PixelsSent();
  if (keepCosts_) costs_.push_back({"entry"});
  static bool clockHooked = false;  // the main loop outlives every fixture
  static WholeFrameClock* current = nullptr;
  current = &frames_;
  if (!clockHooked) {
    clockHooked = true;
    static struct Forward final : CPhaseHook {
      void OnPhase(UINT32 phase, UINT32 argument) override {
        if (current != nullptr) current->OnPhase(phase, argument);
      }
    } forward;
    CUISystem::Instance()->AddPhaseHook(&forward, phase::kAnimate, 0);
  }
  firmware_.Events().At(gap_, [this, generation] {
    if (generation == generation_) Feed(0);
  });
  gPostStatus = kPostStatusSetup;
  gEnterSetup = 1;
  const EFI_STATUS status = RunGraphicalSetup();
  ++generation_;
  current = nullptr;
  return status;
}

void WholeSetup::Settle() {
  if (!keepCosts_) return;
  WholeStepCost& cost = costs_.back();
  if (lastBlt_ > stepStart_) cost.secondsToLastBlt = std::chrono::duration<double>(lastBlt_ - stepStart_).count();
  cost.bltCalls = screen_.BltCalls() - bltCallsAtStart_;
  cost.pixelsSent = screen_.PixelsSent() - pixelsAtStart_;
  cost.poolBytes = firmware_.Pool().LiveBytes();
}

void WholeSetup::Feed(size_t index) {
  if (frames_.InFrame() && ++postponed_ < kMostPostponed) {
    // Mid-animation: the step waits for the loop to be idle, unless something animates on
    // and on (a spinner, a live reading).
    firmware_.Events().At(gap_, [this, index, generation = generation_] {
      if (generation == generation_) Feed(index);
    });
    return;
  }
  postponed_ = 0;
  Settle();
  if (watch_) watch_();
  if (getenv("WHOLE_TRACE") != nullptr) fprintf(stderr, "step %zu of %zu\n", index, script_.size());
  fed_ = index;
  if (index == script_.size()) {
    Close();
    return;
  }
  WholeStep& step = script_[index];
  if (keepCosts_) costs_.push_back({step.name});
  UINT64 after = gap_;
  switch (step.kind) {
    case WholeStep::kKey:
      firmware_.ConIn().PushKey(step.character, step.scanCode);
      break;
    case WholeStep::kMove:
      pointer_.MoveTo(step.x, step.y);
      break;
    case WholeStep::kPress:
      pointer_.SetButton(step.button);
      break;
    case WholeStep::kRelease:
      pointer_.SetButton(pointer_button::kNone);
      break;
    case WholeStep::kWait:
      after = step.waitMicroseconds;
      break;
    case WholeStep::kCall:
      step.call();
      break;
  }
  stepStart_ = std::chrono::steady_clock::now();
  bltCallsAtStart_ = screen_.BltCalls();
  pixelsAtStart_ = screen_.PixelsSent();
  firmware_.Events().At(after, [this, index, generation = generation_] {
    if (generation == generation_) Feed(index + 1);
  });
}

// Ends every loop that runs, modal ones first, until the session returns; a session that
// keeps opening new loops past that is a hang.
void WholeSetup::Close() {
  if (++closingRounds_ > kClosingRounds) throw FirmwareHang("the setup session does not end");
  CUISystem* ui = CUISystem::Instance();
  ui->quitModal = true;
  ui->quit = true;
  firmware_.Events().At(gap_, [this, generation = generation_] {
    if (generation == generation_) Close();
  });
}
