// A fresh virtual PC for every test.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/pc.h"

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::machine().reset(config()); }
  void TearDown() override { pc::machine().set_host(nullptr); }
  virtual pc::MachineConfig config() const { return {}; }
};

// The machine's device of type T, which the test's machine must have.
template <class T>
T& machine_device() {
  T* found = pc::machine().device<T>();
  if (found == nullptr) throw std::logic_error("the machine has no such device");
  return *found;
}
