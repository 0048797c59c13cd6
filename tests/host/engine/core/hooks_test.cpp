#include "engine/core/hooks/hooks.h"

#include <gtest/gtest.h>

#include "engine/core/util/trivial_handlers.h"

#include <vector>

namespace {

std::vector<int> gCalls;
void First() { gCalls.push_back(1); }
void Second() { gCalls.push_back(2); }
void Fallback() { gCalls.push_back(99); }
BOOLEAN Refuses() { return FALSE; }
BOOLEAN Prompts() { return TRUE; }
ACTION_CODE Scribbles(KEY_CODE_DATA* key) {
  const ACTION_CODE seen = key->UnicodeChar == u'a' ? ActionLetter : ActionNone;
  key->UnicodeChar = u'z';
  return seen;
}

using E = HookTableEntry;
constexpr HookTableEntry kTable[] = {
    E::Group(HOOK_BEFORE_BOOT, "BeforeBootHook"),
    E::Handler(HookHandler{PlainHookHandler{First}}),
    E::Handler(HookHandler{PlainHookHandler{Second}}),
    E::Group(HOOK_CHECK_POST_PASSWORD, "CheckPostPasswordHook"),
    E::Handler(HookHandler{PasswordCheckHookHandler{Refuses}}),
    E::Handler(HookHandler{PasswordCheckHookHandler{Prompts}}),
    E::Group(HOOK_MAP_KEY_TO_ACTION, "MapKeyToActionHook"),
    E::Handler(HookHandler{KeyMapHookHandler{Scribbles}}),
    E::Handler(HookHandler{KeyMapHookHandler{Scribbles}}),
    E::Group(HOOK_RESERVED_10, "ReservedHook10"),
    E::Handler(HookHandler{ObjectHookHandler{ReturnZero}}),
    E::Group(HOOK_RESERVED_27, "ReservedHook27"),
    E::Group(kHookTableEnd, "DoNothing"),
    E::End(),
};
static_assert(IsWellFormedHookTable(kTable));

class HookRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { gCalls.clear(); }
  HookRegistry registry_{kTable};
};

TEST_F(HookRegistryTest, FindsGroupsAndReportsEmptyOnes) {
  size_t first = 0;
  size_t last = 0;
  EXPECT_EQ(registry_.Find(HOOK_BEFORE_BOOT, &first, &last), 1u);
  EXPECT_EQ(last, 2u);
  EXPECT_NE(registry_.Find(HOOK_RESERVED_27, &first, &last), 0u);
  EXPECT_EQ(last, first - 1);
  EXPECT_EQ(registry_.Find(0xFFFF0028, &first, &last), 0u);
  EXPECT_EQ(first, 0u);
}

TEST_F(HookRegistryTest, ListedHandlersRunInOrderAndTheDefaultOnlyForUnlistedIds) {
  registry_.Run(HOOK_BEFORE_BOOT, Fallback);
  EXPECT_EQ(gCalls, (std::vector<int>{1, 2}));
  gCalls.clear();
  registry_.Run(HOOK_RESERVED_27, Fallback);  // listed with no handler: nothing at all
  EXPECT_TRUE(gCalls.empty());
  registry_.Run(0xFFFF0030, Fallback);
  EXPECT_EQ(gCalls, (std::vector<int>{99}));
}

TEST_F(HookRegistryTest, ComputingHooksCombineTheirResults) {
  EXPECT_TRUE(registry_.RunPasswordCheck(HOOK_CHECK_POST_PASSWORD, Refuses));
  EXPECT_EQ(registry_.RunWithObject(HOOK_RESERVED_10, nullptr, nullptr), 0u);

  // Each handler sees the caller's record, never the previous handler's changes.
  KEY_CODE_DATA key = {};
  key.UnicodeChar = u'a';
  EXPECT_EQ(registry_.RunKeyMap(HOOK_MAP_KEY_TO_ACTION, Scribbles, key), ActionLetter);
  EXPECT_EQ(key.UnicodeChar, u'a');
}

}  // namespace
