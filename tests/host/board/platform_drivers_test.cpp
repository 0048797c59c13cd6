// The board's platform drivers over the fake firmware, called the way the setup driver calls
// them: its boot and setup extensions and POST hot-key poll, the reset it asks for after a
// memory change, the self-test boot, the setup request after lost settings, the SHA-256
// behind the Secure Boot key check, the TPM settings that loading the defaults copies and the
// PCR banks that a bank choice saved in setup selects.

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "board/drivers/pcr_bitmap.h"
#include "board/drivers/platform_hooks.h"
#include "board/drivers/platform_state.h"
#include "board/drivers/reset_request.h"
#include "board/drivers/sha256.h"
#include "board/drivers/signature_hash.h"
#include "board/drivers/special_boot.h"
#include "engine/core/handlers/boot_handlers.h"
#include "engine/core/handlers/secure_boot_keys.h"
#include "engine/core/handlers/setup_handlers.h"
#include "engine/core/post/platform_request.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_hooks.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/util/device_path.h"
#include "platform/protocols/platform_extensions.h"
#include "platform/protocols/setup_variables.h"
#include "platform/runtime/services.h"
#include "platform/uefi/block_io.h"
#include "platform/uefi/device_path.h"
#include "tests/fake/file_volume.h"
#include "tests/fake/firmware_test.h"

