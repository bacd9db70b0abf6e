#include "tools/mkdist/packer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "format/crc32.h"
#include "format/file_crcs.h"
#include "format/file_reader.h"
#include "format/product_record.h"
#include "lzh/lzh_encode.h"
#include "lzh/lzhuf.h"
#include "setup/paths.h"
#include "tools/mkdist/sign.h"
#include "tools/mkdist/work_folder.h"

namespace fs = std::filesystem;

namespace packer {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t StreamLimit = uint64_t{1} << 31;  // stream and archive stay below 2 GiB
constexpr const char* InstallerName = "SETUP.EXE";
// Files are read, checked and decoded in pieces of this size.
constexpr size_t Chunk = 64 * 1024;

std::string Quoted(const fs::path& path) { return "'" + EscapedText(path.string()) + "'"; }

fs::path DiskFolder(int k) { return "disk" + std::to_string(k); }

// ---- files ------------------------------------------------------------------------

// A file open for reading, closed on every way out. Every failure throws a
// PackError that names the file and says why.
class InFile {
 public:
  explicit InFile(fs::path path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) Fail();
  }
  ~InFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  // Up to `size` bytes from the current position: the number read, 0 at the end.
  size_t Read(uint8_t* buffer, size_t size) {
    StopIfInterrupted();
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) Fail();
    }
  }

  // Exactly `size` bytes at `position`; false when the file ends first.
  bool ReadAt(uint64_t position, uint8_t* buffer, size_t size) {
    StopIfInterrupted();
    while (size > 0) {
      const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(position));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail();
      if (n == 0) return false;
      buffer += n;
      size -= static_cast<size_t>(n);
      position += static_cast<uint64_t>(n);
    }
    return true;
  }

  uint64_t Size() { return static_cast<uint64_t>(Stat().st_size); }

  struct stat Stat() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) Fail();
    return info;
  }

 private:
  [[noreturn]] void Fail() const { throw PackError("cannot read " + Quoted(path_) + ": " + std::strerror(errno)); }

  fs::path path_;
  int fd_ = -1;
};

// What a file's status says of its contents: a file whose stamp changed
// while it was read was read torn.
struct FileStamp {
  uint64_t size = 0;
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
};

bool operator==(const FileStamp& a, const FileStamp& b) {
  return a.size == b.size && a.seconds == b.seconds && a.nanoseconds == b.nanoseconds;
}

FileStamp StampOf(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
          static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

PackError ChangedWhileRead(const fs::path& path) {
  return PackError("the file " + Quoted(path) +
                   " changed while it was read (its size or modification time); pack it again once it is complete");
}

// Reads the whole file in pieces, handing each to `take`, and returns its
// stamp. What was read must be the file as it stood when the read began: a
// file whose size or modification time changed meanwhile (another program
// still writing it) would be packed torn, and is refused (ChangedWhileRead).
FileStamp ReadPieces(const fs::path& path, const std::function<void(const uint8_t*, size_t)>& take) {
  InFile in(path);
  const FileStamp before = StampOf(in.Stat());
  uint64_t read = 0;
  std::vector<uint8_t> buffer(Chunk);
  for (size_t n; (n = in.Read(buffer.data(), buffer.size())) > 0;) {
    read += n;
    if (read > before.size) throw ChangedWhileRead(path);
    take(buffer.data(), n);
  }
  if (read != before.size || !(StampOf(in.Stat()) == before)) throw ChangedWhileRead(path);
  return before;
}

// The whole file, as ReadPieces reads it.
Bytes ReadAll(const fs::path& path) {
  Bytes bytes;
  ReadPieces(path, [&bytes](const uint8_t* data, size_t size) { bytes.insert(bytes.end(), data, data + size); });
  return bytes;
}

// A new file (it must not exist yet) written piece by piece, closed on every
// way out. Every failure throws a PackError that names the file.
class OutFile {
 public:
  explicit OutFile(fs::path path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) Fail(errno);
  }
  ~OutFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  void Write(const uint8_t* data, size_t size) {
    while (size > 0) {
      StopIfInterrupted();
      const ssize_t n = ::write(fd_, data, std::min(size, Chunk));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
      data += n;
      size -= static_cast<size_t>(n);
    }
  }

  // Closes the file; a failure to write what was buffered throws.
  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(errno);
  }

 private:
  [[noreturn]] void Fail(int error) const {
    throw PackError("cannot write " + Quoted(path_) + ": " + std::strerror(error));
  }

  fs::path path_;
  int fd_ = -1;
};

// Writes a new file (it must not exist yet).
void WriteNew(const fs::path& path, const uint8_t* data, size_t size) {
  OutFile out(path);
  out.Write(data, size);
  out.Close();
}

// The CRC of the `size` bytes at `at` in `from`, which must hold them; with
// `to`, the bytes are copied there too.
uint32_t SliceCrc(InFile& from, uint64_t at, uint64_t size, OutFile* to) {
  Crc32 crc;
  std::vector<uint8_t> buffer(Chunk);
  while (size > 0) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(size, buffer.size()));
    if (!from.ReadAt(at, buffer.data(), take)) throw PackError("the archive ended early while it was cut into volumes");
    crc.Add(buffer.data(), take);
    if (to != nullptr) to->Write(buffer.data(), take);
    at += take;
    size -= take;
  }
  return crc.Value();
}

uint64_t SizeOf(const fs::path& path) {
  std::error_code ec;
  const uint64_t size = fs::file_size(path, ec);
  if (ec) throw PackError("cannot read " + Quoted(path) + ": " + ec.message());
  return size;
}

// The payload of a file held in memory (LocatePayload).
PayloadPlace PayloadOf(const Bytes& file) {
  return LocatePayload(file.size(), MemoryReader(file.data(), file.size()));
}

// Signs `program` (SignProgram). A sign command stopped by a signal that
// also came to mkdist ends the run as that signal does.
void Sign(const std::string& command, const fs::path& program) {
  try {
    SignProgram(command, program);
  } catch (const PackError&) {
    StopIfInterrupted();
    throw;
  }
}

// ---- the product folder ---------------------------------------------------------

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
  bool addedUninstaller = false;  // files holds our uninstaller, which the folder lacks
};

bool IsUninstallerName(const std::string& name) { return UpperCase(name) == UpperCase(UninstallerFileName); }

bool HasUninstaller(const Product& product) {
  return std::any_of(product.files.begin(), product.files.end(),
                     [](const auto& file) { return IsUninstallerName(file.first); });
}

bool IsAddedUninstaller(const Product& product, const std::string& name) {
  return product.addedUninstaller && IsUninstallerName(name);
}

