// The setup hooks' handlers over the fake firmware: the compatibility-support bytes that a
// save derives, the save counter, and the TPM settings that loading defaults copies in.

#include "engine/core/handlers/setup_handlers.h"

#include "engine/core/post/post_variables.h"
#include "engine/core/setup/setup_services.h"
#include "engine/core/values/save.h"
#include "engine/forms/security/hdd_security.h"
#include "platform/protocols/hdd_security.h"
#include "platform/protocols/platform_extensions.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

constexpr UINTN kCsmChoice = 424;
constexpr UINTN kCsm = 425;

class SetupHandlersTest : public FormsTest {
 protected:
  // "Setup" in slot 0 and "SecureBootSetup" in slot 1, each under its own GUID.
  void BuildSetup(std::vector<UINT8> setup, UINT8 secureBoot) {
    AddStoredVariable(u"Setup", kSetupVariableGuid, setup);
    AddStoredVariable(u"SecureBootSetup", kSecureBootSetupGuid, {secureBoot});
    JoinTables();
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &SETUP_SERVICES_PROTOCOL::kGuid, &gSetupServices),
              EFI_SUCCESS);
  }
  void AddStoredVariable(const std::u16string& name, const EFI_GUID& guid, const std::vector<UINT8>& bytes) {
    VARIABLE_RECORD record = {};
    record.Guid = guid;
    memcpy(record.Name, name.data(), name.size() * 2);
    record.Attributes = 7;
    record.VarStoreId = static_cast<UINT32>(VariableCount() + 1);
    record.Flags = VARIABLE_FLAG_EFI;
    record.Handle = handle_;
    record.Size = static_cast<UINT16>(bytes.size());
    firmware_.Variables().Write(name, guid, 7, bytes);
    ASSERT_EQ(AppendVariableRecord(&record), EFI_SUCCESS);
  }
  std::vector<UINT8> Stored(std::u16string_view name, const EFI_GUID& guid) {
    const auto variable = firmware_.Variables().Read(name, guid);
    return variable ? variable->data : std::vector<UINT8>{};
  }
};

struct CsmCase {
  const char* what;
  UINT8 choice;
  UINT8 secureBoot;
  bool forceCsm;
  UINT8 csm;
  std::vector<UINT8> dependents;  // bytes 430 to 434 after the save
};

class CsmOnSaveTest : public SetupHandlersTest, public ::testing::WithParamInterface<CsmCase> {};

TEST_P(CsmOnSaveTest, ASaveDerivesTheCompatibilitySupportBytes) {
  const CsmCase& c = GetParam();
  std::vector<UINT8> setup(kSetupVariableSize, 9);
  setup[kCsmChoice] = c.choice;
  setup[kCsm] = 0;
  if (c.forceCsm) firmware_.Variables().Write(u"ForceCsmEnable", kSetupVariableGuid, 3, {1});
  firmware_.Variables().Write(u"VgaNotFoundFlag", kSetupVariableGuid, 1, {1});
  BuildSetup(setup, c.secureBoot);

  CheckVgaNotFoundForceCsm();
  EXPECT_FALSE(firmware_.Variables().Read(u"VgaNotFoundFlag", kSetupVariableGuid));
  ASSERT_TRUE(SaveChanges(nullptr));
  const auto saved = Stored(u"Setup", kSetupVariableGuid);
  ASSERT_EQ(saved.size(), kSetupVariableSize);
  EXPECT_EQ(saved[kCsm], c.csm);
  EXPECT_EQ(std::vector<UINT8>(saved.begin() + 430, saved.begin() + 435), c.dependents);

  // The notification ran once: a second save leaves a changed byte alone.
  const UINT8 seven = 7;
  ASSERT_EQ(WriteCachedValue(0, kCsm, 1, &seven), EFI_SUCCESS);
  ASSERT_TRUE(SaveChanges(nullptr));
  EXPECT_EQ(Stored(u"Setup", kSetupVariableGuid)[kCsm], 7);
}

