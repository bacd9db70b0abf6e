// The run's temporaries: claimed several at once, each gets a name of its
// own beside the files already there, and every claim is listed in the
// record before any of them is created.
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

TEST_F(RunFilesTest, ClaimsInSeveralFoldersAreListedInOrderBeforeAnyFileIsCreated) {
  sim::WriteFile(Dest + "\\~QM00000.TMP", "the user's own file of that form");
  const std::vector<std::string> claimed = ClaimTemporaries({Dest, Other, Dest});
  const std::vector<std::string> expected = {Dest + "\\~QM00001.TMP", Other + "\\~QM00000.TMP",
                                             Dest + "\\~QM00002.TMP"};
  EXPECT_EQ(claimed, expected);
  EXPECT_EQ(RecordedTemporaries(Dest), expected);
  for (const std::string& path : claimed) EXPECT_FALSE(sim::ReadFile(path)) << path << " is only claimed";
  EXPECT_EQ(ClaimTemporary(Other), Other + "\\~QM00001.TMP") << "a later claim takes the next free name";
  EXPECT_EQ(RecordedTemporaries(Dest).size(), 4u) << "and is listed after the others";
  EXPECT_TRUE(ClaimTemporaries({}).empty());
  EXPECT_EQ(RecordedTemporaries(Dest).size(), 4u);
}

}  // namespace
