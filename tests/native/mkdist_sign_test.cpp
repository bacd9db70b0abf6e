// Signing as a maker does it: a certificate and key made with openssl, a
// distribution made by the mkdist program with --sign-command running
// osslsigncode; osslsigncode and mkdist both accept it, and both refuse it
// once one byte of its catalogue is changed. A sign command that fails, or
// writes something other than a signed copy, is named and leaves nothing
// behind. Our uninstaller, added to a product, is signed before it is packed
// and still carries the catalogue, which states its signed size. The work
// folder's name holds blanks, quotes, a semicolon and a command substitution,
// which a shell would act on. Also the splitting of the command into words.
#include "tools/mkdist/sign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "format/crc32.h"
#include "format/file_crcs.h"
#include "format/pe_payload.h"
#include "package/catalog.h"
#include "tests/native/dist_fixture.h"
#include "tests/native/pe_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// `text` as one word for sh.
std::string ShellWord(const std::string& text) {
  // Within single quotes sh expands nothing, so a quote in the text is the one character that
  // needs care: it closes the word, adds an escaped quote and opens the word again. For example
  // it's becomes 'it'\''s'.
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// What a finished program left. The status stays -1 when the program did not exit by itself, for
// instance when a signal ended it, so it cannot be mistaken for an exit code.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Text(const fs::path& path) {
  const Bytes bytes = distfix::ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

class SignedDistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qm sign $(touch PWNED); it's-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    root_ = pattern;
    ASSERT_EQ(Run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", Key().string(), "-out",
                   Cert().string(), "-days", "2", "-subj", "/CN=Test maker"})
                  .status,
              0)
        << "openssl (tools/deps.sh installs it) made no certificate";
    distfix::WriteAll(Installer(), pefix::RecordPe());
    fs::create_directories(Product());
    Bytes main = pefix::MinimalPe();
    main.resize(9000, 0x5A);
    distfix::WriteAll(Product() / QM_MainExeName, main);
    distfix::WriteAll(Product() / "README.TXT", Bytes(5000, 'r'));
    distfix::WriteAll(Product() / "GUIDE.HLP", Bytes(700, 'h'));
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path Key() const { return root_ / "key.pem"; }
  fs::path Cert() const { return root_ / "cert.pem"; }
  fs::path Installer() const { return root_ / "SETUP.EXE"; }
  fs::path Product() const { return root_ / "product"; }
  fs::path Dist() const { return root_ / "dist"; }
  fs::path Uninstaller() const { return root_ / "UnInstal.Exe"; }  // beside the installer: added to the product

  // The maker's sign command; the paths in double quotes, as the README shows.
  std::string SignCommand() const {
    return "osslsigncode sign -certs \"" + Cert().string() + "\" -key \"" + Key().string() +
           "\" -n 'Product Setup' -in {in} -out {out}";
  }

  // Runs a program in the work folder; its status and output.
  Outcome Run(const std::vector<std::string>& argv) const {
    // Changing into the work folder first gives relative names, and a stray touch PWNED, a known
    // place to land. Each word goes through ShellWord, so the shell that std::system starts passes
    // it on unchanged.
    std::string command = "cd " + ShellWord(root_.string()) + " &&";
    for (const std::string& word : argv) command += " " + ShellWord(word);
    const fs::path out = root_ / ".out", err = root_ / ".err";
    command += " >" + ShellWord(out.string()) + " 2>" + ShellWord(err.string());
    const int status = std::system(command.c_str());
    Outcome outcome;
    // std::system returns a wait status, not an exit code, so it has to be unpacked before it is
    // compared with 0 or 1.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = Text(out);
    outcome.err = Text(err);
    // The two capture files lie in the work folder; left there, they would show up in Names() and
    // spoil the checks that nothing is left behind.
    fs::remove(out);
    fs::remove(err);
    return outcome;
  }

  Outcome Mkdist(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {QM_MKDIST_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv);
  }

  Outcome OsslVerify(const fs::path& file) const {
    // The test certificate is self-signed, so it serves as the authority that its own signature is
    // checked against.
    return Run({"osslsigncode", "verify", "-CAfile", Cert().string(), "-in", file.string()});
  }

  // The names in the work folder.
  std::vector<std::string> Names() const {
    // Names starting with a dot are listed too, so a hidden work folder left beside the output
    // would be noticed. Directory order is unspecified, hence the sort.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
};

