/*
 * Checks that the board's setup settings survive a trip through a profile, a 52-byte header
 * followed by the raw bytes of the "Setup" variable. SetUp stores a processor signature and 457
 * settings bytes first, because Saved and Load both work on that state. Saved and Load call the
 * same serializer in its two directions, and the tests compare what Settings reads from NVRAM
 * before and after. The last test puts a setup cache in front of NVRAM and checks that profiles
 * then use the cache instead.
 */
#include "board/drivers/profile_serializer.h"

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "board/board_forms.h"
#include "tests/fake/firmware_test.h"
#include "tests/host/board/cached_variables.h"

namespace {

using Bytes = std::vector<UINT8>;
constexpr UINT32 kAttributes = 7;
// In CPUID leaf 1 the two fields add up when the base is 0xF, so this is family 0xF + 0x0A = 0x19.
constexpr UINT32 kZenFamily = 0x00A00F00;  // base family 0xF, extended 0x0A

class ProfileSerializerTest : public FirmwareTest {
 protected:
  void SetUp() override {
    firmware_.Hardware().SetCpuid(1, 0, {kZenFamily, 0, 0, 0});
    SetSettings(Bytes(457, 0x11));
  }
  void SetSettings(const Bytes& bytes) {
    ASSERT_EQ(firmware_.Variables().Set(u"Setup", &board_forms::kSetupGuid, kAttributes, bytes.size(), bytes.data()),
              EFI_SUCCESS);
  }
  // Get lowers size from the 1024 offered to the variable's real length, so the result is 457
  // bytes after SetUp and compares equal only if the length matches too.
  Bytes Settings() {
    Bytes bytes(1024);
    UINTN size = bytes.size();
    EXPECT_EQ(firmware_.Variables().Get(u"Setup", &board_forms::kSetupGuid, nullptr, &size, bytes.data()), EFI_SUCCESS);
    bytes.resize(size);
    return bytes;
  }
  // The first argument picks the direction: 1 saves, with the serializer supplying buffer and
  // size, and 0 loads from the caller's bytes.
  Bytes Saved() {
    UINTN size = 0;
    void* buffer = nullptr;
    EXPECT_EQ(BoardProfileSerializer(1, &size, &buffer), 0);
    return Bytes(static_cast<UINT8*>(buffer), static_cast<UINT8*>(buffer) + size);
  }
  INTN Load(Bytes profile) {
    UINTN size = profile.size();
    void* buffer = profile.data();
    return BoardProfileSerializer(0, &size, &buffer);
  }
};

TEST_F(ProfileSerializerTest, ASavedProfileRestoresChangedSettings) {
  const Bytes before = Settings();
  const Bytes profile = Saved();
  Bytes changed = before;
  changed[13] = 0x99;
  SetSettings(changed);
  ASSERT_EQ(Load(profile), 0);
  EXPECT_EQ(Settings(), before);
}

TEST_F(ProfileSerializerTest, ForeignOrDamagedProfilesAreRefusedAndChangeNothing) {
  const Bytes good = Saved();
  struct Row {
    const char* name;
    void (*spoil)(Bytes&);
    INTN result;
  };
  // Each row breaks one check. Dropping a byte leaves 456 settings bytes where the header states
  // 457; flipping the last byte keeps the length but not the CRC; 20 bytes cannot hold the header.
  // The model name at 8 and the family at 40 lie outside the CRC, which covers only the settings,
  // so they get their own results.
  const Row rows[] = {
      {"cut short", [](Bytes& p) { p.resize(p.size() - 1); }, -1},
      {"a settings byte changed", [](Bytes& p) { p.back() ^= 1; }, -1},
      {"no header", [](Bytes& p) { p.resize(20); }, -1},
      {"another model", [](Bytes& p) { memcpy(p.data() + 8, "QX999 Other", 12); }, -2},
      {"another processor family", [](Bytes& p) { p[40] ^= 1; }, -3},
  };
  // The stored settings must differ from the good profile: if a spoiled one were applied, byte 13
  // would go back from 0x99 to 0x11 and show it.
  Bytes changed = Settings();
  changed[13] = 0x99;
  SetSettings(changed);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes profile = good;
    row.spoil(profile);
    EXPECT_EQ(Load(profile), row.result);
    EXPECT_EQ(Settings(), changed);
  }
}

// While setup runs, a profile is what the pages show, changes not yet saved included, and a
// loaded one becomes such a change: NVRAM keeps its bytes until the user saves.
TEST_F(ProfileSerializerTest, WhileSetupRunsProfilesComeFromAndGoToItsCache) {
  const Bytes stored = Settings();
  CachedVariables cache;
  ASSERT_TRUE(cache.Installed());
  Bytes edited = stored;
  edited[20] = 0x42;
  Bytes& cached = cache.Add(u"Setup", board_forms::kSetupGuid, edited);
  const Bytes profile = Saved();
  ASSERT_EQ(profile.size(), 52 + stored.size());
  EXPECT_EQ(Bytes(profile.begin() + 52, profile.end()), edited) << "the unsaved change is in the profile";

  // Byte 20 was an edit and byte 30 was not, so the load has to bring back both kinds.
  cached[20] = 0x07;
  cached[30] = 0x08;
  ASSERT_EQ(Load(profile), 0);
  EXPECT_EQ(cached, edited);
  EXPECT_EQ(Settings(), stored) << "NVRAM waits for the user's save";

  // A profile of another size fits neither the cache nor the forms.
  Bytes longer = profile;
  // Size and CRC are rewritten to agree with the extra byte, so the profile is intact and only its
  // 458 bytes against the variable's 457 can refuse it: -2, not the -1 of a damaged one.
  longer.push_back(0);
  UINT32 crc = 0;
  ASSERT_EQ(gBS->CalculateCrc32(longer.data() + 52, longer.size() - 52, &crc), EFI_SUCCESS);
  const UINT32 size = static_cast<UINT32>(longer.size() - 52);
  memcpy(longer.data() + 44, &size, sizeof(size));
  memcpy(longer.data() + 48, &crc, sizeof(crc));
  EXPECT_EQ(Load(longer), -2);
  EXPECT_EQ(cached, edited);
}

}  // namespace
