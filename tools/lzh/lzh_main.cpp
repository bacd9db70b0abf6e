// lzh: codes a file as a bare LZHUF stream, or expands one.
//
//   lzh c [--greedy] IN OUT    writes the stream of IN to OUT
//   lzh x IN OUT TOTAL         expands TOTAL bytes of the stream IN into OUT
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lzh/lzh_encode.h"
#include "lzh/lzhuf.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read '" + path + "'");
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write '" + path + "'");
}

const Bytes* Input = nullptr;
size_t InputPos = 0;
Bytes* Output = nullptr;

void ReadByte(uint8_t* buffer, uint16_t, uint16_t& actual) {
  if (InputPos < Input->size()) {
    *buffer = (*Input)[InputPos++];
    actual = 1;
  } else {
    actual = 0;
  }
}

void WriteByte(uint8_t* buffer, uint16_t, uint16_t& actual) {
  Output->push_back(*buffer);
  actual = 1;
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
    const Bytes input = ReadAll(in);
    if (code->parsed()) {
      if (input.size() > MaxPackSize) throw std::runtime_error("'" + in + "' is 2 GiB or more");
      WriteAll(out, LzhPack(input.data(), input.size(), greedy ? LzhParse::Greedy : LzhParse::Optimal));
    } else {
      Bytes output;
      output.reserve(static_cast<size_t>(total) + 64);
      Input = &input;
      Output = &output;
      LzhUnpack(static_cast<int32_t>(total), ReadByte, WriteByte);
      // A damaged stream may end in a match that runs past the total.
      output.resize(static_cast<size_t>(total));
      if (InputPos < input.size()) {
        std::fprintf(stderr, "lzh: note: %zu bytes of '%s' were not needed\n", input.size() - InputPos, in.c_str());
      }
      WriteAll(out, output);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lzh: %s\n", e.what());
    return 1;
  }
}
