// The whole setup over a store whose variables are damaged before the driver starts: each
// variable the setup reads, made empty, cut short, grown long or filled with random bytes.
// The driver still starts and the setup still opens, draws and answers keys; a damaged
// "BootOrder" is never made worse by it.

#include <string.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_graphics.h"
#include "engine/core/post/post_variables.h"
#include "frontend/favourites/favorite_list.h"
#include "frontend/model/refresh.h"
#include "frontend/pages/block_order.h"
#include "frontend/save/event_log.h"
#include "tests/host/whole/whole_checks.h"
#include "tests/host/whole/whole_setup.h"
#include "update/ui/flash_utility.h"

namespace {

int CompareName(const CHAR16* a, const CHAR16* b) { return std::u16string_view(a).compare(b); }

constexpr EFI_GUID kGlobalVariable = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};
constexpr EFI_GUID kUserDefaultsGuid = {0xEC87D643, 0xEBA4, 0x4BB5, {0xA1, 0xE5, 0x3F, 0x3E, 0x36, 0xB2, 0x0D, 0xA9}};
constexpr EFI_GUID kLegacyDevOrderGuid = {0xA56074DB, 0x65FE, 0x45F7, {0xBD, 0x21, 0x2D, 0x2B, 0xDD, 0x8E, 0x96, 0x52}};
constexpr EFI_GUID kDefaultsGuid = {0x4599D26F, 0x1A11, 0x49B8, {0xB9, 0x1F, 0x85, 0x87, 0x45, 0xCF, 0xF8, 0x24}};

constexpr CHAR16 kBootTimeoutName[] = u"BootTimeout";

constexpr UINT16 kScanDown = 0x02;
constexpr UINT16 kScanRight = 0x03;
constexpr UINT16 kScanEsc = 0x17;

// A variable the setup reads: by its name and vendor, whether the board stored it or not, and
// the attributes it has when the platform makes it.
struct ReadVariable {
  const char* test;
  const CHAR16* name;
  EFI_GUID guid;
  UINT32 attributes = 7;
};
const ReadVariable kReadVariables[] = {
    {"Setup", kSetupName, kSetupVariableGuid},
    {"Passwords", kLogoSetupName, kLogoSetupGuid},
    {"UserDefaults", u"SetupUserDefaults", kUserDefaultsGuid},
    // "MfgDefaults" is read by the same store reader.
    {"StdDefaults", u"StdDefaults", kDefaultsGuid},
    {"BootOrder", kBootOrderName, kGlobalVariable},
    {"Boot0000", u"Boot0000", kGlobalVariable},
    {"BootNext", kBootNextName, kGlobalVariable},
    {"Timeout", u"Timeout", kGlobalVariable},
    {"BootTimeout", kBootTimeoutName, kSetupVariableGuid},
    {"PlatformLang", u"PlatformLang", kGlobalVariable},
    {"LegacyDevOrder", u"LegacyDevOrder", kLegacyDevOrderGuid},
    {"BootFlow", kBootFlowName, kBootFlowGuid},
    {"EnterQivUpdate", kEnterUpdateName, kEnterUpdateGuid, 3},
    {"MyFav", kFavoritesVariable, kFavoritesVariableGuid},
    {"FPLayoutOrder", kFrontPageLayoutName, kFrontPageLayoutGuid},
    {"BiosEventLog", kEventLogName, kEventLogGuid},
};

enum class Damage { Empty, Short, Long, Random };
const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::Empty:
      return "Empty";
    case Damage::Short:
      return "Short";
    case Damage::Long:
      return "Long";
    case Damage::Random:
      return "Random";
  }
  return "?";
}

struct Corruption {
  ReadVariable variable;
  Damage damage;
};

std::vector<Corruption> Corruptions() {
  std::vector<Corruption> cases;
  for (const ReadVariable& variable : kReadVariables) {
    for (Damage damage : {Damage::Empty, Damage::Short, Damage::Long, Damage::Random})
      cases.push_back({variable, damage});
  }
  return cases;
}