bool ByUpperName(const std::pair<std::string, fs::path>& a, const std::pair<std::string, fs::path>& b) {
  return UpperCase(a.first) < UpperCase(b.first);
}

// A product without an UnInstal.Exe of its own gets ours, when one is given.
void AddOurUninstaller(Product& product, const fs::path& uninstaller) {
  if (uninstaller.empty() || HasUninstaller(product)) return;
  std::error_code ec;
  if (!fs::is_regular_file(uninstaller, ec)) {
    throw PackError("the product folder has no " + std::string(UninstallerFileName) + ", and the uninstaller " +
                    Quoted(uninstaller) + " to put in its place does not exist");
  }
  if (product.files.size() + 1 > static_cast<size_t>(MaxCatalogEntries)) {
    throw PackError("the product folder holds 65535 files besides the main executable; the uninstaller does not fit");
  }
  product.files.emplace_back(UninstallerFileName, uninstaller);
  std::sort(product.files.begin(), product.files.end(), ByUpperName);
  product.addedUninstaller = true;
}

// The catalogue of `product` into summary.files and summary.total: the
// files back to back after the main executable (summary.mainSize), each as
// large as it is now, our added uninstaller as `uninstallerSize`.
void Catalogue(const Product& product, uint64_t uninstallerSize, Summary& summary) {
  summary.files.clear();
  uint64_t offset = summary.mainSize;
  for (const auto& [name, path] : product.files) {
    const uint64_t size = IsAddedUninstaller(product, name) ? uninstallerSize : SizeOf(path);
    if (offset + size >= StreamLimit) throw PackError("the unpacked stream grew to 2 GiB or more while it was read");
    summary.files.push_back({name, static_cast<uint32_t>(offset), static_cast<uint32_t>(size)});
    offset += size;
  }
  summary.total = static_cast<uint32_t>(offset);
}

// Signing rounds of our uninstaller before its size must have settled.
constexpr int SigningRounds = 3;

// Our uninstaller as it goes into the stream: the image at `path` packed
// with the file CRC table `crcs` (its own entry 0) and the catalogue
// (PackedUninstaller), which is made here (Catalogue) and records the
// uninstaller's own size. With a sign command the packed file is
// signed as `scratch`. Its certificate table follows the catalogue, so the
// catalogue is made again with the size that signing gave until a signed
// file is as large as its catalogue says: signing tools give the same size
// to files that differ only in a few numbers. Throws PackError for an image
// that is signed already or whose certificate table is damaged, a failed
// sign command (SignProgram) and a size that has not settled after
// SigningRounds rounds.
Bytes ShippedUninstaller(const Product& product, const fs::path& path, const std::vector<uint32_t>& crcs,
                         const std::string& command, const fs::path& scratch, Summary& summary) {
  const Bytes image = ReadAll(path);
  const PayloadPlace payload = PayloadOf(image);
  if (!payload.Ok()) throw PackError("the uninstaller " + Quoted(path) + " is damaged: " + payload.reason);
  if (payload.Signed()) {
    throw PackError("the uninstaller " + Quoted(path) +
                    " is signed already; the catalogue would follow its signature: give the unsigned uninstaller "
                    "and sign it with --sign-command");
  }
  uint64_t size = PackedUninstallerSize(image.size(), product.files.size());
  for (int round = 1;; ++round) {
    Catalogue(product, size, summary);
    Bytes packed = PackedUninstaller(image, summary.files, summary.total, crcs);
    if (command.empty()) return packed;
    WriteNew(scratch, packed.data(), packed.size());
    Sign(command, scratch);
    packed = ReadAll(scratch);
    std::error_code ec;
    fs::remove(scratch, ec);
    if (packed.size() == size) return packed;
    if (round == SigningRounds) {
      throw PackError("signing " + Quoted(UninstallerFileName) + " still changed its size in round " +
                      std::to_string(round) + " (" + std::to_string(size) + " bytes stated, " +
                      std::to_string(packed.size()) + " signed); the catalogue it carries cannot state its size");
    }
    size = packed.size();
  }
}

// The product record of the program at `path`.
ProductRecordRead RecordOf(const fs::path& path) {
  InFile in(path);
  return ReadProductRecord(in.Size(), [&in](uint64_t position, uint8_t* buffer, uint32_t count) {
    return in.ReadAt(position, buffer, count);
  });
}

// One line saying that the installer at `path` does not name its product,
// and why (record.reason), for a `record` that is not ok.
std::string RecordFault(const fs::path& path, const ProductRecordRead& record) {
  return "the installer " + Quoted(path) + " does not say which product it installs: " + record.reason;
}

// The names of the product the installer at `path` was built for, from its
// product `record`. Throws PackError for an installer without a readable
// record, ending with `hint`.
ProductNames InstallerNames(const fs::path& path, const ProductRecordRead& record, const std::string& hint) {
  if (!record.ok) throw PackError(RecordFault(path, record) + " (" + hint + ")");
  return record.names;
}

// Our uninstaller, added to the product, must be of the installer's
// product: one whose record names another product, or whose record is
// damaged, is refused. One without any record is packed as it is.
void CheckUninstallerProduct(const fs::path& path, const ProductNames& names) {
  const ProductRecordRead record = RecordOf(path);
  if (record.absent) return;
  if (!record.ok) throw PackError("the uninstaller " + Quoted(path) + " is damaged: " + record.reason);
  if (record.names.productName != names.productName) {
    throw PackError("the uninstaller " + Quoted(path) + " is the one of " + EscapedText(record.names.productName) +
                    ", not of " + EscapedText(names.productName) + ", which the installer installs");
  }
}

Product ScanProduct(const fs::path& folder, const ProductNames& names) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw PackError("the product folder " + Quoted(folder) + " does not exist");
  fs::directory_iterator entries(folder, ec);
  if (ec) throw PackError("cannot read the product folder " + Quoted(folder) + ": " + ec.message());
  const std::string mainUpper = UpperCase(names.mainExeName);
  Product product;
  std::map<std::string, std::string> byUpper;  // upper-cased name -> name, for clashes
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    if (ec) throw PackError("cannot read the product folder " + Quoted(folder) + ": " + ec.message());
    const fs::directory_entry& entry = *entries;
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file(ec)) {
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
    throw PackError("the product folder " + Quoted(folder) + " has no main executable " +
                    EscapedText(names.mainExeName) + ", the program the installer for " +
                    EscapedText(names.productName) + " installs and starts");
  }
  if (product.files.size() > static_cast<size_t>(MaxCatalogEntries)) {
    throw PackError("the product folder holds " + std::to_string(product.files.size()) +
                    " files besides the main executable; the catalogue holds at most 65535");
  }
  std::sort(product.files.begin(), product.files.end(), ByUpperName);
  return product;
}

