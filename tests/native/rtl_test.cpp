// The runtime's file layer: handle files, record files with their pending or
// raised errors, the default open mode, and the existence tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/raise.h"
#include "platform/rtl.h"
#include "platform/sim/sim.h"
#include "sim_fixture.h"

namespace {

// Checks the file layer against the simulated disk in its two styles: RecordFile calls, which
// leave an error code for IOResult or raise EInOutError when asked for IoCheck::Checked, and
// handle calls, which answer with a byte count, -1 or INVALID_HANDLE_VALUE. FileMode and the
// pending code are shared between tests, so SetUp saves the mode and clears the code, and TearDown
// puts the mode back. Read faults, a full disk and files in use are staged through sim calls
// before the operation under test.
class RtlTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    savedMode_ = FileMode;
    IOResult();  // nothing left pending by an earlier test
  }
  void TearDown() override {
    FileMode = savedMode_;
    SimTest::TearDown();
  }
  int savedMode_ = FileModeReadWrite;
};

TEST_F(RtlTest, TheDefaultOpenModeDecidesTheAccessOfReset) {
  EXPECT_EQ(FileMode, FileModeReadWrite);
  sim::WriteFile("C:\\IMAGE", "0123456789");
  char buffer[4];
  struct Case {
    int mode;
    bool reads, writes;
  } cases[] = {{FileModeReadOnly, true, false}, {FileModeWriteOnly, false, true}, {FileModeReadWrite, true, true}};
  for (const Case& c : cases) {
    // Reset takes its access from FileMode at the time of the call, so the mode is set before the
    // file is opened. With FileModeReadOnly, the read gives 4 bytes and code 0, and the write
    // gives 0 bytes and code 5.
    FileMode = c.mode;
    RecordFile f;
    Reset(f, "c:\\image");
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(BlockRead(f, buffer, 4), c.reads ? 4u : 0u) << c.mode;
    EXPECT_EQ(IOResult(), c.reads ? 0 : 5) << c.mode;  // ERROR_ACCESS_DENIED
    EXPECT_EQ(BlockWrite(f, "ab", 2), c.writes ? 2u : 0u) << c.mode;
    EXPECT_EQ(IOResult(), c.writes ? 0 : 5) << c.mode;
    CloseFile(f);
  }
  // Rewrite ignores the mode: it always reads and writes.
  FileMode = FileModeReadOnly;
  RecordFile f;
  Rewrite(f, "C:\\NEW");
  EXPECT_EQ(BlockWrite(f, "xyz", 3), 3u);
  // The write left the position at 3; without going back to 0 the read would find nothing.
  Seek(f, 0);
  EXPECT_EQ(BlockRead(f, buffer, 4), 3u);
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(RtlTest, ACheckedFailureRaisesEInOutErrorAndAnUncheckedOneIsLeftPending) {
  RecordFile f;
  EXPECT_FALSE(Reset(f, "C:\\MISSING"));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(IOResult(), 2);
  EXPECT_EQ(IOResult(), 0);  // reading the code clears it
  EXPECT_FALSE(ErrorEscaped()) << "an unchecked failure raises nothing";
  EXPECT_EQ(ContinueFlag, 1);

  EXPECT_FALSE(Reset(f, "C:\\MISSING", IoCheck::Checked));
  EXPECT_EQ(EscapedErrorText(), "EInOutError: I/O error 2");
  const auto failure = EscapedFileFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->path, "C:\\MISSING") << "the file is named";
  EXPECT_EQ(failure->code, 2);
  EXPECT_EQ(ContinueFlag, 0) << "the long stages are told to stop";
  EXPECT_EQ(IOResult(), 0) << "nothing is left pending";

  ForgetRaisedError();
  EXPECT_FALSE(CloseFile(f, IoCheck::Checked));  // not open
  EXPECT_EQ(EscapedErrorText(), "EInOutError: I/O error 103");
  EXPECT_FALSE(Seek(f, 0, IoCheck::Checked));
  EXPECT_EQ(EscapedErrorText(), "EInOutError: I/O error 103") << "the first error is kept";
  EXPECT_FALSE(CloseFile(f));
  EXPECT_EQ(IOResult(), IoFileNotOpen);
}

