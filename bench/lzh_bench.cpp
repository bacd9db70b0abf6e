// Measures the LZHUF codec on a small mixed corpus: the project's own text
// files, this program's executable, and random bytes. Prints per file the
// greedy and optimal stream sizes and the encode and decode speeds, then the
// totals against the targets (optimal at least 3% smaller than greedy, encode
// at least 4 MB/s of input, decode at least 40 MB/s of output through the
// one-byte callbacks). Speeds are in processor time.
//
//   lzh_bench [FILE...]   extra files are measured as further corpus entries
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lzh/lzh_encode.h"
#include "lzh/lzhuf.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

Bytes ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Every text file of the project, in a fixed order.
Bytes ProjectText() {
  std::vector<fs::path> files;
  for (const char* dir : {"lzh", "package", "setup", "ui", "integration", "platform", "resources", "tests", "tools"}) {
    const fs::path root = fs::path(QM_SOURCE_DIR) / dir;
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".rc" || ext == ".txt" || ext == ".md" ||
                                      ext == ".cmake" || ext == ".sh")) {
        files.push_back(entry.path());
      }
    }
  }
  std::sort(files.begin(), files.end());
  Bytes text;
  for (const auto& f : files) {
    const Bytes b = ReadWhole(f);
    text.insert(text.end(), b.begin(), b.end());
  }
  return text;
}

Bytes RandomBytes(size_t size) {
  std::mt19937 engine(12345);
  Bytes out(size);
  for (auto& b : out) b = static_cast<uint8_t>(engine() >> 24);
  return out;
}

// The decoder's two sides over memory.
struct Input {
  const Bytes* bytes;
  size_t pos = 0;
};

struct Output {
  uint8_t* bytes;
  size_t pos = 0;
};

void ReadByte(void* context, uint8_t* buffer, uint16_t, uint16_t& actual) {
  auto& in = *static_cast<Input*>(context);
  if (in.pos < in.bytes->size()) {
    *buffer = (*in.bytes)[in.pos++];
    actual = 1;
  } else {
    actual = 0;
  }
}

void WriteByte(void* context, uint8_t* buffer, uint16_t, uint16_t& actual) {
  auto& out = *static_cast<Output*>(context);
  out.bytes[out.pos++] = *buffer;
  actual = 1;
}

// Processor time of this process: other work on a shared machine does not
// count against the codec.
double Now() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(double from) { return Now() - from; }

struct Totals {
  size_t input = 0, greedy = 0, optimal = 0;
  double encodeSeconds = 0, decodeSeconds = 0;
};

void Measure(const char* name, const Bytes& data, Totals& totals) {
  if (data.empty()) return;
  double start = Now();
  const Bytes greedy = LzhPack(data.data(), data.size(), LzhParse::Greedy);
  const double greedySeconds = Seconds(start);

  start = Now();
  const Bytes optimal = LzhPack(data.data(), data.size(), LzhParse::Optimal);
  const double encodeSeconds = Seconds(start);

  // Best of three decodes, each through the one-byte callbacks.
  Bytes decoded(data.size() + 64);
  double decodeSeconds = 1e30;
  size_t written = 0;
  for (int run = 0; run < 3; ++run) {
    Input in{&optimal};
    Output out{decoded.data()};
    start = Now();
    LzhDecode(static_cast<int32_t>(data.size()), ReadByte, &in, WriteByte, &out);
    decodeSeconds = std::min(decodeSeconds, Seconds(start));
    written = out.pos;
  }
  const bool same = written == data.size() && std::equal(data.begin(), data.end(), decoded.begin());

  const double mb = static_cast<double>(data.size()) / 1e6;
  std::printf("%-12s %10zu %10zu %10zu %7.2f%% %9.1f %9.1f %9.1f  %s\n", name, data.size(), greedy.size(),
              optimal.size(), 100.0 * (1.0 - static_cast<double>(optimal.size()) / static_cast<double>(greedy.size())),
              mb / greedySeconds, mb / encodeSeconds, mb / decodeSeconds, same ? "ok" : "MISMATCH");
  totals.input += data.size();
  totals.greedy += greedy.size();
  totals.optimal += optimal.size();
  totals.encodeSeconds += encodeSeconds;
  totals.decodeSeconds += decodeSeconds;
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("%-12s %10s %10s %10s %8s %9s %9s %9s\n", "corpus", "bytes", "greedy", "optimal", "smaller",
              "greedyMB/s", "encMB/s", "decMB/s");
  Totals totals;
  Measure("text", ProjectText(), totals);
  Measure("executable", ReadWhole("/proc/self/exe"), totals);
  Measure("random", RandomBytes(1 << 19), totals);
  for (int k = 1; k < argc; ++k) Measure(fs::path(argv[k]).filename().c_str(), ReadWhole(argv[k]), totals);

  const double mb = static_cast<double>(totals.input) / 1e6;
  const double smaller = 100.0 * (1.0 - static_cast<double>(totals.optimal) / static_cast<double>(totals.greedy));
  const double encode = mb / totals.encodeSeconds;
  const double decode = mb / totals.decodeSeconds;
  std::printf("%-12s %10zu %10zu %10zu %7.2f%% %9s %9.1f %9.1f\n", "total", totals.input, totals.greedy,
              totals.optimal, smaller, "", encode, decode);
  std::printf("targets: optimal >= 3%% smaller than greedy: %s; encode >= 4 MB/s: %s; decode >= 40 MB/s: %s\n",
              smaller >= 3.0 ? "met" : "MISSED", encode >= 4.0 ? "met" : "MISSED",
              decode >= 40.0 ? "met" : "MISSED");
  return 0;
}
