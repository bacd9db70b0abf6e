// The shipped programs of each Windows build, SETUP.EXE and UnInstal.Exe,
// read as the PE images they are: what the system loader sees before any of
// their code runs.
//
// The libraries a program imports are loaded at its start, before it can
// restrict the DLL search; only those that the system always takes from its
// own folder may be among them. The image must also be a GUI program for its
// machine, carry its manifest and need no runtime DLL beside it.
//
// Builds: QM_WIN32_BUILD_DIR (i686, always required) and QM_WIN64_BUILD_DIR
// (x86_64, required only when QM_REQUIRE_WIN64=1), each overridable by an
// environment variable of the same name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint16_t MachineI386 = 0x14C;
constexpr uint16_t MachineAmd64 = 0x8664;
constexpr uint16_t MagicPe32 = 0x10B;
constexpr uint16_t MagicPe32Plus = 0x20B;
constexpr uint16_t SubsystemWindowsGui = 2;
constexpr uint32_t ResourceTypeManifest = 24;  // RT_MANIFEST

// Indexes into the optional header's data directories.
constexpr uint32_t DirectoryImport = 1;
constexpr uint32_t DirectoryResource = 2;
constexpr uint32_t DirectoryDelayImport = 13;

// The libraries the system takes from its own folder whoever asks.
const std::set<std::string> SystemLibraries = {"kernel32.dll", "user32.dll",   "gdi32.dll", "advapi32.dll",
                                               "shell32.dll",  "ole32.dll",    "msvcrt.dll"};
// Name stems of the compiler's runtime DLLs, which a static build never needs.
const char* const RuntimeLibraries[] = {"libstdc++", "libgcc", "libwinpthread"};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// What the tests look at in a PE image.
struct PeImage {
  uint16_t machine = 0;
  uint16_t magic = 0;
  uint16_t subsystem = 0;
  std::vector<std::string> imports;       // DLL names of the import table, as written
  std::vector<std::string> delayImports;  // and of the delay-load table
  std::vector<uint32_t> resourceTypes;    // numeric types at the resource tree's root
};

// Reads the image from its bytes; throws std::runtime_error naming what is
// malformed or out of the file's bounds.
class PeReader {
 public:
  explicit PeReader(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

  PeImage Read() {
    PeImage image;
    if (U16(0) != 0x5A4D) throw std::runtime_error("no MZ header");
    const uint32_t pe = U32(0x3C);
    if (U32(pe) != 0x00004550) throw std::runtime_error("no PE signature");
    image.machine = U16(pe + 4);
    const uint16_t sections = U16(pe + 6);
    const uint16_t optionalSize = U16(pe + 20);
    const uint32_t optional = pe + 24;
    image.magic = U16(optional);
    const bool plus = image.magic == MagicPe32Plus;
    if (!plus && image.magic != MagicPe32) throw std::runtime_error("unknown optional header magic");
    imageBase_ = plus ? U64(optional + 24) : U32(optional + 28);
    image.subsystem = U16(optional + 68);
    directoryCount_ = U32(optional + (plus ? 108 : 92));
    directories_ = optional + (plus ? 112 : 96);
    for (uint32_t i = 0; i < sections; ++i) {
      const uint32_t at = optional + optionalSize + 40 * i;
      sections_.push_back({U32(at + 8), U32(at + 12), U32(at + 16), U32(at + 20)});
    }

    if (const uint32_t table = DirectoryRva(DirectoryImport)) {
      // Descriptors of 20 bytes, the name's address at 12, ended by zeros.
      for (uint32_t at = Offset(table); U32(at + 12) != 0; at += 20) image.imports.push_back(Text(U32(at + 12)));
    }
    if (const uint32_t table = DirectoryRva(DirectoryDelayImport)) {
      // Descriptors of 32 bytes, the name at 4: an address relative to the
      // image when bit 0 of the attributes is set, else an absolute one.
      for (uint32_t at = Offset(table); U32(at + 4) != 0; at += 32) {
        const uint64_t name = U32(at + 4);
        image.delayImports.push_back(Text(static_cast<uint32_t>((U32(at) & 1) ? name : name - imageBase_)));
      }
    }
    if (const uint32_t root = DirectoryRva(DirectoryResource)) {
      const uint32_t at = Offset(root);
      const uint32_t named = U16(at + 12), numbered = U16(at + 14);
      for (uint32_t i = named; i < named + numbered; ++i) image.resourceTypes.push_back(U32(at + 16 + 8 * i));
    }
    return image;
  }

 private:
  struct Section {
    uint32_t virtualSize, virtualAddress, rawSize, rawOffset;
  };

  uint64_t Get(uint64_t at, int size) const {
    if (at + size > bytes_.size()) throw std::runtime_error("read beyond the end of the file at " + std::to_string(at));
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes_[at + i];
    return value;
  }
  uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(Get(at, 2)); }
  uint32_t U32(uint64_t at) const { return static_cast<uint32_t>(Get(at, 4)); }
  uint64_t U64(uint64_t at) const { return Get(at, 8); }

  // The address of a data directory, 0 when the image has none.
  uint32_t DirectoryRva(uint32_t index) const {
    if (index >= directoryCount_) return 0;
    return U32(directories_ + 8 * index);
  }

