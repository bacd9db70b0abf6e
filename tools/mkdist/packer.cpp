#include "tools/mkdist/packer.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <unistd.h>

#include "lzh/lzh_encode.h"
#include "lzh/lzhuf.h"
#include "package/catalog.h"
#include "setup/config.h"
#include "setup/paths.h"

namespace fs = std::filesystem;

namespace packer {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t StreamLimit = uint64_t{1} << 31;  // stream and archive stay below 2 GiB
constexpr const char* InstallerName = "SETUP.EXE";

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError("cannot read " + Quoted(path));
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw PackError("cannot read " + Quoted(path));
  return bytes;
}

void WriteAll(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) throw PackError("cannot write " + Quoted(path));
}

void PutLe32(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

fs::path DiskFolder(int k) { return "disk" + std::to_string(k); }

// What is wrong with a product file's name for the catalogue, "" when nothing.
std::string NameProblem(const std::string& name) {
  const std::string fault = CatalogNameFault(name);
  if (!fault.empty()) return "is not a plain Windows file name: it " + fault;
  if (name.size() > static_cast<size_t>(MaxCatalogNameLength)) {
    return "is " + std::to_string(name.size()) + " characters long; the catalogue holds at most 49";
  }
  for (unsigned char ch : name) {
    if (ch >= 0x80) return "is not plain ASCII (the installer reads names in the Windows ANSI code page)";
  }
  return "";
}

// The product folder: the main executable and the files to catalogue, in
// stream order.
struct Product {
  fs::path mainPath;
  std::string mainName;
  std::vector<std::pair<std::string, fs::path>> files;  // name, path, sorted
};

Product ScanProduct(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw PackError("the product folder " + Quoted(folder) + " does not exist");
  const std::string mainUpper = UpperCase(SetupConfig.MainExeName);
  Product product;
  std::map<std::string, std::string> byUpper;  // upper-cased name -> name, for clashes
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file()) {
      throw PackError("the product folder holds " + Quoted(name) + ", which is not a file; only files are packed");
    }
    const std::string upper = UpperCase(name);
    const auto clash = byUpper.find(upper);
    if (clash != byUpper.end()) {
      throw PackError("the product files " + Quoted(clash->second) + " and " + Quoted(name) +
                      " differ only in letter case; Windows would keep one of them");
    }
    byUpper[upper] = name;
    if (upper == mainUpper) {
      product.mainPath = entry.path();
      product.mainName = name;
      continue;
    }
    const std::string problem = NameProblem(name);
    if (!problem.empty()) throw PackError("the product file name " + Quoted(name) + " " + problem);
    product.files.emplace_back(name, entry.path());
  }
  if (product.mainPath.empty()) {
    throw PackError("the product folder " + Quoted(folder) + " has no main executable " + SetupConfig.MainExeName);
  }
  if (product.files.size() > static_cast<size_t>(MaxCatalogEntries)) {
    throw PackError("the product folder holds " + std::to_string(product.files.size()) +
                    " files besides the main executable; the catalogue holds at most 65535");
  }
  std::sort(product.files.begin(), product.files.end(),
            [](const auto& a, const auto& b) { return UpperCase(a.first) < UpperCase(b.first); });
  return product;
}

// The output folder may be missing or empty; anything else needs force.
void CheckOutput(const fs::path& output, bool force) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(output, ec);
  if (!fs::exists(status)) return;
  if (!fs::is_directory(status)) throw PackError("the output " + Quoted(output) + " exists and is not a folder");
  if (!fs::is_empty(output, ec) && !force) {
    throw PackError("the output folder " + Quoted(output) + " exists and is not empty (--force replaces it)");
  }
}

// Volume sizes for an archive of `size` bytes.
std::vector<uint64_t> CutVolumes(uint64_t size, int disks, uint64_t volumeSize) {
  uint64_t per = 0;
  uint64_t count = 0;
  if (disks > 0) {
    if (disks > MaxVolumes) {
      throw PackError(std::to_string(disks) + " disks asked for; the installer reads at most 6 volumes");
    }
    count = static_cast<uint64_t>(disks);
    per = (size + count - 1) / count;
  } else {
    if (volumeSize == 0) throw PackError("the volume size must be at least 1 byte");
    per = volumeSize;
    count = size == 0 ? 1 : (size + per - 1) / per;
    if (count > static_cast<uint64_t>(MaxVolumes)) {
      throw PackError("the archive of " + std::to_string(size) + " bytes needs " + std::to_string(count) +
                      " volumes of at most " + std::to_string(volumeSize) +
                      " bytes; the installer reads at most 6 volumes");
    }
  }
  std::vector<uint64_t> sizes;
  uint64_t left = size;
  for (uint64_t k = 0; k < count; ++k) {
    const uint64_t take = left < per ? left : per;
    sizes.push_back(take);
    left -= take;
  }
  return sizes;
}

