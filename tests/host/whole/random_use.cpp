#include "tests/host/whole/random_use.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <random>

#include <gtest/gtest.h>

#include "board/drivers/console_modes.h"
#include "frontend/favourites/favorite_list.h"
#include "frontend/pages/block_order.h"
#include "frontend/save/event_log.h"
#include "platform/protocols/setup_variables.h"
#include "platform/runtime/services.h"
#include "tests/fake/console_out.h"
#include "tests/host/whole/whole_setup.h"
#include "update/ui/network_stack.h"

namespace {

// The event that every save signals before it writes.
constexpr EFI_GUID kBeforeSaveGuid = {0xF7AE935C, 0xE0CF, 0x42C6, {0xA6, 0x34, 0xE9, 0x2D, 0x73, 0xAE, 0xB1, 0x07}};

// Keys a user presses in setup, by scan code or character. F10 (save) is among them: a save
// is allowed to change settings, and the run counts it.
struct RandomKey {
  CHAR16 character;
  UINT16 scanCode;
};
// Arrows, Home, End, the page keys, F1 to F10, Esc and Delete, then characters.
constexpr RandomKey kKeys[] = {
    {0, 0x01}, {0, 0x02},  {0, 0x03}, {0, 0x04}, {0, 0x05},  {0, 0x06},  {0, 0x09}, {0, 0x0A},
    {0, 0x0B}, {0, 0x0C},  {0, 0x0D}, {0, 0x0E}, {0, 0x0F},  {0, 0x10},  {0, 0x11}, {0, 0x12},
    {0, 0x13}, {0, 0x14},  {0, 0x17}, {0, 0x08}, {u'\r', 0}, {u'\t', 0}, {u' ', 0}, {u'+', 0},
    {u'-', 0}, {u'\b', 0}, {u'a', 0}, {u'Z', 0}, {u'5', 0},  {u'0', 0},  {u'y', 0}, {u'n', 0},
};

// The board's snapshot that "Save Values as User Defaults" writes when it is confirmed.
constexpr std::u16string_view kUserDefaultsName = u"SetupUserDefaults";
// What a confirmed internet update writes before its reset: the network stack switched on,
// and the request that the next boot opens the updater.
constexpr std::u16string_view kUpdateRequestName = u"EnterQivUpdate";
// The board's fan code leaves its calibration here when "Optimize All" asks for it.
constexpr std::u16string_view kCalibrationNames[] = {u"FanCalibrateData", u"FanCalibrateFlag"};

void EFIAPI NoteSave(EFI_EVENT, void* flag) { *static_cast<bool*>(flag) = true; }

// Whether anything failed so far, inside a test or in a program of its own.
bool Failed() {
  const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
  return unit->current_test_info() != nullptr ? ::testing::Test::HasFailure() : unit->ad_hoc_test_result().Failed();
}

using Snapshot = std::vector<FakeVariables::Variable>;

std::string Narrow(std::u16string_view text) { return Utf8(text); }

// Which bytes differ, as offset: old->new, the first few of them: enough to tell which
// setting was written.
std::string DescribeChange(const std::vector<UINT8>& before, const std::vector<UINT8>& after) {
  std::string text;
  char item[48];
  if (before.size() != after.size()) {
    snprintf(item, sizeof(item), " (size %zu->%zu)", before.size(), after.size());
    text += item;
  }
  constexpr int kMostShown = 8;
  int shown = 0;
  const size_t common = std::min(before.size(), after.size());
  for (size_t i = 0; i < common && shown < kMostShown; ++i) {
    if (before[i] == after[i]) continue;
    snprintf(item, sizeof(item), "%s0x%zX: %02X->%02X", shown == 0 ? " at " : ", ", i, before[i], after[i]);
    text += item;
    ++shown;
  }
  return text;
}

const FakeVariables::Variable* FindNamed(const Snapshot& store, std::u16string_view name) {
  for (const auto& v : store) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

// The same confirmed internet update also turns the network items on in "Setup", at once and
// by that one byte: allowed only when the update request of that answer is in the store.
bool NetworkItemsTurnedOn(const Snapshot& after, const FakeVariables::Variable& before,
                          const FakeVariables::Variable& now) {
  if (now.name != u"Setup" || memcmp(&now.guid, &kSetupVariableGuid, sizeof(EFI_GUID)) != 0) return false;
  if (before.attributes != now.attributes || before.data.size() != now.data.size()) return false;
  if (now.data.size() <= kSetupNetworkOffset || now.data[kSetupNetworkOffset] != kSetupNetworkEnabled) return false;
  for (size_t i = 0; i < now.data.size(); ++i) {
    if (i != kSetupNetworkOffset && before.data[i] != now.data[i]) return false;
  }
  const FakeVariables::Variable* request = FindNamed(after, kUpdateRequestName);
  return request != nullptr && request->data.size() == 1 && request->data[0] == 1;
}

}  // namespace

void CompareStores(const Snapshot& before, const Snapshot& after, UINT64 session, std::vector<std::string>* changes) {
  const auto find = [](const Snapshot& store, const FakeVariables::Variable& v) -> const FakeVariables::Variable* {
    for (const auto& other : store) {
      if (other.name == v.name && memcmp(&other.guid, &v.guid, sizeof(EFI_GUID)) == 0) return &other;
    }
    return nullptr;
  };
  // A volatile variable is state of this boot that the setup publishes (the access level,
  // the Secure Boot key classes), not a stored setting.
  const auto note = [&](const FakeVariables::Variable& v, const char* what) {
    if ((v.attributes & EFI_VARIABLE_NON_VOLATILE) != 0 && !WrittenAtOnce(v.name))
      changes->push_back(Narrow(v.name) + " " + what + " in session " + std::to_string(session));
  };
  for (const auto& v : after) {
    const auto* old = find(before, v);
    if (old == nullptr) {
      note(v, "created");
    } else if ((old->data != v.data || old->attributes != v.attributes) && !NetworkItemsTurnedOn(after, *old, v)) {
      note(v, ("changed" + DescribeChange(old->data, v.data)).c_str());
    }
  }
  for (const auto& v : before) {
    if (find(after, v) == nullptr) note(v, "deleted");
  }
}

namespace {

// FNV-1a over the screen's words: enough to tell two runs' pixels apart.
UINT64 FoldScreen(UINT64 digest, const FakeGraphicsOutput& screen) {
  const std::vector<FakeGraphicsOutput::Pixel>& frame = screen.Frame();
  const size_t words = frame.size() * sizeof(FakeGraphicsOutput::Pixel) / sizeof(UINT64);
  const auto* bytes = reinterpret_cast<const UINT8*>(frame.data());
  digest ^= 0xCBF29CE484222325ull;
  for (size_t i = 0; i < words; ++i) {
    UINT64 word;
    memcpy(&word, bytes + i * sizeof(word), sizeof(word));
    digest = (digest ^ word) * 0x100000001B3ull;
  }
  return digest;
}

std::string Describe(const WholeStep& step) {
  char text[64];
  switch (step.kind) {
    case WholeStep::kKey:
      snprintf(text, sizeof(text), "key scan 0x%02X char 0x%04X", step.scanCode, step.character);
      break;
    case WholeStep::kMove:
      snprintf(text, sizeof(text), "move to %u,%u", step.x, step.y);
      break;
    case WholeStep::kPress:
      snprintf(text, sizeof(text), "press 0x%X", step.button);
      break;
    case WholeStep::kRelease:
      snprintf(text, sizeof(text), "release");
      break;
    default:
      snprintf(text, sizeof(text), "other");
      break;
  }
  return text;
}

}  // namespace

// The board copies every language code written to "PlatformLang" into a variable of its own.
bool WrittenAtOnce(std::u16string_view name) {
  return name == u"PlatformLang" || name == kBoardLanguageName || name == kUserDefaultsName ||
         name == kUpdateRequestName || name == kNetworkStackName || name == kFavoritesVariable ||
         name == kDeleteAllVariable || name == kEventLogName || name == kFrontPageLayoutName ||
         name == kCalibrationNames[0] || name == kCalibrationNames[1];
}

RandomUseResult RunRandomUse(UINT64 seed, UINT64 events, const RandomUseOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  RandomUseResult result;
  std::mt19937_64 random(seed);
  WholeSetup setup;
  setup.KeepCosts(false);
  // The session being traced: each step as it is fed, and any setting that changed over the
  // step before it.
  const std::vector<WholeStep>* traced = nullptr;
  size_t tracedStep = 0;
  Snapshot lastStore;
  const auto traceStep = [&] {
    const Snapshot now = setup.Firmware().Variables().List();
    std::vector<std::string> changes;
    CompareStores(lastStore, now, result.sessions + 1, &changes);
    for (const std::string& line : changes) fprintf(stderr, "  after the step above: %s\n", line.c_str());
    lastStore = now;
    if (tracedStep < traced->size())
      fprintf(stderr, "step %zu: %s\n", tracedStep, Describe((*traced)[tracedStep]).c_str());
    ++tracedStep;
  };
  if (options.screenDigests || options.traceSession != 0) {
    setup.WatchSteps([&] {
      if (options.screenDigests) result.screenDigest = FoldScreen(result.screenDigest, setup.Screen());
      if (traced != nullptr) traceStep();
    });
  }
  setup.Start();
  if (Failed()) return result;

  bool saved = false;
  EFI_EVENT saveSeen = nullptr;
  void* registration = nullptr;
  IgnoreStatus(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, NoteSave, &saved, &saveSeen));
  IgnoreStatus(gBS->RegisterProtocolNotify(&kBeforeSaveGuid, saveSeen, &registration));

