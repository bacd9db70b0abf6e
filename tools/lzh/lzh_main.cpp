// lzh: codes a file as a bare LZHUF stream, or expands one.
//
//   lzh c [--greedy] IN OUT    writes the stream of IN to OUT
//   lzh x IN OUT TOTAL         expands TOTAL bytes of the stream IN into OUT
//
// OUT is written under a temporary name beside it and renamed into place only
// once it is complete: on any failure an existing OUT is left as it was. A
// stream that runs out before TOTAL bytes are expanded is a failure.
#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lzh/lzh_encode.h"
#include "lzh/lzhuf.h"
#include "tools/lzh/replacing_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t Block = size_t{1} << 16;  // bytes per read and per write

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// An input file, open for reading; closed on every way out.
class InputFile {
 public:
  explicit InputFile(const std::string& path) : path_(path), fd_(open(path.c_str(), O_RDONLY)) {
    if (fd_ < 0) Fail();
  }
  ~InputFile() { close(fd_); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Up to `room` bytes into `at`: the number read, 0 at the end.
  size_t Read(uint8_t* at, size_t room) {
    for (;;) {
      const ssize_t n = read(fd_, at, room);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) Fail();
    }
  }

  Bytes ReadAll() {
    Bytes bytes;
    for (;;) {
      const size_t size = bytes.size();
      bytes.resize(size + Block);
      const size_t n = Read(bytes.data() + size, Block);
      bytes.resize(size + n);
      if (n == 0) return bytes;
    }
  }

 private:
  [[noreturn]] void Fail() const { throw std::runtime_error("cannot read " + Quoted(path_) + ": " + std::strerror(errno)); }

  std::string path_;
  int fd_;
};

// The decoder's read side: the stream in blocks. Once the decoder asks for
// more than LzhMaxReadAhead bytes past the end it has run out for certain,
// and the reader clears the continue flag so that it stops.
struct StreamReader {
  InputFile* file;
  Bytes buffer = Bytes(Block);
  size_t pos = 0;
  size_t count = 0;
  int64_t length = 0;   // bytes of the stream read so far
  int64_t pastEnd = 0;  // requests answered with nothing
  int32_t go = 1;

  static void Read(void* context, uint8_t* byte, uint16_t, uint16_t& actual) {
    auto& r = *static_cast<StreamReader*>(context);
    if (r.pos == r.count && r.pastEnd == 0) {
      r.count = r.file->Read(r.buffer.data(), r.buffer.size());
      r.pos = 0;
      r.length += static_cast<int64_t>(r.count);
    }
    if (r.pos == r.count) {
      actual = 0;
      if (++r.pastEnd > LzhMaxReadAhead) r.go = 0;
      return;
    }
    *byte = r.buffer[r.pos++];
    actual = 1;
  }

  // The stream's whole length: what has been read, plus the rest of the
  // file once it is read to its end.
  int64_t Length() {
    if (pastEnd == 0) {
      while (const size_t n = file->Read(buffer.data(), buffer.size())) length += static_cast<int64_t>(n);
    }
    return length;
  }
};

// The decoder's write side: the first `total` bytes, in blocks, to OUT; the
// rest of a last match that crosses the total is dropped.
struct ImageWriter {
  ReplacingFile* file;
  int64_t total;
  Bytes buffer = Bytes(Block);
  size_t count = 0;
  int64_t taken = 0;

  static void Write(void* context, uint8_t* byte, uint16_t, uint16_t& actual) {
    auto& w = *static_cast<ImageWriter*>(context);
    actual = 1;
    if (w.taken++ >= w.total) return;
    w.buffer[w.count++] = *byte;
    if (w.count == w.buffer.size()) w.Flush();
  }

  void Flush() {
    file->Write(buffer.data(), count);
    count = 0;
  }
};

void Expand(const std::string& in, const std::string& out, int64_t total) {
  InputFile input(in);
  ReplacingFile output(out);
  StreamReader reader{&input};
  ImageWriter writer{&output, total};
  const LzhDecoded decoded =
      LzhDecode(static_cast<int32_t>(total), StreamReader::Read, &reader, ImageWriter::Write, &writer, &reader.go);
  const int64_t length = reader.Length();
  if (decoded.used > length || decoded.produced < total) {
    throw std::runtime_error(Quoted(in) + " ran out after its " + std::to_string(length) + " bytes, before " +
                             std::to_string(total) + " bytes were expanded; " + Quoted(out) + " is left as it was");
  }
  writer.Flush();
  output.Commit();
  if (decoded.used < length) {
    std::fprintf(stderr, "lzh: note: %lld bytes of %s were not needed\n", static_cast<long long>(length - decoded.used),
                 Quoted(in).c_str());
  }
}

void Code(const std::string& in, const std::string& out, bool greedy) {
  Bytes input = InputFile(in).ReadAll();
  if (input.size() > MaxPackSize) throw std::runtime_error(Quoted(in) + " is 2 GiB or more");
  const Bytes stream = LzhPack(input.data(), input.size(), greedy ? LzhParse::Greedy : LzhParse::Optimal);
  input = Bytes();
  ReplacingFile output(out);
  output.Write(stream.data(), stream.size());
  output.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Codes and expands bare LZHUF streams."};
  app.require_subcommand(1);
  std::string in, out;
  bool greedy = false;
  int64_t total = 0;
  auto* code = app.add_subcommand("c", "code IN into the stream OUT");
  code->add_option("IN", in, "file to code")->required();
  code->add_option("OUT", out, "stream to write")->required();
  code->add_flag("--greedy", greedy, "longest match at every position instead of the cheapest cut");
  auto* expand = app.add_subcommand("x", "expand TOTAL bytes of the stream IN into OUT");
  expand->add_option("IN", in, "stream to expand")->required();
  expand->add_option("OUT", out, "file to write")->required();
  expand->add_option("TOTAL", total, "number of bytes to produce")->required()->check(CLI::Range(int64_t{0}, int64_t{0x7FFFFFFF}));
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("lzh: ") + e.what() + " (see --help)\n";
  });
  CLI11_PARSE(app, argc, argv);

  try {
    if (code->parsed()) {
      Code(in, out, greedy);
    } else {
      Expand(in, out, total);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lzh: %s\n", e.what());
    return 1;
  }
}