namespace {

std::vector<std::string> gLines;
// A plain function rather than a capturing lambda, so that it can be passed as the drivers' line
// callback; that is why the lines are kept in a global.
void Record(const char* line) { gLines.emplace_back(line); }

std::string Hex(const UINT8* bytes, UINTN size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // High half of the byte first, so 0xba gives "ba" as digests are usually written.
  for (UINTN i = 0; i < size; ++i) out += {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
  return out;
}

class PlatformDriversTest : public FirmwareTest {
 protected:
  void SetUp() override {
    FirmwareTest::SetUp();
    // gLines outlives a case, so it is emptied here; otherwise lines of an earlier case could
    // satisfy Logged or upset a comparison of the whole list.
    gLines.clear();
  }
  // Returns an empty vector for a missing variable, which the cases use to check that something
  // was erased or never written.
  std::vector<UINT8> Variable(std::u16string_view name, const EFI_GUID& guid) {
    const auto found = firmware_.Variables().Read(name, guid);
    return found ? found->data : std::vector<UINT8>{};
  }
  std::vector<UINT64> PostCodes() {
    // Keeps only writes to the POST code port, in the order they were made, so other port traffic
    // does not disturb the expected sequence.
    std::vector<UINT64> codes;
    for (const auto& access : firmware_.Hardware().Writes(FakeHardware::Space::Io)) {
      if (access.address == kBoardPostCodePort) codes.push_back(access.value);
    }
    return codes;
  }
  // Takes a driver's protocol away again, so that the next case installs it afresh.
  void Uninstall(const EFI_GUID& protocol) {
    // Uninstalling needs the very interface pointer that was installed, so it is first looked up
    // on each handle.
    for (EFI_HANDLE handle : firmware_.Handles().HandlesWith(protocol)) {
      void* interface = nullptr;
      ASSERT_EQ(gBS->HandleProtocol(handle, &protocol, &interface), EFI_SUCCESS);
      ASSERT_EQ(firmware_.Handles().UninstallProtocol(handle, &protocol, interface), EFI_SUCCESS);
    }
  }
  bool Logged(std::string_view text) {
    for (const auto& line : gLines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(PlatformDriversTest, TheExtensionsShowEachStepWhereTheSetupDriverCallsThem) {
  ASSERT_EQ(InstallPlatformHooks(Record), EFI_SUCCESS);
  // The hot-key extension is polled twice, but one POST code and one line are expected: only the
  // first poll is reported.
  CallPostHotKeyExtension(nullptr, 0);
  CallPostHotKeyExtension(nullptr, 0);
  BootExtensionBeforeEfiBoot();
  BootExtensionAfterEfiBoot();
  // A second hand-over without a restart repeats the POST code, while the line counts on to start
  // 2.
  BootExtensionBeforeEfiBoot();
  CallSetupEntryExtension();
  EXPECT_EQ(PostCodes(), (std::vector<UINT64>{kPostCodeHotKeys, kPostCodeUefiHandOver, kPostCodeUefiReturned,
                                              kPostCodeUefiHandOver, kPostCodeSetupScreen}));
  EXPECT_EQ(gLines, (std::vector<std::string>{
                        "board: POST hot keys polled\n",
                        "board: handing over to a UEFI image (start 1 of this power-on)\n",
                        "board: the UEFI image returned to the firmware\n",
                        "board: handing over to a UEFI image (start 2 of this power-on)\n",
                        "board: the setup screen opens\n",
                    }));
}

TEST_F(PlatformDriversTest, ARegisteredBootManagerFolderFillsTheRecord) {
  ASSERT_EQ(InstallPlatformHooks(Record), EFI_SUCCESS);
  auto* extension = LocateProtocol<SETUP_ENTRY_EXTENSION_PROTOCOL>();
  ASSERT_NE(extension, nullptr);
  // Zeroed, so that the check of record[0] after the failed call shows the record was not marked
  // as filled.
  UINT8 record[kBootManagerRecordSize] = {};
  EXPECT_EQ(extension->GetBootManagerRecord(record), EFI_NOT_FOUND);
  EXPECT_EQ(record[0], 0);
  EXPECT_FALSE(extension->LaunchBootManager());

  const std::u16string folder = u"QivOS";
  // The variable holds the bare UTF-16 name without a closing zero: "QivOS" is 5 characters and so
  // 10 bytes.
  std::vector<UINT8> bytes(folder.size() * 2);
  memcpy(bytes.data(), folder.data(), bytes.size());
  firmware_.Variables().Write(kOsBootManagerName, kBoardPlatformHooksGuid, 7, bytes);
  ASSERT_EQ(extension->GetBootManagerRecord(record), EFI_SUCCESS);
  EXPECT_EQ(record[0], 1);
  // The string is read up to its first zero, so this also checks that the name is terminated
  // inside the record.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record + kBootManagerFolderOffset)), folder);
  EXPECT_TRUE(extension->LaunchBootManager());

  // A folder that leaves no room for the record's closing zero is not taken.
  firmware_.Variables().Write(kOsBootManagerName, kBoardPlatformHooksGuid, 7,
                              std::vector<UINT8>(kBootManagerRecordSize - kBootManagerFolderOffset, 'a'));
  // A new buffer, because record[0] is still 1 from the successful call and could not show that
  // this one left the flag alone.
  UINT8 fresh[kBootManagerRecordSize] = {};
  EXPECT_EQ(extension->GetBootManagerRecord(fresh), EFI_NOT_FOUND);
  EXPECT_EQ(fresh[0], 0);
  EXPECT_FALSE(extension->LaunchBootManager());
}

int gStartedImages = 0;
// The two functions below take the place of boot services, which get no context pointer, so they
// leave what they saw in globals.
std::vector<std::u16string> gLoadedFiles;
EFI_STATUS EFIAPI LoadFile(BOOLEAN, EFI_HANDLE, EFI_DEVICE_PATH_PROTOCOL* path, void*, UINTN, EFI_HANDLE* image) {
  // The file path node follows the volume's own path.
  for (const EFI_DEVICE_PATH_PROTOCOL* node = path; !IsEndNode(node); node = NextNode(node)) {
    if (node->Type == device_path::kMedia && node->SubType == device_path::kMediaFilePath) {
      // The path text starts behind the node's 4-byte header (type, subtype and 16-bit length).
      gLoadedFiles.emplace_back(reinterpret_cast<const char16_t*>(reinterpret_cast<const UINT8*>(node) + 4));
    }
  }
  *image = reinterpret_cast<EFI_HANDLE>(0x1234);
  return EFI_SUCCESS;
}
// Counts the start and returns at once, as if the image had ended without error.
EFI_STATUS EFIAPI StartFile(EFI_HANDLE, UINTN*, CHAR16**) {
  ++gStartedImages;
  return EFI_SUCCESS;
}

TEST_F(PlatformDriversTest, TheSetupDriverStartsTheRegisteredBootManagerFromAFixedDisk) {
  FakeFileVolume disk(FakeFileVolume::Bus::Sata);
  disk.folders = {u"\\EFI", u"\\EFI\\QivOS", u"\\EFI\\QivOS\\Boot"};
  disk.files[u"\\EFI\\QivOS\\Boot\\bootmgfw.efi"] = {0x4D, 0x5A};
  // Zeroed apart from MediaPresent, so RemovableMedia stays FALSE and the volume passes for a
  // fixed disk.
  EFI_BLOCK_IO_MEDIA media{};
  media.MediaPresent = TRUE;
  EFI_BLOCK_IO_PROTOCOL blockIo{};
  blockIo.Media = &media;
  EFI_HANDLE handle = disk.Handle();
  // Block I/O goes on the volume's own handle, so that the file system and the facts about its
  // medium are found together.
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &EFI_BLOCK_IO_PROTOCOL::kGuid, &blockIo), EFI_SUCCESS);
  // Nothing is really loaded or run: the replacements only note the path and count the start.
  gBS->LoadImage = LoadFile;
  gBS->StartImage = StartFile;
  gLoadedFiles.clear();
  gStartedImages = 0;
  ASSERT_EQ(InstallPlatformHooks(Record), EFI_SUCCESS);

  // The file is already on the disk at this point, so the count of 0 shows that the registration
  // decides, not the file's presence.
  LaunchBootmgfwFile();  // none registered
  EXPECT_EQ(gStartedImages, 0);
  const std::u16string folder = u"QivOS";
  std::vector<UINT8> bytes(folder.size() * 2);
  memcpy(bytes.data(), folder.data(), bytes.size());
  firmware_.Variables().Write(kOsBootManagerName, kBoardPlatformHooksGuid, 7, bytes);
  LaunchBootmgfwFile();
  EXPECT_EQ(gStartedImages, 1);
  ASSERT_EQ(gLoadedFiles.size(), 1u);
  // Only the tail of the path is compared, so the check does not depend on how the folders before
  // it are written.
  EXPECT_NE(gLoadedFiles[0].find(u"QivOS\\Boot\\bootmgfw.efi"), std::u16string::npos);
  EXPECT_TRUE(Logged("the registered boot manager is to start first"));
}

TEST_F(PlatformDriversTest, OnlyAChangedMemorySizeMakesTheSetupDriverReset) {
  struct Case {
    const char* what;
    std::vector<UINT8> recorded;  // empty: no record
    bool reset;
  };
  // The record is the size in MB, four bytes with the low byte first: 00 04 00 00 is 1024, the
  // size installed below, and 00 02 00 00 is 512. Without a record of the right length there is
  // nothing to compare with, so no reset is asked for.
  const Case cases[] = {
      {"the first start", {}, false},
      {"the same modules", {0x00, 0x04, 0, 0}, false},
      {"a module added", {0x00, 0x02, 0, 0}, true},
      {"a record of another size", {0x00, 0x02}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous row left its record behind, which would turn the first-start case into one of
    // unchanged memory.
    firmware_.Variables().Erase(kBoardMemorySizeName, kBoardResetRequestGuid);
    if (!c.recorded.empty()) firmware_.Variables().Write(kBoardMemorySizeName, kBoardResetRequestGuid, 7, c.recorded);
    // The fake keeps adding to its list of resets, so each row compares with the count at its own
    // start.
    const size_t before = firmware_.Control().Resets().size();
    ASSERT_EQ(InstallResetRequest(1024, Record), EFI_SUCCESS);
    // The new size is stored during the installation, before the reset, so the start after the
    // reset finds it equal and does not reset again.
    EXPECT_EQ(Variable(kBoardMemorySizeName, kBoardResetRequestGuid), (std::vector<UINT8>{0x00, 0x04, 0, 0}));
    ResetIfRequested();
    ASSERT_EQ(firmware_.Control().Resets().size(), before + (c.reset ? 1 : 0));
    if (c.reset) EXPECT_EQ(firmware_.Control().Resets().back().type, EfiResetCold);
    ResetIfRequested();  // the request is spent
    EXPECT_EQ(firmware_.Control().Resets().size(), before + (c.reset ? 1 : 0));
    // Without this the next row would find the protocol of this one still installed, with its
    // request already spent.
    Uninstall(RESET_REQUEST_PROTOCOL::kGuid);
  }
  EXPECT_TRUE(Logged("memory changed from 512 to 1024 MB"));
  // A size that could not be measured neither asks for a reset nor replaces the record.
  const size_t before = firmware_.Control().Resets().size();
  // Runs while the record says 1024, so a 0 taken for a real size would count as a change and
  // cause a reset.
  ASSERT_EQ(InstallResetRequest(0, Record), EFI_SUCCESS);
  ResetIfRequested();
  EXPECT_EQ(firmware_.Control().Resets().size(), before);
  EXPECT_EQ(Variable(kBoardMemorySizeName, kBoardResetRequestGuid), (std::vector<UINT8>{0x00, 0x04, 0, 0}));
}

TEST_F(PlatformDriversTest, ASelfTestRequestIsTakenOnceAndTheBootReportsItsChecks) {
  // Without a request the call must not create BootFlow either, or an ordinary start would be sent
  // down the special path.
  EXPECT_EQ(TakeSelfTestRequest(Record), EFI_NOT_FOUND);
  EXPECT_TRUE(Variable(u"BootFlow", kBootFlowVariableGuid).empty());
  firmware_.Variables().Write(kBoardSelfTestBootName, kBoardSpecialBootGuid, 7, {1});
  ASSERT_EQ(TakeSelfTestRequest(Record), EFI_SUCCESS);
  EXPECT_EQ(Variable(u"BootFlow", kBootFlowVariableGuid), (std::vector<UINT8>{7, 0, 0, 0}));
  // Without the non-volatile attribute BootFlow is gone after the next reset, so the special flow
  // applies to this start only.
  EXPECT_EQ(firmware_.Variables().Read(u"BootFlow", kBootFlowVariableGuid)->attributes,
            EFI_VARIABLE_BOOTSERVICE_ACCESS);
  // The request is erased as it is taken, which is why the second attempt finds none.
  EXPECT_TRUE(Variable(kBoardSelfTestBootName, kBoardSpecialBootGuid).empty());
  EXPECT_EQ(TakeSelfTestRequest(Record), EFI_NOT_FOUND);

  // Taking the request and installing the protocol are separate steps; the checks themselves run
  // only in Boot below.
  ASSERT_EQ(InstallSpecialBoot(Record), EFI_SUCCESS);
  auto* special = LocateProtocol<SPECIAL_BOOT_PROTOCOL>();
  ASSERT_NE(special, nullptr);
  // The fake firmware has consoles but no Graphics Output: one check fails.
  EXPECT_EQ(special->Boot(), EFI_DEVICE_ERROR);
  EXPECT_EQ(Variable(kBoardSelfTestResultName, kBoardSpecialBootGuid), (std::vector<UINT8>{1, 0, 0, 0}));
  EXPECT_TRUE(Logged("self-test boot in place of a launch: 3 checks, 1 failed"));
}

TEST_F(PlatformDriversTest, LostSettingsLetTheUserChooseSetupAtPowerOn) {
  struct Case {
    const char* what;
    bool lost;
    UINT16 scan;
    CHAR16 character;
    // Tells a row in which no key arrives from one whose key has scan code and character 0.
    bool pressed;
    UINT8 enter;
  };
  // Scan code 0x0B is F1. The first row presses it with the flag clear, so gEnterSetup staying 0
  // shows that the key alone does not open setup.
  const Case cases[] = {
      {"settings kept: no question", false, 0x0B, 0, true, 0},
      {"F1", true, 0x0B, 0, true, 1},
      {"another key boots", true, 0, u'y', true, 0},
      {"no key within the wait boots", true, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first row's key is never asked for, so the input is emptied, or a later row could read
    // it as its own answer.
    firmware_.ConIn().Reset();
    // The prompt is looked for in the screen text, where that of an earlier row would still be
    // found.
    EXPECT_EQ(firmware_.ConOut().Clear(), EFI_SUCCESS);
    firmware_.Variables().Erase(u"CMOSfailflag", kCmosFailFlagVariableGuid);
    if (c.lost) firmware_.Variables().Write(u"CMOSfailflag", kCmosFailFlagVariableGuid, 7, {0, 1});
    // Pushed with a delay, so the key arrives while the question is waiting and is not already
    // there when it starts.
    if (c.pressed) firmware_.ConIn().PushAfter(2'000'000, EFI_KEY_DATA{{c.scan, c.character}, {}});
    gEnterSetup = 0;
    ASSERT_EQ(InstallPlatformState(Record), EFI_SUCCESS);
    ApplyPlatformSetupRequest();
    EXPECT_EQ(gEnterSetup, c.enter);
    // Compared with c.lost, so the row checks both that the question appears after a loss and that
    // it does not otherwise.
    EXPECT_EQ(firmware_.ConOut().ScreenText().find("Press F1 to enter setup") != std::string::npos, c.lost);
    // The flag is cleared whatever the answer was, even when no key came, so the question is not
    // repeated at the next start.
    if (c.lost) EXPECT_EQ(Variable(u"CMOSfailflag", kCmosFailFlagVariableGuid), (std::vector<UINT8>{0, 0}));
    Uninstall(POST_PLATFORM_STATE_PROTOCOL::kGuid);
    // The installation publishes two protocols, and both have to go before the next row installs
    // them again.
    Uninstall(POST_SETUP_REQUEST_PROTOCOL::kGuid);
  }
  // gEnterSetup is a global of the setup driver, so it is put back for the cases that follow.
  gEnterSetup = 0;
}

// FIPS 180-4 examples, and a million bytes that cross many blocks.
TEST_F(PlatformDriversTest, TheHashIsSha256OverEveryPiece) {
  ASSERT_EQ(InstallSignatureHash(), EFI_SUCCESS);
  auto* hash = LocateProtocol<SIGNATURE_HASH_PROTOCOL>();
  ASSERT_NE(hash, nullptr);
  const std::string million(1'000'000, 'a');
  struct Case {
    std::vector<std::string> pieces;
    const char* digest;
  };
  // The same message split differently must give the same digest, and an empty piece adds nothing.
  // The 56-byte message forces a second block: with the padding byte and the 8-byte length it
  // needs 65 bytes, one more than a block. The million bytes are exactly 15625 blocks, so the
  // padding gets a block of its own.
  const Case cases[] = {
      {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {{"abc"}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {{"a", "", "bc"}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"},
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {{"abcdbcdecdefdefgefghfghighijhijk", "ijkljklmklmnlmnomnopnopq"},
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {{million}, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    // Hash takes two parallel arrays, the pieces and their sizes. The first row passes a count of
    // 0, for which an empty vector's data() may be null, so null arrays have to be accepted when
    // there are no pieces.
    std::vector<const UINT8*> data;
    std::vector<UINTN> sizes;
    for (const auto& piece : c.pieces) {
      data.push_back(reinterpret_cast<const UINT8*>(piece.data()));
      sizes.push_back(piece.size());
    }
    UINT8 digest[kSha256Size] = {};
    ASSERT_EQ(hash->Hash(hash, &kSha256HashAlgorithmGuid, data.size(), data.data(), sizes.data(), digest), EFI_SUCCESS);
    EXPECT_EQ(Hex(digest, sizeof(digest)), c.digest);
  }
  UINT8 digest[kSha256Size] = {};
  const UINT8* piece = reinterpret_cast<const UINT8*>("abc");
  const UINTN size = 3;
  const EFI_GUID sha1 = {0x2AE9D80F, 0x3FB2, 0x4095, {0xB7, 0xB1, 0xE9, 0x31, 0x57, 0xB9, 0x46, 0xB6}};
  EXPECT_EQ(hash->Hash(hash, &sha1, 1, &piece, &size, digest), EFI_UNSUPPORTED);
  // The same null that is fine for no pieces is refused when the count promises one.
  EXPECT_EQ(hash->Hash(hash, &kSha256HashAlgorithmGuid, 1, nullptr, &size, digest), EFI_INVALID_PARAMETER);
  EXPECT_EQ(hash->Hash(hash, &kSha256HashAlgorithmGuid, 1, &piece, &size, nullptr), EFI_INVALID_PARAMETER);
}

// An X.509 list with one certificate of `length` bytes, all `fill`.
std::vector<UINT8> CertificateList(UINT8 fill, UINT32 length) {
  const EFI_GUID x509 = {0xA5C059A1, 0x94E4, 0x4AA7, {0x87, 0xB5, 0xAB, 0x15, 0x5C, 0x2B, 0xF0, 0x72}};
  // The signature is a 16-byte owner and the certificate, and the list adds a 28-byte header: 48
  // bytes of certificate give 64 and 92.
  const UINT32 signatureSize = 16 + length;
  const UINT32 listSize = 28 + signatureSize;
  // The whole list starts as `fill`, and the header and owner are then written over it. What
  // remains from byte 44 on is the certificate.
  std::vector<UINT8> bytes(listSize, fill);
  memcpy(bytes.data(), &x509, sizeof(x509));
  memcpy(bytes.data() + 16, &listSize, 4);
  // The size of the optional signature header is 0, so the first signature follows directly at
  // byte 28.
  memset(bytes.data() + 20, 0, 4);
  memcpy(bytes.data() + 24, &signatureSize, 4);
  memset(bytes.data() + 28, 0x5A, 16);  // the owner
  return bytes;
}

TEST_F(PlatformDriversTest, TheSetupDriverKnowsTheBoardsOwnCertificateByItsHash) {
  ASSERT_EQ(InstallSignatureHash(), EFI_SUCCESS);
  const std::vector<UINT8> own(48, 0x42);
  Sha256 sha;
  // The digest covers the 48 certificate bytes alone, without the list header or the owner, since
  // that is what the setup driver looks up.
  sha.Add(own);
  KeyDigest digest;
  sha.Finish(digest);
  // PK carries the bytes hashed above; KEK is as long but filled with another value, so only its
  // digest sets it apart.
  firmware_.Variables().Write(u"PK", EFI_GLOBAL_VARIABLE, 0x27, CertificateList(0x42, 48));
  firmware_.Variables().Write(u"KEK", EFI_GLOBAL_VARIABLE, 0x27, CertificateList(0x43, 48));
  // The span does not own its data: it points at the local digest, so the saved one goes back
  // before this case returns.
  const auto saved = gKnownKeyDigests;
  gKnownKeyDigests = std::span<const KeyDigest>(&digest, 1);
  ClassifySecureBootKeys();
  gKnownKeyDigests = saved;
  // dbx, dbt, dbr, db, KEK, PK: the KEK's certificate is someone else's.
  EXPECT_EQ(Variable(u"SecureVarPresent", kSecureBootSetupGuid), (std::vector<UINT8>{0, 0, 0, 0, 1, 4}));
}

// The TPM driver keeps a bank choice its TPM can measure into, and puts SHA-256 in place of a
// missing one or one of banks it does not have.
TEST_F(PlatformDriversTest, TheTpmDriverOffersItsSettingsAndKeepsAUsableBankChoice) {
  EXPECT_EQ(kPcrBitmapVariableGuid, kPcrBitmapGuid) << "the variable setup reads";
  struct Row {
    const char* name;
    std::vector<UINT8> stored;  // empty: no variable
    std::vector<UINT8> after;
  };
  // Only the first byte is the bank mask. The banks the TPM lacks are taken out of it, and if none
  // is left SHA-256 takes its place: SHA-1 with SHA-512 becomes SHA-1, while SHA-512 with SM3
  // becomes SHA-256. Bytes behind the first are neither changed nor cut off.
  const Row rows[] = {
      {"missing", {}, {pcr_bank::kSha256}},
      {"SHA-1 and SHA-384 kept", {pcr_bank::kSha1 | pcr_bank::kSha384}, {pcr_bank::kSha1 | pcr_bank::kSha384}},
      {"longer, kept whole", {pcr_bank::kSha1, 0x77, 0x78}, {pcr_bank::kSha1, 0x77, 0x78}},
      {"no bank", {0}, {pcr_bank::kSha256}},
      {"only banks the TPM lacks", {pcr_bank::kSha512 | pcr_bank::kSm3}, {pcr_bank::kSha256}},
      {"offered and lacking banks", {pcr_bank::kSha1 | pcr_bank::kSha512}, {pcr_bank::kSha1}},
  };
  // Longer than the part setup reads: the tail stays as it was.
  std::vector<UINT8> longStored(64, 0x5A), longAfter(64, 0x5A);
  // Only byte 0 may change here, as SM3 is removed; the other 63 bytes have to come back as 0x5A.
  longStored[0] = pcr_bank::kSha1 | pcr_bank::kSm3;
  longAfter[0] = pcr_bank::kSha1;
  std::vector<Row> all(std::begin(rows), std::end(rows));
  all.push_back({"64 bytes, kept whole", longStored, longAfter});
  for (const Row& row : all) {
    SCOPED_TRACE(row.name);
    firmware_.Variables().Erase(kPcrBitmapVariableName, kPcrBitmapVariableGuid);
    // An empty `stored` means no variable, so nothing is written and the driver has to create it.
    if (!row.stored.empty()) firmware_.Variables().Write(kPcrBitmapVariableName, kPcrBitmapVariableGuid, 3, row.stored);
    // The line callback is optional: with null the driver does the same work without reporting it.
    ASSERT_EQ(InstallPcrBitmap(nullptr), EFI_SUCCESS);
    EXPECT_EQ(Variable(kPcrBitmapVariableName, kPcrBitmapVariableGuid), row.after);
    auto* tpm = LocateProtocol<PCR_BITMAP_PROTOCOL>();
    ASSERT_NE(tpm, nullptr);
    // Compares the settings as raw bytes over the full size of the protocol's copy, which the
    // setup driver takes over when it loads the defaults.
    EXPECT_EQ(memcmp(tpm->Settings, &kBoardTpmSettings, sizeof(tpm->Settings)), 0);
    Uninstall(PCR_BITMAP_PROTOCOL::kGuid);
  }
}

// Setup keeps the choice one byte a bank from byte 28; the TPM measures into the chosen banks
// it has from the next start, and "PCRBitmap" says so.
TEST_F(PlatformDriversTest, TheBankChoiceSavedInSetupSelectsTheBanksOfTheNextStart) {
  struct Row {
    const char* name;
    std::vector<UINT8> setupBanks;  // bytes 28 to 32; empty: no "Setup"
    std::vector<UINT8> stored;      // empty: no "PCRBitmap"
    std::vector<UINT8> after;
    const char* logged;
  };
  // Each chosen bank's byte holds its own mask bit, and the bytes are combined: {1, 0, 4, 0, 0}
  // gives 5, SHA-1 and SHA-384. Banks the TPM lacks drop out, so {1, 0, 0, 8, 16} leaves 1. If
  // nothing remains, the stored choice stays, and with none stored SHA-256 is used.
  const Row rows[] = {
      {"SHA-1 and SHA-384 chosen",
       {1, 0, 4, 0, 0},
       {pcr_bank::kSha256},
       {pcr_bank::kSha1 | pcr_bank::kSha384},
       "board: the TPM measures into the PCR banks SHA-1 SHA-384\n"},
      {"the bytes behind the banks kept",
       {0, 2, 0, 0, 0},
       {pcr_bank::kSha1, 0x77},
       {pcr_bank::kSha256, 0x77},
       "board: the TPM measures into the PCR banks SHA-256\n"},
      {"the banks the TPM lacks left out",
       {1, 0, 0, 8, 16},
       {},
       {pcr_bank::kSha1},
       "board: the TPM measures into the PCR banks SHA-1\n"},
      {"only banks it lacks: the stored choice stays",
       {0, 0, 0, 8, 0},
       {pcr_bank::kSha384},
       {pcr_bank::kSha384},
       "board: the TPM measures into the PCR banks SHA-384\n"},
      {"no bank chosen, none stored",
       {0, 0, 0, 0, 0},
       {},
       {pcr_bank::kSha256},
       "board: the TPM measures into the PCR banks SHA-256\n"},
      {"no Setup", {}, {pcr_bank::kSha1}, {pcr_bank::kSha1}, "board: the TPM measures into the PCR banks SHA-1\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The list is compared as a whole below, so the previous row's line has to go first.
    gLines.clear();
    firmware_.Variables().Erase(kPcrBitmapVariableName, kPcrBitmapVariableGuid);
    // Both variables are erased, because a row may expect either to be missing and the previous
    // row may have written them.
    firmware_.Variables().Erase(kSetupName, kSetupVariableGuid);
    if (!row.stored.empty()) firmware_.Variables().Write(kPcrBitmapVariableName, kPcrBitmapVariableGuid, 3, row.stored);
    if (!row.setupBanks.empty()) {
      // Full size with zeros elsewhere, so the bank bytes are the only setting that differs from
      // 0.
      std::vector<UINT8> setup(kSetupVariableSize, 0);
      std::copy(row.setupBanks.begin(), row.setupBanks.end(), setup.begin() + 28);
      firmware_.Variables().Write(kSetupName, kSetupVariableGuid, 7, setup);
    }
    ASSERT_EQ(InstallPcrBitmap(Record), EFI_SUCCESS);
    EXPECT_EQ(Variable(kPcrBitmapVariableName, kPcrBitmapVariableGuid), row.after);
    // Exactly one line per installation, naming the banks as they stand after the choice was
    // applied and not as setup asked for them.
    EXPECT_EQ(gLines, std::vector<std::string>{row.logged});
    Uninstall(PCR_BITMAP_PROTOCOL::kGuid);
  }
}

}  // namespace