// The decoder's two byte streams over memory, for checking an archive.
const Bytes* DecodeInput = nullptr;
size_t DecodeReads = 0;
Bytes* DecodeOutput = nullptr;

void ReadArchiveByte(uint8_t* buffer, uint16_t, uint16_t& actual) {
  if (DecodeReads < DecodeInput->size()) {
    *buffer = (*DecodeInput)[DecodeReads];
    actual = 1;
  } else {
    actual = 0;
  }
  ++DecodeReads;
}

void WriteStreamByte(uint8_t* buffer, uint16_t, uint16_t& actual) {
  DecodeOutput->push_back(*buffer);
  actual = 1;
}

// Decodes the archive and checks that it yields exactly `total` bytes with
// nothing missing or left over.
Bytes DecodeArchive(const Bytes& archive, uint32_t total) {
  Bytes stream;
  stream.reserve(total + 64);
  DecodeInput = &archive;
  DecodeReads = 0;
  DecodeOutput = &stream;
  ContinueFlag = 1;
  LzhUnpack(static_cast<int32_t>(total), ReadArchiveByte, WriteStreamByte);
  DecodeInput = nullptr;
  DecodeOutput = nullptr;
  // The decoder keeps at most two bytes beyond the last bit it uses.
  if (DecodeReads > archive.size() + 2) {
    throw PackError("the archive ends early: decoding needed " + std::to_string(DecodeReads - archive.size()) +
                    " bytes more than the volumes hold");
  }
  if (DecodeReads < archive.size()) {
    throw PackError("the archive holds " + std::to_string(archive.size() - DecodeReads) +
                    " bytes beyond the end of its code stream");
  }
  if (stream.size() != total) {
    throw PackError("the archive decodes to " + std::to_string(stream.size()) + " bytes, not the catalogue's " +
                    std::to_string(total));
  }
  return stream;
}

// The catalogue of an installer file, through the installer's own reader.
Summary ReadInstaller(const fs::path& dist) {
  const fs::path path = dist / DiskFolder(1) / InstallerName;
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  const uint64_t size = fs::file_size(path, ec);
  if (!in || ec) throw PackError("cannot read " + Quoted(path));
  const CatalogStatus status = ParseCatalog(size, [&in](uint64_t position, uint8_t* buffer, uint32_t count) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(position));
    in.read(reinterpret_cast<char*>(buffer), count);
    return static_cast<uint32_t>(in.gcount()) == count;
  });
  if (!status.Ok()) throw PackError("the catalogue of " + Quoted(path) + " is damaged: " + status.reason);
  Summary summary;
  summary.installerSize = size;
  summary.total = static_cast<uint32_t>(TotalUnpackedSize);
  for (const CatalogEntry* e = FileCatalog.head; e != nullptr; e = e->next) {
    summary.files.push_back({EntryName(*e), static_cast<uint32_t>(e->offset), static_cast<uint32_t>(e->size)});
  }
  ReleaseCatalog();
  summary.mainSize = summary.files.empty() ? summary.total : summary.files.front().offset;
  summary.mainExe = SetupConfig.MainExeName;
  for (int k = 1; k <= MaxVolumes; ++k) {
    const fs::path volume = DiskFolder(k) / VolumeName(k);
    if (!fs::is_regular_file(dist / volume, ec)) continue;
    if (static_cast<int>(summary.volumes.size()) != k - 1) {
      throw PackError("volume " + std::to_string(k) + " is there but volume " +
                      std::to_string(summary.volumes.size() + 1) + " is missing");
    }
    summary.volumes.push_back(volume);
    summary.volumeSizes.push_back(fs::file_size(dist / volume, ec));
    summary.archiveSize += summary.volumeSizes.back();
  }
  if (summary.volumes.empty()) throw PackError("the distribution has no first volume " + VolumeName(1));
  return summary;
}