// One line for each file that the completion or a desktop option takes out
// of the destination by its fixed name and that `product` lacks.
std::vector<std::string> MissingOptionFiles(const Product& product, const ProductNames& names) {
  const auto has = [&product](const std::string& name) {
    if (UpperCase(product.mainName) == UpperCase(name)) return true;
    return std::any_of(product.files.begin(), product.files.end(),
                       [&name](const auto& file) { return UpperCase(file.first) == UpperCase(name); });
  };
  const std::pair<std::string, const char*> needs[] = {
      {names.shellProgramName, "the option to make it the desktop names it as the Windows shell"},
      {names.taskManagerName, "the option to replace the Task Manager copies it over the system's"},
      {names.registryScriptName, "the option to replace the Task Manager schedules it for the Windows folder"},
      {names.driverName, "the installation copies it to the drivers folder on the NT family"},
  };
  std::vector<std::string> lines;
  for (const auto& [name, why] : needs) {
    if (!has(name)) lines.push_back("the product folder has no " + name + ": " + why);
  }
  return lines;
}

// ---- the output folder ------------------------------------------------------------

// `path` absolute and normal, without a trailing separator.
fs::path Normal(const fs::path& path) {
  std::error_code ec;
  fs::path normal = fs::absolute(path, ec).lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

// `path` as it lies on the disk: links of its existing part resolved.
fs::path Resolved(const fs::path& path) {
  std::error_code ec;
  const fs::path normal = Normal(path);
  const fs::path resolved = fs::weakly_canonical(normal, ec);
  return ec ? normal : resolved;
}

// True when `inner` is `outer` or lies inside it.
bool Within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// True when `folder` holds disk folders made by Build and nothing else: its
// volumes named as its own SETUP.EXE's product record names them, or, when
// that cannot be read, as `names` do.
bool HoldsOnlyADistribution(const fs::path& folder, ProductNames names) {
  std::error_code ec;
  const fs::path earlier = folder / DiskFolder(1) / InstallerName;
  if (fs::is_regular_file(earlier, ec)) {
    try {
      const ProductRecordRead record = RecordOf(earlier);
      if (record.ok) names = record.names;
    } catch (const PackError&) {
      // Unreadable: its files are compared with `names`.
    }
  }
  for (fs::directory_iterator disks(folder, ec); !ec && disks != fs::directory_iterator(); disks.increment(ec)) {
    const fs::directory_entry& disk = *disks;
    int k = 0;
    for (int candidate = 1; candidate <= MaxVolumes; ++candidate) {
      if (disk.path().filename() == DiskFolder(candidate)) k = candidate;
    }
    if (k == 0 || disk.is_symlink(ec) || !disk.is_directory(ec)) return false;
    for (fs::directory_iterator files(disk.path(), ec); !ec && files != fs::directory_iterator(); files.increment(ec)) {
      const fs::directory_entry& file = *files;
      const std::string name = file.path().filename().string();
      const bool expected = name == VolumeFileName(names.firstVolumeName, k) || (k == 1 && name == InstallerName);
      if (!expected || file.is_symlink(ec) || !file.is_regular_file(ec)) return false;
    }
    if (ec) return false;
  }
  return !ec;
}

// Refuses an output that would put existing files at risk (see Build).
void CheckOutput(const BuildOptions& options, const ProductNames& names) {
  const fs::path output = Resolved(options.output);
  const std::string shown = Quoted(options.output);
  std::error_code ec;
  const fs::path current = Resolved(fs::current_path(ec));
  if (Within(current, output)) {
    throw PackError("the output " + shown + (current == output ? " is" : " contains") +
                    " the current folder; give the distribution a folder of its own");
  }
  const fs::path product = Resolved(options.product);
  if (Within(output, product) || Within(product, output)) {
    const char* how = output == product ? " is" : Within(output, product) ? " lies inside" : " contains";
    throw PackError("the output " + shown + how + " the product folder " + Quoted(options.product));
  }
  if (Within(Resolved(options.installer), output)) {
    throw PackError("the output " + shown + " contains the installer " + Quoted(options.installer));
  }

  const fs::path place = Normal(options.output);
  const fs::file_status status = fs::symlink_status(place, ec);
  if (!fs::exists(status)) return;
  if (!fs::is_directory(status)) throw PackError("the output " + shown + " exists and is not a folder");
  if (fs::is_empty(place, ec) && !ec) return;
  if (!options.force) {
    throw PackError("the output folder " + shown +
                    " exists and is not empty (--force replaces an earlier distribution)");
  }
  if (!HoldsOnlyADistribution(place, names)) {
    throw PackError("the output folder " + shown +
                    " holds more than a distribution; --force replaces only a folder made by mkdist");
  }
}

// ---- volumes ------------------------------------------------------------------------

// What disk 1 leaves for the first volume when no disk holds more than
// `volumeSize` bytes and SETUP.EXE takes `setupSize` of them; `setup` names
// SETUP.EXE in the refusal. Throws PackError when SETUP.EXE alone is larger
// than a disk.
uint64_t FirstVolumeRoom(uint64_t volumeSize, uint64_t setupSize, const std::string& setup) {
  if (setupSize > volumeSize) {
    throw PackError(setup + " is " + std::to_string(setupSize) + " bytes, more than the volume size of " +
                    std::to_string(volumeSize) + " bytes; disk 1 must hold it and the first volume (give " +
                    "--volume-size " + std::to_string(setupSize) + " or more)");
  }
  return volumeSize - setupSize;
}

// Volume sizes for an archive of `size` bytes. With `disks`, that many
// slices of near-equal size. Otherwise as many as it takes for no disk to
// hold more than `volumeSize` bytes: volume 1 gets `firstRoom` bytes (what
// SETUP.EXE leaves of disk 1, FirstVolumeRoom; it may get none), every
// further volume `volumeSize` bytes, the last the rest. Throws PackError for
// more than 6 volumes.
std::vector<uint64_t> CutVolumes(uint64_t size, int disks, uint64_t volumeSize, uint64_t firstRoom) {
  std::vector<uint64_t> sizes;
  if (disks > 0) {
    if (disks > MaxVolumes) {
      throw PackError(std::to_string(disks) + " disks asked for; the installer reads at most 6 volumes");
    }
    const uint64_t count = static_cast<uint64_t>(disks);
    const uint64_t per = size / count + (size % count != 0 ? 1 : 0);
    uint64_t left = size;
    for (uint64_t k = 0; k < count; ++k) {
      const uint64_t take = left < per ? left : per;
      sizes.push_back(take);
      left -= take;
    }
    return sizes;
  }
  if (volumeSize == 0) throw PackError("the volume size must be at least 1 byte");
  const uint64_t first = std::min(size, firstRoom);
  const uint64_t rest = size - first;
  const uint64_t count = 1 + rest / volumeSize + (rest % volumeSize != 0 ? 1 : 0);
  if (count > static_cast<uint64_t>(MaxVolumes)) {
    throw PackError("the archive of " + std::to_string(size) + " bytes needs " + std::to_string(count) +
                    " disks of at most " + std::to_string(volumeSize) + " bytes, disk 1 having room for " +
                    std::to_string(firstRoom) + " bytes of it beside SETUP.EXE; the installer reads at most 6 "
                    "volumes");
  }
  sizes.push_back(first);
  for (uint64_t left = rest; left > 0;) {
    const uint64_t take = std::min(left, volumeSize);
    sizes.push_back(take);
    left -= take;
  }
  return sizes;
}

// Cuts the archive, held whole in disk 1's volume in `made`, into the
// volumes of summary.volumeSizes: writes disk2/ .. diskN/ with their slices
// (disk 1's volume is cut back later), adds each volume's path to
// summary.volumes, and returns the block that describes them, with the
// unpacked stream's CRC `unpackedCrc`.
DistBlock WriteVolumes(const fs::path& made, uint32_t unpackedCrc, Summary& summary) {
  DistBlock block;
  block.volumeCount = static_cast<uint32_t>(summary.volumeSizes.size());
  block.archiveSize = static_cast<uint32_t>(summary.archiveSize);
  block.unpackedSize = summary.total;
  block.unpackedCrc = unpackedCrc;
  InFile archive(made / DiskFolder(1) / summary.product.firstVolumeName);
  uint64_t at = 0;
  for (size_t k = 0; k < summary.volumeSizes.size(); ++k) {
    const int disk = static_cast<int>(k) + 1;
    const fs::path volume = DiskFolder(disk) / VolumeFileName(summary.product.firstVolumeName, disk);
    std::unique_ptr<OutFile> slice;
    if (disk > 1) {
      const fs::path folder = made / DiskFolder(disk);
      std::error_code ec;
      if (!fs::create_directory(folder, ec) || ec) {
        throw PackError("cannot create " + Quoted(folder) + ": " + (ec ? ec.message() : "it exists"));
      }
      slice = std::make_unique<OutFile>(made / volume);
    }
    block.volumeSize[k] = static_cast<uint32_t>(summary.volumeSizes[k]);
    block.volumeCrc[k] = SliceCrc(archive, at, summary.volumeSizes[k], slice.get());
    if (slice) slice->Close();
    summary.volumes.push_back(volume);
    at += summary.volumeSizes[k];
  }
  return block;
}

// Takes back what WriteVolumes wrote (disk2/ .. diskN/) and SETUP.EXE in
// disk1/, for a cut made again.
void RemoveCut(const fs::path& made, Summary& summary) {
  std::error_code ec;
  fs::remove(made / DiskFolder(1) / InstallerName, ec);
  if (ec) throw PackError("cannot remove " + Quoted(made / DiskFolder(1) / InstallerName) + ": " + ec.message());
  for (size_t k = 1; k < summary.volumes.size(); ++k) {
    const fs::path folder = made / DiskFolder(static_cast<int>(k) + 1);
    fs::remove_all(folder, ec);
    if (ec) throw PackError("cannot remove " + Quoted(folder) + ": " + ec.message());
  }
  summary.volumes.clear();
}

// ---- reading a distribution ---------------------------------------------------------

fs::path InstallerPath(const fs::path& dist) { return dist / DiskFolder(1) / InstallerName; }

// The name of the first volume in disk1/ of `dist` for an installer that
// does not name it: the one file there named *.001 (letter case ignored),
// as the product descriptions name it; the later volumes follow from it by
// VolumeFileName. "" when there is none; throws PackError when there are
// several.
std::string FirstVolumeFound(const fs::path& dist) {
  const std::string number = ".001";
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dist / DiskFolder(1), ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(ec) && UpperCase(ExtractExtension(name)) == number) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  if (found.size() > 1) {
    throw PackError("the installer does not name its first volume and " + DiskFolder(1).generic_string() +
                    " holds several: " + EscapedText(found[0]) + " and " + EscapedText(found[1]));
  }
  return found.empty() ? "" : found.front();
}

