// The whole setup over a platform that fails under it: a variable store that refuses one
// write of a save, protocols the board leaves out, and a pool that runs dry once. The setup
// says so (a message or a status), never reports a save it did not make, keeps "BootOrder" a
// valid list, writes nothing a save does not name, and the machine still boots.

#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/boot/boot_options.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/save.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/tables.h"
#include "frontend/favourites/favorite_list.h"
#include "frontend/pages/block_order.h"
#include "frontend/save/event_log.h"
#include "platform/protocols/board_info.h"
#include "platform/protocols/fan_data.h"
#include "platform/protocols/gui_resource.h"
#include "platform/protocols/pointer_device.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "tests/host/whole/whole_checks.h"
#include "tests/host/whole/whole_setup.h"

namespace {

constexpr UINT16 kScanDown = 0x02;
constexpr UINT16 kScanRight = 0x03;
constexpr UINT16 kScanF6 = 0x10;
constexpr UINT16 kScanF7 = 0x11;
constexpr UINT16 kScanF10 = 0x14;
constexpr UINT16 kScanEsc = 0x17;

using Snapshot = std::vector<FakeVariables::Variable>;

constexpr CHAR16 kRoutedName[] = u"RoutedConfig";
constexpr EFI_GUID kRoutedGuid = {0x6E1C2A40, 0x33B5, 0x4F0D, {0x9A, 0x21, 0x5C, 0x7E, 0x0B, 0x48, 0xD2, 0x17}};

bool IsBootOption(std::u16string_view name, std::u16string_view prefix) {
  if (name.size() != prefix.size() + 4 || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + prefix.size(), name.end(),
                     [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); });
}

// The records a save writes after the settings: the count of saves, its log, the favourites
// and the front page's layout. A store that refuses them changes nothing saved.
bool IsRecordOfTheSave(std::u16string_view name) {
  return name == u"SetUpdateCountVar" || name == kEventLogName || name == kFavoritesVariable ||
         name == kDeleteAllVariable || name == kFrontPageLayoutName;
}

// Everything a save may write: the setup's own variables, the options' active bits, the
// orders and the legacy groups, and its records.
std::set<std::u16string> VariablesTheSaveNames() {
  std::set<std::u16string> names = {u"BootOrder", u"DriverOrder", u"LegacyDevOrder", u"DisabledDevs", kRoutedName};
  for (UINT32 s = 0; s < gCurrentValues.Count; ++s) {
    if (const VARIABLE_RECORD* v = GetVariableRecord(s)) names.insert(std::u16string(v->Name));
  }
  return names;
}

// Several settings changed in the cache as their pages would change them, and the boot order
// dragged into `order`, which puts the disabled last option first and so enables it.
void ChangeSettingsAndBootOrder(const std::vector<UINT16>& order) {
  int changed = 0;
  for (UINT32 s = 0; s < gCurrentValues.Count && changed < 3; ++s) {
    if (s == slot::kPlatformLanguage || s == slot::kUserDefaults || s == slot::kPasswords ||
        s == slot::kDriveSecurity || s == slot::kBootOrder || s == slot::kLegacyDevOrder || s == slot::kDriverOrder) {
      continue;
    }
    const VARIABLE_RECORD* v = GetVariableRecord(s);
    const VALUE_CACHE_ENTRY& e = gCurrentValues.Entries[s];
    if (v == nullptr || !IsDirectEfiVariable(s, v) || e.Buffer == nullptr || e.Size < 2) continue;
    const UINT8 flipped = static_cast<UINT8>(static_cast<const UINT8*>(e.Buffer)[e.Size - 1] ^ 1);
    ASSERT_EQ(WriteCachedValue(s, e.Size - 1, 1, &flipped), EFI_SUCCESS);
    ++changed;
  }
  ASSERT_EQ(changed, 3);
  ASSERT_EQ(WriteCachedValue(slot::kBootOrder, 0, order.size() * 2, order.data()), EFI_SUCCESS);
}

