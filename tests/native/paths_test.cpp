#include "setup/paths.h"

#include <gtest/gtest.h>

TEST(JoinPath, AddsOneBackslashOnlyWhenNeeded) {
  struct Case { const char* dir; const char* name; const char* joined; };
  // An empty dir gets no backslash, so the name stays relative, while a bare "C:" does get one and
  // becomes the drive's root.
  const Case cases[] = {
      {"", "Quelmr.Exe", "Quelmr.Exe"},
      {"C:\\APPS", "Quelmr.Exe", "C:\\APPS\\Quelmr.Exe"},
      {"C:\\APPS\\", "Quelmr.Exe", "C:\\APPS\\Quelmr.Exe"},
      {"C:", "X", "C:\\X"},
      {"C:\\APPS\\", "\\X", "C:\\APPS\\\\X"},  // name is used unchanged
      {"D:\\", "", "D:\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.dir, c.name), c.joined) << c.dir << " + " << c.name;
}

TEST(Extension, IsTheTailFromTheLastDotUnlessAPathSeparatorFollows) {
  struct Case { const char* name; const char* ext; const char* changed; };
  // A colon ends the search like a backslash, so "A.B:C" has no extension and the new one is
  // appended. A final dot is itself an extension and is replaced: "NAME." gives "NAME.$$$", with
  // one dot.
  const Case cases[] = {
      {"Quelmr.Exe", ".Exe", "Quelmr.$$$"},
      {"Quelmr.001", ".001", "Quelmr.$$$"},
      {"ARCHIVE", "", "ARCHIVE.$$$"},
      {"C:\\A.DIR\\FILE", "", "C:\\A.DIR\\FILE.$$$"},
      {"A.B:C", "", "A.B:C.$$$"},
      {"NAME.", ".", "NAME.$$$"},
      {"A.TAR.GZ", ".GZ", "A.TAR.$$$"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractExtension(c.name), c.ext) << c.name;
    EXPECT_EQ(ChangeExtension(c.name, ".$$$"), c.changed) << c.name;
  }
}

TEST(UpperCase, MapsOnlyTheLettersAToZ) {
  EXPECT_EQ(UpperCase("Quelmr.Exe"), "QUELMR.EXE");
  // Bytes above 0x7F must pass through unchanged.
  EXPECT_EQ(UpperCase("a-z\xe4\xe9!1"), "A-Z\xe4\xe9!1");
}

TEST(ExtractFilePath, KeepsEverythingUpToTheLastBackslashOrColon) {
  EXPECT_EQ(ExtractFilePath("A:\\SETUP.EXE"), "A:\\");
  EXPECT_EQ(ExtractFilePath("C:\\DIST\\DISK1\\SETUP.EXE"), "C:\\DIST\\DISK1\\");
  EXPECT_EQ(ExtractFilePath("D:SETUP.EXE"), "D:");
  EXPECT_EQ(ExtractFilePath("SETUP.EXE"), "");
}

TEST(FolderOf, IsTheFolderWithoutItsBackslashButARootKeepsIt) {
  struct Case { const char* path; const char* withoutBackslash; const char* folder; };
  const Case cases[] = {
      {"C:\\Q\\", "C:\\Q", "C:\\Q"},
      {"C:\\Q\\\\", "C:\\Q", "C:\\Q"},
      {"C:\\Q\\A.EXE", "C:\\Q\\A.EXE", "C:\\Q"},
      {"C:\\", "C:\\", "C:\\"},
      {"\\", "\\", "\\"},
      {"A.EXE", "A.EXE", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutTrailingBackslash(c.path), c.withoutBackslash) << c.path;
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
  }
}

TEST(DriveOf, IsTheLetterWithItsColonOrTheServerAndShare) {
  struct Case { const char* path; const char* drive; };
  const Case cases[] = {
      {"c:\\Program Files\\Quelmar", "C:"}, {"D:", "D:"}, {"e:relative", "E:"},
      {"\\\\server\\Share\\dir\\file", "\\\\SERVER\\SHARE"}, {"\\\\server\\share", "\\\\SERVER\\SHARE"},
      {"\\dir", ""}, {"WinInit.Ini", ""}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DriveOf(c.path), c.drive) << c.path;
}
