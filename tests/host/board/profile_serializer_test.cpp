#include "board/drivers/profile_serializer.h"

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "board/board_forms.h"
#include "tests/fake/firmware_test.h"

namespace {

using Bytes = std::vector<UINT8>;
constexpr UINT32 kAttributes = 7;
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
  Bytes Settings() {
    Bytes bytes(1024);
    UINTN size = bytes.size();
    EXPECT_EQ(firmware_.Variables().Get(u"Setup", &board_forms::kSetupGuid, nullptr, &size, bytes.data()), EFI_SUCCESS);
    bytes.resize(size);
    return bytes;
  }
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
  const Row rows[] = {
      {"cut short", [](Bytes& p) { p.resize(p.size() - 1); }, -1},
      {"a settings byte changed", [](Bytes& p) { p.back() ^= 1; }, -1},
      {"no header", [](Bytes& p) { p.resize(20); }, -1},
      {"another model", [](Bytes& p) { memcpy(p.data() + 8, "QX999 Other", 12); }, -2},
      {"another processor family", [](Bytes& p) { p[40] ^= 1; }, -3},
  };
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

}  // namespace