// The catalogue, the block and the volumes found of a distribution folder;
// an installer without a readable product record is reported in
// summary.recordFault, its volumes found by FirstVolumeFound.
Summary ReadInstaller(const fs::path& dist) {
  const fs::path path = InstallerPath(dist);
  InFile in(path);
  const uint64_t size = in.Size();
  const FileReader reader = [&in](uint64_t position, uint8_t* buffer, uint32_t count) {
    return in.ReadAt(position, buffer, count);
  };
  Summary summary;
  CatalogPlace place;
  const CatalogStatus status = ParseCatalogRecords(
      size, reader, [&summary](int, const uint8_t* record) { summary.files.push_back(DecodeCatalogRecord(record)); },
      place);
  if (status.fault == CatalogFault::CertificateTable) {
    throw PackError("the installer " + Quoted(path) + " is damaged: " + status.reason);
  }
  if (!status.Ok()) throw PackError("the catalogue of " + Quoted(path) + " is damaged: " + status.reason);
  const ProductRecordRead record = ReadProductRecord(size, reader);
  if (record.ok) {
    summary.product = record.names;
  } else {
    // Listed all the same, saying so; an old installer is told apart from a
    // damaged one by the hint.
    summary.recordFault = RecordFault(path, record);
    if (record.absent) summary.recordFault += " (made before installers carried their product's names: make it again)";
    summary.product.firstVolumeName = FirstVolumeFound(dist);
  }
  summary.block = CheckDistBlock(size, reader);
  summary.fileCrcs = summary.block.fileCrcs;
  summary.installerSize = size;
  summary.payload = place.payload;
  summary.total = place.total;
  summary.mainSize = summary.files.empty() ? summary.total : summary.files.front().offset;
  summary.mainExe = summary.product.mainExeName;
  std::error_code ec;
  for (int k = 1; k <= MaxVolumes; ++k) {
    const fs::path volume = DiskFolder(k) / VolumeFileName(summary.product.firstVolumeName, k);
    if (!fs::is_regular_file(dist / volume, ec)) continue;
    if (static_cast<int>(summary.volumes.size()) != k - 1) {
      throw PackError("volume " + std::to_string(k) + " is there but volume " +
                      std::to_string(summary.volumes.size() + 1) + " is missing");
    }
    summary.volumes.push_back(volume);
    summary.volumeSizes.push_back(SizeOf(dist / volume));
    summary.archiveSize += summary.volumeSizes.back();
  }
  if (summary.volumes.empty()) {
    if (summary.product.firstVolumeName.empty()) {
      throw PackError("the distribution has no first volume: " + DiskFolder(1).generic_string() +
                      " holds no file named *.001");
    }
    throw PackError("the distribution has no first volume " + EscapedText(summary.product.firstVolumeName));
  }
  return summary;
}

