// Measures the LZHUF codec on a small corpus: the project's own text files,
// this program's executable, the two together (the mix), and random bytes.
// Prints per entry the greedy and optimal stream sizes and the encode speeds,
// then the decoder's processor time (buffers in and out through
// LzhDecoder::DecodeToBuf) beside zlib's inflate of the same data, the two
// taking turns run by run: the median of each, their ratio, and the spread
// of the run-by-run ratios (lowest-highest). Random data, which neither
// codec compresses, is listed apart. Ratios are what to compare from machine
// to machine; the MB/s figures move with the machine. Targets: optimal at
// least 3% smaller than greedy, encode at least 4 MB/s of input. The
// decoder's target is set end to end, `lzh x` against `gzip -dc`
// (bench/lzh_x_vs_gzip.sh). The process is held on the processor it started
// on, so that both decoders run on the same one.
//
//   lzh_bench [FILE...]     extra files are measured as further entries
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
#include <memory>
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

// The corpus, random data last.
std::vector<std::pair<std::string, Bytes>> Corpus() {
  Bytes text = ProjectText();
  Bytes executable = ReadWhole("/proc/self/exe");
  Bytes mix = text;
  mix.insert(mix.end(), executable.begin(), executable.end());
  return {{"text", std::move(text)},
          {"executable", std::move(executable)},
          {"mix", std::move(mix)},
          {"random", RandomBytes(1 << 19)}};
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
  double encodeSeconds = 0;
};

double MBps(size_t bytes, double seconds) { return static_cast<double>(bytes) / 1e6 / seconds; }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Decodes `stream` into `out` (sized to the total) in one call.
bool Decode(LzhDecoder& decoder, const Bytes& stream, Bytes& out) {
  decoder.Start(static_cast<int32_t>(out.size()));
  size_t produced = out.size();
  size_t taken = stream.size();
  return decoder.DecodeToBuf(out.data(), produced, stream.data(), taken, LzhInputEnd::Ends) == LzhStatus::Done &&
         produced == out.size();
}

// Measures one entry; returns the decode ratio (median against median).
double Measure(const std::string& name, const Bytes& data, Totals& totals) {
  if (data.empty()) return 0;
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
    return 0;
  }

  const auto decoder = std::make_unique<LzhDecoder>();
  Bytes decoded(data.size());
  Bytes inflated(data.size());
  std::vector<double> lzh, zlib, ratios;
  bool same = true;
  for (int run = 0; run < DecodeRuns; ++run) {
    start = Now();
    same = Decode(*decoder, optimal, decoded) && same;
    lzh.push_back(Seconds(start));
    same = same && decoded == data;

    uLongf inflatedSize = inflated.size();
    start = Now();
    const int status = uncompress(inflated.data(), &inflatedSize, deflated.data(), deflatedSize);
    zlib.push_back(Seconds(start));
    same = same && status == Z_OK && inflated == data;
    ratios.push_back(lzh.back() / zlib.back());
  }
  const double lzhSeconds = Median(lzh), zlibSeconds = Median(zlib);
  const double ratio = lzhSeconds / zlibSeconds;
  std::printf("%-12s %9zu %9zu %9zu %6.2f%% %8.1f %8.1f %9.2f %9.2f %8.1f %8.1f %6.2f %5.2f-%-5.2f %s\n",
              name.c_str(), data.size(), greedy.size(), optimal.size(),
              100.0 * (1.0 - static_cast<double>(optimal.size()) / static_cast<double>(greedy.size())),
              MBps(data.size(), greedySeconds), MBps(data.size(), encodeSeconds), lzhSeconds * 1e3, zlibSeconds * 1e3,
              MBps(data.size(), lzhSeconds), MBps(data.size(), zlibSeconds), ratio,
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
              same ? "ok" : "MISMATCH");
  totals.input += data.size();
  totals.greedy += greedy.size();
  totals.optimal += optimal.size();
  totals.encodeSeconds += encodeSeconds;
  return ratio;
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

  std::printf("processor %d; decode times are medians of %d runs taking turns\n", StayOnThisProcessor(),
              DecodeRuns);
  std::printf("%-12s %9s %9s %9s %7s %8s %8s %9s %9s %8s %8s %6s %11s\n", "corpus", "bytes", "greedy", "optimal",
              "smaller", "grdMB/s", "encMB/s", "lzh ms", "zlib ms", "lzhMB/s", "zlibMB/s", "ratio", "spread");
  Totals totals;  // text and executable
  Totals others;
  double mixRatio = 0;
  for (const auto& [name, bytes] : Corpus()) {
    if (name == "random") std::printf("apart, as neither codec compresses it:\n");
    const bool counted = name == "text" || name == "executable";
    const double ratio = Measure(name, bytes, counted ? totals : others);
    if (name == "mix") mixRatio = ratio;
  }
  for (int k = 1; k < argc; ++k) Measure(fs::path(argv[k]).filename().string(), ReadWhole(argv[k]), others);

  const double smaller = 100.0 * (1.0 - static_cast<double>(totals.optimal) / static_cast<double>(totals.greedy));
  const double encode = MBps(totals.input, totals.encodeSeconds);
  std::printf("targets: optimal >= 3%% smaller than greedy: %.2f%% %s; encode >= 4 MB/s: %.1f %s\n", smaller,
              smaller >= 3.0 ? "met" : "MISSED", encode, encode >= 4.0 ? "met" : "MISSED");
  std::printf("decoding the mix: %.2f x zlib's inflate time (the target is end to end: bench/lzh_x_vs_gzip.sh)\n",
              mixRatio);
  return 0;
}
