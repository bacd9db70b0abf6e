// lzh: codes a file as a bare LZHUF stream, or expands one.
//
//   lzh c [--greedy] IN OUT    writes the stream of IN to OUT
//   lzh x IN OUT TOTAL         expands TOTAL bytes of the stream IN into OUT
//
// OUT is written under a temporary name beside it and renamed into place only
// once it is complete: on any failure an existing OUT is left as it was. A
// stream that runs out before TOTAL bytes are expanded is a failure.
//
// Exit status: 0 when done (also for --help), 1 for a bad command line or a
// failure, with one line on stderr.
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

// The decoder's two sides: the stream read from IN as the decoder asks, the
// unpacked bytes written to OUT as it hands them on.
struct Sides {
  InputFile* input;
  ReplacingFile* output;
  int64_t read = 0;  // bytes of IN read so far

  static size_t Refill(void* context, uint8_t* buffer, size_t room) {
    auto& sides = *static_cast<Sides*>(context);
    const size_t n = sides.input->Read(buffer, room);
    sides.read += static_cast<int64_t>(n);
    return n;
  }

  static void Flush(void* context, const uint8_t* bytes, size_t size) {
    static_cast<Sides*>(context)->output->Write(bytes, size);
  }

  // The stream's whole length: what has been read, and the rest of IN.
  int64_t Length() {
    uint8_t rest[Block];
    while (const size_t n = input->Read(rest, sizeof rest)) read += static_cast<int64_t>(n);
    return read;
  }
};

void Expand(const std::string& in, const std::string& out, int64_t total) {
  InputFile input(in);
  ReplacingFile output(out);
  Sides sides{&input, &output};
  const auto decoder = std::make_unique<LzhDecoder>();
  const LzhResult result =
      LzhDecodeStream(*decoder, static_cast<int32_t>(total), {Sides::Refill, Sides::Flush, &sides, LzhInputEnd::Ends});
  const int64_t length = sides.Length();
  if (result.status == LzhStatus::RanOut) {
    throw std::runtime_error(Quoted(in) + " ran out after its " + std::to_string(length) + " bytes, before " +
                             std::to_string(total) + " bytes were expanded; " + Quoted(out) + " is left as it was");
  }
  output.Commit();
  if (result.used < length) {
    std::fprintf(stderr, "lzh: note: %lld bytes of %s were not needed\n", static_cast<long long>(length - result.used),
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
  app.footer(
      "Examples:\n"
      "  lzh c product.bin product.lzh            code a file\n"
      "  lzh x product.lzh product.bin 1048576    expand the first 1048576 bytes of a stream\n"
      "\n"
      "Exit status: 0 when done, 1 for a bad command line or a failure (one line on stderr).");
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("lzh: ") + e.what() + " (see --help)\n";
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and a bad command line: what CLI11 prints, with this program's own codes.
    return app.exit(e) == 0 ? 0 : 1;
  }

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