// The last disk's option made inactive, as the user disabled it earlier.
void DisableOption(FakeVariables& variables, std::u16string_view name) {
  constexpr EFI_GUID kGlobalVariable = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};
  auto option = variables.Read(name, kGlobalVariable);
  ASSERT_TRUE(option.has_value());
  option->data[0] = 0;
  variables.Write(name, kGlobalVariable, option->attributes, option->data);
}

const FakeVariables::Variable* Find(const Snapshot& store, const FakeVariables::Variable& v) {
  for (const auto& other : store) {
    if (other.name == v.name && memcmp(&other.guid, &v.guid, sizeof(EFI_GUID)) == 0) return &other;
  }
  return nullptr;
}

// Variables that changed although the save does not name them, options whose content changed
// beyond their attributes, and variables that went.
std::vector<std::string> WildWrites(const Snapshot& before, const Snapshot& after,
                                    const std::set<std::u16string>& named) {
  std::vector<std::string> wild;
  for (const auto& v : after) {
    const auto* old = Find(before, v);
    if (old != nullptr && old->data == v.data && old->attributes == v.attributes) continue;
    if (IsBootOption(v.name, u"Boot") || IsBootOption(v.name, u"Driver")) {
      if (old == nullptr || old->data.size() != v.data.size() ||
          !std::equal(old->data.begin() + 4, old->data.end(), v.data.begin() + 4)) {
        wild.push_back(Utf8(v.name) + " beyond its attributes");
      }
      continue;
    }
    if (!named.contains(v.name) && !IsRecordOfTheSave(v.name)) wild.push_back(Utf8(v.name));
  }
  for (const auto& v : before) {
    if (Find(after, v) == nullptr) wild.push_back(Utf8(v.name) + " deleted");
  }
  return wild;
}

// The driver behind the routed stores keeps what it is sent in a variable of its own, so that
// a routed store fails as a variable does.
void RouteIntoVariable(FakeFirmware& firmware) {
  firmware.ConfigRouting().routeConfig = [](EFI_CONST_STRING configuration, EFI_STRING* progress) {
    *progress = const_cast<EFI_STRING>(configuration);
    UINTN chars = 0;
    while (configuration[chars] != 0) ++chars;
    return gRT->SetVariable(const_cast<CHAR16*>(kRoutedName), const_cast<EFI_GUID*>(&kRoutedGuid), 3,
                            chars * sizeof(CHAR16), const_cast<CHAR16*>(configuration));
  };
}

// Three disks, each with nothing to load.
struct Disks {
  FakeFileVolume disks[3] = {FakeFileVolume(FakeFileVolume::Bus::Sata), FakeFileVolume(FakeFileVolume::Bus::Sata),
                             FakeFileVolume(FakeFileVolume::Bus::Sata)};
  std::vector<const FakeFileVolume*> All() const { return {&disks[0], &disks[1], &disks[2]}; }
};

