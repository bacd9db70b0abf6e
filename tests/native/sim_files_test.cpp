// The simulated file calls where the simulation has its own say: the
// sandbox, the injected faults, the exact short names it makes and the
// configured folders and drives. What the file calls do by Windows' rules is
// checked row by row, here and on the system, by tests/tables/files_table.cpp
// and find_table.cpp (run in sim_tables_test.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "platform/sim/sim_kernel.h"
#include "sim_fixture.h"

namespace {

// Files are seeded through the sim helpers, used through the Win32 calls, and the results checked
// through return values, GetLastError and the helpers again. Faults such as a path in use, a byte
// limit or a full disk are set by path or for the whole world and take effect in later calls. Each
// test starts with a fresh world from the base fixture, so no fault carries over to the next one.
class SimFilesTest : public SimTest {
 protected:
  // Opens an existing file unless another disposition is given. The caller owns the returned
  // handle and must close it.
  HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  // Reads in pieces of up to 256 bytes until a call fails or returns no bytes. A read error
  // therefore ends the text just as the end of the file does; tests of read faults call ReadFile
  // directly to tell them apart.
  std::string ReadAll(HANDLE h) {
    std::string out;
    char buffer[256];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
    return out;
  }
};

TEST_F(SimFilesTest, DriveLetterMapsToLowerCaseFolderAndLookupsIgnoreCase) {
  sim::WriteFile("C:\\Program Files\\Quelmar\\Readme.TXT", "hello");
  // HostPath gives the names in their stored case, not in the case asked for; only the drive
  // letter becomes a lower-case folder.
  EXPECT_EQ(sim::HostPath("c:\\PROGRAM FILES\\quelmar\\README.txt"),
            sandbox_ / "c" / "Program Files" / "Quelmar" / "Readme.TXT");

  HANDLE h = Open("c:\\program files\\QUELMAR\\readme.txt", GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(h), "hello");
  CloseHandle(h);

  // A new name keeps the case it is given, inside the folder as stored.
  h = Open("C:/PROGRAM FILES/quelmar/New.Dat", GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(std::filesystem::exists(sandbox_ / "c" / "Program Files" / "Quelmar" / "New.Dat"));
}

// The relative forms on the current drive are rows of tests/tables/files_table.cpp.
TEST_F(SimFilesTest, ADriveWithoutBackslashThatIsNotCurrentStartsAtItsRoot) {
  sim::Config config;
  // D: is current here, so "C:c.txt" has no current folder of its own to start from and means
  // C:\c.txt.
  config.currentDir = "D:\\WORK";
  StartWorld(config);
  sim::WriteFile("C:\\c.txt", "3");
  EXPECT_EQ(GetFileAttributesA("C:c.txt"), FILE_ATTRIBUTE_ARCHIVE);
}

// The other failures of CreateFileA are rows of tests/tables/files_table.cpp.
// Which error a network path gives depends on the network; the simulated
// disks have none.
TEST_F(SimFilesTest, ANetworkPathIsNoPathOfTheSimulatedDisks) {
  // Clearing the error first makes sure that the 53 below comes from this call.
  SetLastError(0);
  EXPECT_EQ(Open("\\\\SERVER\\SHARE\\F", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), 53u);  // ERROR_BAD_NETPATH
}

TEST_F(SimFilesTest, APathInUseCannotBeCreatedWrittenOrDeletedButCanBeRead) {
  sim::WriteFile("C:\\APP\\VIEWER.DLL", "old");
  sim::WriteFile("C:\\NEW.DLL", "new");
  sim::SetInUse("c:\\app\\viewer.dll");
  // A path can be marked in use before any file exists there; creating it is then refused too.
  sim::SetInUse("C:\\APP\\NOTYET.DLL");
  EXPECT_EQ(Open("C:\\APP\\VIEWER.DLL", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // Sharing flags do not help: asking for write access is enough to be refused.
  EXPECT_EQ(Open("C:\\APP\\VIEWER.DLL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileA("C:\\APP\\VIEWER.DLL"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(CopyFileA("C:\\NEW.DLL", "C:\\APP\\VIEWER.DLL", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Open("C:\\APP\\NOTYET.DLL", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS would empty the file if it got through, so the old content shows that the
  // refusal comes before any truncation.
  EXPECT_EQ(sim::ReadFile("C:\\APP\\VIEWER.DLL"), "old");

  HANDLE h = Open("C:\\APP\\VIEWER.DLL", GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(h), "old");
  CloseHandle(h);

  // Once the mark is lifted, the same copy that failed above succeeds.
  sim::SetInUse("C:\\APP\\VIEWER.DLL", false);
  EXPECT_TRUE(CopyFileA("C:\\NEW.DLL", "C:\\APP\\VIEWER.DLL", FALSE));
}

TEST_F(SimFilesTest, ReadsFailOnceTheGivenBytesHaveBeenReadThroughAnyHandle) {
  sim::WriteFile("C:\\ARCHIVE", std::string(5000, 'a'));
  // The limit belongs to the path, in any case, and counts bytes over all handles: the first takes
  // 2048 of 3000, which leaves 3000 - 2048 = 952 for the second.
  sim::FailReadsAfter("C:\\archive", 3000);
  std::vector<char> buffer(2048);
  DWORD n = 0;
  HANDLE first = Open("C:\\ARCHIVE", GENERIC_READ, FILE_SHARE_READ);
  EXPECT_TRUE(ReadFile(first, buffer.data(), 2048, &n, nullptr));
  EXPECT_EQ(n, 2048u);
  CloseHandle(first);
  // This handle starts again at the beginning of the file, yet the bytes already read through the
  // first one still count.
  HANDLE second = Open("C:\\ARCHIVE", GENERIC_READ, FILE_SHARE_READ);
  EXPECT_FALSE(ReadFile(second, buffer.data(), 2048, &n, nullptr));
  EXPECT_EQ(n, 952u);  // the bytes up to the limit, then the failure
  EXPECT_EQ(GetLastError(), 30u);  // ERROR_READ_FAULT
  EXPECT_FALSE(ReadFile(second, buffer.data(), 2048, &n, nullptr));
  EXPECT_EQ(n, 0u);
  CloseHandle(second);
}

TEST_F(SimFilesTest, WritesFailAfterTheGivenBytesAndTheFileKeepsWhatFitted) {
  // The limit may be set before the file exists. The first block of 64 bytes fits, and the second
  // gets only 100 - 64 = 36 before it fails.
  sim::FailWritesAfter("C:\\OUT.BIN", 100);
  HANDLE h = Open("C:\\OUT.BIN", GENERIC_WRITE, 0, CREATE_ALWAYS);
  const std::string block(64, 'w');
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, block.data(), 64, &n, nullptr));
  EXPECT_FALSE(WriteFile(h, block.data(), 64, &n, nullptr));
  EXPECT_EQ(n, 36u);
  EXPECT_EQ(GetLastError(), 29u);  // ERROR_WRITE_FAULT
  CloseHandle(h);
  EXPECT_EQ(sim::ReadFile("C:\\OUT.BIN")->size(), 100u);
}

TEST_F(SimFilesTest, AFullDiskStopsWritesAcrossAllFilesAndCopies) {
  sim::WriteFile("C:\\SRC.BIN", std::string(50, 's'));
  // The source is written before the limit is set, and its 50 bytes are not charged to it. The 100
  // bytes are shared by both drives: A.BIN takes 60, so B.BIN on D: gets 40 of its 60.
  sim::SetDiskSpace(100);
  const std::string block(60, 'x');
  DWORD n = 0;
  HANDLE a = Open("C:\\A.BIN", GENERIC_WRITE, 0, CREATE_ALWAYS);
  HANDLE b = Open("D:\\B.BIN", GENERIC_WRITE, 0, CREATE_ALWAYS);
  EXPECT_TRUE(WriteFile(a, block.data(), 60, &n, nullptr));
  EXPECT_FALSE(WriteFile(b, block.data(), 60, &n, nullptr));
  EXPECT_EQ(n, 40u);
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  CloseHandle(a);
  CloseHandle(b);
  // The two writes have used up the space, so a copy of 50 bytes cannot fit.
  EXPECT_FALSE(CopyFileA("C:\\SRC.BIN", "C:\\COPY.BIN", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_FALSE(sim::Exists("C:\\COPY.BIN"));  // no partial copy is left
}

// NTFS numbers its generated names ("PROGRA~1"); Wine hashes them, so the
// tables check only their shape.
TEST_F(SimFilesTest, ShortPathsFollowTheSystemsEightDotThreeForms) {
  sim::WriteFile("C:\\Program Files\\Quelmar\\Quelmr.Exe", "");
  sim::WriteFile("C:\\Program Files\\Quelmar\\Quelmar Settings.reg", "");
  sim::WriteFile("C:\\Program Files\\Quelmar\\index.html", "");
  // "Program Files" and "Programs Old" both shorten to PROGRA, so the second needs the number 2.
  sim::WriteFile("C:\\Programs Old\\x", "");
  sim::WriteFile("C:\\WINDOWS\\Start Menu\\Programs\\Brevanto\\Quelmar!\\a", "");
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\Program Files\\Quelmar\\Quelmr.Exe", "C:\\PROGRA~1\\Quelmar\\Quelmr.Exe"},
      {"c:\\program files\\quelmar\\quelmar settings.reg", "c:\\PROGRA~1\\Quelmar\\QUELMA~1.REG"},
      {"C:\\Program Files\\Quelmar\\INDEX.HTML", "C:\\PROGRA~1\\Quelmar\\INDEX~1.HTM"},
      {"C:\\Programs Old", "C:\\PROGRA~2"},
      {"C:\\WINDOWS\\Start Menu\\Programs\\Brevanto\\Quelmar!", "C:\\WINDOWS\\STARTM~1\\Programs\\Brevanto\\Quelmar!"},
      {"C:\\Program Files\\", "C:\\PROGRA~1\\"},
  };
  // Names that fit the 8.3 form keep their stored case, such as Quelmar, and the drive letter
  // stays as given. "index.html" is shortened only because its extension has four letters, which
  // gives INDEX~1.HTM.
  for (const Case& c : cases) {
    char buffer[255] = {};
    const DWORD n = GetShortPathNameA(c.path, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.expected) << c.path;
    // On success the result is the length without the terminating null.
    EXPECT_EQ(n, std::strlen(c.expected)) << c.path;
  }
}

TEST_F(SimFilesTest, DelayedMovesAreRecordedForTheTest) {
  sim::WriteFile("C:\\APP\\QUELMR.$$$", "new");
  sim::WriteFile("C:\\APP\\QUELMR.EXE", "old");
  EXPECT_TRUE(MoveFileExA("C:\\APP\\QUELMR.$$$", "C:\\APP\\QUELMR.EXE",
                          MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  // Until a restart the request exists only as an entry in this list, with the paths and both
  // flags as they were passed.
  ASSERT_EQ(sim::PendingMoves().size(), 1u);
  EXPECT_EQ(sim::PendingMoves()[0].source, "C:\\APP\\QUELMR.$$$");
  EXPECT_EQ(sim::PendingMoves()[0].target, "C:\\APP\\QUELMR.EXE");
  EXPECT_EQ(sim::PendingMoves()[0].flags, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
}

TEST_F(SimFilesTest, AFolderMadeUncreatableIsRefused) {
  sim::SetUncreatable("C:\\LOCKED");
  // The mark was set in capitals; it applies to the name in any case.
  EXPECT_FALSE(CreateDirectoryA("C:\\Locked", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(sim::Exists("C:\\LOCKED"));
}

TEST_F(SimFilesTest, ClosingAHandleTakesItOutOfTheTable) {
  // The count is compared with its value at the start, so handles that the world may already hold
  // do not matter.
  const size_t before = sim::detail::LiveHandleCount();
  HANDLE h = Open("C:\\F", GENERIC_WRITE, 0, CREATE_ALWAYS);
  EXPECT_EQ(sim::detail::LiveHandleCount(), before + 1);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(sim::detail::LiveHandleCount(), before);
  // GetCurrentProcess returns a pseudo handle: closing it succeeds but takes no entry out of the
  // table.
  EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
  EXPECT_EQ(sim::detail::LiveHandleCount(), before);
}

TEST_F(SimFilesTest, SystemFoldersAndDrivesComeFromTheConfiguration) {
  char buffer[MAX_PATH];
  EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), 10u);
  EXPECT_STREQ(buffer, "C:\\WINDOWS");
  // The size needed includes the terminating null, 10 + 1 = 11, while the result on success above
  // leaves it out.
  EXPECT_EQ(GetWindowsDirectoryA(buffer, 5), 11u);  // too small: the size needed
  EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof buffer), 12u);
  EXPECT_STREQ(buffer, "A:\\SETUP.EXE");
  // Bit 0 stands for A:, so bits 0, 2 and 3 are A:, C: and D:, a mask of 13. E: has no bit and so
  // no root folder below.
  EXPECT_EQ(GetLogicalDrives(), (1u << 0) | (1u << 2) | (1u << 3));
  EXPECT_EQ(GetDriveTypeA("A:\\"), DRIVE_REMOVABLE);
  EXPECT_EQ(GetDriveTypeA("c:\\"), DRIVE_FIXED);
  EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_NO_ROOT_DIR);

  sim::Config config;
  config.windowsDir = "";
  StartWorld(config);
  EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), 0u);
}

}  // namespace

// KillAfterChanges ends the process right after the chosen change, which
// stands: each changing call counts once, a delayed move (which writes the
// registry itself) as one, and reads never. EndProcess forgets it.
TEST_F(SimFilesTest, AKillAfterChangesFollowsTheChosenChangeAndCountsEachCallOnce) {
  sim::WriteFile("C:\\A.TXT", "a");
  sim::WriteFile("C:\\B.TXT", "b");
  sim::KillAfterChanges(3);
  EXPECT_TRUE(CopyFileA("C:\\A.TXT", "C:\\C.TXT", FALSE));                             // 1
  EXPECT_NE(GetFileAttributesA("C:\\C.TXT"), INVALID_FILE_ATTRIBUTES);                 // a read
  EXPECT_TRUE(MoveFileExA("C:\\B.TXT", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));         // 2
  EXPECT_THROW(DeleteFileA("C:\\A.TXT"), sim::ProcessKilled);                          // 3
  EXPECT_FALSE(sim::Exists("C:\\A.TXT")) << "the change stands";
  EXPECT_TRUE(DeleteFileA("C:\\C.TXT")) << "killed once";
  sim::KillAfterChanges(1);
  sim::EndProcess();
  EXPECT_TRUE(CreateDirectoryA("C:\\D", nullptr));
  ASSERT_EQ(sim::PendingMoves().size(), 1u);
}

// KillInsideChange ends the process in the middle of the chosen change: a
// copy leaves its target empty, an INI change leaves the file empty; a
// change made in one step stands, and so does the file of an INI deletion
// that finds nothing to delete.
TEST_F(SimFilesTest, AKillInsideAChangeLeavesWhatItsFirstStepLeaves) {
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* path;
    std::optional<std::string> left;
  };
  const Case cases[] = {
      {"a copy", [] { CopyFileA("C:\\A.INI", "C:\\B.INI", FALSE); }, "C:\\B.INI", ""},
      {"a copy over a file", [] { CopyFileA("C:\\A.INI", "C:\\OLD.INI", FALSE); }, "C:\\OLD.INI", ""},
      {"an INI line", [] { WritePrivateProfileStringA("S", "k", "w", "C:\\A.INI"); }, "C:\\A.INI", ""},
      {"an INI deletion of a line that is not there",
       [] { WritePrivateProfileStringA("S", "gone", nullptr, "C:\\A.INI"); }, "C:\\A.INI", "[S]\r\nk=v\r\n"},
      {"a rename", [] { MoveFileExA("C:\\A.INI", "C:\\C.INI", MOVEFILE_REPLACE_EXISTING); }, "C:\\C.INI",
       "[S]\r\nk=v\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    sim::WriteFile("C:\\A.INI", "[S]\r\nk=v\r\n");
    sim::WriteFile("C:\\OLD.INI", "[Old]\r\n");
    sim::KillInsideChange(2);
    EXPECT_TRUE(CopyFileA("C:\\A.INI", "C:\\COUNTED.INI", FALSE));
    EXPECT_THROW(c.change(), sim::ProcessKilled);
    EXPECT_EQ(sim::ReadFile(c.path), c.left);
    sim::EndProcess();
    EXPECT_TRUE(CopyFileA("C:\\COUNTED.INI", "C:\\D.INI", FALSE)) << "killed once";
    EXPECT_EQ(sim::ReadFile("C:\\D.INI"), "[S]\r\nk=v\r\n");
  }
}