// Builds a signed distribution, has both programs accept it, compares it with an unsigned build of
// the same inputs, then flips one byte and expects both to refuse. The unsigned build is needed
// because it shows exactly what signing may change.
TEST_F(SignedDistTest, OsslsigncodeAndMkdistAcceptTheSignedSetupAndRefuseAFlippedCatalogueByte) {
  const Outcome made = Mkdist({"--disks", "2", "--sign-command", SignCommand(), Installer().string(),
                               Product().string(), Dist().string()});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.out.find("disk1/SETUP.EXE is signed: certificate table of "), std::string::npos) << made.out;

  const fs::path setup = distfix::Setup(Dist());
  const Outcome accepted = OsslVerify(setup);
  EXPECT_EQ(accepted.status, 0) << accepted.out << accepted.err;
  for (const char* mode : {"--verify", "--list"}) {
    const Outcome checked = Mkdist({mode, Dist().string()});
    EXPECT_EQ(checked.status, 0) << mode << ": " << checked.err;
    EXPECT_NE(checked.out.find("disk1/SETUP.EXE is signed: certificate table of "), std::string::npos) << checked.out;
  }

  // Before its certificate table the file is what mkdist makes unsigned,
  // but for the two fields that signing rewrites.
  ASSERT_EQ(Mkdist({"--disks", "2", Installer().string(), Product().string(), (root_ / "plain").string()}).status, 0);
  const Bytes plain = distfix::ReadAll(distfix::Setup(root_ / "plain"));
  Bytes signedSetup = distfix::ReadAll(setup);
  // The place found supplies the two fields to leave out of the comparison and the end of the data
  // before the certificate table. That end has to equal the unsigned length, which shows that
  // signing put nothing between the catalogue and the table.
  const PayloadPlace place = LocatePayload(signedSetup.size(), distfix::Over(signedSetup));
  ASSERT_TRUE(place.Ok() && place.Signed()) << place.reason;
  ASSERT_EQ(place.end, plain.size());
  for (size_t at = 0; at < plain.size(); ++at) {
    // Signing has to rewrite the image checksum (4 bytes) and the entry that points to the
    // certificate table (8 bytes). Every other byte before the table must be the same in both
    // builds.
    const bool rewritten = (at >= place.checksumAt && at < place.checksumAt + 4) ||
                           (at >= place.securityEntryAt && at < place.securityEntryAt + 8);
    if (!rewritten) {
      ASSERT_EQ(signedSetup[at], plain[at]) << "byte " << at;
    }
  }
  // The counterpart of the checks above: a distribution that was not signed must not be reported
  // as signed.
  EXPECT_EQ(Mkdist({"--list", (root_ / "plain").string()}).out.find("is signed"), std::string::npos);

  // One byte of the first record's name.
  signedSetup[place.end - 6 - 2 * 58 + 1] ^= 0x01;
  distfix::WriteAll(setup, signedSetup);
  const Outcome refused = Mkdist({"--verify", Dist().string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("does not match its checksum"), std::string::npos) << refused.err;
  EXPECT_NE(OsslVerify(setup).status, 0) << "osslsigncode accepts a changed file";
  EXPECT_FALSE(fs::exists(root_ / "PWNED"));
}