INSTANTIATE_TEST_SUITE_P(Cases, CsmOnSaveTest,
                         ::testing::Values(CsmCase{"secure boot chosen", 0, 1, false, 2, {0, 5, 5, 2, 5}},
                                           CsmCase{"secure boot not chosen", 0, 0, false, 1, {0, 5, 5, 2, 5}},
                                           CsmCase{"a forced CSM wins", 0, 1, true, 1, {0, 5, 5, 2, 5}},
                                           CsmCase{"an explicit choice", 1, 1, false, 1, {9, 9, 9, 9, 9}}));

TEST_F(SetupHandlersTest, TurningCompatibilitySupportOnDropsTheStoredDefaultOrders) {
  std::vector<UINT8> setup(kSetupVariableSize, 0);
  setup[kCsm] = 2;  // off at setup start
  setup[kCsmChoice] = 1;
  firmware_.Variables().Write(u"DefaultBootOrder", kDefaultBootOrderGuid, 7, {1, 0});
  firmware_.Variables().Write(u"DefaultLegacyDevOrder", kDefaultLegacyDevOrderGuid, 7, {2, 0, 0, 0, 4, 0, 1, 0});
  BuildSetup(setup, 0);
  CheckVgaNotFoundForceCsm();
  ASSERT_TRUE(SaveChanges(nullptr));
  EXPECT_FALSE(firmware_.Variables().Read(u"DefaultBootOrder", kDefaultBootOrderGuid));
  EXPECT_FALSE(firmware_.Variables().Read(u"DefaultLegacyDevOrder", kDefaultLegacyDevOrderGuid));
}

TEST_F(SetupHandlersTest, EverySaveIsCounted) {
  IncrementSetupUpdateCount();
  EXPECT_EQ(Stored(u"SetUpdateCountVar", kSetUpdateCountGuid), (std::vector<UINT8>{1, 0, 0, 0}));
  firmware_.Variables().Write(u"SetUpdateCountVar", kSetUpdateCountGuid, 7, {0xFF, 0, 0, 0});
  IncrementSetupUpdateCount();
  EXPECT_EQ(Stored(u"SetUpdateCountVar", kSetUpdateCountGuid), (std::vector<UINT8>{0, 1, 0, 0}));
  EXPECT_EQ(firmware_.Variables().Read(u"SetUpdateCountVar", kSetUpdateCountGuid)->attributes, 7u);
}

TEST_F(SetupHandlersTest, LoadingDefaultsCopiesTheTpmSettingsIntoSetup) {
  std::vector<UINT8> setup(kSetupVariableSize, 0xEE);
  setup[40] = 1;  // TPM support on, and the access register reads all ones: absent
  BuildSetup(setup, 0);
  firmware_.Variables().Write(u"PCRBitmap", kPcrBitmapGuid, 3, {0x1F, 0});
  PCR_BITMAP_PROTOCOL tpm = {};
  for (UINTN i = 0; i < sizeof(tpm.Settings); ++i) tpm.Settings[i] = static_cast<UINT8>(0x40 + i);
  const UINT32 flags = 0x1A;  // bits 1, 3 and 4
  memcpy(tpm.Settings + 24, &flags, sizeof(flags));
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &PCR_BITMAP_PROTOCOL::kGuid, &tpm), EFI_SUCCESS);

  SavePcrBitmapToSetup();
  const auto* cached = static_cast<const UINT8*>(gCurrentValues.Entry(0)->Buffer);
  const std::pair<UINTN, UINT8> expected[] = {
      {20, 0x40 + 19}, {17, 0x43}, {9, 0x44}, {16, 0x48}, {10, 0x49}, {11, 0x4A}, {12, 0x4B}, {14, 0x4C},
      {15, 0x4D},      {19, 0x4E}, {18, 1},   {28, 1},    {29, 2},    {30, 4},    {31, 8},    {32, 16},
      {25, 0x40 + 23}, {33, 0},    {34, 2},   {35, 0},    {36, 8},    {37, 1},    {13, 0xEE}, {21, 0xEE},
  };
  for (const auto& [offset, value] : expected) EXPECT_EQ(cached[offset], value) << "offset " << offset;
  EXPECT_EQ(Stored(u"Setup", kSetupVariableGuid)[20], 0xEE);  // only the cache changes

  firmware_.Hardware().SetMmio(0xFED40000, 0xA1, 1);  // a TPM answers
  SavePcrBitmapToSetup();
  EXPECT_EQ(static_cast<const UINT8*>(gCurrentValues.Entry(0)->Buffer)[18], 0);
}