TEST_F(RtlTest, ARecordFileLetsOthersReadButNotWrite) {
  RecordFile f;
  Rewrite(f, "C:\\TARGET.DLL");
  // The reader must itself share writing, because f is open for writing; without FILE_SHARE_WRITE
  // this open would fail whatever f allows.
  HANDLE reader = FileOpen("C:\\TARGET.DLL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  FileClose(reader);
  EXPECT_EQ(FileOpen("C:\\TARGET.DLL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
  CloseFile(f);
  EXPECT_FALSE(f.IsOpen());
}

TEST_F(RtlTest, CreatingAFileInUseFailsWithTheSharingViolation) {
  sim::WriteFile("C:\\APP\\VIEWER.DLL", "old");
  sim::SetInUse("C:\\APP\\VIEWER.DLL");
  RecordFile f;
  Rewrite(f, "C:\\APP\\VIEWER.DLL");
  EXPECT_EQ(IOResult(), 32);
  EXPECT_FALSE(Rewrite(f, "C:\\APP\\VIEWER.DLL", IoCheck::Checked));
  EXPECT_EQ(EscapedErrorText(), "EInOutError: I/O error 32");
  ASSERT_TRUE(EscapedFileFailure());
  EXPECT_EQ(EscapedFileFailure()->code, 32);
}

TEST_F(RtlTest, SeekReadToTheEndAndTruncateAtThePosition) {
  sim::WriteFile("C:\\IMAGE", "0123456789");
  RecordFile f;
  Reset(f, "C:\\IMAGE");
  EXPECT_EQ(FileSize(f), 10);
  // From position 6 of 10 bytes, 4 are left, so the request for 8 comes back short.
  Seek(f, 6);
  char buffer[8] = {};
  EXPECT_FALSE(Eof(f));
  EXPECT_EQ(BlockRead(f, buffer, 8), 4u);  // short at the end, no error
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_TRUE(Eof(f));
  EXPECT_EQ(BlockRead(f, buffer, 8), 0u);
  EXPECT_EQ(IOResult(), 0);
  Seek(f, 4);
  EXPECT_EQ(FilePos(f), 4);
  // Cuts at the current position, 4, which leaves "0123".
  Truncate(f);
  CloseFile(f);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(sim::ReadFile("C:\\IMAGE"), "0123");
}

TEST_F(RtlTest, AFailedReadClaimsNoBytesAndAFailedWriteReportsTheDiskFull) {
  sim::WriteFile("C:\\ARCHIVE", std::string(3000, 'a'));
  sim::FailReadsAfter("C:\\ARCHIVE", 2500);
  RecordFile in;
  FileMode = FileModeReadOnly;
  Reset(in, "C:\\ARCHIVE");
  std::vector<char> buffer(2048);
  EXPECT_EQ(BlockRead(in, buffer.data(), 2048), 2048u);
  EXPECT_EQ(BlockRead(in, buffer.data(), 2048), 0u);
  EXPECT_EQ(IOResult(), 30);  // ERROR_READ_FAULT

  sim::SetDiskSpace(1000);
  RecordFile out;
  Rewrite(out, "D:\\OUT");
  EXPECT_EQ(BlockWrite(out, buffer.data(), 2048), 1000u);
  EXPECT_EQ(IOResult(), static_cast<int>(ERROR_DISK_FULL));
  EXPECT_EQ(BlockWrite(out, buffer.data(), 1, IoCheck::Checked), 0u);
  ASSERT_TRUE(EscapedFileFailure());
  EXPECT_EQ(EscapedFileFailure()->path, "D:\\OUT");
  EXPECT_EQ(EscapedFileFailure()->code, static_cast<int>(ERROR_DISK_FULL));
}

TEST_F(RtlTest, HandleFilesReturnByteCountsOrMinusOne) {
  HANDLE image = FileCreate("C:\\QUELMR.EXE");  // no sharing
  ASSERT_NE(image, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileOpen("C:\\QUELMR.EXE", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileWrite(image, "abcdef", 6), 6);
  EXPECT_EQ(FileSeek(image, 2, FILE_BEGIN), 2);
  char buffer[8];
  EXPECT_EQ(FileRead(image, buffer, 8), 4);
  EXPECT_EQ(FileRead(image, buffer, 8), 0);
  EXPECT_EQ(FileSeek(image, -1, FILE_BEGIN), -1);
  FileClose(image);
  FileClose(INVALID_HANDLE_VALUE);  // ignored

  HANDLE reader = FileOpen("C:\\QUELMR.EXE", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_EQ(FileWrite(reader, "x", 1), -1);
  // The limit of 3 lies inside the 6-byte file, so the read runs into the fault and gives -1,
  // where the end of the file would give a count.
  sim::FailReadsAfter("C:\\QUELMR.EXE", 3);
  EXPECT_EQ(FileRead(reader, buffer, 8), -1);
  FileClose(reader);
  EXPECT_EQ(FileOpen("C:\\MISSING", GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
}

TEST_F(RtlTest, FileExistsIsForFilesAndDirectoryExistsForDirectories) {
  sim::WriteFile("C:\\DIR\\FILE.TXT", "");
  struct Case {
    const char* path;
    bool file, directory;
  } cases[] = {
      {"C:\\DIR\\FILE.TXT", true, false}, {"c:\\dir", false, true},   {"C:\\DIR\\", false, true},
      {"C:\\", false, true},              {"C:\\NONE", false, false}, {"Q:\\", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExists(c.path), c.file) << c.path;
    EXPECT_EQ(DirectoryExists(c.path), c.directory) << c.path;
  }
}

TEST_F(RtlTest, ARecordFileClosesItselfWhenItGoesOutOfScope) {
  {
    RecordFile f;
    Rewrite(f, "C:\\HELD");
  }
  // Asking for no sharing fails while another handle is open, so success shows that f's destructor
  // closed its own.
  HANDLE h = FileOpen("C:\\HELD", GENERIC_WRITE, 0);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  FileClose(h);
}

}  // namespace

namespace {

TEST_F(RtlTest, APathTooLongForTheSystemIsRefusedNeverCut) {
  const std::string dir = "C:\\" + std::string(200, 'D');
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  // 3 + 200 characters for the folder, then 1 + 100 + 4, make 308, past the 260 of MAX_PATH, while
  // the folder alone at 203 can still be created.
  const std::string path = dir + "\\" + std::string(100, 'F') + ".TXT";
  EXPECT_EQ(FileCreate(path), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  RecordFile file;
  Rewrite(file, path);
  EXPECT_EQ(IOResult(), static_cast<int>(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_FALSE(sim::Exists(path.substr(0, 255))) << "nothing made under a cut name";
  EXPECT_FALSE(FileExists(path));
  EXPECT_FALSE(ShortPathName(path).has_value());
}

TEST_F(RtlTest, TheProgramsOwnPathIsHadWholeHoweverLong) {
  // 259 is the longest path that fits MAX_PATH with its terminating null; 300 does not fit.
  for (const size_t length : {std::size_t{20}, std::size_t{259}, std::size_t{300}}) {
    sim::Config config;
    // The drive part takes 3 characters and "\SETUP.EXE" takes 10, so the filler makes up the
    // rest: 7 for a length of 20.
    config.modulePath = "A:\\" + std::string(length - 3 - 10, 'P') + "\\SETUP.EXE";
    StartWorld(config);
    EXPECT_EQ(ModuleFileName(), config.modulePath);
  }
}

}  // namespace

namespace {

// The full path an entry stands for, from the current directory (D:\WORK)
// and each drive's current folder (E:\TOOLS; C: has its root).
TEST_F(RtlTest, FullPathNameTakesEachDriveFromItsCurrentFolder) {
  sim::Config config;
  config.currentDir = "D:\\WORK";
  config.drives = {'A', 'C', 'D', 'E'};
  config.driveDirs = {{'E', "E:\\TOOLS"}};
  StartWorld(config);
  struct Case { const char* path; const char* full; };
  const Case cases[] = {
      {"C:ABC", "C:\\ABC"},               // drive-relative, from the root of C:
      {"C:", "C:\\"},
      {"E:ABC\\DEF", "E:\\TOOLS\\ABC\\DEF"},  // from E:'s own current folder
      {"D:ABC", "D:\\WORK\\ABC"},         // the current directory's drive
      {"\\ABC", "D:\\ABC"},               // no drive: the current drive's root
      {"ABC", "D:\\WORK\\ABC"},
      {"C:\\A\\..\\B\\.\\C", "C:\\B\\C"},
      {"C:\\..\\A", "C:\\A"},             // nothing above a root
      {"C:\\A\\", "C:\\A\\"},              // a closing backslash stays
      {"C:\\A\\B.", "C:\\A\\B"},
      {"C:/A/B", "C:\\A\\B"},
      {"c:\\Mixed\\Case", "c:\\Mixed\\Case"},
      {"Q:\\NO\\SUCH\\DRIVE", "Q:\\NO\\SUCH\\DRIVE"},  // the disks are not looked at
  };
  for (const Case& c : cases) EXPECT_EQ(FullPathName(c.path), c.full) << c.path;

  char buffer[8] = {};
  char* filePart = nullptr;
  EXPECT_EQ(GetFullPathNameA("C:\\LONGER\\NAME", sizeof buffer, buffer, &filePart), 15u) << "the size needed";
  char fits[32] = {};
  EXPECT_EQ(GetFullPathNameA("C:ABC\\FILE.TXT", sizeof fits, fits, &filePart), 15u);
  EXPECT_STREQ(filePart, "FILE.TXT");
  EXPECT_EQ(GetFullPathNameA("", sizeof fits, fits, nullptr), 0u);
}

}  // namespace
