/*
 * Checks how hook ids resolve to handler ranges and when a caller's default runs instead. A listed
 * id suppresses the default even with no handlers; an id past the last one lets it run.
 */
#include <gtest/gtest.h>

#include "engine/core/hooks/hooks.h"

namespace {

int gDefaultRuns = 0;
void CountDefault() { ++gDefaultRuns; }

TEST(HookTable, EveryHookIsListedSoDefaultsNeverRun) {
  for (UINT32 id = kFirstHookId; id <= kLastHookId; ++id) {
    size_t first = 0;
    size_t last = 0;
    EXPECT_NE(FindHookHandlers(id, &first, &last), 0u) << std::hex << id;
  }
  size_t first = 0;
  size_t last = 0;
  ASSERT_NE(FindHookHandlers(HOOK_RESERVED_27, &first, &last), 0u);
  // The range is inclusive, so last one below first means listed but empty.
  EXPECT_EQ(last, first - 1);

  gDefaultRuns = 0;
  RunHook(HOOK_RESERVED_27, CountDefault);
  EXPECT_EQ(gDefaultRuns, 0);
  RunHook(kLastHookId + 1, CountDefault);
  EXPECT_EQ(gDefaultRuns, 1);
}

TEST(HookTable, ReservedObjectHooksAnswerZero) {
  int object = 0;
  EXPECT_EQ(ReservedHook10(&object), 0u);
  EXPECT_EQ(ReservedHook13(&object), 0u);
}

TEST(HookTable, TheKeyMapHookUsesTheDefaultMap) {
  KEY_CODE_DATA key = {};
  key.ScanCode = scan_code::kDown;
  EXPECT_EQ(MapKeyToActionHook(key), ActionDown);
  POINTER_ACTION pointer = {3, 4, 4};
  EXPECT_EQ(MapMouseToActionHook(&pointer), ActionSelect);
}

}  // namespace