  // The file offset of an address relative to the image.
  uint32_t Offset(uint32_t rva) const {
    for (const Section& s : sections_) {
      if (rva >= s.virtualAddress && rva - s.virtualAddress < std::max(s.virtualSize, s.rawSize)) {
        if (rva - s.virtualAddress >= s.rawSize) break;  // in the zero-filled tail: not in the file
        return s.rawOffset + (rva - s.virtualAddress);
      }
    }
    throw std::runtime_error("address " + std::to_string(rva) + " is in no section's file data");
  }

  std::string Text(uint32_t rva) const {
    std::string text;
    for (uint32_t at = Offset(rva); Get(at, 1) != 0; ++at) text += static_cast<char>(bytes_[at]);
    return text;
  }

  std::vector<unsigned char> bytes_;
  std::vector<Section> sections_;
  uint64_t imageBase_ = 0;
  uint32_t directoryCount_ = 0;
  uint32_t directories_ = 0;
};

struct Build {
  const char* name;
  const char* folderVariable;   // environment variable that overrides the folder
  const char* folder;           // the build's own setting
  const char* requireVariable;  // the build is required only when this is "1"; nullptr: always
  uint16_t machine, magic;
};

const Build Builds[] = {
    {"i686", "QM_WIN32_BUILD_DIR", QM_WIN32_BUILD_DIR, nullptr, MachineI386, MagicPe32},
    {"x86_64", "QM_WIN64_BUILD_DIR", QM_WIN64_BUILD_DIR, "QM_REQUIRE_WIN64", MachineAmd64, MagicPe32Plus},
};

void PrintTo(const Build& build, std::ostream* out) { *out << build.name; }

// The programs each build ships.
const char* const Programs[] = {"SETUP.EXE", "UnInstal.Exe"};

class PeImageTest : public ::testing::TestWithParam<std::tuple<Build, const char*>> {
 protected:
  void SetUp() override {
    const Build& build = std::get<0>(GetParam());
    const char* override = std::getenv(build.folderVariable);
    const fs::path exe = fs::path(override && *override ? override : build.folder) / std::get<1>(GetParam());
    const char* require = build.requireVariable ? std::getenv(build.requireVariable) : nullptr;
    const bool required = build.requireVariable == nullptr || (require && std::string(require) == "1");
    if (!fs::is_regular_file(exe)) {
      if (required) FAIL() << exe << " is missing: build the " << build.name << " Windows preset first";
      GTEST_SKIP() << exe << " is missing (set " << build.requireVariable << "=1 to require it)";
    }
    std::ifstream in(exe, std::ios::binary);
    try {
      image_ = PeReader({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}).Read();
    } catch (const std::runtime_error& e) {
      FAIL() << exe << " is no PE image: " << e.what();
    }
  }

  // Every DLL the loader binds at start or on first use, in lower case.
  std::vector<std::string> AllImports() const {
    std::vector<std::string> names;
    for (const auto* list : {&image_.imports, &image_.delayImports})
      for (const std::string& name : *list) names.push_back(Lower(name));
    return names;
  }

  PeImage image_;
};

TEST_P(PeImageTest, ImportsOnlyLibrariesTheSystemTakesFromItsOwnFolder) {
  const std::vector<std::string> imports = AllImports();
  EXPECT_NE(std::find(imports.begin(), imports.end(), "kernel32.dll"), imports.end())
      << "no kernel32.dll among the imports: the table was not read";
  for (const std::string& name : imports)
    EXPECT_TRUE(SystemLibraries.count(name) == 1) << "imports " << name << ", which may be found beside the program";
}

// The shell and COM bring further libraries with them when they load; bound
// at start, those would be searched for beside the program before it can
// restrict the search. They are bound on first use instead.
TEST_P(PeImageTest, BindsTheShellAndComOnFirstUseNotAtStart) {
  for (const std::string& name : image_.imports)
    for (const char* late : {"shell32.dll", "ole32.dll"})
      EXPECT_NE(Lower(name), late) << "imports " << name << " at start";
}

TEST_P(PeImageTest, ImportsNoRuntimeLibraryOfTheCompiler) {
  for (const std::string& name : AllImports())
    for (const char* runtime : RuntimeLibraries)
      EXPECT_FALSE(name.rfind(runtime, 0) == 0) << "imports " << name << ": the runtime is not linked statically";
}

TEST_P(PeImageTest, IsAWindowsGuiProgramForItsMachine) {
  EXPECT_EQ(image_.magic, std::get<0>(GetParam()).magic);
  EXPECT_EQ(image_.machine, std::get<0>(GetParam()).machine);
  EXPECT_EQ(image_.subsystem, SubsystemWindowsGui);
}

TEST_P(PeImageTest, CarriesItsManifest) {
  EXPECT_NE(std::find(image_.resourceTypes.begin(), image_.resourceTypes.end(), ResourceTypeManifest),
            image_.resourceTypes.end());
}

INSTANTIATE_TEST_SUITE_P(Builds, PeImageTest,
                         ::testing::Combine(::testing::ValuesIn(Builds), ::testing::ValuesIn(Programs)),
                         [](const ::testing::TestParamInfo<std::tuple<Build, const char*>>& info) {
                           std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