bool Shown(const std::vector<std::string>& messages, EFI_STRING_ID title) {
  const std::string prefix = std::to_string(title) + "/";
  return std::any_of(messages.begin(), messages.end(), [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
}

// Writes one save makes on the board's pages: the three settings, the options' attributes,
// the boot order, the legacy groups and the save's records, with room to spare. Each case
// checks that the save made fewer, so that every write is tried.
constexpr UINTN kMostSaveWrites = 15;

class SaveWriteFailureTest : public ::testing::TestWithParam<UINTN> {};

TEST_P(SaveWriteFailureTest, AFailedWriteIsReportedAndLeavesAValidBootOrder) {
  const UINTN n = GetParam();
  WholeSetup setup;
  FakeVariables& variables = setup.Firmware().Variables();
  RouteIntoVariable(setup.Firmware());
  const Disks disks;
  ASSERT_NO_FATAL_FAILURE(setup.Start([&] {
    WriteBootOptions(setup.Firmware(), disks.All());
    DisableOption(variables, u"Boot0002");
  }));
  // The power-on flow loads the options before it enters setup; the fixture enters setup
  // directly.
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  Snapshot before;
  std::vector<UINT16> oldOrder;
  const std::vector<UINT16> newOrder = {2, 0, 1};
  std::set<std::u16string> named;
  bool stillOpen = false;
  ASSERT_EQ(setup.Run({WholeStep::Call([&] { ChangeSettingsAndBootOrder(newOrder); }, "change"),
                       WholeStep::Scan(kScanF10, "review"),
                       WholeStep::Call(
                           [&] {
                             named = VariablesTheSaveNames();
                             before = variables.List();
                             oldOrder = StoredBootOrder(variables);
                             variables.ClearWriteLog();
                             setup.Firmware().StatusCodes().Clear();
                             variables.FailNthWrite(n, EFI_DEVICE_ERROR);
                           },
                           "arm"),
                       WholeStep::Key(u'\r', 0, "ok"), WholeStep::Call([&] { stillOpen = true; }, "after")}),
            EFI_SUCCESS);
  variables.FailNthWrite(0, EFI_SUCCESS);
  const std::vector<std::u16string> writes = variables.WriteLog();
  ASSERT_GE(writes.size(), 6u) << "the save wrote the settings, an option's active bit and the boot order";
  ASSERT_LT(writes.size(), kMostSaveWrites) << "raise kMostSaveWrites so that every write is failed once";

  const bool failed = n <= writes.size();
  const bool settingFailed = failed && !IsRecordOfTheSave(writes[n - 1]);
  const std::string what = failed ? Utf8(writes[n - 1]) : "nothing";
  if (settingFailed) {
    EXPECT_TRUE(stillOpen) << "setup ended as if " << what << " had been saved";
    EXPECT_TRUE(Shown(MessagesShown(setup.Firmware()), Str::ErrorTitle)) << "no word that " << what << " failed";
  } else {
    EXPECT_FALSE(stillOpen) << "a save whose settings were all written ends setup (" << what << " failed)";
  }
  EXPECT_EQ(BootOrderFault(variables), "") << what << " failed";
  const std::vector<UINT16> stored = StoredBootOrder(variables);
  EXPECT_TRUE(stored == oldOrder || stored == newOrder) << "BootOrder is neither the old nor the new one";
  if (!failed) EXPECT_EQ(stored, newOrder);
  EXPECT_EQ(WildWrites(before, variables.List(), named), std::vector<std::string>{}) << what << " failed";
  EXPECT_GT(PowerOnBootAttempts(), 0u) << what << " failed";
}

// The cases beyond the last write are the save with nothing failed.
INSTANTIATE_TEST_SUITE_P(EachWrite, SaveWriteFailureTest, ::testing::Range<UINTN>(1, kMostSaveWrites));

// The pool runs dry at the n-th allocation after the save has begun: the save either wrote
// every change and ends setup, or says that it failed and leaves setup open; never ends setup
// with a change unwritten.
constexpr UINTN kMostSaveAllocations = 64;

struct ChangedSetting {
  std::u16string name;
  EFI_GUID guid;
  std::vector<UINT8> bytes;
};

// The settings whose cached values differ from the store: what the save has to write.
std::vector<ChangedSetting> PendingChanges(const FakeVariables& variables) {
  std::vector<ChangedSetting> pending;
  for (UINT32 s = 0; s < gCurrentValues.Count; ++s) {
    const VARIABLE_RECORD* v = GetVariableRecord(s);
    const VALUE_CACHE_ENTRY& e = gCurrentValues.Entries[s];
    if (v == nullptr || !IsDirectEfiVariable(s, v) || e.Buffer == nullptr || s == slot::kBootOrder) continue;
    const auto* bytes = static_cast<const UINT8*>(e.Buffer);
    const std::vector<UINT8> cached(bytes, bytes + e.Size);
    const auto stored = variables.Read(v->Name, v->Guid);
    if (!stored || stored->data != cached) pending.push_back({v->Name, v->Guid, cached});
  }
  return pending;
}

struct SaveWatch {
  FakePool* pool = nullptr;
  UINTN failAt = 0;
  UINTN allocationsAtStart = 0;
  UINTN allocationsInSave = 0;
  bool began = false;
};
SaveWatch gSaveWatch;

void EFIAPI SaveBegins(EFI_EVENT, void*) {
  if (gSaveWatch.began) return;
  gSaveWatch.began = true;
  gSaveWatch.allocationsAtStart = gSaveWatch.pool->AllocationsMade();
  gSaveWatch.pool->FailNth(gSaveWatch.failAt);
}
void EFIAPI SaveEnds(EFI_EVENT, void*) {
  if (gSaveWatch.allocationsInSave == 0)
    gSaveWatch.allocationsInSave = gSaveWatch.pool->AllocationsMade() - gSaveWatch.allocationsAtStart;
  gSaveWatch.pool->FailNth(0);
}

void NotifyOn(const EFI_GUID& guid, EFI_EVENT_NOTIFY notify) {
  EFI_EVENT event = nullptr;
  ASSERT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, notify, nullptr, &event), EFI_SUCCESS);
  void* registration = nullptr;
  ASSERT_EQ(gBS->RegisterProtocolNotify(const_cast<EFI_GUID*>(&guid), event, &registration), EFI_SUCCESS);
}

