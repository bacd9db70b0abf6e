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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "format/product_record.h"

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
  // Import or delay-load slots that point nowhere, each as "dll: what is wrong".
  std::vector<std::string> brokenSlots;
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
    image.magic = magic_ = U16(optional);
    if (!Plus() && image.magic != MagicPe32) throw std::runtime_error("unknown optional header magic");
    imageBase_ = Plus() ? U64(optional + 24) : U32(optional + 28);
    image.subsystem = U16(optional + 68);
    directoryCount_ = U32(optional + (Plus() ? 108 : 92));
    directories_ = optional + (Plus() ? 112 : 96);
    for (uint32_t i = 0; i < sections; ++i) {
      const uint32_t at = optional + optionalSize + 40 * i;
      sections_.push_back({U32(at + 8), U32(at + 12), U32(at + 16), U32(at + 20), U32(at + 36)});
    }

    if (const uint32_t table = DirectoryRva(DirectoryImport)) {
      // Descriptors of 20 bytes: the lookup table's address at 0 (0 when the
      // binding table at 16 serves as both), the name's address at 12; ended
      // by zeros. Each table entry names a function: by ordinal (top bit set)
      // or by the address of its hint and name.
      for (uint32_t at = Offset(table); U32(at + 12) != 0; at += 20) {
        const std::string dll = Text(U32(at + 12));
        image.imports.push_back(dll);
        const uint32_t lookup = U32(at) != 0 ? U32(at) : U32(at + 16);
        bindingTables_.push_back({U32(at + 16), SlotCount(U32(at + 16))});
        CheckSlots(dll, lookup, [this](uint64_t entry) { return IsOrdinal(entry) || HoldsText(entry + 2); },
                   "names no function", image.brokenSlots);
      }
    }
    if (const uint32_t table = DirectoryRva(DirectoryDelayImport)) {
      // Descriptors of 32 bytes: the attributes at 0 (bit 0: the addresses
      // are relative to the image, else absolute), the name at 4, the binding
      // table at 12 and the name table at 16. Until its first call, each slot
      // of the binding table holds the address of the stub that binds it.
      for (uint32_t at = Offset(table); U32(at + 4) != 0; at += 32) {
        const bool relative = (U32(at) & 1) != 0;
        const auto rva = [&](uint64_t address) {
          return static_cast<uint32_t>(relative ? address : address - imageBase_);
        };
        const std::string dll = Text(rva(U32(at + 4)));
        image.delayImports.push_back(dll);
        CheckSlots(dll, rva(U32(at + 12)), [&](uint64_t slot) { return slot != 0 && InImage(rva(slot)); },
                   "binds to no stub", image.brokenSlots);
      }
    }
    if (const uint32_t table = DirectoryRva(DirectoryImport)) CheckCodeReferences(table, image.brokenSlots);
    if (const uint32_t root = DirectoryRva(DirectoryResource)) {
      const uint32_t at = Offset(root);
      const uint32_t named = U16(at + 12), numbered = U16(at + 14);
      for (uint32_t i = named; i < named + numbered; ++i) image.resourceTypes.push_back(U32(at + 16 + 8 * i));
    }
    return image;
  }

 private:
  struct Section {
    uint32_t virtualSize, virtualAddress, rawSize, rawOffset, characteristics;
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

  bool Plus() const { return magic_ == MagicPe32Plus; }
  bool IsOrdinal(uint64_t entry) const { return (entry >> (Plus() ? 63 : 31)) != 0; }
  bool InImage(uint32_t rva) const {
    for (const Section& s : sections_)
      if (rva >= s.virtualAddress && rva - s.virtualAddress < std::max(s.virtualSize, s.rawSize)) return true;
    return false;
  }
  bool HoldsText(uint64_t rva) const {
    try {
      return !Text(static_cast<uint32_t>(rva)).empty();
    } catch (const std::runtime_error&) {
      return false;
    }
  }

  const Section* SectionOf(uint32_t rva) const {
    for (const Section& s : sections_)
      if (rva >= s.virtualAddress && rva - s.virtualAddress < std::max(s.virtualSize, s.rawSize)) return &s;
    return nullptr;
  }

  uint32_t SlotCount(uint32_t rva) const {
    const int size = Plus() ? 8 : 4;
    uint32_t count = 0;
    for (uint32_t at = Offset(rva); Get(at, size) != 0; at += size) ++count;
    return count;
  }

  // Every slot the code reads through an absolute address (i686: call or jmp
  // through [address], mov eax or another register from [address]) or an
  // address relative to the next instruction (x86_64: the same with
  // RIP-relative operands) that lies in the section of the import table
  // must be a slot of one of the binding tables: anything else there is a
  // slot the loader never fills. Adds "code at X reads slot Y, which no
  // import binds" for each.
  void CheckCodeReferences(uint32_t importTable, std::vector<std::string>& broken) const {
    const Section* imports = SectionOf(importTable);
    if (imports == nullptr) return;
    const uint64_t low = imports->virtualAddress, high = low + std::max(imports->virtualSize, imports->rawSize);
    const int size = Plus() ? 8 : 4;
    const auto bound = [&](uint64_t rva) {
      for (const auto& [first, count] : bindingTables_)
        if (rva >= first && rva < first + uint64_t{count} * size && (rva - first) % size == 0) return true;
      return false;
    };
    constexpr uint32_t Executable = 0x20000000;  // IMAGE_SCN_MEM_EXECUTE
    for (const Section& code : sections_) {
      if ((code.characteristics & Executable) == 0) continue;
      const uint32_t length = std::min(code.virtualSize, code.rawSize);
      for (uint32_t i = 0; i + 6 <= length; ++i) {
        const uint32_t at = code.rawOffset + i;
        const unsigned char op = bytes_[at], modrm = bytes_[at + 1];
        // FF /2 and FF /4 (call, jmp) and 8B /r (mov) with a disp32-only
        // operand (mod 00, r/m 101); A1 (mov eax, moffs32) on i686.
        const bool memoryOperand = (op == 0xFF && (modrm == 0x15 || modrm == 0x25)) ||
                                   (op == 0x8B && (modrm & 0xC7) == 0x05);
        uint64_t target = 0;
        uint32_t operandEnd = 0;
        if (memoryOperand) {
          operandEnd = i + 6;
          target = U32(at + 2);
        } else if (op == 0xA1 && !Plus()) {
          operandEnd = i + 5;
          target = U32(at + 1);
        } else {
          continue;
        }
        const uint64_t rva = Plus() ? code.virtualAddress + operandEnd + static_cast<int32_t>(target)
                                    : target - imageBase_;
        if (rva < low || rva >= high || bound(rva)) continue;
        char text[96];
        std::snprintf(text, sizeof text, "code at 0x%X reads slot 0x%llX, which no import binds",
                      code.virtualAddress + i, static_cast<unsigned long long>(rva));
        broken.push_back(text);
      }
    }
  }

  // Reads the table of pointer-sized slots at `rva` up to its zero entry and
  // adds "dll: slot N <problem>" for each slot `sound` refuses, and
  // "dll: no slots" for an empty table.
  template <class Sound>
  void CheckSlots(const std::string& dll, uint32_t rva, Sound sound, const char* problem,
                  std::vector<std::string>& broken) const {
    const int size = Plus() ? 8 : 4;
    uint32_t count = 0;
    for (uint32_t at = Offset(rva);; at += size, ++count) {
      const uint64_t slot = Get(at, size);
      if (slot == 0) break;
      if (!sound(slot)) broken.push_back(dll + ": slot " + std::to_string(count) + " " + problem);
    }
    if (count == 0) broken.push_back(dll + ": no slots");
  }

  std::string Text(uint32_t rva) const {
    std::string text;
    for (uint32_t at = Offset(rva); Get(at, 1) != 0; ++at) text += static_cast<char>(bytes_[at]);
    return text;
  }

  std::vector<unsigned char> bytes_;
  std::vector<Section> sections_;
  std::vector<std::pair<uint32_t, uint32_t>> bindingTables_;  // first slot's address, slot count
  uint16_t magic_ = 0;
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
const std::string Programs[] = {"SETUP.EXE", "UnInstal.Exe"};

class PeImageTest : public ::testing::TestWithParam<std::tuple<Build, std::string>> {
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
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    folder_ = exe.parent_path();
    try {
      image_ = PeReader(bytes_).Read();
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

  std::vector<uint8_t> bytes_;
  fs::path folder_;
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

// A slot that points nowhere crashes the program at its first call through
// it; a toolchain's delay-load library has been seen to leave the slots the
// code calls through outside every import table, holding zero.
TEST_P(PeImageTest, EverySlotTheCodeCallsThroughIsBoundToAFunction) {
  EXPECT_FALSE(image_.imports.empty()) << "no import table was read";
  for (const std::string& broken : image_.brokenSlots) ADD_FAILURE() << broken;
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

// The product record the tools read names the product the Windows build was
// configured for: the record its configuration wrote.
TEST_P(PeImageTest, CarriesTheProductRecordOfItsBuild) {
  const ProductRecordRead read = ReadProductRecord(bytes_.size(), MemoryReader(bytes_.data(), bytes_.size()));
  ASSERT_TRUE(read.ok) << read.reason;
  std::ifstream in(folder_ / "generated" / "product_record.txt", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(ProductRecordText(read.names), written);
}

INSTANTIATE_TEST_SUITE_P(Builds, PeImageTest,
                         ::testing::Combine(::testing::ValuesIn(Builds), ::testing::ValuesIn(Programs)),
                         [](const ::testing::TestParamInfo<std::tuple<Build, std::string>>& info) {
                           std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
