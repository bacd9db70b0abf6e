#include "tools/mkdist/packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "lzh/lzhuf.h"
#include "package/catalog.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Pattern(size_t size, uint32_t seed, bool compressible) {
  std::mt19937 engine(seed);
  Bytes out(size);
  for (size_t k = 0; k < size; ++k) {
    out[k] = compressible ? static_cast<uint8_t>("Quelmar! desktop shell. "[(k + engine() % 3) % 24])
                          : static_cast<uint8_t>(engine() >> 24);
  }
  return out;
}

class MkdistTest : public ::testing::Test {
 public:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qm_mkdist_test_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "product");
    Bytes installer = Pattern(3000, 1, false);
    installer[0] = 'M';
    installer[1] = 'Z';
    WriteAll(root_ / "SETUP.EXE", installer);
    Bytes main = Pattern(20000, 2, false);
    main[0] = 'M';
    main[1] = 'Z';
    WriteAll(Product() / "Quelmr.Exe", main);
    WriteAll(Product() / "README.TXT", Pattern(40000, 3, true));
    WriteAll(Product() / "ctrlqm.sys", Pattern(5000, 4, false));
    WriteAll(Product() / "QUELMAR!$$$.EXE", Pattern(7000, 5, false));
    WriteAll(Product() / "EMPTY.DTP", {});
    WriteAll(Product() / "Quelmr.Reg", Pattern(300, 6, true));
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path Product() const { return root_ / "product"; }
  fs::path Dist() const { return root_ / "dist"; }

  packer::BuildOptions Options(int disks = 5) const {
    packer::BuildOptions options;
    options.installer = root_ / "SETUP.EXE";
    options.product = Product();
    options.output = Dist();
    options.disks = disks;
    return options;
  }

  // Nothing but the inputs is left in the work folder.
  void ExpectNothingWritten() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"SETUP.EXE", "product"}));
  }

  fs::path root_;
};

TEST_F(MkdistTest, BuildsFiveDisksThatTheInstallersReaderAndDecoderAccept) {
  const packer::Summary summary = packer::Build(Options());
  for (int k = 1; k <= 5; ++k) {
    EXPECT_TRUE(fs::is_regular_file(Dist() / ("disk" + std::to_string(k)) / ("Quelmr.00" + std::to_string(k)))) << k;
  }
  EXPECT_FALSE(fs::exists(Dist() / "disk6"));

  // SETUP.EXE is the installer unchanged, then the catalogue.
  const Bytes setup = ReadAll(Dist() / "disk1" / "SETUP.EXE");
  const Bytes installer = ReadAll(root_ / "SETUP.EXE");
  ASSERT_EQ(setup.size(), installer.size() + 5 * 58 + 6);
  EXPECT_TRUE(std::equal(installer.begin(), installer.end(), setup.begin()));
  ASSERT_TRUE(ParseCatalogBytes(setup.data(), setup.size()).Ok());
  std::vector<std::string> names;
  for (const CatalogEntry* e = FileCatalog.head; e != nullptr; e = e->next) names.push_back(EntryName(*e));
  // Ascending order of the upper-cased names; the main executable is not catalogued.
  EXPECT_EQ(names, (std::vector<std::string>{"ctrlqm.sys", "EMPTY.DTP", "QUELMAR!$$$.EXE", "Quelmr.Reg", "README.TXT"}));
  EXPECT_EQ(FileCatalog.head->offset, 20000);
  EXPECT_EQ(TotalUnpackedSize, 20000 + 5000 + 0 + 7000 + 300 + 40000);
  ReleaseCatalog();

  // The volumes are near-equal slices of the archive.
  ASSERT_EQ(summary.volumeSizes.size(), 5u);
  EXPECT_LE(summary.volumeSizes.front() - summary.volumeSizes.back(), 5u);
  EXPECT_LT(summary.archiveSize, summary.total);

  const packer::Summary verified = packer::Verify(Dist(), Product());
  EXPECT_EQ(verified.files.size(), 5u);
  EXPECT_EQ(verified.archiveSize, summary.archiveSize);
  const packer::Summary listed = packer::List(Dist());
  EXPECT_EQ(listed.mainSize, 20000u);
  EXPECT_EQ(listed.files.back().name, "README.TXT");
}

TEST_F(MkdistTest, VolumeSizeDecidesTheNumberOfVolumes) {
  packer::BuildOptions options = Options(0);
  options.volumeSize = 20000;
  const packer::Summary summary = packer::Build(options);
  ASSERT_GE(summary.volumeSizes.size(), 2u);
  EXPECT_EQ(summary.volumeSizes.size(), (summary.archiveSize + 19999) / 20000);
  for (uint64_t size : summary.volumeSizes) EXPECT_LE(size, 20000u);
  EXPECT_NO_THROW(packer::Verify(Dist(), Product()));
}