  const auto pick = [&random](UINT64 count) { return static_cast<UINT64>(random() % count); };
  while (result.events < events) {
    // One session's worth of input; a session that ends early leaves the rest to the next.
    std::vector<WholeStep> script;
    const UINT64 chunk = std::min<UINT64>(events - result.events, 500);
    for (UINT64 i = 0; i < chunk; ++i) {
      const UINT64 kind = pick(10);
      if (kind < 6) {
        const RandomKey& key = kKeys[pick(std::size(kKeys))];
        script.push_back(WholeStep::Key(key.character, key.scanCode));
      } else if (kind < 8) {
        script.push_back(WholeStep::Move(static_cast<UINT32>(pick(1024)), static_cast<UINT32>(pick(768))));
      } else {
        static constexpr UINT32 kButtons[] = {pointer_button::kLeft,    pointer_button::kLeft,
                                              pointer_button::kRight,   pointer_button::kDoubleClick,
                                              pointer_button::kWheelUp, pointer_button::kWheelDown};
        script.push_back(WholeStep::Press(kButtons[pick(std::size(kButtons))]));
        script.push_back(WholeStep::Release());
      }
    }
    const Snapshot before = setup.Firmware().Variables().List();
    saved = false;
    if (result.sessions + 1 == options.traceSession) {
      traced = &script;
      tracedStep = 0;
      lastStore = before;
    }
    IgnoreStatus(setup.Run(script));
    traced = nullptr;
    const UINT64 fed = setup.Fed();
    result.events += fed != 0 ? fed : chunk;
    ++result.sessions;
    if (saved) {
      ++result.saves;
    } else {
      CompareStores(before, setup.Firmware().Variables().List(), result.sessions, &result.unsavedChanges);
    }
    // Nothing here reads the debug lines, which would otherwise pile up for the whole run.
    setup.Firmware().StatusCodes().Clear();
    result.poolAfterLast = setup.Firmware().Pool().LiveBytes();
    if (result.sessions == 1) result.poolAfterFirst = result.poolAfterLast;
    if (FILE* progress = options.progress) {
      fprintf(progress, "session %llu: %llu events, %llu saves, pool %zu bytes, screens %016llx, %.1f s\n",
              static_cast<unsigned long long>(result.sessions), static_cast<unsigned long long>(result.events),
              static_cast<unsigned long long>(result.saves), static_cast<size_t>(result.poolAfterLast),
              static_cast<unsigned long long>(result.screenDigest),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      fflush(progress);
    }
    if (Failed()) break;
  }
  IgnoreStatus(gBS->CloseEvent(saveSeen));
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}
