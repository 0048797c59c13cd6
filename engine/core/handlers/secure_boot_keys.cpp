#include "engine/core/handlers/secure_boot_keys.h"

#include <string.h>

#include "build_settings.h"
#include "engine/core/handlers/setup_handlers.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/variables.h"
#include "engine/core/values/value_cache.h"
#include "platform/base/byte_reader.h"
#include "platform/protocols/platform_extensions.h"
#include "platform/runtime/services.h"

std::span<const KeyDigest> gKnownKeyDigests{reinterpret_cast<const KeyDigest*>(kKnownKeyDigestBytes),
                                            (sizeof(kKnownKeyDigestBytes) - 1) / kSha256DigestSize};

namespace {

constexpr UINTN kListHeaderSize = 28;  // type, list size, header size, signature size
constexpr UINTN kSignatureOwnerSize = 16;
constexpr UINT32 kSmallestList = 45;
constexpr UINT32 kSmallestKeyList = 76;
constexpr UINT32 kLargestList = 0x20000;

constexpr EFI_GUID kSha256Algorithm = kSha256HashAlgorithmGuid;
constexpr EFI_GUID kCertX509 = {0xA5C059A1, 0x94E4, 0x4AA7, {0x87, 0xB5, 0xAB, 0x15, 0x5C, 0x2B, 0xF0, 0x72}};
constexpr EFI_GUID kCertRsa2048 = {0x3C5766E8, 0x269C, 0x4E34, {0xAA, 0x14, 0xED, 0x77, 0x6E, 0x85, 0xB3, 0xB6}};
constexpr EFI_GUID kKnownSignatureTypes[] = {
    {0x3BD2A492, 0x96C0, 0x4079, {0xB4, 0x20, 0xFC, 0xF9, 0x8E, 0xF1, 0x03, 0xED}},
    {0x7076876E, 0x80C2, 0x4EE6, {0xAA, 0xD2, 0x28, 0xB3, 0x49, 0xA6, 0x86, 0x5B}},
    {0x446DBF63, 0x2502, 0x4CDA, {0xBC, 0xFA, 0x24, 0x65, 0xD2, 0xB0, 0xFE, 0x9D}},
    {0xC1C41626, 0x504C, 0x4092, {0xAC, 0xA9, 0x41, 0xF9, 0x36, 0x93, 0x43, 0x28}},
    kCertX509,
    kCertRsa2048,
    {0xE2B36190, 0x879B, 0x4A3D, {0xAD, 0x8D, 0xF2, 0xE7, 0xBB, 0xA3, 0x27, 0x84}},
    {0x67F8444F, 0x8743, 0x48F1, {0xA3, 0x28, 0x1E, 0xAA, 0xB8, 0x73, 0x60, 0x80}},
    {0x452E8CED, 0xDFFF, 0x4B8C, {0xAE, 0x01, 0x51, 0x18, 0x86, 0x2E, 0x68, 0x2C}},
};

struct KeyVariable {
  const CHAR16* name;
  const EFI_GUID* guid;
  const CHAR16* defaultName;
};
// In the order of the class bytes of "SecureVarPresent".
constexpr KeyVariable kKeyVariables[] = {
    {u"dbx", &kImageSecurityDatabaseGuid, u"dbxDefault"}, {u"dbt", &kImageSecurityDatabaseGuid, u"dbtDefault"},
    {u"dbr", &kImageSecurityDatabaseGuid, u"dbrDefault"}, {u"db", &kImageSecurityDatabaseGuid, u"dbDefault"},
    {u"KEK", &EFI_GLOBAL_VARIABLE, u"KEKDefault"},        {u"PK", &EFI_GLOBAL_VARIABLE, u"PKDefault"},
};
constexpr const CHAR16* kSecureVarPresentName = u"SecureVarPresent";
constexpr const CHAR16* kSecureBootStateNames[] = {u"SetupMode", u"SecureBoot", u"VendorKeys", u"AuditMode",
                                                   u"DeployedMode"};

struct ListHeader {
  EFI_GUID type;
  UINT32 listSize;
  UINT32 headerSize;
  UINT32 signatureSize;
};
static_assert(sizeof(ListHeader) == kListHeaderSize);

bool IsKnownType(const EFI_GUID& type) {
  for (const EFI_GUID& known : kKnownSignatureTypes) {
    if (known == type) return true;
  }
  return false;
}

// Lists of a validated buffer, each handed to visit(header, offset) until it answers false.
template <typename Visit>
void ForEachList(std::span<const UINT8> bytes, Visit visit) {
  ByteReader reader(bytes);
  while (const auto header = reader.Peek<ListHeader>()) {
    if (!visit(*header, reader.Offset()) || !reader.Skip(header->listSize)) return;
  }
}

SIGNATURE_HASH_PROTOCOL* gSignatureHash = nullptr;

bool IsKnownKey(const UINT8* data, UINTN size) {
  if (gSignatureHash == nullptr) gSignatureHash = LocateProtocol<SIGNATURE_HASH_PROTOCOL>();
  if (gSignatureHash == nullptr) return false;
  UINT8 digest[kSha256DigestSize] = {};
  if (EFI_ERROR(gSignatureHash->Hash(gSignatureHash, &kSha256Algorithm, 1, &data, &size, digest))) return false;
  for (const KeyDigest& known : gKnownKeyDigests) {
    if (memcmp(known, digest, sizeof(digest)) == 0) return true;
  }
  return false;
}

KeyClass ClassifyAgainstDefault(std::span<const UINT8> key, const KeyVariable& variable) {
  UINTN size = 0;
  auto* stored = static_cast<UINT8*>(ReadVariableToBuffer(variable.defaultName, &EFI_GLOBAL_VARIABLE, nullptr, &size));
  if (stored == nullptr) return KeyClass::Present;
  KeyClass result = KeyClass::Present;
  ForEachList(key, [&](const ListHeader& header, UINTN offset) {
    if (header.listSize < kSmallestList || header.listSize > kLargestList) return false;
    if (key.size() - offset >= size && memcmp(key.data() + offset, stored, size) == 0) {
      result = size == key.size() ? KeyClass::EqualsDefault : KeyClass::HoldsDefaultAndMore;
      return false;
    }
    return true;
  });
  IgnoreStatus(FreePoolAndClear(&stored));
  return result;
}

bool HoldsKnownKey(std::span<const UINT8> key) {
  bool known = false;
  ForEachList(key, [&](const ListHeader& header, UINTN offset) {
    if (header.listSize < kSmallestKeyList || header.listSize > kLargestList) return false;
    if (header.type == kCertX509 || header.type == kCertRsa2048) {
      const UINT8* signature = key.data() + offset + kListHeaderSize + header.headerSize + kSignatureOwnerSize;
      known = IsKnownKey(signature, header.signatureSize - kSignatureOwnerSize);
    }
    return !known;
  });
  return known;
}

// The class of one key variable; false when its content is not a valid list of signatures.
bool ClassifyKey(const KeyVariable& variable, KeyClass* result) {
  *result = KeyClass::Absent;
  UINTN size = 0;
  UINT32 attributes = 0;
  if (gRT->GetVariable(variable.name, variable.guid, &attributes, &size, nullptr) != EFI_BUFFER_TOO_SMALL) return true;
  size = 0;
  auto* key = static_cast<UINT8*>(ReadVariableToBuffer(variable.name, variable.guid, nullptr, &size));
  if (key == nullptr) return true;
  bool valid = !EFI_ERROR(ValidateSignatureLists(key, size, nullptr));
  if (valid) {
    const std::span<const UINT8> bytes(key, size);
    *result = ClassifyAgainstDefault(bytes, variable);
    if (HoldsKnownKey(bytes)) *result = KeyClass::KnownKey;
  }
  IgnoreStatus(FreePoolAndClear(&key));
  return valid;
}

}  // namespace