class SavePoolFailureTest : public ::testing::TestWithParam<UINTN> {};

TEST_P(SavePoolFailureTest, ASaveThatRanDrySaysSoOrWroteEverything) {
  WholeSetup setup;
  FakeVariables& variables = setup.Firmware().Variables();
  RouteIntoVariable(setup.Firmware());
  const Disks disks;
  ASSERT_NO_FATAL_FAILURE(setup.Start([&] {
    WriteBootOptions(setup.Firmware(), disks.All());
    DisableOption(variables, u"Boot0002");
  }));
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  gSaveWatch = {&setup.Firmware().Pool(), GetParam()};
  ASSERT_NO_FATAL_FAILURE(NotifyOn(BEFORE_SAVE_SIGNAL_GUID, SaveBegins));
  ASSERT_NO_FATAL_FAILURE(NotifyOn(AFTER_SAVE_SIGNAL_GUID, SaveEnds));
  const std::vector<UINT16> newOrder = {2, 0, 1};
  std::vector<UINT16> oldOrder;
  std::vector<ChangedSetting> pending;
  Snapshot before;
  std::set<std::u16string> named;
  bool stillOpen = false;
  // Slots whose cache differs from the store although nothing changed them are not the
  // save's to write (counts the setup keeps, groups rebuilt at start).
  std::set<std::u16string> differBefore;
  ASSERT_EQ(setup.Run({WholeStep::Call(
                           [&] {
                             for (const ChangedSetting& c : PendingChanges(variables)) differBefore.insert(c.name);
                             ChangeSettingsAndBootOrder(newOrder);
                           },
                           "change"),
                       WholeStep::Scan(kScanF10, "review"),
                       WholeStep::Call(
                           [&] {
                             for (ChangedSetting& c : PendingChanges(variables)) {
                               if (!differBefore.contains(c.name)) pending.push_back(std::move(c));
                             }
                             named = VariablesTheSaveNames();
                             before = variables.List();
                             oldOrder = StoredBootOrder(variables);
                             setup.Firmware().StatusCodes().Clear();
                           },
                           "arm"),
                       WholeStep::Key(u'\r', 0, "ok"), WholeStep::Call([&] { stillOpen = true; }, "after")}),
            EFI_SUCCESS);
  setup.Firmware().Pool().FailNth(0);
  ASSERT_TRUE(gSaveWatch.began) << "no save began";
  ASSERT_GE(pending.size(), 3u) << "the change left nothing for the save to write";
  ASSERT_LT(gSaveWatch.allocationsInSave, kMostSaveAllocations)
      << "raise kMostSaveAllocations so that every allocation of the save is failed once";
  const bool failed = setup.Firmware().Pool().InjectedFailures() != 0;
  if (!stillOpen) {
    for (const ChangedSetting& change : pending) {
      const auto stored = variables.Read(change.name, change.guid);
      EXPECT_TRUE(stored && stored->data == change.bytes)
          << "setup ended as saved, but " << Utf8(change.name) << " was not written";
    }
    EXPECT_EQ(StoredBootOrder(variables), newOrder) << "setup ended as saved, but not the boot order";
  } else {
    EXPECT_TRUE(failed) << "a save with nothing failed left setup open";
    EXPECT_TRUE(Shown(MessagesShown(setup.Firmware()), Str::ErrorTitle)) << "setup stayed open without a word";
  }
  EXPECT_EQ(BootOrderFault(variables), "");
  const std::vector<UINT16> stored = StoredBootOrder(variables);
  EXPECT_TRUE(stored == oldOrder || stored == newOrder) << "BootOrder is neither the old nor the new one";
  EXPECT_EQ(WildWrites(before, variables.List(), named), std::vector<std::string>{});
  EXPECT_GT(PowerOnBootAttempts(), 0u);
}

