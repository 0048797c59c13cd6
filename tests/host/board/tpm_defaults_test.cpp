// F5 in the whole setup with the board's TPM driver: the TPM's bytes of "Setup" come from the
// driver and the banks it measures into since the last save chose them, and every other setting
// gets its own standard default.

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "board/board_forms.h"
#include "board/drivers/pcr_bitmap.h"
#include "engine/core/values/value_cache.h"
#include "platform/protocols/setup_variables.h"
#include "tests/host/frontend/pages/whole_script.h"

namespace {

using namespace whole_script;
using board_forms::SetupVariable;

constexpr UINT16 kScanF5 = 0x0F;
constexpr UINT32 kAdvancedTab = 3;

SetupVariable* CachedSetup() { return static_cast<SetupVariable*>(gCurrentValues.Entry(0)->Buffer); }

// Settings the board kept where the TPM's bytes are now, and a few of the TPM's own, away from
// their defaults.
void EditAwayFromDefaults(SetupVariable& setup) {
  setup.bclkFrequency = 12345;
  setup.memoryProfile = 2;
  setup.cpuVoltageOffset = 0xFFF6;
  setup.loadLineCalibration = 3;
  setup.svmMode = 0;
  setup.sataMode = 1;
  setup.usbLegacy = 0;
  setup.onboardLan = 0;
  setup.serialPort = 0;
  setup.bootupNumLockState = 0;
  setup.tpmFamily = 0xEE;
  setup.tpmSha256Bank = 0xEE;
  setup.tpmHasSha512 = 0xEE;
  setup.tpmClearConfirm = 0xEE;
  setup.tpmAbsent = 0xEE;
}

TEST(TpmDefaultsTest, LoadingDefaultsTakesTheTpmSettingsFromItsDriverAndLeavesTheOthersTheirOwn) {
  WholeSetup setup;
  // The start after a save that chose SHA-1 and SHA-384 in place of SHA-256.
  ASSERT_NO_FATAL_FAILURE(setup.Start([&setup] {
    auto saved = setup.Firmware().Variables().Read(u"Setup", kSetupVariableGuid);
    ASSERT_TRUE(saved.has_value());
    SetupVariable chosen;
    ASSERT_EQ(saved->data.size(), sizeof(chosen));
    memcpy(&chosen, saved->data.data(), sizeof(chosen));
    chosen.tpmSha1Bank = pcr_bank::kSha1;
    chosen.tpmSha256Bank = 0;
    chosen.tpmSha384Bank = pcr_bank::kSha384;
    const auto* bytes = reinterpret_cast<const UINT8*>(&chosen);
    setup.Firmware().Variables().Write(u"Setup", kSetupVariableGuid, saved->attributes,
                                       std::vector<UINT8>(bytes, bytes + sizeof(chosen)));
    setup.Firmware().Variables().Write(kPcrBitmapVariableName, kPcrBitmapVariableGuid, kPcrBitmapAttributes,
                                       {pcr_bank::kSha256});
    ASSERT_EQ(InstallPcrBitmap(nullptr), EFI_SUCCESS);
  }));
  SetupVariable loaded = {};
  std::vector<WholeStep> script = ToAdvancedMode();
  Click(script, TabX(kAdvancedTab), kTabY);
  script.push_back(WholeStep::Call([] { EditAwayFromDefaults(*CachedSetup()); }));
  Key(script, 0, kScanF5);
  Key(script, kEnter, 0);  // the question's Ok
  script.push_back(WholeStep::Call([&loaded] { memcpy(&loaded, CachedSetup(), sizeof(loaded)); }));
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);

  SetupVariable defaults;
  memcpy(&defaults, board_forms::kVariables[0].standardDefaults, sizeof(defaults));
  // No TPM answers on the fake firmware, and TPM support is on by default.
  ASSERT_EQ(defaults.tpmSupport, 1);
  SetupVariable expected = defaults;
  const BoardTpmSettings& tpm = kBoardTpmSettings;
  expected.tpmDeviceType = tpm.deviceType;
  expected.tpmFamily = tpm.family;
  expected.tpmPpiVersion = tpm.ppiVersion;
  expected.tpmPendingOperation = tpm.pendingOperation;
  expected.tpmPlatformHierarchy = tpm.platformHierarchy;
  expected.tpmStorageHierarchy = tpm.storageHierarchy;
  expected.tpmEndorsementHierarchy = tpm.endorsementHierarchy;
  expected.tpmInterface = tpm.interfaceType;
  expected.tpmUefiSpecVersion = tpm.uefiSpecVersion;
  expected.tpmBlockSid = tpm.blockSid;
  expected.tpmClearConfirm = tpm.clearConfirm;
  expected.tpmAbsent = 1;
  expected.tpmSha1Bank = pcr_bank::kSha1;
  expected.tpmSha256Bank = 0;
  expected.tpmSha384Bank = pcr_bank::kSha384;
  expected.tpmSha512Bank = 0;
  expected.tpmSm3Bank = 0;
  expected.tpmHasSha1 = pcr_bank::kSha1;
  expected.tpmHasSha256 = pcr_bank::kSha256;
  expected.tpmHasSha384 = pcr_bank::kSha384;
  expected.tpmHasSha512 = 0;
  expected.tpmHasSm3 = 0;
  const auto* got = reinterpret_cast<const UINT8*>(&loaded);
  const auto* want = reinterpret_cast<const UINT8*>(&expected);
  for (UINTN i = 0; i < sizeof(SetupVariable); ++i) EXPECT_EQ(got[i], want[i]) << "Setup byte " << i;
  EXPECT_EQ(loaded.bclkFrequency, 10000);
  EXPECT_EQ(loaded.bootupNumLockState, 1);
}

}  // namespace