// The catalogue as the extraction pass expects it: back to back after the
// main executable, in ascending name order, ending at the total.
void CheckLayout(const Summary& summary) {
  if (summary.mainSize == 0) throw PackError("the unpacked stream holds no main executable");
  uint32_t expected = summary.mainSize;
  std::string previous;
  for (const FileInfo& file : summary.files) {
    const std::string shown = EscapedText(file.name);
    const std::string problem = NameProblem(file.name);
    if (!problem.empty()) throw PackError("the catalogued name '" + shown + "' " + problem);
    if (file.offset != expected) {
      throw PackError(shown + " starts at " + std::to_string(file.offset) + ", not right after the file before (" +
                      std::to_string(expected) + ")");
    }
    const std::string upper = UpperCase(file.name);
    if (!previous.empty() && !(previous < upper)) throw PackError(shown + " is out of name order or named twice");
    previous = upper;
    expected += file.size;
  }
  if (expected != summary.total) {
    throw PackError("the catalogued files end at " + std::to_string(expected) + ", not at the total " +
                    std::to_string(summary.total));
  }
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// With a block: every volume it states is there with its size and CRC, and
// no further volume is.
void CheckVolumes(const fs::path& dist, const Summary& summary) {
  const DistBlock& block = summary.block.block;
  for (uint32_t k = 1; k <= static_cast<uint32_t>(MaxVolumes); ++k) {
    const fs::path volume =
        DiskFolder(static_cast<int>(k)) / VolumeFileName(summary.product.firstVolumeName, static_cast<int>(k));
    std::error_code ec;
    const bool there = fs::is_regular_file(dist / volume, ec);
    const std::string disk = "disk " + std::to_string(k) + " (" + volume.generic_string() + ")";
    if (k > block.volumeCount) {
      if (there) throw PackError(disk + " is not part of the distribution, whose block states " +
                                 std::to_string(block.volumeCount) + " volumes");
      continue;
    }
    if (!there) throw PackError(disk + " is missing");
    InFile in(dist / volume);
    Crc32 crc;
    uint64_t size = 0;
    uint8_t buffer[Chunk];
    for (size_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) {
      crc.Add(buffer, n);
      size += n;
    }
    if (size != block.volumeSize[k - 1]) {
      throw PackError(disk + " is damaged: it holds " + std::to_string(size) + " bytes, not " +
                      std::to_string(block.volumeSize[k - 1]));
    }
    if (crc.Value() != block.volumeCrc[k - 1]) {
      throw PackError(disk + " is damaged: its CRC-32 is " + Hex(crc.Value()) + ", not " +
                      Hex(block.volumeCrc[k - 1]));
    }
  }
}

// ---- decoding a distribution as a stream --------------------------------------------

// Receives the unpacked stream piece by piece: its offset, bytes and count.
using StreamCheck = std::function<void(uint64_t offset, const uint8_t* data, size_t size)>;

// One decoding: the volumes read in turn, the unpacked bytes handed on in
// pieces. The decoder's refill and flush get it as their context.
struct DecodeRun {
  std::vector<fs::path> volumes;
  size_t nextVolume = 0;
  std::unique_ptr<InFile> volume;
  uint64_t produced = 0;  // unpacked bytes handed on
  Crc32 crc;
  StreamCheck check;

  static size_t Refill(void* context, uint8_t* buffer, size_t room) {
    DecodeRun& run = *static_cast<DecodeRun*>(context);
    for (;;) {
      if (!run.volume) {
        if (run.nextVolume == run.volumes.size()) return 0;
        run.volume = std::make_unique<InFile>(run.volumes[run.nextVolume++]);
      }
      const size_t n = run.volume->Read(buffer, room);
      if (n > 0) return n;
      run.volume.reset();
    }
  }

  static void Flush(void* context, const uint8_t* bytes, size_t size) {
    DecodeRun& run = *static_cast<DecodeRun*>(context);
    run.crc.Add(bytes, size);
    if (run.check) run.check(run.produced, bytes, size);
    run.produced += size;
  }
};

// Follows the unpacked stream and compares each catalogued file's CRC with
// the file CRC table as soon as its last byte has gone by. The files lie
// back to back after the main executable (CheckLayout).
class FileCrcCheck {
 public:
  explicit FileCrcCheck(const Summary& summary) : summary_(summary) {}

  void Add(uint64_t offset, const uint8_t* data, size_t size) {
    const uint64_t end = offset + size;
    while (index_ < summary_.files.size()) {
      const FileInfo& file = summary_.files[index_];
      const uint64_t from = std::max<uint64_t>(file.offset, offset);
      const uint64_t to = std::min<uint64_t>(uint64_t{file.offset} + file.size, end);
      if (from < to) crc_.Add(data + (from - offset), static_cast<size_t>(to - from));
      if (uint64_t{file.offset} + file.size > end) return;
      Finish(file);
    }
  }

 private:
  void Finish(const FileInfo& file) {
    const uint32_t stated = summary_.fileCrcs[index_];
    if (crc_.Value() != stated) {
      throw PackError(EscapedText(file.name) + " decodes to the CRC-32 " + Hex(crc_.Value()) + ", not the table's " +
                      Hex(stated));
    }
    crc_.Reset();
    ++index_;
  }

  const Summary& summary_;
  size_t index_ = 0;
  Crc32 crc_;
};

// Decodes the volumes of `summary` as one stream, handing the unpacked bytes
// to `check`, and checks that they are exactly the total, that the code
// stream uses the archive to its last byte and no further, and, with a
// block, the unpacked CRC.
void DecodeVolumes(const fs::path& dist, const Summary& summary, const StreamCheck& check) {
  DecodeRun run;
  for (const fs::path& volume : summary.volumes) run.volumes.push_back(dist / volume);
  FileCrcCheck files(summary);
  const bool withCrcs = summary.fileCrcs.size() == summary.files.size() && !summary.fileCrcs.empty();
  run.check = [&](uint64_t offset, const uint8_t* data, size_t size) {
    if (withCrcs) files.Add(offset, data, size);
    if (check) check(offset, data, size);
  };
  const auto decoder = std::make_unique<LzhDecoder>();
  const LzhResult result = LzhDecodeStream(*decoder, static_cast<int32_t>(summary.total),
                                           {DecodeRun::Refill, DecodeRun::Flush, &run, LzhInputEnd::Ends});
  if (result.status == LzhStatus::RanOut) {
    throw PackError("the archive ends early: decoding needs more than its " + std::to_string(summary.archiveSize) +
                    " bytes with " + std::to_string(run.produced) + " of " + std::to_string(summary.total) +
                    " bytes unpacked");
  }
  if (result.status == LzhStatus::Damaged) {
    throw PackError("the archive's last match runs past the catalogue's total of " + std::to_string(summary.total) +
                    " bytes");
  }
  if (static_cast<uint64_t>(result.used) < summary.archiveSize) {
    throw PackError("the archive holds " + std::to_string(summary.archiveSize - static_cast<uint64_t>(result.used)) +
                    " bytes beyond the end of its code stream");
  }
  if (summary.block.state == DistBlockState::Present && run.crc.Value() != summary.block.block.unpackedCrc) {
    throw PackError("the unpacked stream's CRC-32 is " + Hex(run.crc.Value()) + ", not the block's " +
                    Hex(summary.block.block.unpackedCrc));
  }
}

// The product folder read as the unpacked stream should be: the main
// executable, then the catalogued files in order, compared piece by piece.
class ProductStream {
 public:
  // A file of the product folder; or, without a path, our added uninstaller:
  // its bytes when they are known, or else only the catalogue `tail` that
  // ends its payload (its certificate table follows when it is signed).
  struct Part {
    std::string name;
    fs::path path;
    uint64_t size;
    Bytes tail;
    const Bytes* bytes = nullptr;
  };
  // `context`, when given, opens the message for a part that differs.
  explicit ProductStream(std::vector<Part> parts, std::string context = "")
      : parts_(std::move(parts)), context_(std::move(context)) {}

  void Compare(const uint8_t* data, size_t size) {
    while (size > 0) {
      if (index_ == parts_.size()) throw PackError("the archive decodes to more than the product folder holds");
      const Part& part = parts_[index_];
      if (done_ == part.size) {
        file_.reset();
        ++index_;
        done_ = 0;
        continue;
      }
      const size_t take = static_cast<size_t>(std::min<uint64_t>(size, part.size - done_));
      if (part.bytes != nullptr) {
        if (std::memcmp(part.bytes->data() + done_, data, take) != 0) Differs(part, "our uninstaller as packed");
      } else if (part.path.empty()) {
        held_.insert(held_.end(), data, data + take);
        if (done_ + take == part.size) CheckHeld(part);
      } else {
        if (!file_) file_ = std::make_unique<InFile>(part.path);
        buffer_.resize(take);
        if (!file_->ReadAt(done_, buffer_.data(), take) || std::memcmp(buffer_.data(), data, take) != 0) {
          Differs(part, Quoted(part.path));
        }
      }
      done_ += take;
      data += take;
      size -= take;
    }
  }

 private:
  [[noreturn]] void Differs(const Part& part, const std::string& from) const {
    throw PackError((context_.empty() ? "" : context_ + ": ") + EscapedText(part.name) + " differs from " + from);
  }

  // The added uninstaller, held whole: its payload ends in the tail.
  void CheckHeld(const Part& part) {
    const PayloadPlace place = PayloadOf(held_);
    if (!place.Ok()) throw PackError(EscapedText(part.name) + " is damaged: " + place.reason);
    if (place.end < part.tail.size() ||
        !std::equal(part.tail.begin(), part.tail.end(), held_.data() + (place.end - part.tail.size()))) {
      throw PackError(EscapedText(part.name) + " does not end in the distribution's file CRC table and catalogue");
    }
    held_.clear();
  }

  std::vector<Part> parts_;
  std::string context_;
  size_t index_ = 0;
  uint64_t done_ = 0;
  std::unique_ptr<InFile> file_;
  Bytes buffer_;
  Bytes held_;  // the added uninstaller's bytes so far
};

}  // namespace