TEST_F(SignedDistTest, ASignCommandThatFailsOrDoesNotSignIsNamedAndLeavesNothing) {
  const std::string sign = "osslsigncode sign -certs \"" + Cert().string() + "\" -key \"" + Key().string() + "\"";
  struct Case {
    std::string command;
    std::string said;  // in the one line on stderr
  };
  const std::vector<Case> cases = {
      {"false {in} {out}", "the sign command ended with status 1"},
      {"sh -c 'echo the key is locked >&2; exit 3' sh {in} {out}",
       "ended with status 3 (it said: the key is locked)"},
      // The reason is the error output, whole, not its last line, nor what
      // the tool printed on its standard output.
      {"sh -c 'echo signing \"$1\"; echo Error: PEM_read failed >&2; echo Failed >&2; exit 2' sh {in} {out}",
       "ended with status 2 (it said: Error: PEM_read failed / Failed)"},
      {"sh -c 'echo nothing to sign here; exit 5' sh {in} {out}",
       "ended with status 5 (its last line: nothing to sign here)"},
      {"no-such-signing-tool {in} {out}", "the sign command 'no-such-signing-tool' cannot be run"},
      {"cp {in} {out}", "carries no signature"},
      {"true {in} {out}", "wrote no file {out}"},
      {sign + " -key \"" + (root_ / "missing.pem").string() + "\" -in {in} -out {out}", "ended with status"},
      {"sh -c 'osslsigncode sign -certs \"$3\" -key \"$4\" -in \"$1\" -out \"$2\" >/dev/null && "
       "printf Q | dd of=\"$2\" bs=1 seek=520 conv=notrunc 2>/dev/null' sh {in} {out} \"" + Cert().string() +
           "\" \"" + Key().string() + "\"",
       "differs from the one it was given at byte 520, outside the signature"},
      {sign + " -in {in}", "must name the file to sign as {in} and the file to write as {out}"},
      {"'osslsigncode {in} {out}", "single quote that is not closed"},
  };
  for (const Case& c : cases) {
    const Outcome failed = Mkdist({"--disks", "1", "--sign-command", c.command, Installer().string(),
                                   Product().string(), Dist().string()});
    EXPECT_EQ(failed.status, 1) << c.command;
    EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
    EXPECT_EQ(failed.err.rfind("mkdist: ", 0), 0u) << failed.err;
    EXPECT_NE(failed.err.find(c.said), std::string::npos) << c.command << "\n" << failed.err;
    EXPECT_EQ(Names(), (std::vector<std::string>{"SETUP.EXE", "cert.pem", "key.pem", "product"})) << c.command;
  }
  EXPECT_FALSE(fs::exists(root_ / "PWNED"));
}