// The catalogue as the extraction pass expects it: back to back after the
// main executable, in ascending name order, ending at the total.
void CheckLayout(const Summary& summary) {
  if (summary.mainSize == 0) throw PackError("the unpacked stream holds no main executable");
  uint32_t expected = summary.mainSize;
  std::string previous;
  for (const FileInfo& file : summary.files) {
    const std::string problem = NameProblem(file.name);
    if (!problem.empty()) throw PackError("the catalogued name " + Quoted(file.name) + " " + problem);
    if (file.offset != expected) {
      throw PackError(file.name + " starts at " + std::to_string(file.offset) + ", not right after the file before (" +
                      std::to_string(expected) + ")");
    }
    const std::string upper = UpperCase(file.name);
    if (!previous.empty() && !(previous < upper)) {
      throw PackError(file.name + " is out of name order or named twice");
    }
    previous = upper;
    expected += file.size;
  }
  if (expected != summary.total) {
    throw PackError("the catalogued files end at " + std::to_string(expected) + ", not at the total " +
                    std::to_string(summary.total));
  }
}

// Removes a folder on every way out unless released.
class TempFolder {
 public:
  explicit TempFolder(fs::path path) : path_(std::move(path)) {}
  ~TempFolder() {
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
  }
  const fs::path& Path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  fs::path path_;
};

}  // namespace

std::string VolumeName(int k) {
  if (k == 1) return SetupConfig.FirstVolumeName;
  return ChangeExtension(SetupConfig.FirstVolumeName, ".00" + std::to_string(k));
}

std::vector<uint8_t> CatalogBytes(const std::vector<FileInfo>& files, uint32_t total) {
  Bytes out;
  out.reserve(files.size() * CatalogRecordSize + CatalogTrailerSize);
  for (const FileInfo& file : files) {
    out.push_back(static_cast<uint8_t>(file.name.size()));
    Bytes field(CatalogNameField - 1, 0);
    std::copy(file.name.begin(), file.name.end(), field.begin());
    out.insert(out.end(), field.begin(), field.end());
    PutLe32(out, file.offset);
    PutLe32(out, file.size);
  }
  out.push_back(static_cast<uint8_t>(files.size()));
  out.push_back(static_cast<uint8_t>(files.size() >> 8));
  PutLe32(out, total);
  return out;
}