uint64_t ParseVolumeSize(const std::string& text) {
  const std::string shown = "the volume size '" + EscapedText(text) + "'";
  size_t at = 0;
  uint64_t value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
    if (value > (StreamLimit - digit) / 10) throw PackError(shown + " is too large: a volume holds less than 2 GiB");
    value = value * 10 + digit;
    ++at;
  }
  if (at == 0) throw PackError(shown + " is not a number of bytes (such as 1474560 or 1440KB)");
  std::string unit = UpperCase(text.substr(at));
  if (!unit.empty() && unit.front() == ' ') unit.erase(0, 1);
  static const std::pair<const char*, uint64_t> units[] = {
      {"", 1},           {"B", 1},           {"K", 1024},          {"KB", 1024},          {"KIB", 1024},
      {"M", 1024 * 1024}, {"MB", 1024 * 1024}, {"MIB", 1024 * 1024}, {"G", 1024 * 1024 * 1024},
      {"GB", 1024 * 1024 * 1024}, {"GIB", 1024 * 1024 * 1024}};
  uint64_t scale = 0;
  for (const auto& [name, factor] : units) {
    if (unit == name) scale = factor;
  }
  if (scale == 0) throw PackError(shown + " is not a number of bytes (such as 1474560 or 1440KB)");
  if (value == 0) throw PackError(shown + " is 0; a volume holds at least 1 byte");
  if (value >= StreamLimit / scale + (StreamLimit % scale != 0 ? 1 : 0)) {
    throw PackError(shown + " is too large: a volume holds less than 2 GiB");
  }
  return value * scale;
}

