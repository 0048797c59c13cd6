/*
 * Moves the fake time forward; a backward move fails the test and changes nothing.
 */
#include "tests/fake/clock.h"

#include <gtest/gtest.h>

void FakeClock::MoveTo(UINT64 ticks) {
  if (ticks < ticks_) {
    ADD_FAILURE() << "the fake clock was moved backwards, from " << ticks_ << " to " << ticks;
    return;
  }
  ticks_ = ticks;
}