// With --volume-size, disk 1 holds the signed SETUP.EXE within the size: the
// first volume leaves room for the certificate table. A size with room for
// the unsigned SETUP.EXE but not for the signed one is refused with one line
// and nothing written. Each size is set from the sizes of SETUP.EXE,
// unsigned and signed, and of the archive on one disk.
TEST_F(SignedDistTest, DiskOneHoldsTheSignedSetupWithinTheVolumeSize) {
  uint64_t plain = 0, signedSize = 0, archive = 0;
  for (bool sign : {false, true}) {
    std::vector<std::string> args = {"--disks", "1", Installer().string(), Product().string(), Dist().string()};
    if (sign) args.insert(args.begin(), {"--sign-command", SignCommand()});
    ASSERT_EQ(Mkdist(args).status, 0);
    (sign ? signedSize : plain) = fs::file_size(distfix::Setup(Dist()));
    archive = fs::file_size(distfix::Volume(Dist(), 1));
    fs::remove_all(Dist());
  }
  ASSERT_GT(signedSize, plain);
  struct Case {
    const char* what;
    uint64_t limit;
    const char* refused;  // in the one line on stderr; nullptr: made
  };
  const Case cases[] = {
      {"half the archive beside the signed SETUP.EXE", signedSize + archive / 2, nullptr},
      {"room for the unsigned SETUP.EXE only", plain + (signedSize - plain) / 2,
       "the signed SETUP.EXE is "},
  };
  for (const Case& c : cases) {
    const Outcome made = Mkdist({"--volume-size", std::to_string(c.limit), "--sign-command", SignCommand(),
                                 Installer().string(), Product().string(), Dist().string()});
    if (c.refused != nullptr) {
      EXPECT_EQ(made.status, 1) << c.what;
      EXPECT_EQ(std::count(made.err.begin(), made.err.end(), '\n'), 1) << made.err;
      EXPECT_NE(made.err.find(c.refused), std::string::npos) << c.what << "\n" << made.err;
      EXPECT_EQ(Names(), (std::vector<std::string>{"SETUP.EXE", "cert.pem", "key.pem", "product"})) << c.what;
      continue;
    }
    ASSERT_EQ(made.status, 0) << c.what << ": " << made.err;
    const uint64_t disk1 = fs::file_size(distfix::Setup(Dist())) + fs::file_size(distfix::Volume(Dist(), 1));
    EXPECT_LE(disk1, c.limit) << c.what;
    EXPECT_LE(fs::file_size(distfix::Volume(Dist(), 2)), c.limit) << c.what;
    EXPECT_FALSE(fs::exists(Dist() / "disk3")) << c.what;
    EXPECT_EQ(OsslVerify(distfix::Setup(Dist())).status, 0) << c.what;
    const Outcome verified = Mkdist({"--verify", Dist().string(), "--product", Product().string()});
    EXPECT_EQ(verified.status, 0) << c.what << ": " << verified.err;
    fs::remove_all(Dist());
  }
}

// The catalogue of a file as the installer's reader finds it: the record
// named `name` and the total; nullopt when the reader refuses the file.
struct Found {
  CatalogRecord record;
  uint32_t total = 0;
  uint32_t crc = 0;
  bool crcKnown = false;
};
std::optional<Found> ReadCatalogue(const Bytes& file, const std::string& name) {
  if (!ParseCatalogBytes(file.data(), file.size()).Ok()) return std::nullopt;
  Found found;
  found.total = static_cast<uint32_t>(TotalUnpackedSize);
  for (const CatalogEntry* entry = FileCatalog.head; entry; entry = entry->next) {
    if (EntryName(*entry) == name) {
      found.record = {name, static_cast<uint32_t>(entry->offset), static_cast<uint32_t>(entry->size)};
      found.crc = entry->crc;
      found.crcKnown = entry->crcKnown;
    }
  }
  ReleaseCatalog();
  return found;
}

// The files are read once for the CRC table that our uninstaller carries
// and again as they are coded; a file that changed in between (here while
// the uninstaller is signed, its size kept) is refused as one that changes
// while it is read.
TEST_F(SignedDistTest, AFileThatChangesBetweenItsTwoReadsIsRefused) {
  distfix::WriteAll(Uninstaller(), pefix::MinimalPe());
  const std::string command =
      "sh -c 'case \"$1\" in *UnInstal*) printf x | dd of=product/README.TXT conv=notrunc status=none;; esac; "
      "exec osslsigncode sign -certs cert.pem -key key.pem -n Q -in \"$1\" -out \"$2\"' sign {in} {out}";
  const Outcome made =
      Mkdist({"--disks", "2", "--sign-command", command, Installer().string(), Product().string(), Dist().string()});
  EXPECT_EQ(made.status, 1) << made.err;
  EXPECT_NE(made.err.find("/README.TXT' changed while it was read"), std::string::npos) << made.err;
  EXPECT_EQ(Names(), (std::vector<std::string>{"SETUP.EXE", "UnInstal.Exe", "cert.pem", "key.pem", "product"}));
}

