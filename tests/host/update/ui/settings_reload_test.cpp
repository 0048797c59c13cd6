// The settings being edited after a profile loaded: a variable the serializer wrote to its
// store is read back into setup's cache over the edit made before, and one the serializer
// wrote into the cache keeps what it wrote.

#include "update/ui/settings_reload.h"

#include <vector>

#include "engine/core/values/value_cache.h"
#include "frontend/model/form_pages.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

class SettingsReloadTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    setup_ = AddVariable(u"Setup", 1, {0, 0, 0, 0});
    other_ = AddVariable(u"Other", 2, {5, 5});
    ASSERT_EQ(BuildVariableCache(nullptr), EFI_SUCCESS);
    gFormPages.refreshAll = false;
  }
  std::vector<UINT8> Cached(UINT32 slot, UINTN size) {
    std::vector<UINT8> bytes(size);
    EXPECT_EQ(ReadCachedValue(slot, 0, size, bytes.data(), FALSE), EFI_SUCCESS);
    return bytes;
  }

  UINT32 setup_ = 0;
  UINT32 other_ = 0;
};

TEST_F(SettingsReloadTest, TheStoreWinsOverAnEditAndTheSerializersOwnCacheWriteStays) {
  const UINT8 edited = 1;
  ASSERT_EQ(WriteCachedValueSilently(setup_, 0, 1, &edited), EFI_SUCCESS);
  CSettingsSnapshot before;
  // The serializer: the profile's "Setup" goes to the store (its first byte as it was before
  // the edit), and one byte of "Other" straight into the cache.
  firmware_.Variables().Write(u"Setup", kFormsTestGuid, 7, {0, 0, 0, 7});
  const UINT8 applied = 9;
  ASSERT_EQ(WriteCachedValueSilently(other_, 0, 1, &applied), EFI_SUCCESS);
  EXPECT_GE(before.ReloadUnchanged(), 1u);
  EXPECT_EQ(Cached(setup_, 4), (std::vector<UINT8>{0, 0, 0, 7}));
  EXPECT_EQ(Cached(other_, 2), (std::vector<UINT8>{9, 5}));
  EXPECT_TRUE(gFormPages.refreshAll);
}

}  // namespace
