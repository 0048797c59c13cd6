// `./dev random`: a long random run over the whole setup (the host build, under the
// sanitizers). Prints a line for each session, what it did, and every setting changed outside
// a save. With --screens, every step's screen is folded into a digest that the lines show; with
// --trace-session N, that session's steps and what each changed go to stderr.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "tests/host/whole/random_use.h"

int main(int argc, char** argv) {
  UINT64 events = 1'000'000;
  UINT64 seed = 1;
  RandomUseOptions options;
  options.progress = stdout;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--screens") == 0) options.screenDigests = true;
    if (i + 1 < argc && strcmp(argv[i], "--events") == 0) events = strtoull(argv[++i], nullptr, 10);
    if (i + 1 < argc && strcmp(argv[i], "--trace-session") == 0)
      options.traceSession = strtoull(argv[++i], nullptr, 10);
    if (i + 1 < argc && strcmp(argv[i], "--seed") == 0) seed = strtoull(argv[++i], nullptr, 10);
  }
  const RandomUseResult result = RunRandomUse(seed, events, options);
  printf(
      "seed %llu: %llu events in %llu sessions, %llu saves, %.1f s, %.1f ms an event; pool %zu bytes after the "
      "first session, %zu after the last\n",
      static_cast<unsigned long long>(seed), static_cast<unsigned long long>(result.events),
      static_cast<unsigned long long>(result.sessions), static_cast<unsigned long long>(result.saves), result.seconds,
      result.events != 0 ? 1000 * result.seconds / static_cast<double>(result.events) : 0.0,
      static_cast<size_t>(result.poolAfterFirst), static_cast<size_t>(result.poolAfterLast));
  for (const std::string& line : result.unsavedChanges) printf("changed outside a save: %s\n", line.c_str());
  const bool failed = ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
  return failed || !result.unsavedChanges.empty() ? 1 : 0;
}