// The cases beyond the save's last allocation are the save with nothing failed.
INSTANTIATE_TEST_SUITE_P(EachAllocation, SavePoolFailureTest, ::testing::Range<UINTN>(1, kMostSaveAllocations));

// The board's optional protocols: each may be missing on another board, and setup opens and
// answers without it.
struct OptionalProtocol {
  const char* name;
  EFI_GUID guid;
};
const OptionalProtocol kOptionalProtocols[] = {
    {"BoardSensors", BOARD_SENSOR_PROTOCOL::kGuid},           {"HardwareMonitorSensors", HWM_SENSOR_PROTOCOL::kGuid},
    {"HardwareMonitorChip", HWM_CHIP_ACCESS_PROTOCOL::kGuid}, {"CpuClock", CPU_CLOCK_INFO_PROTOCOL::kGuid},
    {"MemorySlots", MEMORY_SLOT_INFO_PROTOCOL::kGuid},        {"ChipsetSata", CHIPSET_SATA_INFO_PROTOCOL::kGuid},
    {"BoardInformation", BOARD_INFO_PROTOCOL::kGuid},         {"PlatformRegisters", PLATFORM_REGISTER_PROTOCOL::kGuid},
    {"BoardCallback", BOARD_CALLBACK_PROTOCOL::kGuid},        {"GuiResources", GUI_RESOURCE_PROTOCOL::kGuid},
};

// Visits the tabs, opens a page and comes back, the fan page and the other mode.
std::vector<WholeStep> Tour() {
  std::vector<WholeStep> steps(7, WholeStep::Scan(kScanRight));
  steps.push_back(WholeStep::Scan(kScanDown));
  steps.push_back(WholeStep::Key(u'\r'));
  steps.push_back(WholeStep::Scan(kScanEsc));
  steps.push_back(WholeStep::Scan(kScanF6, "fan"));
  steps.push_back(WholeStep::Scan(kScanEsc));
  steps.push_back(WholeStep::Scan(kScanF7, "mode"));
  steps.push_back(WholeStep::Scan(kScanF7));
  return steps;
}

class MissingProtocolTest : public ::testing::TestWithParam<OptionalProtocol> {};

TEST_P(MissingProtocolTest, SetupOpensAndAnswersWithoutIt) {
  const EFI_GUID guid = GetParam().guid;
  WholeSetup setup;
  const Disks disks;
  FakeHandles& handles = setup.Firmware().Handles();
  ASSERT_NO_FATAL_FAILURE(setup.Start([&] {
    WriteBootOptions(setup.Firmware(), disks.All());
    for (EFI_HANDLE handle : handles.HandlesWith(guid))
      ASSERT_EQ(handles.UninstallProtocol(handle, &guid, *handles.InterfaceOf(handle, guid)), EFI_SUCCESS);
  }));
  ASSERT_TRUE(handles.HandlesWith(guid).empty());
  EXPECT_EQ(setup.Run(Tour()), EFI_SUCCESS);
  EXPECT_GE(setup.Cost("entry")->pixelsSent, 1024u * 768u) << "setup drew its first frame";
  EXPECT_GT(PowerOnBootAttempts(), 0u);
}