TEST_F(SetupHandlersTest, TheProcessorVariableIsCopiedOnlyForItsModelGroup) {
  AddStoredVariable(u"Setup", kSetupVariableGuid, std::vector<UINT8>(kSetupVariableSize, 0));
  AddStoredVariable(u"CpuSetup", kCpuModelVariableGuid, {1, 2, 3});
  JoinTables();
  firmware_.Hardware().SetCpuid(0x80000001, 0, {0x00A20F10, 0x20000000, 0, 0});
  CopyCpuVariableForModelGroup0();
  CopyCpuVariableForModelGroup1();
  EXPECT_EQ(gCpuVariableCopies[0].taken, 0);
  EXPECT_EQ(gCpuVariableCopies[1].taken, 0);

  firmware_.Hardware().SetCpuid(0x80000001, 0, {0x00810F81, 0x20000000, 0, 0});
  CopyCpuVariableForModelGroup0();
  CopyCpuVariableForModelGroup1();
  EXPECT_EQ(gCpuVariableCopies[0].taken, 0);
  ASSERT_EQ(gCpuVariableCopies[1].taken, 1);
  ASSERT_EQ(gCpuVariableCopies[1].size, 3u);
  EXPECT_EQ(static_cast<const UINT8*>(gCpuVariableCopies[1].buffer)[2], 3);
  IgnoreStatus(FreePoolAndClear(&gCpuVariableCopies[1].buffer));
  gCpuVariableCopies[1] = {};
}

struct FakeDriveSecurity {
  static EFI_STATUS EFIAPI Status(HDD_DRIVE_SECURITY_PROTOCOL*, UINT16* status) {
    *status = 0x0003;  // supported, enabled
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Flags(HDD_DRIVE_SECURITY_PROTOCOL*, UINT32* flags) {
    *flags = drive_password_flag::kUserInstalled;
    return EFI_SUCCESS;
  }
};

TEST_F(SetupHandlersTest, APasswordChangeRereadsTheSelectedDrivesState) {
  AddStoredVariable(u"Setup", kSetupVariableGuid, std::vector<UINT8>(kSetupVariableSize, 0));
  for (UINT16 slot = 1; slot < 6; ++slot)
    AddVariable(u"Internal", static_cast<UINT16>(slot + 10), {}, VARIABLE_FLAG_INTERNAL);
  std::vector<UINT8> stored(sizeof(IDE_SECURITY_CONFIG), 0);
  stored[0] = 1;     // one drive
  stored[4] = 1;     // shown as enabled before
  stored[16] = 'x';  // a password question's storage
  AddVariable(u"IDESecDev", 20, stored);
  JoinTables();
  HDD_DRIVE_SECURITY_PROTOCOL security = {};
  security.GetSecurityStatus = FakeDriveSecurity::Status;
  security.GetPasswordFlags = FakeDriveSecurity::Flags;
  HDD_DRIVE_RECORD drive = {};
  drive.Security = &security;
  gHddDrives = &drive;
  gHddDriveCount = 1;
  gCurrentHddIndex = 0;

  RefreshHddSecurityState();
  IDE_SECURITY_CONFIG record = {};
  ASSERT_EQ(ReadCachedValue(slot::kDriveSecurity, 0, sizeof(record), &record, FALSE), EFI_SUCCESS);
  EXPECT_EQ(record.DriveCount, 1);
  EXPECT_EQ(record.Supported, 1);
  EXPECT_EQ(record.Enabled, 1);
  EXPECT_EQ(record.Locked, 0);
  EXPECT_EQ(record.UserPasswordInstalled, 1);
  EXPECT_EQ(record.ShowMaster, 0);
  EXPECT_EQ(record.PasswordStorage[0], 'x');  // the rest of the record as it was
  gHddDrives = nullptr;
  gHddDriveCount = 0;
}

}  // namespace
