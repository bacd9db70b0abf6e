// The run's temporaries: each claim gets a name of its own beside the files
// already there, and is listed in the record the moment it is claimed,
// just before its file is created.
#include "setup/run_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl.h"
#include "platform/scoped.h"
#include "platform/sim/sim.h"
#include "platform/win.h"
#include "setup/install_record.h"
#include "setup/paths.h"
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

// A run that writes `files` files into Dest as the extraction does: an
// image under a temporary name first, then each file under one of its own
// (each listed in the record when claimed, before it is created) that takes
// its name once whole, and last the image under its name. A run to the end
// first removes what earlier runs left and at its end forgets its list.
void WriteThroughTemporaries(int files, bool toTheEnd) {
  ResetRunFiles();
  DestinationDir = Dest;
  if (toTheEnd) RemoveLeftTemporaries(Dest);
  const auto writeWhole = [](const std::string& path, const std::string& bytes) {
    const ScopedHandle file(FileCreate(path));
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  };
  const std::string image = ClaimTemporary(Dest);
  writeWhole(image, "the whole image");
  for (int k = 1; k <= files; ++k) {
    const std::string temporary = ClaimTemporary(Dest);
    writeWhole(temporary, "file " + std::to_string(k));
    MoveFileExA(temporary.c_str(), JoinPath(Dest, "FILE" + std::to_string(k) + ".DAT").c_str(),
                MOVEFILE_REPLACE_EXISTING);
  }
  MoveFileExA(image.c_str(), JoinPath(Dest, "MAIN.EXE").c_str(), MOVEFILE_REPLACE_EXISTING);
  if (toTheEnd) ForgetRunTemporaries();
}

// True when `run` was killed (sim::KillAfterChanges, sim::KillInsideChange).
bool Killed(const std::function<void()>& run) {
  try {
    run();
  } catch (const sim::ProcessKilled&) {
    sim::EndProcess();
    return true;
  }
  return false;
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  const ScopedFindHandle search(FindFirstFileA(JoinPath(dir, "*").c_str(), &found));
  if (!search) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(search.get(), &found));
  return names;
}

// Two runs killed one after the other, each at every step in turn (after a
// change, or in the middle of a copy or of an INI change, where the system
// leaves a file empty), then a run to the end: whatever the kills left, the
// last run leaves no temporary and no copy of a record change, and the
// record holds what it held before the kills and nothing else.
TEST_F(RunFilesTest, TwoRunsKilledAtAnyStepThenARunToTheEndLeaveNoTemporaryAndAWholeRecord) {
  struct Mode {
    const char* what;
    void (*kill)(uint64_t);
  };
  const Mode modes[] = {{"after", sim::KillAfterChanges}, {"inside", sim::KillInsideChange}};
  for (const Mode& mode : modes) {
    for (uint64_t first = 1;; ++first) {
      bool firstKilled = false;
      for (uint64_t second = 1;; ++second) {
        SCOPED_TRACE(std::string("killed ") + mode.what + " change " + std::to_string(first) + ", then " +
                     std::to_string(second));
        StartWorld();
        CreateDirectoryA(Dest.c_str(), nullptr);
        RecordCreatedFolder(Dest, Dest);
        mode.kill(first);
        firstKilled = Killed([] { WriteThroughTemporaries(1, false); });
        mode.kill(second);
        const bool secondKilled = Killed([] { WriteThroughTemporaries(1, false); });
        sim::KillAfterChanges(0);
        WriteThroughTemporaries(1, true);

        for (const std::string& name : FilesIn(Dest)) {
          EXPECT_FALSE(IsTemporaryName(name)) << name << " is left";
          EXPECT_NE(UpperCase(name), UpperCase(InstallRecordChangeName)) << "a change's copy is left";
        }
        EXPECT_TRUE(IsInstallRecord(Dest));
        EXPECT_EQ(CreatedFolders(Dest), std::vector<std::string>{Dest});
        EXPECT_TRUE(RecordedTemporaries(Dest).empty());
        if (HasFailure() || !secondKilled) break;
      }
      if (HasFailure() || !firstKilled) break;
    }
  }
}

}  // namespace
