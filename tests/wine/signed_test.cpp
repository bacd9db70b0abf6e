// A signed distribution under Wine, made as a product maker makes one: a
// certificate and key made with openssl, the demo product packed by mkdist
// with osslsigncode as its sign command. osslsigncode accepts the signed
// SETUP.EXE and the installer installs the demo product from it byte for
// byte; with one byte of its catalogue changed, osslsigncode refuses it and
// the installer says it is damaged and writes nothing. The uninstaller it
// installs, signed by mkdist too, passes osslsigncode and removes the product.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/wine/installer_facts.h"
#include "tests/wine/wine_harness.h"

namespace {

// The destination offered, taken as it is.
const std::string Dest = installer::OfferedDestination;
using installer::ProductName;

const std::string& LastStages = installer::DeclineGroupAndOptionsToTheEnd;

const std::string& DamagedInstaller = installer::DamagedInstallerText;

// The host's own PATH, where openssl and osslsigncode are found (by mkdist too).
std::vector<std::string> HostPathVariable() {
  const char* const path = std::getenv("PATH");
  return {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin")};
}

class SignedWine : public WineTest {
 protected:
  void SetUp() override {
    WineTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(fs::is_directory(DemoProductDir())) << "no demo product in " << DemoProductDir();
    work_ = fs::temp_directory_path() / ("qm-wine-signed-" + std::to_string(getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
    const CommandResult key = RunCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                          (work_ / "key.pem").string(), "-out", Cert().string(), "-days", "2",
                                          "-subj", std::string("/CN=") + QM_Publisher + " test"},
                                         HostPathVariable(), 120);
    ASSERT_EQ(key.exitCode, 0) << "openssl (tools/deps.sh installs it): " << key.err;
    const std::string sign = "osslsigncode sign -certs \"" + Cert().string() + "\" -key \"" +
                             (work_ / "key.pem").string() + "\" -n '" + ProductName + " Setup' -in {in} -out {out}";
    const CommandResult made =
        RunCommand({QM_MKDIST, "--disks", "1", "--sign-command", sign, (WindowsBuildDir() / "SETUP.EXE").string(),
                    DemoProductDir().string(), Dist().string()},
                   HostPathVariable(), 600);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_NE(made.out.find("disk1/SETUP.EXE is signed"), std::string::npos) << made.out;
    // All of disk 1 beside the installer: no disk is asked for.
    const fs::path source = HostPath("C:\\QMSETUP");
    fs::create_directories(source);
    for (const auto& entry : fs::directory_iterator(Dist() / "disk1")) {
      fs::copy_file(entry.path(), source / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
  }

  void TearDown() override {
    fs::remove_all(work_);
    WineTest::TearDown();
  }

  fs::path Cert() const { return work_ / "cert.pem"; }
  fs::path Dist() const { return work_ / "dist"; }
  fs::path StagedSetup() const { return HostPath("C:\\QMSETUP\\SETUP.EXE"); }

  CommandResult OsslVerify(const fs::path& file) const {
    return RunCommand({"osslsigncode", "verify", "-CAfile", Cert().string(), "-in", file.string()},
                      HostPathVariable(), 120);
  }
  CommandResult OsslVerify() const { return OsslVerify(StagedSetup()); }

  // The signed SETUP.EXE run to its end, every offer taken.
  void Install() {
    const DriverRun run = Drive("timeout 60000\nstart ${SETUP}\ntext \"Destination Directory\" 104 '" + Dest +
                                "'\nclick \"Destination Directory\" 1\nclick \"License Agreement\" 1\n" + LastStages);
    ASSERT_EQ(run.exitCode, 0) << run.Transcript();
    EXPECT_TRUE(SawInOrder(run, {"wait 'Program Group' -> shown [#32770]", "exit 0"}));
  }

  fs::path work_;
};

TEST_F(SignedWine, TheSignedSetupPassesOsslsigncodeAndInstallsTheDemoProduct) {
  const CommandResult verified = OsslVerify();
  EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
  Install();
  if (HasFatalFailure()) return;
  ExpectDemoProductInstalled(Dest);
}

TEST_F(SignedWine, TheSignedUninstallerItInstallsPassesOsslsigncodeAndRemovesTheProduct) {
  KeepSystemUp();
  Install();
  if (HasFatalFailure()) return;
  const std::optional<std::string> command = RegQuery(installer::UninstallKey, "UnInstallString");
  ASSERT_TRUE(command.has_value() && command->size() > 2) << "no uninstall entry";
  const std::string exe = command->substr(1, command->size() - 2);
  const CommandResult verified = OsslVerify(HostPath(exe));
  EXPECT_EQ(verified.exitCode, 0) << exe << ": " << verified.out << verified.err;

  // Its catalogue found before its certificate table, it names the
  // product's files and removes them.
  const DriverRun run = Drive("timeout 60000\nstart '" + exe + "'\n" +
                              "box \"" + ProductName + "\" IDYES \"" + installer::RemovalConfirmText + "\"\n" +
                              "box \"" + ProductName + "\" IDOK\n" +
                              "box \"" + ProductName + "\" IDNO \"" + installer::RemovalRestartText + "\"\n" +
                              "waitexit 60000 0\n");
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  EXPECT_TRUE(SawInOrder(run, {"box '" + ProductName + "' '" + ProductName + " has been removed*"})) << run.Transcript();
  EXPECT_FALSE(ReadFile(Dest + "\\" QM_MainExeName).has_value()) << "the main executable stays";
  EXPECT_FALSE(RegQuery(installer::UninstallKey, "DisplayName").has_value()) << "the uninstall entry stays";
}

TEST_F(SignedWine, OneChangedByteInTheCatalogueIsRefusedByOsslsigncodeAndTheInstaller) {
  // The first byte of the last record's name: the catalogue ends where the
  // certificate table begins, which the security directory names.
  std::string bytes = ReadAll(StagedSetup());
  const auto le32 = [&bytes](size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(k)]);
    return v;
  };
  const uint32_t pe = le32(0x3C);
  const bool plus = static_cast<uint8_t>(bytes[pe + 24]) == 0x0B && static_cast<uint8_t>(bytes[pe + 25]) == 0x02;
  const uint32_t tableAt = le32(pe + 24 + (plus ? 112 : 96) + 32);
  ASSERT_EQ(static_cast<uint64_t>(tableAt) + le32(pe + 24 + (plus ? 112 : 96) + 36), bytes.size());
  bytes[tableAt - 6 - 58 + 1] ^= 0x01;
  std::ofstream(StagedSetup(), std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_NE(OsslVerify().exitCode, 0) << "osslsigncode accepts the changed file";

  const std::optional<std::string> wininit = ReadFile("C:\\windows\\WININIT.INI");
  const DriverRun run = Drive(std::string("timeout 60000\nstart ${SETUP}\n") + "box \"" + ProductName + "\" IDOK \"" +
                              DamagedInstaller + "\"\n" + "box \"" + ProductName + "\" IDOK \"" QM_MsgTerminated
                              "\"\n"
                              "waitexit 30000 1\n");  // could not start
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  for (const std::string& line : run.lines) {
    EXPECT_EQ(line.find("Destination Directory"), std::string::npos) << "no stage runs: " << line;
  }
  EXPECT_FALSE(fs::exists(HostPath(Dest))) << "nothing is written";
  EXPECT_EQ(ReadFile("C:\\windows\\WININIT.INI"), wininit) << "not even the rename list's header";
}

}  // namespace