// The pointer device is no option: without it setup is not shown and says so, and the
// machine boots as before.
TEST(MissingPointerTest, SetupIsNotShownAndTheMachineBoots) {
  WholeSetup setup;
  const Disks disks;
  FakeHandles& handles = setup.Firmware().Handles();
  const EFI_GUID guid = POINTER_DEVICE_PROTOCOL::kGuid;
  ASSERT_NO_FATAL_FAILURE(setup.Start([&] {
    WriteBootOptions(setup.Firmware(), disks.All());
    for (EFI_HANDLE handle : handles.HandlesWith(guid))
      ASSERT_EQ(handles.UninstallProtocol(handle, &guid, *handles.InterfaceOf(handle, guid)), EFI_SUCCESS);
  }));
  EXPECT_EQ(setup.Run(Tour()), EFI_NOT_FOUND);
  EXPECT_EQ(setup.Screen().PixelsSent(), 0u);
  EXPECT_GT(PowerOnBootAttempts(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Each, MissingProtocolTest, ::testing::ValuesIn(kOptionalProtocols),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the pool runs dry once: the driver's entry, entering setup, a change, the review and
// its save.
enum class Road { Entry, Enter, Change, Review, Save };
struct PoolFailure {
  Road road;
  UINTN nth;
};
const char* RoadName(Road road) {
  switch (road) {
    case Road::Entry:
      return "Entry";
    case Road::Enter:
      return "Enter";
    case Road::Change:
      return "Change";
    case Road::Review:
      return "Review";
    case Road::Save:
      return "Save";
  }
  return "?";
}

std::vector<PoolFailure> PoolFailures() {
  std::vector<PoolFailure> cases;
  for (Road road : {Road::Entry, Road::Enter, Road::Change, Road::Review, Road::Save}) {
    for (UINTN nth : {1, 16, 256, 4096}) cases.push_back({road, nth});
  }
  return cases;
}

class PoolFailureTest : public ::testing::TestWithParam<PoolFailure> {};

TEST_P(PoolFailureTest, NoCrashNoHangAndAValidBootOrder) {
  const PoolFailure failure = GetParam();
  WholeSetup setup;
  FakePool& pool = setup.Firmware().Pool();
  const auto arm = [&](Road road) {
    return WholeStep::Call([&pool, road, failure] {
      if (road == failure.road) pool.FailNth(failure.nth);
    });
  };
  EFI_STATUS entry = EFI_SUCCESS;
  const Disks disks;
  ASSERT_NO_FATAL_FAILURE(setup.Start(
      [&] {
        WriteBootOptions(setup.Firmware(), disks.All());
        if (failure.road == Road::Entry) pool.FailNth(failure.nth);
      },
      &entry));
  if (EFI_ERROR(entry)) {
    // A driver that did not start leaves the platform to boot without it.
    EXPECT_EQ(pool.InjectedFailures(), 1u);
    return;
  }
  if (failure.road == Road::Enter) pool.FailNth(failure.nth);
  const EFI_STATUS run =
      (setup.Run({arm(Road::Change), WholeStep::Scan(kScanDown), WholeStep::Key(u'\r'), WholeStep::Scan(kScanDown),
                  WholeStep::Key(u'\r'), arm(Road::Review), WholeStep::Scan(kScanF10), arm(Road::Save),
                  WholeStep::Key(u'\r'), WholeStep::Key(u'\r'), WholeStep::Scan(kScanEsc)}));
  pool.FailNth(0);
  // A setup that says it ran has shown itself; one that could not open tells its caller.
  if (!EFI_ERROR(run)) EXPECT_GE(setup.Cost("entry")->pixelsSent, 1024u * 768u) << "setup answered success unseen";
  EXPECT_EQ(BootOrderFault(setup.Firmware().Variables()), "");
  EXPECT_GT(PowerOnBootAttempts(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Across, PoolFailureTest, ::testing::ValuesIn(PoolFailures()), [](const auto& info) {
  return std::string(RoadName(info.param.road)) + "_" + std::to_string(info.param.nth);
});

}  // namespace
