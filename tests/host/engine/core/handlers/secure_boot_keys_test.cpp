// The Secure Boot key classes: signature lists checked before anything reads them, each key
// variable against its default, and a known certificate by its digest.

#include "engine/core/handlers/secure_boot_keys.h"

#include <string.h>

#include <vector>

#include "engine/core/handlers/setup_handlers.h"
#include "platform/protocols/platform_extensions.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

constexpr EFI_GUID kSha256List = {0xC1C41626, 0x504C, 0x4092, {0xAC, 0xA9, 0x41, 0xF9, 0x36, 0x93, 0x43, 0x28}};
constexpr EFI_GUID kX509List = {0xA5C059A1, 0x94E4, 0x4AA7, {0x87, 0xB5, 0xAB, 0x15, 0x5C, 0x2B, 0xF0, 0x72}};

// One signature list: the header, then `count` signatures of an owner GUID and `dataSize` bytes.
std::vector<UINT8> List(const EFI_GUID& type, UINT32 count, UINT32 dataSize, UINT8 fill, UINT32 headerSize = 0) {
  const UINT32 signatureSize = 16 + dataSize;
  const UINT32 listSize = 28 + headerSize + count * signatureSize;
  std::vector<UINT8> bytes(listSize, fill);
  memcpy(bytes.data(), &type, 16);
  memcpy(bytes.data() + 16, &listSize, 4);
  memcpy(bytes.data() + 20, &headerSize, 4);
  memcpy(bytes.data() + 24, &signatureSize, 4);
  return bytes;
}

std::vector<UINT8> Cat(std::initializer_list<std::vector<UINT8>> parts) {
  std::vector<UINT8> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(SignatureListsTest, OnlyWholeListsOfKnownTypesPass) {
  const auto hashes = List(kSha256List, 2, 32, 0x11);
  const auto cert = List(kX509List, 1, 40, 0x22);
  struct Case {
    const char* what;
    std::vector<UINT8> bytes;
    EFI_STATUS status;
    UINTN count;
  };
  auto truncated = Cat({hashes, cert});
  truncated.resize(truncated.size() - 1);
  auto unknownType = hashes;
  unknownType[0] ^= 1;
  auto zeroSignatureSize = hashes;
  memset(zeroSignatureSize.data() + 24, 0, 4);
  const Case cases[] = {
      {"two lists", Cat({hashes, cert}), EFI_SUCCESS, 3},
      {"the second list cut short", truncated, EFI_SECURITY_VIOLATION, 0},
      {"a list header cut short", Cat({hashes, std::vector<UINT8>(10, 0)}), EFI_SECURITY_VIOLATION, 0},
      {"a header of its own", List(kSha256List, 1, 32, 0, 4), EFI_SECURITY_VIOLATION, 0},
      {"an unknown type", unknownType, EFI_SECURITY_VIOLATION, 0},
      {"signatures of no size", zeroSignatureSize, EFI_SECURITY_VIOLATION, 0},
      {"a list below 45 bytes", List(kSha256List, 1, 0, 0), EFI_SECURITY_VIOLATION, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UINTN count = 0;
    EXPECT_EQ(ValidateSignatureLists(c.bytes.data(), c.bytes.size(), &count), c.status);
    if (c.status == EFI_SUCCESS) EXPECT_EQ(count, c.count);
  }
  EXPECT_EQ(ValidateSignatureLists(nullptr, 10, nullptr), EFI_SECURITY_VIOLATION);
  std::vector<UINT8> huge(0x20001, 0);
  EXPECT_EQ(ValidateSignatureLists(huge.data(), huge.size(), nullptr), EFI_SECURITY_VIOLATION);
}

// Answers a digest of the data's first byte repeated, so a test knows it in advance.
struct FakeHash {
  SIGNATURE_HASH_PROTOCOL protocol{};
  static EFI_STATUS EFIAPI Hash(SIGNATURE_HASH_PROTOCOL*, const EFI_GUID*, UINTN pieces, const UINT8* const* data,
                                const UINTN* sizes, UINT8* digest) {
    if (pieces != 1 || sizes[0] == 0) return EFI_INVALID_PARAMETER;
    memset(digest, data[0][0], kSha256DigestSize);
    return EFI_SUCCESS;
  }
};

class SecureBootKeysTest : public FirmwareTest {
 protected:
  std::vector<UINT8> Classes() {
    const auto found = firmware_.Variables().Read(u"SecureVarPresent", kSecureBootSetupGuid);
    return found ? found->data : std::vector<UINT8>{};
  }
  void Key(const char16_t* name, const EFI_GUID& guid, std::vector<UINT8> bytes) {
    firmware_.Variables().Write(name, guid, 0x27, std::move(bytes));
  }
};

TEST_F(SecureBootKeysTest, EachKeyIsClassedAgainstItsDefaultAndTheKnownKeys) {
  const auto hashes = List(kSha256List, 1, 32, 0x11);
  const auto more = List(kSha256List, 1, 32, 0x33);
  const auto known = List(kX509List, 1, 40, 0x7C);
  Key(u"dbx", kImageSecurityDatabaseGuid, hashes);  // present, no default
  Key(u"db", kImageSecurityDatabaseGuid, hashes);
  Key(u"dbDefault", EFI_GLOBAL_VARIABLE, hashes);
  Key(u"KEK", EFI_GLOBAL_VARIABLE, Cat({more, hashes}));
  Key(u"KEKDefault", EFI_GLOBAL_VARIABLE, hashes);
  Key(u"PK", EFI_GLOBAL_VARIABLE, known);
  FakeHash hash;
  hash.protocol.Hash = FakeHash::Hash;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &SIGNATURE_HASH_PROTOCOL::kGuid, &hash.protocol), EFI_SUCCESS);
  KeyDigest digest;
  memset(digest, 0x7C, sizeof(digest));  // the certificate data's first byte
  const auto saved = gKnownKeyDigests;
  gKnownKeyDigests = std::span<const KeyDigest>(&digest, 1);

  ClassifySecureBootKeys();
  gKnownKeyDigests = saved;
  // dbx, dbt, dbr, db, KEK, PK
  EXPECT_EQ(Classes(), (std::vector<UINT8>{1, 0, 0, 2, 3, 4}));
  EXPECT_EQ(firmware_.Variables().Read(u"SecureVarPresent", kSecureBootSetupGuid)->attributes, 2u);
}

TEST_F(SecureBootKeysTest, ABrokenKeyVariableLeavesTheClassesAsTheyWere) {
  firmware_.Variables().Write(u"SecureVarPresent", kSecureBootSetupGuid, 2, {9, 9, 9, 9, 9, 9});
  auto broken = List(kSha256List, 1, 32, 0x11);
  broken.resize(broken.size() - 4);  // a truncated list
  Key(u"db", kImageSecurityDatabaseGuid, broken);
  ClassifySecureBootKeys();
  EXPECT_EQ(Classes(), (std::vector<UINT8>{9, 9, 9, 9, 9, 9}));
}

}  // namespace
