// What the system and Explorer read from SETUP.EXE and UnInstal.Exe before
// either runs, read back under Wine from the built files by filefacts.exe:
// the version resource (the product's identity from its one place), the
// icon in three sizes, each drawn as the icon file it was built from, and
// the manifest with administrator rights, the supported Windows versions
// and DPI awareness.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "setup/product_identity.h"
#include "tests/wine/wine_harness.h"

namespace {

struct Program {
  const char* file;
  const char* description;
  const char* internalName;
};

// Shown as its program's internal name in the test list and in failure messages.
void PrintTo(const Program& c, std::ostream* os) { *os << c.internalName; }

const Program Programs[] = {
    {"SETUP.EXE", QM_PRODUCT_NAME " Setup", "SETUP"},
    {"UnInstal.Exe", QM_PRODUCT_NAME " Uninstaller", "UnInstal"},
};

class FileFactsWine : public WineTest, public ::testing::WithParamInterface<Program> {};

TEST_P(FileFactsWine, CarryTheirVersionIconAndManifest) {
  const Program& program = GetParam();
  const std::string tool = StageTool("filefacts.exe");
  const std::string file = StageTool(program.file);
  std::ifstream icon(QM_IconFile, std::ios::binary);
  WriteInPrefix("C:\\icon.ico", std::string(std::istreambuf_iterator<char>(icon), std::istreambuf_iterator<char>()));
  const CommandResult result = Wine({tool, file, "C:\\icon.ico"});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  std::vector<std::string> lines;
  for (size_t at = 0; at < result.out.size();) {
    size_t end = result.out.find('\n', at);
    if (end == std::string::npos) end = result.out.size();
    lines.push_back(Trim(result.out.substr(at, end - at)));
    at = end + 1;
  }
  const auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  for (const std::string& line : {
           std::string("version=") + QM_VERSION_TEXT,
           std::string("product=") + QM_VERSION_TEXT,
           std::string("CompanyName=") + QM_PUBLISHER,
           std::string("FileDescription=") + program.description,
           std::string("FileVersion=") + QM_VERSION_TEXT,
           std::string("InternalName=") + program.internalName,
           std::string("LegalCopyright=") + QM_COPYRIGHT,
           std::string("OriginalFilename=") + program.file,
           std::string("ProductName=") + QM_PRODUCT_NAME,
           std::string("ProductVersion=") + QM_VERSION_TEXT,
           std::string("icon=16x16x32 32x32x32 48x48x32"),
           std::string("drawn=16x16:same"),
           std::string("drawn=32x32:same"),
           std::string("drawn=48x48:same"),
           std::string("manifest=<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"),
           std::string("manifest=<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true"
                       "</dpiAware>"),
       }) {
    EXPECT_TRUE(has(line)) << "no line " << line << " in\n" << result.out;
  }
  // Vista, 7, 8, 8.1, and 10 with 11.
  for (const char* id : {"e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                         "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                         "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {
    EXPECT_NE(result.out.find(std::string("<supportedOS Id=\"{") + id + "}\"/>"), std::string::npos)
        << "no supported Windows " << id << " in\n" << result.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, FileFactsWine, ::testing::ValuesIn(Programs),
                         [](const ::testing::TestParamInfo<Program>& info) {
                           return std::string(info.param.internalName);
                         });

}  // namespace