// What the damage makes of the bytes the board stored (none when it stored nothing).
std::vector<UINT8> Damaged(const std::vector<UINT8>& stored, Damage damage, UINT64 seed) {
  std::mt19937_64 random(seed);
  switch (damage) {
    case Damage::Empty:
      return {};
    case Damage::Short:
      if (stored.size() < 2) return {0x01};
      return {stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(stored.size() / 2)};
    case Damage::Long: {
      std::vector<UINT8> grown = stored;
      grown.insert(grown.end(), 4096, 0xA5);
      return grown;
    }
    case Damage::Random: {
      std::vector<UINT8> bytes(stored.empty() ? 64 : stored.size());
      for (UINT8& byte : bytes) byte = static_cast<UINT8>(random());
      return bytes;
    }
  }
  return {};
}

// Bytes that are not damage but a request the setup obeys: an administrator password in
// the password store (user first, then administrator, 40 bytes each), which setup entry asks
// for; and "EnterQivUpdate" = 1, which opens the update utility.
bool HoldsAdministratorPassword(const ReadVariable& variable, const std::vector<UINT8>& bytes) {
  if (CompareName(variable.name, kLogoSetupName) != 0 || bytes.size() < 80) return false;
  return std::any_of(bytes.begin() + 40, bytes.begin() + 80, [](UINT8 byte) { return byte != 0; });
}
bool AsksForTheUpdater(const ReadVariable& variable, const std::vector<UINT8>& bytes) {
  return CompareName(variable.name, kEnterUpdateName) == 0 && bytes == std::vector<UINT8>{1};
}

// The board's time-out slot: its first two bytes are the seconds the power-on waits for a key,
// 0xFFFF for ever; fewer bytes are no time-out, and the wait is the default ten seconds.
constexpr UINT64 kWaitForEver = 0xFFFF;
constexpr UINT64 kMostWaitTenths = 0xFFFE;
bool IsBootTimeout(const ReadVariable& variable) { return CompareName(variable.name, kBootTimeoutName) == 0; }
UINT64 WaitTenthsAskedFor(const std::vector<UINT8>& bytes) {
  if (bytes.size() < 2) return 100;
  const UINT64 seconds = bytes[0] | bytes[1] << 8;
  return seconds == kWaitForEver ? kWaitForEver : std::min<UINT64>(seconds * 10, kMostWaitTenths);
}

// Waits longer than this are watched only this long: no boot may start before it ends.
constexpr UINT64 kLongestWaitWatched = 10 * 60 * 1'000'000ull;
constexpr UINT64 kMicrosecondsPerTenth = 100'000;
// The wait loop looks at its timer every 10 ms.
constexpr UINT64 kWaitSlack = 50'000;

// The power-on waits as long as the stored time-out says before it boots.
void ExpectWaitObeyed(FakeFirmware& firmware, const std::vector<UINT8>& bytes) {
  const UINT64 tenths = WaitTenthsAskedFor(bytes);
  const PowerOnOutcome outcome = PowerOn(firmware, kLongestWaitWatched, SIZE_MAX);
  EXPECT_EQ(outcome.announcedWaitTenths, tenths);
  const UINT64 wait = tenths * kMicrosecondsPerTenth;
  if (tenths == kWaitForEver || wait >= kLongestWaitWatched) {
    EXPECT_EQ(outcome.attempts, 0u) << "booted before the stored wait of " << tenths << " tenths ended";
    EXPECT_EQ(outcome.setupEntries, 1u) << "DEL during the wait did not enter setup";
    return;
  }
  ASSERT_TRUE(outcome.firstLoadMicroseconds.has_value()) << "nothing booted after the wait";
  EXPECT_GE(*outcome.firstLoadMicroseconds, wait);
  EXPECT_LT(*outcome.firstLoadMicroseconds, wait + kWaitSlack);
}

class CorruptStorageTest : public ::testing::TestWithParam<Corruption> {};