Summary Build(const BuildOptions& options) {
  if (options.disks < 0 || (options.disks == 0 && options.volumeSize == 0)) {
    throw PackError("give the number of disks or the volume size");
  }
  if (options.disks > MaxVolumes) {
    throw PackError(std::to_string(options.disks) + " disks asked for; the installer reads at most 6 volumes");
  }
  std::error_code ec;
  if (!fs::is_regular_file(options.installer, ec)) {
    throw PackError("the installer " + Quoted(options.installer) + " does not exist");
  }
  // What killed runs for this output left goes first (an earlier output
  // they had moved aside comes back), so that the checks see the output as
  // it stood before them.
  const ProductNames names =
      InstallerNames(options.installer, RecordOf(options.installer), "give the SETUP.EXE of a Windows build");
  Summary summary;
  summary.product = names;
  summary.leftoversRemoved = TidyLeftovers(Normal(options.output));
  CheckOutput(options, names);
  if (!options.signCommand.empty()) SignCommandWords(options.signCommand, "in", "out");
  Bytes installer = ReadAll(options.installer);
  const PayloadPlace installerPayload = PayloadOf(installer);
  if (!installerPayload.Ok()) {
    throw PackError("the installer " + Quoted(options.installer) + " is damaged: " + installerPayload.reason);
  }
  if (installerPayload.Signed()) {
    throw PackError("the installer " + Quoted(options.installer) +
                    " is signed already; the catalogue would follow its signature: give the unsigned installer "
                    "and sign the distribution with --sign-command");
  }
  Product product = ScanProduct(options.product, summary.product);
  AddOurUninstaller(product, options.uninstaller);
  if (product.addedUninstaller) CheckUninstallerProduct(options.uninstaller, summary.product);
  summary.warnings = MissingOptionFiles(product, summary.product);

  // Sizes first, so that a stream that is too long is refused before
  // anything is read.
  uint64_t total = SizeOf(product.mainPath);
  for (const auto& [name, path] : product.files) total += SizeOf(path);
  if (product.addedUninstaller) total += PackedUninstallerSize(0, product.files.size());
  if (total >= StreamLimit) {
    throw PackError("the unpacked stream would be " + std::to_string(total) + " bytes; it must stay below 2 GiB");
  }

  summary.mainExe = product.mainName;
  summary.uninstallerAdded = product.addedUninstaller;
  summary.productUninstaller = HasUninstaller(product) && !product.addedUninstaller;
  summary.mainSize = static_cast<uint32_t>(SizeOf(product.mainPath));
  if (summary.mainSize == 0) throw PackError("the main executable " + Quoted(product.mainPath) + " is empty");
  // A SETUP.EXE larger than a disk is refused before the product is coded.
  if (options.volumeSize > 0) {
    FirstVolumeRoom(options.volumeSize, DistributionLength(installer.size(), product.files.size()), "SETUP.EXE");
  }

  // Everything goes into a new folder beside the output first; our
  // uninstaller is signed there.
  const fs::path output = Normal(options.output);
  fs::create_directories(output.parent_path(), ec);
  if (ec) throw PackError("cannot create " + Quoted(output.parent_path()) + ": " + ec.message());
  WorkFolder work(output);

  // The file CRC table that our added uninstaller carries states the CRCs
  // of every other file (its own is 0), so those are read a first time for
  // them; the pass that codes them reads them again and must find the same.
  std::vector<uint32_t> crcs(product.files.size(), 0);
  std::vector<std::optional<FileStamp>> firstRead(product.files.size());
  Bytes uninstaller;
  if (product.addedUninstaller) {
    for (size_t k = 0; k < product.files.size(); ++k) {
      const auto& [name, path] = product.files[k];
      if (IsAddedUninstaller(product, name)) continue;
      Crc32 crc;
      firstRead[k] = ReadPieces(path, [&crc](const uint8_t* data, size_t size) { crc.Add(data, size); });
      crcs[k] = crc.Value();
    }
    // Then the catalogue, from the sizes: the added uninstaller carries it.
    uninstaller = ShippedUninstaller(product, options.uninstaller, crcs, options.signCommand,
                                     work.Path() / UninstallerFileName, summary);
  } else {
    Catalogue(product, 0, summary);
  }

  // The archive: the unpacked stream, file by file as the catalogue lists
  // them, coded as it is read into disk1's volume, which holds the whole
  // archive until it is cut.
  const fs::path made = work.Made();
  if (!fs::create_directory(made, ec) || ec) {
    throw PackError("cannot create " + Quoted(made) + ": " + (ec ? ec.message() : "it exists"));
  }
  const fs::path firstFolder = made / DiskFolder(1);
  if (!fs::create_directory(firstFolder, ec) || ec) {
    throw PackError("cannot create " + Quoted(firstFolder) + ": " + (ec ? ec.message() : "it exists"));
  }
  const fs::path firstVolume = DiskFolder(1) / summary.product.firstVolumeName;
  Crc32 streamCrc;
  {
    OutFile archive(made / firstVolume);
    uint64_t archiveSize = 0;
    const uint64_t total = summary.total;
    LzhEncoder encoder(
        total,
        [&archive, &archiveSize](const uint8_t* code, size_t size) {
          archiveSize += size;
          if (archiveSize >= StreamLimit) {
            throw PackError("the archive would be " + std::to_string(archiveSize) +
                            " bytes or more; it must stay below 2 GiB");
          }
          archive.Write(code, size);
        },
        LzhParse::Optimal,
        [&options, total](size_t done) {
          StopIfInterrupted();
          if (options.progress) options.progress(done, total);
        });
    const auto code = [&](const uint8_t* data, size_t size) {
      streamCrc.Add(data, size);
      encoder.Add(data, size);
    };
    // One file of the stream, `size` bytes as catalogued; returns its CRC.
    const auto codeFile = [&](const fs::path& path, uint64_t size) {
      Crc32 crc;
      uint64_t read = 0;
      const FileStamp stamp = ReadPieces(path, [&](const uint8_t* data, size_t count) {
        read += count;
        if (read > size) throw ChangedWhileRead(path);
        crc.Add(data, count);
        code(data, count);
      });
      if (stamp.size != size) throw ChangedWhileRead(path);
      return std::make_pair(stamp, crc.Value());
    };
    codeFile(product.mainPath, summary.mainSize);
    for (size_t k = 0; k < product.files.size(); ++k) {
      const auto& [name, path] = product.files[k];
      if (IsAddedUninstaller(product, name)) {
        code(uninstaller.data(), uninstaller.size());
        crcs[k] = Crc32Update(0, uninstaller.data(), uninstaller.size());
        continue;
      }
      const auto [stamp, crc] = codeFile(path, summary.files[k].size);
      if (firstRead[k] && (!(*firstRead[k] == stamp) || crc != crcs[k])) throw ChangedWhileRead(path);
      crcs[k] = crc;
    }
    encoder.Finish();
    archive.Close();
    summary.archiveSize = archiveSize;
  }
  // The volumes and SETUP.EXE. With a volume size, disk 1's volume gets what
  // SETUP.EXE leaves of the disk. Signing adds a certificate table whose size
  // is known only once it is signed, so the cut is made again for the signed
  // size until SETUP.EXE is no larger than the cut allowed for: signing tools
  // give the same size to files that differ only in a few numbers.
  const fs::path setupPath = firstFolder / InstallerName;
  uint64_t setupSize = DistributionLength(installer.size(), summary.files.size());
  for (int round = 1;; ++round) {
    const uint64_t room =
        options.volumeSize > 0
            ? FirstVolumeRoom(options.volumeSize, setupSize, round == 1 ? "SETUP.EXE" : "the signed SETUP.EXE")
            : 0;
    summary.volumeSizes = CutVolumes(summary.archiveSize, options.disks, options.volumeSize, room);
    const DistBlock block = WriteVolumes(made, streamCrc.Value(), summary);
    // The block: what the installer checks the disks and the stream against.
    Bytes setup = installer;
    AppendDistribution(setup, block, crcs, CatalogBytes(summary.files, summary.total));
    WriteNew(setupPath, setup.data(), setup.size());
    if (!options.signCommand.empty()) Sign(options.signCommand, setupPath);
    const uint64_t written = SizeOf(setupPath);
    if (options.volumeSize == 0 || written <= setupSize) break;
    if (round == SigningRounds) {
      throw PackError("signing SETUP.EXE still changed its size in round " + std::to_string(round) + " (" +
                      std::to_string(setupSize) + " bytes allowed for on disk 1, " + std::to_string(written) +
                      " signed); disk 1 cannot be cut to the volume size");
    }
    setupSize = written;
    RemoveCut(made, summary);
  }
  if (::truncate((made / firstVolume).c_str(), static_cast<off_t>(summary.volumeSizes[0])) != 0) {
    throw PackError("cannot write " + Quoted(made / firstVolume) + ": " + std::strerror(errno));
  }

  // Read back what was written, as Verify does, against the product folder
  // and our uninstaller as packed.
  const Summary written = ReadInstaller(made);
  if (written.block.state != DistBlockState::Present || written.fileCrcs != crcs) {
    throw PackError("the written installer fails its own check: " +
                    (written.block.reason.empty() ? std::string("its file CRC table") : written.block.reason));
  }
  CheckVolumes(made, written);
  CheckLayout(written);
  std::vector<ProductStream::Part> parts;
  parts.push_back({product.mainName, product.mainPath, summary.mainSize, {}});
  for (size_t k = 0; k < product.files.size(); ++k) {
    const auto& [name, path] = product.files[k];
    if (IsAddedUninstaller(product, name)) {
      parts.push_back({name, {}, uninstaller.size(), {}, &uninstaller});
    } else {
      parts.push_back({name, path, summary.files[k].size, {}});
    }
  }
  ProductStream input(std::move(parts), "the archive does not decode to its input");
  DecodeVolumes(made, written, [&input](uint64_t, const uint8_t* data, size_t size) { input.Compare(data, size); });
  summary.block = written.block;
  summary.fileCrcs = written.fileCrcs;
  summary.installerSize = written.installerSize;
  summary.payload = written.payload;

  StopIfInterrupted();
  work.PutInPlace();
  return summary;
}

