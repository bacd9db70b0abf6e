// The product description's reader (cmake/product.cmake), run alone as the
// configuration runs it: the build's own description passes and gives the
// settings record its values; a description with one line spoilt is
// refused, naming the line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "case_name.h"
#include "format/catalog_format.h"
#include "setup/config.h"

namespace {

std::vector<std::string> BuildDescriptionLines() {
  std::ifstream in(QM_PRODUCT_FILE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The 1-based number of the line that sets `key`; 0 when none does.
size_t LineOf(const std::vector<std::string>& lines, const std::string& key) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(key + "=", 0) == 0) return i + 1;
  return 0;
}

struct ReaderRun {
  int status;
  std::string output;  // stdout and stderr, every run of blanks made one space
  std::string header;  // the macros it wrote; empty when it wrote none
};

// Writes `lines` beside the build's description (its files are found
// relative to it) and runs the reader on it.
ReaderRun RunReader(const std::vector<std::string>& lines) {
  const std::string file = std::string(QM_PRODUCT_FILE) + ".test-" + std::to_string(::getpid());
  {
    std::ofstream out(file);
    for (const auto& line : lines) out << line << "\n";
  }
  // A folder of its own for what it writes: the reader runs of other test
  // processes write the same file names.
  const std::string generated = ::testing::TempDir() + "qm-product-reader-" + std::to_string(::getpid());
  std::filesystem::create_directories(generated);
  const std::string command = std::string("\"") + QM_CMAKE_COMMAND + "\" -DQM_PRODUCT=\"" + file +
                              "\" -DQM_GENERATED_DIR=\"" + generated + "\" -P \"" + QM_SOURCE_DIR +
                              "/cmake/product.cmake\" 2>&1";
  ReaderRun run{0, ""};
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  run.status = pipe ? pclose(pipe) : -1;
  // CMake wraps its messages: every run of spaces and line ends becomes one space.
  std::string joined;
  for (const char ch : run.output) {
    const bool blank = ch == ' ' || ch == '\n';
    if (!blank) joined += ch;
    else if (!joined.empty() && joined.back() != ' ') joined += ' ';
  }
  run.output = joined;
  std::ifstream header(generated + "/qm_product.h");
  run.header.assign(std::istreambuf_iterator<char>(header), std::istreambuf_iterator<char>());
  std::remove(file.c_str());
  std::filesystem::remove_all(generated);
  return run;
}

TEST(ProductDescriptionTest, TheBuildsDescriptionIsTaken) {
  const auto run = RunReader(BuildDescriptionLines());
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST(ProductDescriptionTest, ItsNamesAreFileNamesTheCatalogueTakes) {
  const SetupConfigRecord c = InitialSetupConfig();
  for (const std::string& name : {c.MainExeName, c.FirstVolumeName, c.ArchiveName}) {
    EXPECT_EQ(CatalogNameFault(name), "") << name;
    EXPECT_LE(name.size(), 49u) << name;
  }
}

struct Spoilt {
  const char* what;
  const char* key;   // the line that is changed
  const char* line;  // its new text; nullptr drops the key (a comment takes its place)
  const char* said;  // what the refusal says after "file:line: ", or the whole of it for a missing key
  const char* name;  // the file name refused, which the catalogue's rule refuses too; nullptr if none
};

class ProductDescriptionRefusalTest : public ::testing::TestWithParam<Spoilt> {};

TEST_P(ProductDescriptionRefusalTest, IsRefusedNamingTheLine) {
  const Spoilt& c = GetParam();
  auto lines = BuildDescriptionLines();
  const size_t at = LineOf(lines, c.key);
  ASSERT_NE(at, 0u) << c.key;
  lines[at - 1] = c.line ? c.line : "#";
  const auto run = RunReader(lines);
  EXPECT_NE(run.status, 0);
  const std::string expected = c.line ? ":" + std::to_string(at) + ": " + c.said : c.said;
  EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
  if (c.name) {
    EXPECT_NE(CatalogNameFault(c.name), "") << c.name;
  }
}

const Spoilt SpoiltCases[] = {
    {"missing key", "ArchiveName", nullptr, "the key ArchiveName is missing", nullptr},
    {"unknown key", "ArchiveName", "ArchiveFile=Quelmar._BV", "unknown key ArchiveFile", nullptr},
    {"repeated key", "ArchiveName", "MainExeName=Quelmr.Exe", "MainExeName given a second time", nullptr},
    {"no equals sign", "ArchiveName", "ArchiveName Quelmar._BV", "not a Key=Value line", nullptr},
    {"name with a colon", "MainExeName", "MainExeName=Main:Exe.Exe", "MainExeName: the file name contains", "Main:Exe.Exe"},
    {"name ending in a dot", "DriverName", "DriverName=CTRLQM.", "DriverName: the file name ends in a dot", "CTRLQM."},
    {"device name", "TaskManagerName", "TaskManagerName=Aux.Exe", "TaskManagerName: AUX is a reserved device name", "Aux.Exe"},
    {"empty name", "FirstVolumeName", "FirstVolumeName=", "FirstVolumeName: the file name is empty", ""},
    {"name over 49 characters", "ArchiveName", "ArchiveName=ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFG.BV",
     "ArchiveName: the file name is longer than 49 characters", nullptr},
    {"text over its limit", "TitleText", "TitleText=" "\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n" "\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n"
     "\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n" "\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n" "\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n"
     "\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n" "\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n" "\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n"
     "\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n" "\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n" "\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n"
     "\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n" "\\n\\n\\n\\n\\n\\n\\n\\n",
     "TitleText is longer than 255 characters", nullptr},
    {"colour not 0x00BBGGRR", "TitleColor", "TitleColor=yellow", "TitleColor: not a colour", nullptr},
    {"seven disks", "DiskCount", "DiskCount=7", "DiskCount: not a number of disks from 1 to 6", nullptr},
    {"logo that is not there", "LogoBitmap", "LogoBitmap=no-such-logo.bmp", "LogoBitmap: ", nullptr},
    {"destination naming no folder", "DefaultDestination", "DefaultDestination=C:\\",
     "DefaultDestination names no folder of its own", nullptr},
    {"destination climbing out of Program Files", "DefaultDestination",
     "DefaultDestination=C:\\Program Files\\..\\Windows", "DefaultDestination: the folder .. names no folder", nullptr},
    {"destination ending in a dot folder", "DefaultDestination", "DefaultDestination=C:\\Program Files\\Maker\\.",
     "DefaultDestination: the folder . names no folder", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProductDescriptionRefusalTest, ::testing::ValuesIn(SpoiltCases), NamedByWhat());

// The configuration checks a file name by a copy of the catalogue's rule
// (CatalogNameFault): for each name the two agree, taking it or refusing it.
struct NameCase {
  const char* what;
  const char* name;
};

const NameCase NameCases[] = {
    {"a plain name", "Quelmr.Exe"},
    {"a blank inside", "A B.TXT"},
    {"a device name's stem longer", "NULL.TXT"},
    {"a port number of two digits", "COM10.SYS"},
    {"a port name without a number", "LPT.DAT"},
    {"dots inside", "A..B"},
    {"a device name before a blank", "AUX .TXT"},
    {"a port with a superscript digit", "LPT\xB9.DAT"},
    {"a port with a superscript two", "com\xB2"},
    {"a console device", "CONOUT$.LOG"},
    {"a device name in lower case", "nul"},
    {"a tab", "A\tB.SYS"},
    {"a trailing space", "DRIVER.SYS "},
    {"a trailing dot", "DRIVER."},
    {"a bar", "A|B.SYS"},
};

class ProductDescriptionNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProductDescriptionNameTest, IsTakenExactlyWhenTheCatalogueTakesIt) {
  const std::string name = GetParam().name;
  auto lines = BuildDescriptionLines();
  const size_t at = LineOf(lines, "DriverName");
  ASSERT_NE(at, 0u);
  lines[at - 1] = "DriverName=" + name;
  const auto run = RunReader(lines);
  EXPECT_EQ(run.status == 0, CatalogNameFault(name).empty())
      << "the catalogue says '" << CatalogNameFault(name) << "', the configuration: " << run.output;
}

INSTANTIATE_TEST_SUITE_P(Names, ProductDescriptionNameTest, ::testing::ValuesIn(NameCases), NamedByWhat());

// The folders the installer proposes under the system's Program Files
// (QM_DefaultDestinationFolder) for a DefaultDestination.
struct DestinationCase {
  const char* what;
  const char* value;   // DefaultDestination
  const char* folder;  // what goes under Program Files
};

const DestinationCase DestinationCases[] = {
    {"one folder under Program Files", "C:\\Program Files\\Toolbox", "Toolbox"},
    {"a maker's folder above the product's", "C:\\Program Files\\Maker\\Toolbox", "Maker\\Toolbox"},
    {"another drive and letter case", "d:\\PROGRAM files\\Maker\\Toolbox", "Maker\\Toolbox"},
    {"doubled and trailing backslashes", "C:\\Program Files\\\\Maker\\\\Toolbox\\", "Maker\\Toolbox"},
    {"a folder elsewhere gives its last folder", "C:\\Apps\\Maker\\Toolbox", "Toolbox"},
    {"a name that only begins alike", "C:\\Program Files Old\\Maker\\Toolbox", "Toolbox"},
    {"a drive-relative folder", "C:Toolbox", "Toolbox"},
    {"a folder named like a placeholder", "C:\\Program Files\\<qm-backslash>\\Toolbox", "<qm-backslash>\\Toolbox"},
};

class ProductDescriptionDestinationTest : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(ProductDescriptionDestinationTest, KeepsTheFoldersBelowProgramFiles) {
  const DestinationCase& c = GetParam();
  auto lines = BuildDescriptionLines();
  const size_t at = LineOf(lines, "DefaultDestination");
  ASSERT_NE(at, 0u);
  lines[at - 1] = std::string("DefaultDestination=") + c.value;
  const auto run = RunReader(lines);
  ASSERT_EQ(run.status, 0) << run.output;
  std::string literal;
  for (const char* p = c.folder; *p; ++p) literal += *p == '\\' ? "\\\\" : std::string(1, *p);
  EXPECT_NE(run.header.find("#define QM_DefaultDestinationFolder \"" + literal + "\"\n"), std::string::npos)
      << run.header;
}

INSTANTIATE_TEST_SUITE_P(Values, ProductDescriptionDestinationTest, ::testing::ValuesIn(DestinationCases),
                         NamedByWhat());

// A text's escapes as the macro's C literal spells them: \n a line break
// (CR LF), \xNN an octal byte, \\ a backslash; anything else as it is.
struct TextCase {
  const char* what;
  const char* value;    // TitleText in the description
  const char* literal;  // between the quotes of QM_TitleText
};

const TextCase TextCases[] = {
    {"a line break", R"(One\nTwo)", R"(One\r\nTwo)"},
    {"a byte in hex", R"(\x41\xe9)", R"(\101\351)"},
    {"a backslash before an n", R"(One\\nTwo)", R"(One\\nTwo)"},
    {"a backslash ending the line", R"(One\\)", R"(One\\)"},
    {"a quote", R"(Say "hi")", R"(Say \"hi\")"},
    {"a semicolon", "One;Two", "One;Two"},
    {"text named like a placeholder", R"(<qm-backslash>\\<qm-backslash>)", R"(<qm-backslash>\\<qm-backslash>)"},
};

class ProductDescriptionTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ProductDescriptionTextTest, BecomesTheLiteralOfItsEscapes) {
  const TextCase& c = GetParam();
  auto lines = BuildDescriptionLines();
  const size_t at = LineOf(lines, "TitleText");
  ASSERT_NE(at, 0u);
  lines[at - 1] = std::string("TitleText=") + c.value;
  const auto run = RunReader(lines);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.header.find(std::string("#define QM_TitleText \"") + c.literal + "\"\n"), std::string::npos)
      << run.header;
}

INSTANTIATE_TEST_SUITE_P(Values, ProductDescriptionTextTest, ::testing::ValuesIn(TextCases), NamedByWhat());

}  // namespace
