// mkdist: builds, checks and lists the distribution disks of the product.
//
//   mkdist [--force] [--sign-command CMD] [--uninstaller FILE] (--disks N | --volume-size BYTES)
//          INSTALLER PRODUCT OUTPUT
//   mkdist --verify DIST [--product PRODUCT]
//   mkdist --list DIST
//
// Exit status: 0 when done (also for --help and --version); 1 for a bad
// command line or bad input, with one line on stderr; nothing is left
// half-written and nothing that existed before is changed. SIGINT, SIGTERM or
// SIGHUP while the distribution is made removes what was written and ends the
// process by that signal. Names are
// printed escaped (EscapedText), so every line stays one line.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

#include "format/catalog_format.h"
#include "format/dist_block.h"
#include "tools/mkdist/packer.h"
#include "tools/mkdist/work_folder.h"

namespace {

// A bar on stderr, redrawn when the percentage changes.
void ShowProgress(uint64_t done, uint64_t total) {
  // Kept between calls; -1 equals no percentage, so the first call draws even at 0%.
  static int shown = -1;
  // An empty job counts as finished, which also avoids dividing by zero. Multiplying first keeps
  // the fraction: 1 of 3 gives 33, not 0.
  const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
  if (percent == shown) return;
  shown = percent;
  const int width = 40;
  // Rounds down: 33% fills 13 of the 40 cells, and only 100% fills them all.
  const int filled = percent * width / 100;
  // The carriage return draws over the previous bar. The bar and the padded number keep the same
  // width each time, so nothing of the old text remains.
  std::fprintf(stderr, "\rpacking [%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
               std::string(static_cast<size_t>(width - filled), ' ').c_str(), percent);
  // The line is ended once, because repeated calls at 100% return early above.
  if (percent == 100) std::fputc('\n', stderr);
  std::fflush(stderr);
}

void PrintVolumes(const packer::Summary& s) {
  if (!s.recordFault.empty()) {
    std::printf("product record: NONE READABLE (%s); the product and its main executable are not known\n",
                s.recordFault.c_str());  // escaped where it names a path
  } else {
    std::printf("product %s, main executable %s\n", EscapedText(s.product.productName).c_str(),
                EscapedText(s.mainExe).c_str());
  }
  std::printf("%-20s %10llu bytes, catalogue of %zu files\n", "disk1/SETUP.EXE",
              static_cast<unsigned long long>(s.installerSize), s.files.size());
  for (size_t k = 0; k < s.volumes.size(); ++k) {
    std::printf("%-20s %10llu bytes\n", s.volumes[k].generic_string().c_str(),
                static_cast<unsigned long long>(s.volumeSizes[k]));
  }
  std::printf("unpacked stream %u bytes, archive %llu bytes in %zu volumes\n", s.total,
              static_cast<unsigned long long>(s.archiveSize), s.volumes.size());
}

// The table's size and position are read only when the payload reports a signature.
void PrintSignature(const packer::Summary& s) {
  if (s.payload.Signed()) {
    std::printf("disk1/SETUP.EXE is signed: certificate table of %u bytes at %llu\n", s.payload.tableSize,
                static_cast<unsigned long long>(s.payload.tableAt));
  } else {
    std::printf("disk1/SETUP.EXE is not signed\n");
  }
}

void PrintBlock(const packer::Summary& s) {
  switch (s.block.state) {
    case DistBlockState::Absent:
      std::printf("distribution block: none (the installer refuses this SETUP.EXE as damaged)\n");
      return;
    case DistBlockState::Damaged:
      std::printf("distribution block: DAMAGED (%s)\n", EscapedText(s.block.reason).c_str());
      return;
    case DistBlockState::Present:
      break;
  }
  const DistBlock& b = s.block.block;
  std::printf("distribution block: version %u, %u volumes, archive %u bytes, unpacked %u bytes\n", b.version,
              b.volumeCount, b.archiveSize, b.unpackedSize);
  for (uint32_t k = 0; k < b.volumeCount; ++k) {
    std::printf("  volume %u: %10u bytes, CRC-32 %08X\n", k + 1, b.volumeSize[k], b.volumeCrc[k]);
  }
  std::printf("  unpacked stream CRC-32 %08X, installer CRC-32 %08X (matches)\n", b.unpackedCrc, b.installerCrc);
  if (s.fileCrcs.empty()) {
    std::printf("  no file CRC table (made before there was one): the files are not checked one by one\n");
  } else {
    std::printf("  file CRC table of %zu files\n", s.fileCrcs.size());
  }
}

void PrintCatalogue(const packer::Summary& s) {
  const bool crcs = s.fileCrcs.size() == s.files.size() && !s.files.empty();
  std::printf("%10s %10s %8s  %s\n", "offset", "size", "CRC-32", "name");
  std::printf("%10u %10u %8s  %s (main executable)\n", 0u, s.mainSize, "",
              s.mainExe.empty() ? "?" : EscapedText(s.mainExe).c_str());
  for (size_t k = 0; k < s.files.size(); ++k) {
    const packer::FileInfo& f = s.files[k];
    char crc[16] = "-";
    if (crcs) std::snprintf(crc, sizeof crc, "%08X", s.fileCrcs[k]);
    std::printf("%10u %10u %8s  %s\n", f.offset, f.size, crc, EscapedText(f.name).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Builds, checks and lists the distribution disks of the product that an installer names."};
  app.set_version_flag("--version", "mkdist 1.0");
  std::vector<std::string> positional;
  packer::BuildOptions options;
  std::string verifyDist, listDist, productForVerify;
  app.add_option("paths", positional, "INSTALLER PRODUCT OUTPUT: the installer, the product folder, the output folder");
  auto* disks = app.add_option("--disks", options.disks, "number of disks (volumes), 1 to 6")
                    ->check(CLI::Range(1, packer::MaxVolumes));
  std::string volumeSize;
  auto* size = app.add_option("--volume-size", volumeSize,
                              "the most a disk holds, SETUP.EXE on disk 1 included, in bytes (KB, MB and GB of 1024, "
                              "1024^2 and 1024^3 allowed)");
  disks->excludes(size);
  auto* sign = app.add_option("--sign-command", options.signCommand,
                              "sign SETUP.EXE and the uninstaller added with this command: {in} the file to sign, "
                              "{out} the file to write");
  auto* force = app.add_flag("--force", options.force, "replace an output folder that holds an earlier distribution");
  std::string uninstaller;
  auto* uninstallerOption = app.add_option(
      "--uninstaller", uninstaller,
      "the uninstaller put into a product that has no UnInstal.Exe (default: UnInstal.Exe beside INSTALLER)");
  auto* verify = app.add_option("--verify", verifyDist, "check the distribution in DIST");
  auto* list = app.add_option("--list", listDist, "print the catalogue of the distribution in DIST");
  auto* product = app.add_option("--product", productForVerify, "with --verify: compare with this product folder");
  verify->excludes(list)->excludes(disks)->excludes(size)->excludes(force)->excludes(sign);
  list->excludes(disks)->excludes(size)->excludes(force)->excludes(product)->excludes(sign);
  uninstallerOption->excludes(verify)->excludes(list);
  product->needs(verify);
  app.footer(
      "Examples:\n"
      "  mkdist build/win32/SETUP.EXE my-product/ dist/ --disks 3\n"
      "  mkdist build/win32/SETUP.EXE my-product/ dist/ --volume-size 1422KB\n"
      "  mkdist --verify dist/ --product my-product/\n"
      "  mkdist --list dist/\n"
      "\n"
      "Exit status: 0 when done; 1 for a bad command line or bad input (one line on stderr, nothing written).\n"
      "Interrupted while it writes, it removes what it wrote and ends by the signal.");
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("mkdist: ") + e.what() + " (see --help)\n";
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help, --version and a bad command line: what CLI11 prints, with this
    // program's own codes.
    return app.exit(e) == 0 ? 0 : 1;
  }

  try {
    if (!verifyDist.empty() || !listDist.empty()) {
      if (!positional.empty()) throw packer::PackError("--verify and --list take no further paths");
      if (!listDist.empty()) {
        const packer::Summary s = packer::List(listDist);
        PrintVolumes(s);
        PrintSignature(s);
        PrintBlock(s);
        PrintCatalogue(s);
      } else {
        const packer::Summary s = packer::Verify(verifyDist, productForVerify);
        PrintVolumes(s);
        PrintSignature(s);
        PrintBlock(s);
        std::printf("verified: every checksum matches; %zu files and the main executable decode to the catalogue%s\n",
                    s.files.size(), productForVerify.empty() ? "" : " and match the product folder");
      }
      return 0;
    }
    if (positional.size() != 3) throw packer::PackError("give INSTALLER PRODUCT OUTPUT (see --help)");
    if (disks->count() == 0 && size->count() == 0) throw packer::PackError("give --disks N or --volume-size BYTES");
    options.installer = positional[0];
    options.product = positional[1];
    options.output = positional[2];
    if (size->count() > 0) options.volumeSize = packer::ParseVolumeSize(volumeSize);
    // Our uninstaller lies beside the installer in the Windows build; one
    // given by name must exist, the one beside the installer may be missing.
    options.uninstaller = uninstaller.empty() ? options.installer.parent_path() / packer::UninstallerFileName
                                              : std::filesystem::path(uninstaller);
    std::error_code missing;
    const bool noUninstaller = uninstaller.empty() && !std::filesystem::is_regular_file(options.uninstaller, missing);
    const std::filesystem::path lookedFor = options.uninstaller;
    if (noUninstaller) options.uninstaller.clear();
    if (isatty(STDERR_FILENO)) options.progress = ShowProgress;
    const packer::Summary s = packer::Build(options);
    for (const std::string& warning : s.warnings) {
      std::fprintf(stderr, "mkdist: warning: %s\n", EscapedText(warning).c_str());
    }
    for (const auto& left : s.leftoversRemoved) {
      std::fprintf(stderr, "mkdist: removed %s, which an interrupted run had left\n",
                   EscapedText(left.string()).c_str());
    }
    if (!s.productUninstaller && noUninstaller) {
      std::printf("%s: the product folder has none, and there is no uninstaller %s to add (see --uninstaller)\n",
                  packer::UninstallerFileName, EscapedText(lookedFor.string()).c_str());
    }
    if (s.uninstallerAdded) {
      std::printf("%s: the product folder has none; added %s, carrying the catalogue\n", packer::UninstallerFileName,
                  EscapedText(options.uninstaller.string()).c_str());
    }
    PrintVolumes(s);
    PrintSignature(s);
    PrintBlock(s);
    return 0;
  } catch (const packer::Interrupted& e) {
    // Its work folder is gone; the process ends by the signal, as it would have.
    std::fprintf(stderr, "\nmkdist: %s\n", e.what());
    std::signal(e.Signal(), SIG_DFL);
    std::raise(e.Signal());
  } catch (const packer::PackError& e) {
    std::fprintf(stderr, "mkdist: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkdist: %s\n", e.what());
  }
  return 1;
}