TEST_F(SignedDistTest, TheUninstallerAddedIsSignedBeforeItIsPackedAndItsCatalogueStatesItsSignedSize) {
  Bytes ours = pefix::MinimalPe();
  ours.resize(ours.size() + 7, 'u');  // 1031 bytes and a catalogue of 180: five zeros between
  distfix::WriteAll(Uninstaller(), ours);
  const Outcome made = Mkdist({"--disks", "2", "--sign-command", SignCommand(), Installer().string(),
                               Product().string(), Dist().string()});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.out.find("UnInstal.Exe: the product folder has none; added "), std::string::npos) << made.out;
  const Outcome verified = Mkdist({"--verify", Dist().string(), "--product", Product().string()});
  EXPECT_EQ(verified.status, 0) << verified.err;

  // The uninstaller as the installer unpacks it from the stream.
  const std::optional<Found> inSetup = ReadCatalogue(distfix::ReadAll(distfix::Setup(Dist())), "UnInstal.Exe");
  ASSERT_TRUE(inSetup.has_value());
  Bytes archive;
  for (int k = 1; k <= 2; ++k) {
    const Bytes volume = distfix::ReadAll(distfix::Volume(Dist(), k));
    archive.insert(archive.end(), volume.begin(), volume.end());
  }
  distfix::WriteAll(root_ / "archive", archive);
  ASSERT_EQ(Run({QM_LZH_TOOL, "x", (root_ / "archive").string(), (root_ / "stream").string(),
                 std::to_string(inSetup->total)})
                .status,
            0);
  const Bytes stream = distfix::ReadAll(root_ / "stream");
  const auto at = stream.begin() + inSetup->record.offset;
  const Bytes unpacked(at, at + inSetup->record.size);
  fs::create_directory(root_ / "unpacked");
  distfix::WriteAll(root_ / "unpacked" / "UnInstal.Exe", unpacked);
  const Outcome accepted = OsslVerify(root_ / "unpacked" / "UnInstal.Exe");
  EXPECT_EQ(accepted.status, 0) << accepted.out << accepted.err;

  // Its catalogue, before the certificate table, is SETUP.EXE's and states
  // the uninstaller's own size; the image before it is ours, padded.
  const PayloadPlace place = LocatePayload(unpacked.size(), distfix::Over(unpacked));
  ASSERT_TRUE(place.Ok() && place.Signed()) << place.reason;
  EXPECT_EQ(place.end % 8, 0u);
  const std::optional<Found> carried = ReadCatalogue(unpacked, "UnInstal.Exe");
  ASSERT_TRUE(carried.has_value());
  EXPECT_EQ(carried->record.size, unpacked.size());
  EXPECT_EQ(carried->record.offset, inSetup->record.offset);
  EXPECT_EQ(carried->total, inSetup->total);
  // SETUP.EXE states the signed uninstaller's CRC; the uninstaller's own
  // table cannot, and holds 0 for itself.
  EXPECT_TRUE(inSetup->crcKnown);
  EXPECT_EQ(inSetup->crc, Crc32Update(0, unpacked.data(), unpacked.size()));
  EXPECT_TRUE(carried->crcKnown);
  EXPECT_EQ(carried->crc, 0u);
  // The file CRC table and the catalogue follow the padded image.
  const size_t tailAt = place.end - (3 * 58 + 6) - FileCrcTableSize(3);
  ASSERT_EQ(tailAt, ours.size() + 5);
  for (size_t k = 0; k < tailAt; ++k) {
    const bool rewritten = (k >= place.checksumAt && k < place.checksumAt + 4) ||
                           (k >= place.securityEntryAt && k < place.securityEntryAt + 8);
    if (!rewritten) {
      ASSERT_EQ(unpacked[k], k < ours.size() ? ours[k] : uint8_t{0}) << "byte " << k;
    }
  }
}

