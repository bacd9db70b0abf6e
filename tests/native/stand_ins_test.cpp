#include "setup/stand_ins.h"

#include "setup/rename_list.h"
#include "sim_fixture.h"

namespace {

using ClaimStandIn_ = SimTest;

TEST_F(ClaimStandIn_, EachStandInOfARunGetsANameOfItsOwn) {
  ResetStandIns();
  struct Case { const char* dir; const char* name; const char* expected; };
  const Case cases[] = {
      {"C:\\Q", "Quelmr.Exe", "C:\\Q\\Quelmr.$$$"},
      {"C:\\Q", "README.TXT", "C:\\Q\\README.$$$"},
      {"C:\\Q", "README.DOC", "C:\\Q\\README.$01"},  // both in use: no shared stand-in
      {"C:\\Q", "readme", "C:\\Q\\readme.$02"},      // names are compared without regard to case
      {"C:\\Q", "QUELMR.DLL", "C:\\Q\\QUELMR.$01"},  // the main executable keeps Quelmr.$$$
      {"C:\\WINDOWS\\", "Quelmr.Reg", "C:\\WINDOWS\\Quelmr.$$$"},  // another folder, another name space
      {"C:\\Q", "NOTES", "C:\\Q\\NOTES.$$$"},
  };
  for (const Case& c : cases) EXPECT_EQ(ClaimStandIn(c.dir, c.name), c.expected) << c.name;
}

TEST_F(ClaimStandIn_, ALongNameLosesTheEndOfItsStemNeverItsExtension) {
  ResetStandIns();
  const std::string stem(49, 'N');  // the longest catalogued name, without an extension
  const std::string first = ClaimStandIn("C:\\Q", stem);
  EXPECT_EQ(first, "C:\\Q\\" + std::string(46, 'N') + ".$$$");
  EXPECT_EQ(ClaimStandIn("C:\\Q", std::string(46, 'N') + ".DLL"), "C:\\Q\\" + std::string(46, 'N') + ".$01");
  // A cut that would leave a trailing dot or blank, which Windows drops.
  EXPECT_EQ(ClaimStandIn("C:\\Q", std::string(45, 'A') + ".B.TXT"), "C:\\Q\\" + std::string(45, 'A') + ".$$$");
}

TEST_F(ClaimStandIn_, ANewRunStartsAfresh) {
  ResetStandIns();
  ClaimStandIn("C:\\Q", "README.TXT");
  StandInWritten("C:\\Q\\README.$$$");
  StandInWritten("c:\\q\\readme.$$$");
  EXPECT_EQ(StandInsWritten(), std::vector<std::string>{"C:\\Q\\README.$$$"});
  ResetStandIns();
  EXPECT_TRUE(StandInsWritten().empty());
  EXPECT_EQ(ClaimStandIn("C:\\Q", "README.TXT"), "C:\\Q\\README.$$$");
}

// A stand-in is never given a name that a file has, nor one that a line or a
// delayed move waiting for the restart names, whichever run wrote it: a
// pending replacement would otherwise pick up the new file.
TEST_F(ClaimStandIn_, TakesNoNameThatAFileOrAPendingReplacementHas) {
  WindowsDir = "C:\\WINDOWS";
  sim::WriteFile("C:\\Q\\README.$$$", "somebody's");
  sim::WriteFile("C:\\WINDOWS\\WININIT.INI", "[Rename]\r\nC:\\Q\\README.TXT=C:\\Q\\README.$01\r\n");
  MoveFileExA("C:\\Q\\README.$02", "C:\\Q\\README.DOC", MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
  OpenRenameList();
  EXPECT_EQ(ClaimStandIn("C:\\Q", "README.DOC"), "C:\\Q\\README.$03");
  EXPECT_TRUE(NamedByPendingRename("c:\\q\\readme.$01"));
  EXPECT_TRUE(NamedByPendingRename("C:\\Q\\README.$02")) << "a delayed move whose source is gone still counts";
  EXPECT_FALSE(NamedByPendingRename("C:\\Q\\README.$04"));
  CloseRenameList();
}

}  // namespace