TEST_F(MkdistTest, OutputFolderThatIsEmptyOrForcedIsReplaced) {
  fs::create_directories(Dist());
  EXPECT_NO_THROW(packer::Build(Options(1)));
  WriteAll(Dist() / "old.txt", {1, 2, 3});
  packer::BuildOptions options = Options(2);
  EXPECT_THROW(packer::Build(options), packer::PackError);
  EXPECT_TRUE(fs::exists(Dist() / "old.txt"));
  options.force = true;
  packer::Build(options);
  EXPECT_FALSE(fs::exists(Dist() / "old.txt"));
  EXPECT_TRUE(fs::exists(Dist() / "disk2" / "Quelmr.002"));
}

TEST_F(MkdistTest, BadInputIsRefusedWithOneLineAndNothingWritten) {
  struct Case {
    const char* what;
    std::function<void(MkdistTest&, packer::BuildOptions&)> arrange;
    const char* expected;  // part of the message
  };
  const std::vector<Case> cases = {
      {"missing main executable", [](MkdistTest& t, auto&) { fs::remove(t.Product() / "Quelmr.Exe"); },
       "no main executable"},
      {"missing installer", [](MkdistTest&, auto& o) { o.installer = o.installer.parent_path() / "NONE.EXE"; },
       "does not exist"},
      {"reserved device name", [](MkdistTest& t, auto&) { WriteAll(t.Product() / "aux.dll", {1}); },
       "reserved device name"},
      {"backslash in a name", [](MkdistTest& t, auto&) { WriteAll(t.Product() / "..\\WIN.INI", {1}); },
       "contains the character '\\'"},
      {"equals sign in a name", [](MkdistTest& t, auto&) { WriteAll(t.Product() / "A=B.TXT", {1}); }, "'='"},
      {"name of 50 characters",
       [](MkdistTest& t, auto&) { WriteAll(t.Product() / (std::string(46, 'L') + ".TXT"), {1}); }, "at most 49"},
      {"names differing in case only", [](MkdistTest& t, auto&) { WriteAll(t.Product() / "readme.txt", {1}); },
       "letter case"},
      {"a subfolder", [](MkdistTest& t, auto&) { fs::create_directory(t.Product() / "SUB"); }, "not a file"},
      {"more than 65535 files",
       [](MkdistTest& t, auto&) {
         for (int k = 0; k < 65535; ++k) std::ofstream(t.Product() / ("F" + std::to_string(k)));
       },
       "at most 65535"},
      {"stream of 2 GiB",
       [](MkdistTest& t, auto&) {
         std::ofstream(t.Product() / "HUGE.DAT");
         fs::resize_file(t.Product() / "HUGE.DAT", uint64_t{1} << 31);  // sparse: costs no disk
       },
       "below 2 GiB"},
      {"more than 6 volumes", [](MkdistTest&, auto& o) { o.disks = 0; o.volumeSize = 1000; }, "at most 6 volumes"},
      {"7 disks", [](MkdistTest&, auto& o) { o.disks = 7; }, "at most 6 volumes"},
      {"output exists and is not empty",
       [](MkdistTest& t, auto&) {
         fs::create_directories(t.Dist());
         WriteAll(t.Dist() / "keep.txt", {1});
       },
       "not empty"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    packer::BuildOptions options = Options();
    c.arrange(*this, options);
    try {
      packer::Build(options);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const packer::PackError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << c.what;
    }
    if (std::string(c.what) == "output exists and is not empty") {
      EXPECT_TRUE(fs::exists(Dist() / "keep.txt"));
      EXPECT_FALSE(fs::exists(Dist() / "disk1"));
    } else {
      ExpectNothingWritten();
    }
  }
}

TEST_F(MkdistTest, VerifyFindsDamagedDistributions) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dist)> damage;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"last volume cut short",
       [](const fs::path& d) { fs::resize_file(d / "disk5" / "Quelmr.005", fs::file_size(d / "disk5" / "Quelmr.005") - 3); },
       "ends early"},
      {"bytes added to a volume", [](const fs::path& d) { std::ofstream(d / "disk5" / "Quelmr.005", std::ios::app) << "xyz"; },
       "beyond the end"},
      {"a volume missing in the middle", [](const fs::path& d) { fs::remove(d / "disk3" / "Quelmr.003"); },
       "volume 3 is missing"},
      {"no catalogue", [](const fs::path& d) { fs::resize_file(d / "disk1" / "SETUP.EXE", 5); }, "damaged"},
      {"a catalogued size changed",
       [](const fs::path& d) {
         Bytes setup = ReadAll(d / "disk1" / "SETUP.EXE");
         setup[setup.size() - 6 - 58 + 54] ^= 1;  // size of the last record
         WriteAll(d / "disk1" / "SETUP.EXE", setup);
       },
       ""},
      {"a product file changed since", [](const fs::path& d) { WriteAll(d / ".." / "product" / "Quelmr.Reg", {1, 2}); },
       "differs"},
  };
  for (const Case& c : cases) {
    fs::remove_all(Dist());
    WriteAll(Product() / "Quelmr.Reg", Pattern(300, 6, true));
    packer::Build(Options());
    ASSERT_NO_THROW(packer::Verify(Dist(), Product())) << c.what;
    c.damage(Dist());
    try {
      packer::Verify(Dist(), Product());
      ADD_FAILURE() << c.what << ": not found";
    } catch (const packer::PackError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

}  // namespace
