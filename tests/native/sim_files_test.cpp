// The simulated file calls: drive mapping, case-insensitive lookups, share
// modes, injected faults, short names and the other calls of the file part.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "platform/sim/sim_kernel.h"
#include "sim_fixture.h"

namespace {

class SimFilesTest : public SimTest {
 protected:
  HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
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

TEST_F(SimFilesTest, ShortNamesReachTheFilesTheyStandFor) {
  sim::WriteFile("C:\\Program Files\\Quelmar\\CTRLQM.SYS", "driver");
  sim::WriteFile("C:\\Program Files\\Quelmar\\Quelmar Settings.reg", "script");
  sim::WriteFile("C:\\WINDOWS\\System32\\Drivers\\keep", "");
  EXPECT_TRUE(CopyFileA("C:\\PROGRA~1\\QUELMAR\\CTRLQM.SYS", "C:\\WINDOWS\\System32\\Drivers\\CTRLQM.SYS", TRUE));
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\System32\\Drivers\\CTRLQM.SYS"), "driver");
  EXPECT_EQ(sim::ReadFile("c:\\progra~1\\quelmar\\quelma~1.reg"), "script");
  EXPECT_FALSE(sim::Exists("C:\\PROGRA~2"));
}

TEST_F(SimFilesTest, RelativePathsStartFromTheCurrentDirectory) {
  sim::Config config;
  config.currentDir = "D:\\WORK";
  StartWorld(config);
  sim::WriteFile("D:\\Work\\a.txt", "1");
  sim::WriteFile("D:\\b.txt", "2");
  sim::WriteFile("C:\\c.txt", "3");
  EXPECT_EQ(GetFileAttributesA("a.txt"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesA("..\\b.txt"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesA("\\b.txt"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesA("D:a.txt"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesA("C:c.txt"), FILE_ATTRIBUTE_ARCHIVE);  // another drive: its root
}

TEST_F(SimFilesTest, CreateFileFailsWithTheSystemsErrorCodes) {
  sim::WriteFile("C:\\DIR\\FILE.TXT", "x");
  struct Case {
    const char* path;
    DWORD disposition;
    DWORD error;
  } cases[] = {
      {"C:\\DIR\\MISSING.TXT", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"C:\\NODIR\\FILE.TXT", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"C:\\DIR\\FILE.TXT", CREATE_NEW, ERROR_FILE_EXISTS},
      {"C:\\DIR", OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"Q:\\FILE.TXT", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},  // no such drive
      {"C:\\DIR\\A?B", CREATE_ALWAYS, 123u},                   // ERROR_INVALID_NAME
      {"\\\\SERVER\\SHARE\\F", OPEN_EXISTING, 53u},             // ERROR_BAD_NETPATH
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(Open(c.path, GENERIC_READ | GENERIC_WRITE, 0, c.disposition), INVALID_HANDLE_VALUE) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  HANDLE h = Open("C:\\DIR\\FILE.TXT", GENERIC_WRITE, 0, CREATE_ALWAYS);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);  // success, and it was there
  CloseHandle(h);
  EXPECT_EQ(sim::ReadFile("C:\\DIR\\FILE.TXT"), "");
}

TEST_F(SimFilesTest, AnOpenWithoutWriteSharingBlocksLaterWriters) {
  sim::WriteFile("C:\\F.BIN", "data");
  HANDLE reader = Open("C:\\F.BIN", GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open("C:\\F.BIN", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Open("C:\\F.BIN", GENERIC_READ, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileA("C:\\F.BIN"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // A second reader that shares reading is fine; one that denies it is not.
  HANDLE second = Open("c:\\f.bin", GENERIC_READ, FILE_SHARE_READ);
  EXPECT_NE(second, INVALID_HANDLE_VALUE);
  CloseHandle(second);
  EXPECT_EQ(Open("C:\\F.BIN", GENERIC_READ, 0), INVALID_HANDLE_VALUE);
  CloseHandle(reader);

  HANDLE writer = Open("C:\\F.BIN", GENERIC_WRITE, FILE_SHARE_READ);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // The writer lets others read, but a reader must then let it write.
  EXPECT_EQ(Open("C:\\F.BIN", GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
  HANDLE tolerant = Open("C:\\F.BIN", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_NE(tolerant, INVALID_HANDLE_VALUE);
  CloseHandle(tolerant);
  CloseHandle(writer);
  EXPECT_TRUE(DeleteFileA("C:\\F.BIN"));
}

TEST_F(SimFilesTest, APathInUseCannotBeCreatedWrittenOrDeletedButCanBeRead) {
  sim::WriteFile("C:\\APP\\VIEWER.DLL", "old");
  sim::WriteFile("C:\\NEW.DLL", "new");
  sim::SetInUse("c:\\app\\viewer.dll");
  sim::SetInUse("C:\\APP\\NOTYET.DLL");
  EXPECT_EQ(Open("C:\\APP\\VIEWER.DLL", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Open("C:\\APP\\VIEWER.DLL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileA("C:\\APP\\VIEWER.DLL"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(CopyFileA("C:\\NEW.DLL", "C:\\APP\\VIEWER.DLL", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Open("C:\\APP\\NOTYET.DLL", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(sim::ReadFile("C:\\APP\\VIEWER.DLL"), "old");

  HANDLE h = Open("C:\\APP\\VIEWER.DLL", GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(h), "old");
  CloseHandle(h);

  sim::SetInUse("C:\\APP\\VIEWER.DLL", false);
  EXPECT_TRUE(CopyFileA("C:\\NEW.DLL", "C:\\APP\\VIEWER.DLL", FALSE));
}

TEST_F(SimFilesTest, ReadsFailOnceTheGivenBytesHaveBeenReadThroughAnyHandle) {
  sim::WriteFile("C:\\ARCHIVE", std::string(5000, 'a'));
  sim::FailReadsAfter("C:\\archive", 3000);
  std::vector<char> buffer(2048);
  DWORD n = 0;
  HANDLE first = Open("C:\\ARCHIVE", GENERIC_READ, FILE_SHARE_READ);
  EXPECT_TRUE(ReadFile(first, buffer.data(), 2048, &n, nullptr));
  EXPECT_EQ(n, 2048u);
  CloseHandle(first);
  HANDLE second = Open("C:\\ARCHIVE", GENERIC_READ, FILE_SHARE_READ);
  EXPECT_FALSE(ReadFile(second, buffer.data(), 2048, &n, nullptr));
  EXPECT_EQ(n, 952u);  // the bytes up to the limit, then the failure
  EXPECT_EQ(GetLastError(), 30u);  // ERROR_READ_FAULT
  EXPECT_FALSE(ReadFile(second, buffer.data(), 2048, &n, nullptr));
  EXPECT_EQ(n, 0u);
  CloseHandle(second);
}

TEST_F(SimFilesTest, WritesFailAfterTheGivenBytesAndTheFileKeepsWhatFitted) {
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
  EXPECT_FALSE(CopyFileA("C:\\SRC.BIN", "C:\\COPY.BIN", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_FALSE(sim::Exists("C:\\COPY.BIN"));  // no partial copy is left
}

TEST_F(SimFilesTest, ShortPathsFollowTheSystemsEightDotThreeForms) {
  sim::WriteFile("C:\\Program Files\\Quelmar\\Quelmr.Exe", "");
  sim::WriteFile("C:\\Program Files\\Quelmar\\Quelmar Settings.reg", "");
  sim::WriteFile("C:\\Program Files\\Quelmar\\index.html", "");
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
  for (const Case& c : cases) {
    char buffer[255] = {};
    const DWORD n = GetShortPathNameA(c.path, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.expected) << c.path;
    EXPECT_EQ(n, std::strlen(c.expected)) << c.path;
  }
}

TEST_F(SimFilesTest, ShortPathLeavesTheBufferAloneWhenItFails) {
  sim::WriteFile("C:\\Program Files\\Quelmar\\Quelmr.Exe", "");
  char buffer[255];
  std::strcpy(buffer, "C:\\long path stays");
  EXPECT_EQ(GetShortPathNameA("C:\\Program Files\\Quelmar\\Missing.Exe", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(buffer, "C:\\long path stays");
  // Too small: the size needed, terminator included, and the buffer untouched.
  char small[8] = "keep";
  EXPECT_EQ(GetShortPathNameA("C:\\Program Files\\Quelmar\\Quelmr.Exe", small, sizeof small),
            std::strlen("C:\\PROGRA~1\\Quelmar\\Quelmr.Exe") + 1);
  EXPECT_STREQ(small, "keep");
}

TEST_F(SimFilesTest, DelayedMovesAreRecordedAndOtherMovesHappenAtOnce) {
  sim::WriteFile("C:\\APP\\QUELMR.$$$", "new");
  sim::WriteFile("C:\\APP\\QUELMR.EXE", "old");
  EXPECT_TRUE(MoveFileExA("C:\\APP\\QUELMR.$$$", "C:\\APP\\QUELMR.EXE",
                          MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  ASSERT_EQ(sim::PendingMoves().size(), 1u);
  EXPECT_EQ(sim::PendingMoves()[0].source, "C:\\APP\\QUELMR.$$$");
  EXPECT_EQ(sim::PendingMoves()[0].target, "C:\\APP\\QUELMR.EXE");
  EXPECT_EQ(sim::ReadFile("C:\\APP\\QUELMR.EXE"), "old");

  EXPECT_FALSE(MoveFileExA("C:\\APP\\QUELMR.$$$", "C:\\APP\\QUELMR.EXE", 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExA("C:\\APP\\QUELMR.$$$", "C:\\APP\\QUELMR.EXE", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(sim::ReadFile("C:\\APP\\QUELMR.EXE"), "new");
  EXPECT_FALSE(sim::Exists("C:\\APP\\QUELMR.$$$"));
}

TEST_F(SimFilesTest, TheNinetyFiveFamilyHasNoMoveFileEx) {
  sim::Config config;
  config.ntFamily = false;
  StartWorld(config);
  EXPECT_FALSE(MoveFileExA("C:\\A", "C:\\B", MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), 120u);  // ERROR_CALL_NOT_IMPLEMENTED
  EXPECT_TRUE(sim::PendingMoves().empty());
}

TEST_F(SimFilesTest, CopyKeepsAnExistingTargetOnlyWhenAskedTo) {
  sim::WriteFile("C:\\WINDOWS\\TaskMan.Exe", "system");
  sim::WriteFile("C:\\APP\\TaskMan.Exe", "product");
  EXPECT_FALSE(CopyFileA("C:\\APP\\TaskMan.Exe", "C:\\WINDOWS\\TASKMAN.EXE", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\TaskMan.Exe"), "system");
  EXPECT_TRUE(CopyFileA("C:\\APP\\TaskMan.Exe", "C:\\WINDOWS\\TASKMAN.EXE", FALSE));
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\TaskMan.Exe"), "product");
  EXPECT_FALSE(CopyFileA("C:\\APP\\Missing.Exe", "C:\\WINDOWS\\X.EXE", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CopyFileA("C:\\APP\\TaskMan.Exe", "C:\\WINDOWS\\System32\\Drivers\\X", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(SimFilesTest, DirectoriesAreCreatedOneLevelAtATime) {
  EXPECT_FALSE(CreateDirectoryA("C:\\A\\B", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(CreateDirectoryA("C:\\A", nullptr));
  EXPECT_TRUE(CreateDirectoryA("c:\\a\\B", nullptr));
  EXPECT_EQ(GetFileAttributesA("C:\\A\\b"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(CreateDirectoryA("C:\\A", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  sim::SetUncreatable("C:\\LOCKED");
  EXPECT_FALSE(CreateDirectoryA("C:\\Locked", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetFileAttributesA("C:\\"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA("C:\\A\\B\\C\\D"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(SimFilesTest, FindListsTheFolderInNameOrderWithItsDotEntries) {
  sim::WriteFile("C:\\DIR\\b.txt", "12");
  sim::WriteFile("C:\\DIR\\A.TXT", "1");
  sim::WriteFile("C:\\DIR\\Sub\\x", "");
  auto list = [](const char* pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      names.push_back(std::string(data.cFileName) + ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "/" : ""));
    } while (FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(h);
    return names;
  };
  EXPECT_EQ(list("C:\\DIR\\*.*"), (std::vector<std::string>{"./", "../", "A.TXT", "b.txt", "Sub/"}));
  EXPECT_EQ(list("c:\\dir\\*.txt"), (std::vector<std::string>{"A.TXT", "b.txt"}));
  EXPECT_EQ(list("C:\\*"), (std::vector<std::string>{"DIR/", "WINDOWS/"}));  // a root has no dot entries
  EXPECT_TRUE(list("C:\\DIR\\*.exe").empty());
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SimFilesTest, FileHandlesSeekTruncateAndReportTheirSize) {
  HANDLE h = Open("C:\\F", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  DWORD n = 0;
  WriteFile(h, "0123456789", 10, &n, nullptr);
  EXPECT_EQ(GetFileSize(h, nullptr), 10u);
  EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 2u);
  char buffer[8] = {};
  EXPECT_TRUE(ReadFile(h, buffer, 8, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "23");
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  CloseHandle(h);
  EXPECT_EQ(sim::ReadFile("C:\\F"), "0123");

  HANDLE readOnly = Open("C:\\F", GENERIC_READ, FILE_SHARE_READ);
  EXPECT_FALSE(WriteFile(readOnly, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(readOnly);
}

TEST_F(SimFilesTest, ClosingAHandleTwiceFailsButTheProcessPseudoHandleSurvives) {
  const size_t before = sim::detail::LiveHandleCount();
  HANDLE h = Open("C:\\F", GENERIC_WRITE, 0, CREATE_ALWAYS);
  EXPECT_EQ(sim::detail::LiveHandleCount(), before + 1);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(sim::detail::LiveHandleCount(), before);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
  EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
}

TEST_F(SimFilesTest, SystemFoldersAndDrivesComeFromTheConfiguration) {
  char buffer[MAX_PATH];
  EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), 10u);
  EXPECT_STREQ(buffer, "C:\\WINDOWS");
  EXPECT_EQ(GetWindowsDirectoryA(buffer, 5), 11u);  // too small: the size needed
  EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof buffer), 12u);
  EXPECT_STREQ(buffer, "A:\\SETUP.EXE");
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
