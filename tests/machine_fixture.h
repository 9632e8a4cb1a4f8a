// A fresh virtual PC for every test.
#pragma once

#include <gtest/gtest.h>

#include "platform/pc.h"

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::machine().reset(config()); }
  void TearDown() override { pc::machine().set_host(nullptr); }
  virtual pc::MachineConfig config() const { return {}; }
};
