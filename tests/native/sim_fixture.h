// A test fixture for code that runs on the simulated platform: a fresh
// sandbox folder, world and installer state for every test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/sim/sim.h"
#include "setup/state.h"

class SimTest : public ::testing::Test {
 protected:
  // Tests that need another world call this again with their own config.
  void StartWorld(const sim::Config& config = {}) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
      if (c == '/' || c == '\\' || c == ':') c = '_';
    }
    // One folder per process too: the same test may run in several builds
    // of the machine at once.
    sandbox_ = std::filesystem::temp_directory_path() / ("qm-sim-" + std::to_string(getpid())) / name;
    sim::Reset(sandbox_, config);
    ResetSetupState();
    // The screen size, as start-up reads it; dialogs centre themselves on it.
    ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
  }

  void SetUp() override { StartWorld(); }

  // Every step of the script ran: nothing was left expected but unseen.
  void TearDown() override {
    if (!HasFatalFailure()) {
      EXPECT_TRUE(sim::ScriptDone()) << sim::StepsLeft() << " script step(s) never ran";
    }
  }

  // The process's sandboxes go with the test; a new world is made for the
  // next. The installer's state and settings record are put back as at
  // process start, for the tests without a world that read them.
  ~SimTest() override {
    ResetSetupState();
    std::error_code ignored;
    if (!sandbox_.empty()) std::filesystem::remove_all(sandbox_.parent_path(), ignored);
  }

  std::filesystem::path sandbox_;
};