TEST_P(CorruptStorageTest, SetupStillOpensAndAnswers) {
  const Corruption corruption = GetParam();
  const ReadVariable& variable = corruption.variable;
  WholeSetup setup;
  const FakeFileVolume disks[2] = {FakeFileVolume(FakeFileVolume::Bus::Sata),
                                   FakeFileVolume(FakeFileVolume::Bus::Sata)};
  FakeVariables& variables = setup.Firmware().Variables();
  EFI_STATUS entry = EFI_SUCCESS;
  std::vector<UINT8> bytes;
  ASSERT_NO_FATAL_FAILURE(setup.Start(
      [&] {
        WriteBootOptions(setup.Firmware(), {&disks[0], &disks[1]});
        const auto stored = variables.Read(variable.name, variable.guid);
        const UINT32 attributes = stored ? stored->attributes : variable.attributes;
        const UINT64 seed = std::hash<std::string>{}(variable.test);
        bytes = Damaged(stored ? stored->data : std::vector<UINT8>{}, corruption.damage, seed);
        variables.Write(variable.name, variable.guid, attributes, bytes);
      },
      &entry));
  ASSERT_EQ(entry, EFI_SUCCESS) << "the driver did not start over a damaged " << variable.test;
  const std::string orderBefore = BootOrderFault(variables);
  const std::vector<UINT16> storedOrder = StoredBootOrder(variables);
  bool opened = false;
  bool updater = false;
  const std::vector<WholeStep> script = {WholeStep::Call(
                                             [&] {
                                               opened = CurrentPage() != nullptr;
                                               updater = FlashUtilityRoot() != nullptr;
                                             },
                                             "first"),
                                         WholeStep::Scan(kScanRight), WholeStep::Scan(kScanDown), WholeStep::Key(u'\r'),
                                         WholeStep::Scan(kScanEsc)};
  if (HoldsAdministratorPassword(variable, bytes)) {
    // Keys that are no password: the machine stays locked, and setup never opens.
    EXPECT_THROW(IgnoreStatus(setup.Run(script)), FirmwareHang);
    EXPECT_FALSE(opened) << "setup opened without its password";
    return;
  }
  EXPECT_EQ(setup.Run(script), EFI_SUCCESS);
  ASSERT_NE(setup.Cost("entry"), nullptr);
  EXPECT_GE(setup.Cost("entry")->pixelsSent, 1024u * 768u) << "setup drew no whole frame";
  EXPECT_TRUE(opened) << "no setup page was shown";
  EXPECT_EQ(updater, AsksForTheUpdater(variable, bytes));
  if (updater) {
    const auto request = variables.Read(variable.name, variable.guid);
    EXPECT_TRUE(!request || request->data != std::vector<UINT8>{1}) << "the update request was not cleared";
  }
  // Without a save the order stays as stored; a valid one stays valid.
  EXPECT_EQ(StoredBootOrder(variables), storedOrder);
  if (orderBefore.empty()) EXPECT_EQ(BootOrderFault(variables), "");
  if (IsBootTimeout(variable)) {
    ExpectWaitObeyed(setup.Firmware(), bytes);
    return;
  }
  EXPECT_GT(PowerOnBootAttempts(), 0u) << "the machine no longer boots over a damaged " << variable.test;
}