Summary Build(const BuildOptions& options) {
  if (options.disks < 0 || (options.disks == 0 && options.volumeSize == 0)) {
    throw PackError("give the number of disks or the volume size");
  }
  CheckOutput(options.output, options.force);
  std::error_code ec;
  if (!fs::is_regular_file(options.installer, ec)) {
    throw PackError("the installer " + Quoted(options.installer) + " does not exist");
  }
  const Product product = ScanProduct(options.product);

  // Sizes first, so that a stream that is too long is refused before
  // anything is read.
  uint64_t total = fs::file_size(product.mainPath);
  for (const auto& [name, path] : product.files) total += fs::file_size(path);
  if (total >= StreamLimit) {
    throw PackError("the unpacked stream would be " + std::to_string(total) + " bytes; it must stay below 2 GiB");
  }
  if (options.disks > MaxVolumes) {
    throw PackError(std::to_string(options.disks) + " disks asked for; the installer reads at most 6 volumes");
  }

  Summary summary;
  summary.mainExe = product.mainName;
  Bytes stream = ReadAll(product.mainPath);
  summary.mainSize = static_cast<uint32_t>(stream.size());
  if (summary.mainSize == 0) throw PackError("the main executable " + Quoted(product.mainPath) + " is empty");
  for (const auto& [name, path] : product.files) {
    const Bytes bytes = ReadAll(path);
    summary.files.push_back({name, static_cast<uint32_t>(stream.size()), static_cast<uint32_t>(bytes.size())});
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  }
  if (stream.size() >= StreamLimit) throw PackError("the unpacked stream grew to 2 GiB or more while it was read");
  summary.total = static_cast<uint32_t>(stream.size());

  LzhProgress progress;
  if (options.progress) {
    progress = [&options, &stream](size_t done) { options.progress(done, stream.size()); };
  }
  const Bytes archive = LzhPack(stream.data(), stream.size(), LzhParse::Optimal, progress);
  if (archive.size() >= StreamLimit) {
    throw PackError("the archive would be " + std::to_string(archive.size()) + " bytes; it must stay below 2 GiB");
  }
  summary.archiveSize = archive.size();
  summary.volumeSizes = CutVolumes(archive.size(), options.disks, options.volumeSize);

  Bytes installer = ReadAll(options.installer);
  const Bytes catalogue = CatalogBytes(summary.files, summary.total);
  installer.insert(installer.end(), catalogue.begin(), catalogue.end());
  summary.installerSize = installer.size();

  // Everything goes into a temporary folder beside the output first.
  const fs::path output = fs::absolute(options.output).lexically_normal();
  const fs::path parent = output.parent_path();
  fs::create_directories(parent, ec);
  if (ec) throw PackError("cannot create " + Quoted(parent) + ": " + ec.message());
  TempFolder temp(parent / ("." + output.filename().string() + ".mkdist-" + std::to_string(getpid())));
  fs::remove_all(temp.Path(), ec);
  uint64_t at = 0;
  for (size_t k = 0; k < summary.volumeSizes.size(); ++k) {
    const int disk = static_cast<int>(k) + 1;
    const fs::path folder = temp.Path() / DiskFolder(disk);
    fs::create_directories(folder, ec);
    if (ec) throw PackError("cannot create " + Quoted(folder) + ": " + ec.message());
    if (disk == 1) WriteAll(folder / InstallerName, installer.data(), installer.size());
    const fs::path volume = DiskFolder(disk) / VolumeName(disk);
    WriteAll(temp.Path() / volume, archive.data() + at, summary.volumeSizes[k]);
    summary.volumes.push_back(volume);
    at += summary.volumeSizes[k];
  }

  // Read back what was written, through the installer's own catalogue reader.
  const Summary written = ReadInstaller(temp.Path());
  CheckLayout(written);
  Bytes joined;
  for (const fs::path& volume : written.volumes) {
    const Bytes part = ReadAll(temp.Path() / volume);
    joined.insert(joined.end(), part.begin(), part.end());
  }
  if (DecodeArchive(joined, written.total) != stream) throw PackError("the archive does not decode to its input");

  if (fs::exists(fs::symlink_status(output, ec))) {
    fs::remove_all(output, ec);
    if (ec) throw PackError("cannot replace " + Quoted(output) + ": " + ec.message());
  }
  fs::rename(temp.Path(), output, ec);
  if (ec) throw PackError("cannot move the distribution into " + Quoted(output) + ": " + ec.message());
  temp.Release();
  return summary;
}

Summary List(const fs::path& dist) { return ReadInstaller(dist); }

Summary Verify(const fs::path& dist, const fs::path& product) {
  Summary summary = ReadInstaller(dist);
  CheckLayout(summary);
  Bytes archive;
  for (const fs::path& volume : summary.volumes) {
    const Bytes part = ReadAll(dist / volume);
    archive.insert(archive.end(), part.begin(), part.end());
  }
  const Bytes stream = DecodeArchive(archive, summary.total);
  if (product.empty()) return summary;

  const Product files = ScanProduct(product);
  summary.mainExe = files.mainName;
  const auto compare = [&stream](const std::string& name, const fs::path& path, uint32_t offset, uint32_t size) {
    const Bytes expected = ReadAll(path);
    if (expected.size() != size || !std::equal(expected.begin(), expected.end(), stream.begin() + offset)) {
      throw PackError(name + " differs from " + Quoted(path));
    }
  };
  compare(files.mainName, files.mainPath, 0, summary.mainSize);
  if (files.files.size() != summary.files.size()) {
    throw PackError("the catalogue holds " + std::to_string(summary.files.size()) + " files, the product folder " +
                    std::to_string(files.files.size()));
  }
  for (size_t k = 0; k < files.files.size(); ++k) {
    const FileInfo& entry = summary.files[k];
    if (entry.name != files.files[k].first) {
      throw PackError("the catalogue names " + Quoted(entry.name) + " where the product folder has " +
                      Quoted(files.files[k].first));
    }
    compare(entry.name, files.files[k].second, entry.offset, entry.size);
  }
  return summary;
}

}  // namespace packer