EFI_STATUS ValidateSignatureLists(const void* buffer, UINTN size, UINTN* count) {
  if (buffer == nullptr || size == 0 || size > kLargestList) return EFI_SECURITY_VIOLATION;
  ByteReader reader(buffer, size);
  UINTN signatures = 0;
  while (!reader.AtEnd()) {
    const auto header = reader.Peek<ListHeader>();
    // A list must lie whole inside the buffer, with room for its first signature: it is
    // hashed in place later.
    if (!header || header->listSize > reader.Remaining() || !IsKnownType(header->type) ||
        header->listSize < kSmallestList || header->listSize > kLargestList || header->headerSize != 0 ||
        header->signatureSize <= kSignatureOwnerSize || header->listSize - kListHeaderSize < header->signatureSize) {
      return EFI_SECURITY_VIOLATION;
    }
    const UINTN body = header->listSize - kListHeaderSize;
    signatures += (body + header->signatureSize - 1) / header->signatureSize;
    if (!reader.Skip(header->listSize)) return EFI_SECURITY_VIOLATION;
  }
  if (count != nullptr) *count = signatures;
  return EFI_SUCCESS;
}

void ClassifySecureBootKeys() {
  UINT8 classes[sizeof(kKeyVariables) / sizeof(kKeyVariables[0])] = {};
  for (UINTN i = 0; i < sizeof(classes); ++i) {
    KeyClass result;
    // A key variable that is not a valid list leaves what the pages show as it was.
    if (!ClassifyKey(kKeyVariables[i], &result)) return;
    classes[i] = static_cast<UINT8>(result);
  }
  IgnoreStatus(gRT->SetVariable(kSecureVarPresentName, &kSecureBootSetupGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS,
                                sizeof(classes), classes));
  IgnoreStatus(PushSecureBootStateToBrowser());
}

EFI_STATUS PushSecureBootStateToBrowser() {
  const UINT8 wasInCallback = gInDriverCallback;
  gInDriverCallback = 1;
  UINT8 classes[6] = {};
  UINTN size = sizeof(classes);
  UINT32 attributes = 0;
  EFI_STATUS status = gRT->GetVariable(kSecureVarPresentName, &kSecureBootSetupGuid, &attributes, &size, classes);
  if (!EFI_ERROR(status)) status = SetBrowserVarData(size, classes, &kSecureBootSetupGuid, kSecureVarPresentName);
  for (const CHAR16* name : kSecureBootStateNames) {
    UINT8 value = 0;
    size = sizeof(value);
    status = gRT->GetVariable(name, &EFI_GLOBAL_VARIABLE, &attributes, &size, &value);
    if (!EFI_ERROR(status)) status = SetBrowserVarData(size, &value, &EFI_GLOBAL_VARIABLE, name);
  }
  gInDriverCallback = wasInCallback;
  return status;
}
