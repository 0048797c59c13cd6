#pragma once
// The fixture of host tests that run product code: a fresh fake firmware for every test.

#include <gtest/gtest.h>

#include "tests/fake/fake_firmware.h"

class FirmwareTest : public ::testing::Test {
 protected:
  FakeFirmware firmware_;
};