TEST_F(SignedDistTest, SigningThatFailsOnTheUninstallerIsNamedAndLeavesNothing) {
  distfix::WriteAll(Uninstaller(), pefix::MinimalPe());
  const std::string keys = " \"" + Cert().string() + "\" \"" + Key().string() + "\"";
  struct Case {
    std::string command;
    std::string said;
  };
  const std::vector<Case> cases = {
      // SETUP.EXE would be signed; the uninstaller is not.
      {"sh -c 'case \"$1\" in *UnInstal.Exe) echo no key for the uninstaller >&2; exit 4;; esac; "
       "osslsigncode sign -certs \"$3\" -key \"$4\" -in \"$1\" -out \"$2\"' sh {in} {out}" + keys,
       "signing 'UnInstal.Exe' failed: the sign command ended with status 4 (it said: no key for the "
       "uninstaller)"},
      // A signature that grows each time the uninstaller is signed: its
      // catalogue can never state its size.
      {"sh -c 'printf %040d 0 >>\"$1.n\"; osslsigncode sign -certs \"$3\" -key \"$4\" -n \"$(cat \"$1.n\")\" "
       "-in \"$1\" -out \"$2\" >/dev/null' sh {in} {out}" + keys,
       "signing 'UnInstal.Exe' still changed its size in round 3"},
  };
  for (const Case& c : cases) {
    const Outcome failed = Mkdist({"--disks", "1", "--sign-command", c.command, Installer().string(),
                                   Product().string(), Dist().string()});
    EXPECT_EQ(failed.status, 1) << c.command;
    EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
    EXPECT_NE(failed.err.find(c.said), std::string::npos) << c.command << "\n" << failed.err;
    EXPECT_EQ(Names(), (std::vector<std::string>{"SETUP.EXE", "UnInstal.Exe", "cert.pem", "key.pem", "product"}))
        << c.command;
  }
}

TEST_F(SignedDistTest, AnInstallerOrAnUninstallerToAddThatIsSignedAlreadyIsRefused) {
  Bytes signedProgram = pefix::RecordPe();
  pefix::SignByHand(signedProgram);
  for (const fs::path& program : {Installer(), Uninstaller()}) {
    distfix::WriteAll(Installer(), pefix::RecordPe());
    distfix::WriteAll(Uninstaller(), pefix::MinimalPe());
    distfix::WriteAll(program, signedProgram);
    const Outcome refused = Mkdist({"--disks", "1", Installer().string(), Product().string(), Dist().string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(program.filename().string() + "' is signed already"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(Dist()));
  }
}

TEST(SignCommand, IsSplitIntoWordsAndTheFileNamesStayWithinTheirWords) {
  const std::string in = "/tmp/a b/it's \"$(touch x)\"; SETUP.EXE";
  const std::string out = "/tmp/a b/.signed-SETUP.EXE";
  struct Case {
    std::string command;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"osslsigncode sign -in {in} -out {out}", {"osslsigncode", "sign", "-in", in, "-out", out}},
      {"  tool\t-n 'Product Setup'  -in={in} \"{out}\"\n", {"tool", "-n", "Product Setup", "-in=" + in, out}},
      {"tool a\\ b \"x \\\"y\\\" \\\\z \\n\" '\\' {in}{out}", {"tool", "a b", "x \"y\" \\z \\n", "\\", in + out}},
      {"tool '' {in} {out}", {"tool", "", in, out}},
  };
  for (const Case& c : cases) EXPECT_EQ(packer::SignCommandWords(c.command, in, out), c.words) << c.command;

  const std::vector<std::pair<std::string, std::string>> refused = {
      {"", "must name"},
      {"tool {in}", "must name"},
      {"tool {out}", "must name"},
      {"tool 'x {in} {out}", "single quote"},
      {"tool \"x {in} {out}", "double quote"},
      {"tool {in} {out} \\", "ends in a backslash"},
  };
  for (const auto& [command, why] : refused) {
    try {
      packer::SignCommandWords(command, in, out);
      ADD_FAILURE() << command << " was taken";
    } catch (const packer::PackError& e) {
      EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << command << ": " << e.what();
    }
  }
}

}  // namespace