// A boot flow stored by another driver is a request, and the power-on flow carries it out.
struct StoredFlow {
  const char* test;
  UINT32 flow;
  void (*check)(const PowerOnOutcome& outcome, FakeVariables& variables);
};
// Two disks, each with nothing to load: a normal boot tries both after the board's wait of
// five seconds, then enters setup.
constexpr UINTN kOptions = 2;
constexpr UINT64 kBoardWait = 5'000'000;
const StoredFlow kStoredFlows[] = {
    {"None", boot_flow::kNone,
     [](const PowerOnOutcome& outcome, FakeVariables&) {
       EXPECT_EQ(outcome.attempts, kOptions);
       EXPECT_GE(outcome.firstLoadMicroseconds.value_or(0), kBoardWait);
       EXPECT_EQ(outcome.setupEntries, 1u);
     }},
    // No wait, no setup: the options are tried again and again until a key asks for setup.
    {"NoSetupRetry", boot_flow::kNoSetupRetry,
     [](const PowerOnOutcome& outcome, FakeVariables&) {
       EXPECT_EQ(outcome.announcedWaitTenths, 0u);
       EXPECT_LT(outcome.firstLoadMicroseconds.value_or(kBoardWait), kWaitSlack);
       EXPECT_GE(outcome.attempts, 2 * kOptions) << "the options were not tried again";
       EXPECT_EQ(outcome.setupEntries, 1u) << "DEL between two rounds did not enter setup";
     }},
    // One attempt, through the platform's special boot and without waiting; then the flow
    // ends and the request is consumed.
    {"SpecialBoot", boot_flow::kSpecialBoot,
     [](const PowerOnOutcome& outcome, FakeVariables& variables) {
       EXPECT_EQ(outcome.announcedWaitTenths, 0u);
       EXPECT_EQ(outcome.attempts, 1u);
       EXPECT_EQ(outcome.setupEntries, 0u);
       const auto stored = variables.Read(kBootFlowName, kBootFlowGuid);
       ASSERT_TRUE(stored.has_value());
       EXPECT_EQ(stored->data, std::vector<UINT8>(4, 0)) << "the special boot was not consumed";
     }},
    {"BootMenu", boot_flow::kBootMenu,
     [](const PowerOnOutcome& outcome, FakeVariables&) {
       EXPECT_EQ(outcome.attempts, 0u);
       EXPECT_EQ(outcome.setupEntries, 1u);
       EXPECT_EQ(outcome.setupPostStatus, kPostStatusBootMenu) << "setup was not asked for the boot menu";
     }},
    {"UpdateUtility", boot_flow::kUpdateUtility,
     [](const PowerOnOutcome& outcome, FakeVariables&) {
       EXPECT_EQ(outcome.attempts, 0u);
       EXPECT_EQ(outcome.setupEntries, 1u);
       EXPECT_NE(outcome.setupStartPage, kNoBootFlowPage) << "setup does not start on the update page";
     }},
    {"FirmwareUserInterface", boot_flow::kFirmwareUserInterface,
     [](const PowerOnOutcome& outcome, FakeVariables&) {
       EXPECT_EQ(outcome.attempts, 0u);
       EXPECT_EQ(outcome.setupEntries, 1u);
       EXPECT_NE(outcome.setupStartPage, kNoBootFlowPage) << "setup does not start on the update page";
     }},
};

class StoredBootFlowTest : public ::testing::TestWithParam<StoredFlow> {};

TEST_P(StoredBootFlowTest, ThePowerOnCarriesItOut) {
  const StoredFlow& flow = GetParam();
  WholeSetup setup;
  const FakeFileVolume disks[kOptions] = {FakeFileVolume(FakeFileVolume::Bus::Sata),
                                          FakeFileVolume(FakeFileVolume::Bus::Sata)};
  FakeVariables& variables = setup.Firmware().Variables();
  ASSERT_NO_FATAL_FAILURE(setup.Start([&] {
    WriteBootOptions(setup.Firmware(), {&disks[0], &disks[1]});
    const UINT32 value = flow.flow;
    std::vector<UINT8> bytes(sizeof(value));
    memcpy(bytes.data(), &value, sizeof(value));
    variables.Write(kBootFlowName, kBootFlowGuid, 2, bytes);
  }));
  const PowerOnOutcome outcome = PowerOn(setup.Firmware(), 60'000'000, 3 * kOptions);
  flow.check(outcome, variables);
}

INSTANTIATE_TEST_SUITE_P(Each, StoredBootFlowTest, ::testing::ValuesIn(kStoredFlows),
                         [](const auto& info) { return std::string(info.param.test); });

INSTANTIATE_TEST_SUITE_P(EachVariable, CorruptStorageTest, ::testing::ValuesIn(Corruptions()), [](const auto& info) {
  return std::string(info.param.variable.test) + "_" + DamageName(info.param.damage);
});

}  // namespace
