// `./dev random`: a long random run over the whole setup (the host build, under the
// sanitizers). Prints what it did and every setting changed outside a save.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "tests/host/whole/random_use.h"

int main(int argc, char** argv) {
  UINT64 events = 1'000'000;
  UINT64 seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--events") == 0) events = strtoull(argv[i + 1], nullptr, 10);
    if (strcmp(argv[i], "--seed") == 0) seed = strtoull(argv[i + 1], nullptr, 10);
  }
  const RandomUseResult result = RunRandomUse(seed, events);
  printf("seed %llu: %llu events in %llu sessions, %llu saves, %.1f s\n", static_cast<unsigned long long>(seed),
         static_cast<unsigned long long>(result.events), static_cast<unsigned long long>(result.sessions),
         static_cast<unsigned long long>(result.saves), result.seconds);
  for (const std::string& line : result.unsavedChanges) printf("changed outside a save: %s\n", line.c_str());
  const bool failed = ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
  return failed || !result.unsavedChanges.empty() ? 1 : 0;
}