Bytes PackedUninstaller(const Bytes& image, const std::vector<FileInfo>& files, uint32_t total,
                        const std::vector<uint32_t>& crcs) {
  const Bytes tail = UninstallerTail(files, total, crcs);
  Bytes packed = image;
  packed.resize(image.size() + SignaturePaddingFor(image.size() + tail.size()), 0);
  packed.insert(packed.end(), tail.begin(), tail.end());
  return packed;
}

Bytes UninstallerTail(const std::vector<FileInfo>& files, uint32_t total, std::vector<uint32_t> crcs) {
  for (size_t k = 0; k < files.size() && k < crcs.size(); ++k) {
    if (IsUninstallerName(files[k].name)) crcs[k] = 0;
  }
  Bytes tail = EncodeFileCrcs(crcs);
  const Bytes catalogue = CatalogBytes(files, total);
  tail.insert(tail.end(), catalogue.begin(), catalogue.end());
  return tail;
}

uint64_t PackedUninstallerSize(uint64_t imageSize, size_t count) {
  const uint64_t tail =
      FileCrcTableSize(count) + static_cast<uint64_t>(count) * CatalogRecordSize + CatalogTrailerSize;
  return imageSize + SignaturePaddingFor(imageSize + tail) + tail;
}

Summary List(const fs::path& dist) { return ReadInstaller(dist); }

Summary Verify(const fs::path& dist, const fs::path& product) {
  Summary summary = ReadInstaller(dist);
  if (!summary.recordFault.empty()) throw PackError(summary.recordFault);
  if (summary.block.state == DistBlockState::Damaged) {
    throw PackError("the installer " + Quoted(InstallerPath(dist)) + " is damaged: " + summary.block.reason);
  }
  if (summary.block.state == DistBlockState::Absent) {
    throw PackError("the installer " + Quoted(InstallerPath(dist)) +
                    " has no distribution block (its end is damaged, or it was not made by mkdist); the installer "
                    "refuses it");
  }
  if (summary.block.block.version != DistBlockVersion) {
    throw PackError("the installer " + Quoted(InstallerPath(dist)) + " has a block of version " +
                    std::to_string(summary.block.block.version) +
                    ", without the file CRC table; make the distribution again");
  }
  CheckVolumes(dist, summary);
  CheckLayout(summary);

  std::unique_ptr<ProductStream> expected;
  if (!product.empty()) {
    Product files = ScanProduct(product, summary.product);
    const bool catalogued = std::any_of(summary.files.begin(), summary.files.end(),
                                        [](const FileInfo& file) { return IsUninstallerName(file.name); });
    if (catalogued && !HasUninstaller(files)) {
      // Our uninstaller, added by Build: any image, then the catalogue.
      files.files.emplace_back(UninstallerFileName, fs::path());
      std::sort(files.files.begin(), files.files.end(), ByUpperName);
      files.addedUninstaller = true;
    }
    summary.mainExe = files.mainName;
    if (files.files.size() != summary.files.size()) {
      throw PackError("the catalogue holds " + std::to_string(summary.files.size()) + " files, the product folder " +
                      std::to_string(files.files.size()));
    }
    std::vector<ProductStream::Part> parts;
    const Bytes catalogue = UninstallerTail(summary.files, summary.total, summary.fileCrcs);
    const auto add = [&](const std::string& name, const fs::path& path, uint32_t size) {
      if (path.empty()) {
        if (size < catalogue.size()) {
          throw PackError(EscapedText(name) + " is too short to carry the file CRC table and the catalogue");
        }
        parts.push_back({name, path, size, catalogue});
        return;
      }
      if (SizeOf(path) != size) throw PackError(EscapedText(name) + " differs from " + Quoted(path));
      parts.push_back({name, path, size, {}});
    };
    add(files.mainName, files.mainPath, summary.mainSize);
    for (size_t k = 0; k < files.files.size(); ++k) {
      const FileInfo& entry = summary.files[k];
      if (entry.name != files.files[k].first) {
        throw PackError("the catalogue names '" + EscapedText(entry.name) + "' where the product folder has '" +
                        EscapedText(files.files[k].first) + "'");
      }
      add(entry.name, files.files[k].second, entry.size);
    }
    expected = std::make_unique<ProductStream>(std::move(parts));
  }
  DecodeVolumes(dist, summary, [&expected](uint64_t, const uint8_t* data, size_t size) {
    if (expected) expected->Compare(data, size);
  });
  return summary;
}

}  // namespace packer
