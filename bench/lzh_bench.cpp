// Measures the LZHUF codec on a small mixed corpus: the project's own text
// files, this program's executable, and random bytes. Prints per file the
// greedy and optimal stream sizes and the encode speeds, then the decoder's
// time beside zlib's inflate of the same data in the same run, and their
// ratio. Ratios are what to compare from machine to machine; the MB/s figures
// beside them move with the machine. Targets: optimal at least 3% smaller
// than greedy, encode at least 4 MB/s of input, decoding through the one-byte
// callbacks at most 2.5 times zlib's inflate time over the corpus (goal 2.0).
// Times are processor time, best of several runs, with the process held on
// the processor it started on so that both decoders run on the same one (the
// processors of a shared virtual machine can differ by a factor of two on
// this branch-heavy code; pin with taskset to compare runs).
//
//   lzh_bench [FILE...]     extra files are measured as further corpus entries
//   lzh_bench --corpus DIR  writes the corpus files to DIR and exits
#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lzh/lzh_encode.h"
#include "lzh/lzhuf.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

constexpr int DecodeRuns = 15;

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

std::vector<std::pair<std::string, Bytes>> Corpus() {
  return {{"text", ProjectText()}, {"executable", ReadWhole("/proc/self/exe")}, {"random", RandomBytes(1 << 19)}};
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
  double encodeSeconds = 0, decodeSeconds = 0, inflateSeconds = 0;
};

double MBps(size_t bytes, double seconds) { return static_cast<double>(bytes) / 1e6 / seconds; }

void Measure(const std::string& name, const Bytes& data, Totals& totals) {
  if (data.empty()) return;
  double start = Now();
  const Bytes greedy = LzhPack(data.data(), data.size(), LzhParse::Greedy);
  const double greedySeconds = Seconds(start);

  start = Now();
  const Bytes optimal = LzhPack(data.data(), data.size(), LzhParse::Optimal);
  const double encodeSeconds = Seconds(start);

  uLongf deflatedSize = compressBound(data.size());
  Bytes deflated(deflatedSize);
  if (compress2(deflated.data(), &deflatedSize, data.data(), data.size(), Z_DEFAULT_COMPRESSION) != Z_OK) {
    std::fprintf(stderr, "zlib cannot compress %s\n", name.c_str());
    return;
  }

  // Best of several runs each, the two decoders taking turns.
  Bytes decoded(data.size() + 64);
  Bytes inflated(data.size());
  double decodeSeconds = 1e30, inflateSeconds = 1e30;
  bool same = true;
  for (int run = 0; run < DecodeRuns; ++run) {
    Input in{&optimal};
    Output out{decoded.data()};
    start = Now();
    LzhDecode(static_cast<int32_t>(data.size()), ReadByte, &in, WriteByte, &out);
    decodeSeconds = std::min(decodeSeconds, Seconds(start));
    same = same && out.pos == data.size() && std::equal(data.begin(), data.end(), decoded.begin());

    uLongf inflatedSize = inflated.size();
    start = Now();
    const int status = uncompress(inflated.data(), &inflatedSize, deflated.data(), deflatedSize);
    inflateSeconds = std::min(inflateSeconds, Seconds(start));
    same = same && status == Z_OK && inflated == data;
  }

  std::printf("%-12s %9zu %9zu %9zu %6.2f%% %8.1f %8.1f %9.2f %9.2f %8.1f %8.1f %6.2f  %s\n", name.c_str(), data.size(),
              greedy.size(), optimal.size(),
              100.0 * (1.0 - static_cast<double>(optimal.size()) / static_cast<double>(greedy.size())),
              MBps(data.size(), greedySeconds), MBps(data.size(), encodeSeconds), decodeSeconds * 1e3,
              inflateSeconds * 1e3, MBps(data.size(), decodeSeconds), MBps(data.size(), inflateSeconds),
              decodeSeconds / inflateSeconds, same ? "ok" : "MISMATCH");
  totals.input += data.size();
  totals.greedy += greedy.size();
  totals.optimal += optimal.size();
  totals.encodeSeconds += encodeSeconds;
  totals.decodeSeconds += decodeSeconds;
  totals.inflateSeconds += inflateSeconds;
}

int WriteCorpus(const fs::path& dir) {
  fs::create_directories(dir);
  for (const auto& [name, bytes] : Corpus()) {
    std::ofstream out(dir / (name + ".bin"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (dir / (name + ".bin")).c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

// Holds the process on the processor it runs on now; returns that processor.
int StayOnThisProcessor() {
  const int cpu = sched_getcpu();
  if (cpu < 0) return cpu;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
  return cpu;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--corpus") == 0) return WriteCorpus(argv[2]);

  std::printf("processor %d\n", StayOnThisProcessor());

  std::printf("%-12s %9s %9s %9s %7s %8s %8s %9s %9s %8s %8s %6s\n", "corpus", "bytes", "greedy", "optimal", "smaller",
              "grdMB/s", "encMB/s", "lzh ms", "zlib ms", "lzhMB/s", "zlibMB/s", "ratio");
  Totals totals;
  for (const auto& [name, bytes] : Corpus()) Measure(name, bytes, totals);
  for (int k = 1; k < argc; ++k) Measure(fs::path(argv[k]).filename().string(), ReadWhole(argv[k]), totals);

  const double smaller = 100.0 * (1.0 - static_cast<double>(totals.optimal) / static_cast<double>(totals.greedy));
  const double encode = MBps(totals.input, totals.encodeSeconds);
  const double ratio = totals.decodeSeconds / totals.inflateSeconds;
  std::printf("%-12s %9zu %9zu %9zu %6.2f%% %8s %8.1f %9.2f %9.2f %8.1f %8.1f %6.2f\n", "total", totals.input,
              totals.greedy, totals.optimal, smaller, "", encode, totals.decodeSeconds * 1e3,
              totals.inflateSeconds * 1e3, MBps(totals.input, totals.decodeSeconds),
              MBps(totals.input, totals.inflateSeconds), ratio);
  std::printf("targets: optimal >= 3%% smaller than greedy: %s; encode >= 4 MB/s: %s; "
              "decode <= 2.5 x zlib's inflate time: %s (goal 2.0: %s)\n",
              smaller >= 3.0 ? "met" : "MISSED", encode >= 4.0 ? "met" : "MISSED", ratio <= 2.5 ? "met" : "MISSED",
              ratio <= 2.0 ? "met" : "not yet");
  return 0;
}
