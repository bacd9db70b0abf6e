// The run's temporaries: each claim gets a name of its own beside the files
// already there, and is listed in the record the moment it is claimed,
// just before its file is created.
#include "setup/run_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "platform/win.h"
#include "setup/install_record.h"
#include "setup/state.h"
#include "sim_fixture.h"

namespace {

const std::string Dest = "C:\\APPS";
const std::string Other = "C:\\OTHER";

class RunFilesTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    CreateDirectoryA(Dest.c_str(), nullptr);
    CreateDirectoryA(Other.c_str(), nullptr);
    DestinationDir = Dest;
  }
};

TEST_F(RunFilesTest, ClaimsInSeveralFoldersAreListedInOrderEachWhenItIsMade) {
  sim::WriteFile(Dest + "\\~QM00000.TMP", "the user's own file of that form");
  const std::vector<std::string> expected = {Dest + "\\~QM00001.TMP", Other + "\\~QM00000.TMP",
                                             Dest + "\\~QM00002.TMP"};
  std::vector<std::string> claimed;
  for (const std::string& dir : {Dest, Other, Dest}) {
    claimed.push_back(ClaimTemporary(dir));
    EXPECT_EQ(RecordedTemporaries(Dest), claimed) << "listed as soon as " << claimed.back() << " is claimed";
  }
  EXPECT_EQ(claimed, expected);
  for (const std::string& path : claimed) EXPECT_FALSE(sim::ReadFile(path)) << path << " is only claimed";
  EXPECT_EQ(sim::ReadFile(Dest + "\\~QM00000.TMP"), "the user's own file of that form");
}

}  // namespace
