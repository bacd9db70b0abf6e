/*
 * Runs Windows programs under Wine for the tests, each test in a prefix of its own. wine-env.sh is
 * asked once per process, and its values shape the environment that WineEnvironment hands to
 * RunCommand for the loader, the server and the prefix script. SetUp checks the prerequisites, has
 * the pristine prefix made under a lock and copies it; a test then edits the copy, stages the
 * installer, runs scripts through Drive and compares files and registry values. TearDown stops the
 * server and deletes the copy unless the test failed. Direct edits of the registry files must come
 * before the test's first Wine command.
 */
#include "tests/wine/wine_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "qm_product.h"

extern char** environ;

namespace {

// Where the driver, its scripts and its screenshots live in a prefix.
constexpr const char* DriverFolder = "C:\\QMTEST";
// The installer is staged here; Drive puts this path in place of ${SRC} in scripts.
constexpr const char* SourceFolder = "C:\\QMSETUP";
// With Layout::Disks the volumes from disk 2 on wait here in DISK2, DISK3 and so on, away from
// SETUP.EXE; scripts reach them as ${DISKS}.
constexpr const char* DisksFolder = "C:\\QMDISKS";
// The private X screen: large enough for every virtual desktop a test asks for.
constexpr int XScreenWidth = 1600;
constexpr int XScreenHeight = 1200;

// A variable that is set but empty counts as unset, so it gives the built-in value too.
std::string Setting(const char* name, const char* builtIn) {
  const char* value = std::getenv(name);
  return value && *value ? value : builtIn;
}

}  // namespace

namespace {

// What wine-env.sh decided for this machine: its NAME=value lines, or why
// Wine cannot run here. Asked once per test process.
struct WineChoice {
  std::map<std::string, std::string> values;
  // When this is not empty, `values` is empty and every Get returns "".
  std::string problem;

  // A name the script did not print and one it printed without a value both give "".
  std::string Get(const std::string& name) const {
    auto it = values.find(name);
    return it == values.end() ? "" : it->second;
  }
};

const WineChoice& Choice() {
  static const WineChoice choice = [] {
    WineChoice made;
    std::vector<std::string> env;
    // The script sees the whole environment of the test process, so settings made by the caller
    // reach it.
    for (char** entry = environ; *entry; ++entry) env.push_back(*entry);
    const fs::path script = fs::path(QM_WINE_SOURCE_DIR) / "wine-env.sh";
    CommandResult result = RunCommand({"sh", script.string()}, env, 60);
    if (result.exitCode != 0) {
      made.problem = Trim(result.err.empty() ? "cannot run " + script.string() : result.err);
      return made;
    }
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
      // Split at the first '=' only, so a value may hold more of them: "A=b=c" gives A the value
      // "b=c". Lines without '=' are passed over.
      size_t equals = line.find('=');
      if (equals != std::string::npos) made.values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    std::cout << "[ wine     ] driving " << made.Get("QM_WINE_BUILD") << std::endl;
    return made;
  }();
  return choice;
}

}  // namespace

fs::path WindowsBuildDir() { return Choice().Get("QM_WINDOWS_BUILD_DIR"); }
fs::path DemoDistDir() { return Choice().Get("QM_DEMO_DIST_DIR"); }
// The factor by which Wine commands may take longer: 4 for a 32-bit build inside the namespace,
// else 1. Drive, Wine and WineServer multiply their timeouts by it, so 60 seconds become 240, and
// the driver gets it as QMDRIVE_WAIT_FACTOR.
int EmulationSlowDown() {
  return Setting("QM_I386_NAMESPACE", "") == "1" && Choice().Get("QM_WINE_ARCH") == "32" ? 4 : 1;
}
bool InstallerUnderWow64() { return Choice().Get("QM_WINE_ARCH") == "32" && Choice().Get("WINEARCH") == "win64"; }
fs::path DemoProductDir() { return WindowsBuildDir() / "demo-product"; }

// A file that cannot be opened reads as "", the same as an empty one. PreparePristine leans on
// this for a prefix that has no stamp yet; ReadFile is the one to use where the difference
// matters.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Upper(std::string text) {
  // The lambda takes unsigned char because std::toupper is undefined for negative values, which
  // bytes above 127 can be where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Help files and the Windows helper go under C:\windows, everything else into the destination. The
// comparison ignores case but the result keeps the case of `name`: "QUELMAR.HLP" gives
// C:\windows\Help\QUELMAR.HLP. A name that is just ".HLP" does not count as a help file.
std::string ProductTargetOf(const std::string& name, const std::string& destination) {
  const std::string upper = Upper(name);
  if (upper.size() > 4 && upper.substr(upper.size() - 4) == ".HLP") return "C:\\windows\\Help\\" + name;
  if (upper == Upper(QM_WindowsHelperName)) return "C:\\windows\\" + name;
  return destination + "\\" + name;
}

// This only builds script text; nothing runs until it goes to Drive, which also fills in ${SETUP}.
std::string EnterDestinationAndAgree(const std::string& destination) {
  return "timeout 60000\n"
         "start ${SETUP}\n"
         "settext \"Destination Directory\" 104 \"" +
         destination +
         "\"\n"
         "click \"Destination Directory\" 1\n"
         "click \"License Agreement\" 1\n";
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  // Text of blanks only has no first character to keep; without this return, substr would throw on
  // npos.
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}


namespace {
// The environment variable wins over the macro of the same name, which was fixed at build time.
fs::path WorkDir() { return Setting("QM_WINE_WORK_DIR", QM_WINE_WORK_DIR); }
fs::path MakePrefixScript() { return fs::path(QM_WINE_SOURCE_DIR) / "make-prefix.sh"; }
// The prepared prefix every test's prefix is copied from: one per kind of prefix.
fs::path PristinePrefix() { return WorkDir() / ("pristine-" + Choice().Get("WINEARCH")); }

// Replaces the whole file. The folder must exist already, as the stream does not create it.
void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Windows programs end their lines with CR LF and getline removes only the LF, so the CR would
    // spoil comparisons of whole lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
  // again. `from` must not be empty, as an empty string is found everywhere and the loop would not
  // end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// An X server of our own for the test process: the screen size and colour
// depth do not depend on whatever display the tests were started under.
class PrivateDisplay {
 public:
  // pid_ is positive only while a server of our own runs; an inherited display is left alone.
  // Waiting after the signal collects the child's exit status.
  ~PrivateDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // ":N", or "" with why() set when no X server could be had.
  const std::string& Get() {
    // Either outcome is kept, so a server that failed to start is not tried again by each later
    // command.
    if (!display_.empty() || !why_.empty()) return display_;
    if (Setting("QM_WINE_DISPLAY", "") == "inherit") {
      display_ = Setting("DISPLAY", "");
      if (display_.empty()) why_ = "QM_WINE_DISPLAY=inherit, but DISPLAY is unset";
      return display_;
    }
    Start();
    return display_;
  }
  const std::string& why() const { return why_; }

 private:
  // With -displayfd, Xvfb picks a free display number itself and writes it to the given descriptor
  // once it is ready. Test processes running side by side thus get different displays, and no
  // guess at a start-up delay is needed.
  void Start() {
    int fds[2];
    if (pipe(fds) != 0) {
      why_ = "pipe failed";
      return;
    }
    std::string screen = std::to_string(XScreenWidth) + "x" + std::to_string(XScreenHeight) + "x24";
    // Xvfb gets the write end by number. pipe() sets no close-on-exec flag, so the descriptor
    // stays open across the exec.
    std::string fd = std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the tests
      close(fds[0]);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      // Reached only when the exec failed. _exit leaves without running the parent's destructors
      // in the child, and closes the last write end, which the parent sees as end of file.
      _exit(127);
    }
    // While the parent held a write end too, the pipe would not report end of file, and a missing
    // Xvfb would be noticed only at the 20-second deadline.
    close(fds[1]);
    std::string number;
    pollfd wait = {fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Takes one character at a time up to the line feed: "99" and a line feed give the display
    // ":99". The poll wakes at least every 100 ms to look at the deadline again.
    while (std::chrono::steady_clock::now() < deadline) {
      if (poll(&wait, 1, 100) <= 0) continue;
      char c;
      if (read(fds[0], &c, 1) != 1) break;
      if (c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      why_ = "Xvfb did not start (is it installed? apt-get install xvfb)";
      if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // Already killed and collected here, so the destructor must not signal this number again.
        pid_ = -1;
      }
      return;
    }
    display_ = ":" + number;
  }

  pid_t pid_ = -1;
  std::string display_;
  std::string why_;
};

// The server starts at the first Get, not when the program loads, and ends with the process.
PrivateDisplay Display;

// The environment of every Wine command of a prefix.
std::vector<std::string> WineEnvironment(const fs::path& prefix) {
  std::vector<std::string> env;
  // The caller's own Wine settings and display are dropped before ours are added, since with two
  // entries of one name getenv finds the first. QM_WINE_ARCH is matched with its '=', so
  // QM_WINE_WORK_DIR and the like pass through.
  for (char** entry = environ; *entry; ++entry) {
    std::string variable = *entry;
    if (variable.rfind("WINE", 0) == 0 || variable.rfind("QM_WINE_ARCH=", 0) == 0 ||
        variable.rfind("DISPLAY=", 0) == 0)
      continue;
    env.push_back(variable);
  }
  for (const char* name : {"QM_WINE_ARCH", "WINEARCH", "WINELOADER", "WINESERVER", "WINEDLLOVERRIDES"})
    env.push_back(std::string(name) + "=" + Choice().Get(name));
  env.push_back("WINEDEBUG=" + Setting("QM_WINE_DEBUG", "-all"));
  env.push_back("QMDRIVE_WAIT_FACTOR=" + std::to_string(EmulationSlowDown()));
  // An empty prefix leaves WINEPREFIX out, for commands that work on no prefix, such as the
  // script's --stamp and the server's --version.
  if (!prefix.empty()) env.push_back("WINEPREFIX=" + prefix.string());
  // The first call of this function in a process starts the X server here.
  env.push_back("DISPLAY=" + Display.Get());
  return env;
}

// Copies the pristine prefix. The DLLs (nine tenths of its size, never
// written by the installer or the tests) are shared by hard links; every
// other file is a copy of its own.
void CopyPrefix(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path relative = it->path().lexically_relative(from);
    if (it.depth() == 0 && relative == "wineserver") continue;  // belongs to the pristine's own server
    const fs::path target = to / relative;
    // Links are tested first because is_directory follows them: a drive letter's link under
    // dosdevices would otherwise become a plain folder in the copy.
    if (it->is_symlink()) {
      fs::copy_symlink(it->path(), target);
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      fs::create_directory(target);
    } else if (Lower(it->path().extension().string()) == ".dll") {
      // A hard link needs both names on one file system; the pristine prefix and the tests'
      // prefixes both lie under WorkDir(). A DLL written in place in a test's prefix would change
      // in the pristine one as well.
      fs::create_hard_link(it->path(), target);
    } else {
      fs::copy_file(it->path(), target);
    }
  }
}

// Makes sure the pristine prefix is ready; "" when it is, else why not.
// Test processes may run side by side: one makes it, the others wait.
std::string PreparePristine() {
  // Worked out once per process; a failure is remembered and reported to every test.
  static std::string outcome = [] {
    const fs::path work = WorkDir();
    fs::create_directories(work);
    const fs::path pristine = PristinePrefix();
    // The script prints the stamp that a prefix made now would carry. The pristine prefix holds
    // its own in .qm-prefix, and any difference between the two has it made again.
    CommandResult stamp = RunCommand({"sh", MakePrefixScript().string(), "--stamp"}, WineEnvironment({}), 30);
    if (stamp.exitCode != 0) return "cannot run " + MakePrefixScript().string() + ": " + stamp.err;

    int lock = open((work / "pristine.lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock < 0) return "cannot create " + (work / "pristine.lock").string();
    // The lock works between processes, and the kernel releases it if its holder dies.
    flock(lock, LOCK_EX);
    std::string why;
    // Compared only once the lock is held: a process that waited finds the finished prefix of the
    // one before it and makes nothing.
    if (ReadAll(pristine / ".qm-prefix") != stamp.out) {
      std::cout << "[ wine     ] preparing the pristine prefix " << pristine << std::endl;
      CommandResult made =
          RunCommand({"sh", MakePrefixScript().string(), pristine.string()}, WineEnvironment(pristine), 600);
      // Success needs both the exit code and the right stamp, or the next process would start
      // making the prefix again.
      if (made.exitCode != 0 || ReadAll(pristine / ".qm-prefix") != stamp.out)
        why = "make-prefix.sh failed" + std::string(made.timedOut ? " (timed out)" : "") + ": " + made.err;
    }
    flock(lock, LOCK_UN);
    close(lock);
    return why;
  }();
  return outcome;
}

// Why the tests cannot run here, or "".
std::string MissingPrerequisite() {
  // Comes first because the checks below take their paths from the same values.
  if (!Choice().problem.empty()) return Choice().problem;
  if (RunCommand({Choice().Get("WINESERVER"), "--version"}, WineEnvironment({}), 60).exitCode != 0)
    return Choice().Get("WINESERVER") + " does not run (./tools/deps.sh installs Wine)";
  const fs::path build = WindowsBuildDir();
  for (const char* artifact : {"SETUP.EXE", "qmdrive.exe"})
    if (!fs::exists(build / artifact))
      return std::string(artifact) + " is missing in " + build.string() +
             ": build the Windows preset first (cmake --preset win32 && cmake --build --preset win32)";
  // WineEnvironment has already tried to start the display for the version check above; this
  // reports the outcome it kept.
  if (Display.Get().empty()) return Display.why();
  return "";
}

// Copies the files directly in `from`, not its subfolders, and overwrites those of the same name.
// Several disks can therefore be poured into one folder.
void CopyFolderFiles(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from))
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
}

}  // namespace

// Output goes to temporary files instead of pipes, so a command that prints much cannot block on a
// full pipe, and a background process that keeps the output open, such as a wineserver, does not
// hold up the caller. Only the direct child is waited for. After a timeout exitCode keeps its
// default, so callers look at timedOut.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         int timeoutSeconds, const fs::path& workdir) {
  CommandResult result;
  char outName[] = "/tmp/qm-wine-out-XXXXXX";
  char errName[] = "/tmp/qm-wine-err-XXXXXX";
  int outFd = mkstemp(outName);
  int errFd = mkstemp(errName);
  // The arrays hold pointers into `argv` and `env` and end with a null pointer, as exec requires.
  // They are built before the fork, which leaves the child little to do but system calls.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& variable : env) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    // The child leads a process group of its own. Parent and child both set it, so the group
    // exists before the parent may need to kill it, whichever of them runs first.
    setpgid(0, 0);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    // Exit code 126 stands for a folder that could not be entered, 127 below for a program that
    // could not be run, as in a shell.
    if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(126);
    // A program named without a path is looked up in this process's PATH, not in the one in `env`.
    execvpe(args[0], args.data(), envp.data());
    // Descriptor 2 is the error file by now, so the message arrives in result.err.
    dprintf(2, "cannot run %s: %s\n", args[0], strerror(errno));
    _exit(127);
  }
  if (pid > 0) {
    setpgid(pid, pid);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    for (;;) {
      // Asks without blocking, every 10 ms, so that the deadline can be kept.
      pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        // A death by signal is told as a shell tells it: signal 9 gives 137.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        // The negative number addresses the whole group, so helpers the command started in it die
        // too.
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
        result.timedOut = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  close(outFd);
  close(errFd);
  result.out = ReadAll(outName);
  result.err = ReadAll(errName);
  unlink(outName);
  unlink(errName);
  if (pid < 0) result.err = "fork failed";
  return result;
}

std::string DriverRun::Transcript() const {
  std::string text;
  for (const std::string& line : lines) text += "    | " + line + "\n";
  if (timedOut) text += "    (the driver was killed: it ran out of time)\n";
  return text;
}

::testing::AssertionResult SawInOrder(const DriverRun& run, const std::vector<std::string>& expected) {
  // The position only moves forward, so other lines may stand between the expected ones but the
  // order counts: for "a" then "b", the output a, x, b passes and b, a fails.
  size_t at = 0;
  for (const std::string& want : expected) {
    // A trailing '*' asks for the beginning of a line only; "*" alone takes any line.
    const bool prefix = !want.empty() && want.back() == '*';
    const std::string stem = prefix ? want.substr(0, want.size() - 1) : want;
    while (at < run.lines.size() &&
           !(prefix ? run.lines[at].rfind(stem, 0) == 0 : run.lines[at] == want))
      ++at;
    if (at == run.lines.size())
      return ::testing::AssertionFailure() << "the driver did not print, in order:\n    " << want
                                           << "\nit printed:\n" << run.Transcript();
    // Steps past the match, so one printed line cannot serve two expectations.
    ++at;
  }
  return ::testing::AssertionSuccess();
}

std::string ScenarioName(const ::testing::TestParamInfo<WineScenario>& info) { return info.param.name; }

void PrintTo(const WineScenario& scenario, std::ostream* out) { *out << scenario.name; }

void WineTest::SetUp() {
  // Checked once per process. Each later test fails at once with the same message, and prefix_ is
  // still empty then, which TearDown looks for.
  static const std::string missing = MissingPrerequisite();
  ASSERT_EQ(missing, "") << "the Wine tests cannot run: " << missing;
  const std::string pristineProblem = PreparePristine();
  ASSERT_EQ(pristineProblem, "") << "no Wine prefix: " << pristineProblem;

  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Names of parameterised tests contain slashes, which would make nested folders:
  // "Removal/UninstallWine" becomes "Removal_UninstallWine".
  std::replace(name.begin(), name.end(), '/', '_');
  // The same test may run for several builds and kinds of prefix at once.
  name += "." + Choice().Get("QM_WINE_ARCH") + "-in-" + Choice().Get("WINEARCH");
  prefix_ = WorkDir() / "prefixes" / name;
  std::error_code ignored;
  // A failed earlier run leaves its prefix behind, and the copying below throws on files that
  // exist already.
  fs::remove_all(prefix_, ignored);
  CopyPrefix(PristinePrefix(), prefix_);
  const fs::path driverFolder = HostPath(DriverFolder);
  fs::create_directories(driverFolder / "shots");
  fs::copy_file(WindowsBuildDir() / "qmdrive.exe", driverFolder / "qmdrive.exe");
}

void WineTest::TearDown() {
  if (prefix_.empty()) return;
  // Stopped before the folder is deleted or kept, so that no Wine process goes on working in it.
  WineServer({"-k"});
  if (HasFailure()) {
    std::cout << "[ wine     ] the prefix of this test stays for inspection: " << prefix_ << std::endl;
  } else {
    std::error_code ignored;
    fs::remove_all(prefix_, ignored);
  }
}

std::vector<std::string> WineTest::Environment() const { return WineEnvironment(prefix_); }

void WineTest::SetScreenSize(int width, int height) {
  // A desktop larger than the X screen would not fit on it, so such a size fails the test here.
  ASSERT_LE(width, XScreenWidth);
  ASSERT_LE(height, XScreenHeight);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // The wineserver reads the registry files when it starts: edit the value
  // in the user hive before the first Wine command of the test.
  const fs::path hive = prefix_ / "user.reg";
  const std::string before = ReadAll(hive);
  // The hive doubles its backslashes and the C++ literal doubles them again: the text searched for
  // has two between the names.
  const std::string key = "[Software\\\\Wine\\\\Explorer\\\\Desktops]";
  size_t section = before.find(key);
  ASSERT_NE(section, std::string::npos) << "the prefix has no virtual desktop setting";
  const std::string value = "\"Default\"=\"" + screen_ + "\"";
  // Searching from the section on skips values of the same name in earlier sections. screen_ must
  // match what the hive holds, which is why it is updated at the end; a second call then finds the
  // size the first one wrote.
  size_t at = before.find(value, section);
  ASSERT_NE(at, std::string::npos) << "the prefix's desktop is not " << screen_;
  std::string after = before;
  after.replace(at, value.size(), "\"Default\"=\"" + size + "\"");
  WriteAll(hive, after);
  screen_ = size;
}

void WineTest::StageInstaller(Layout layout) {
  const fs::path dist = DemoDistDir();
  const fs::path source = HostPath(SourceFolder);
  fs::create_directories(source);
  // Without a demo distribution only SETUP.EXE itself is staged, with no volumes to install from.
  // Tests that need the product must check for the distribution themselves.
  if (!fs::exists(dist / "disk1" / "SETUP.EXE")) {
    std::cout << "[ wine     ] no demo distribution in " << dist << ": installing the bare SETUP.EXE" << std::endl;
    fs::copy_file(WindowsBuildDir() / "SETUP.EXE", source / "SETUP.EXE", fs::copy_options::overwrite_existing);
    return;
  }
  if (fs::last_write_time(dist / "disk1" / "SETUP.EXE") < fs::last_write_time(WindowsBuildDir() / "SETUP.EXE"))
    std::cout << "[ wine     ] warning: the demo distribution is older than " << WindowsBuildDir() / "SETUP.EXE"
              << std::endl;
  CopyFolderFiles(dist / "disk1", source);
  // Counts up from 2 and stops at the first missing folder: with disk2, disk3 and disk5 present,
  // disk5 is not staged.
  for (int disk = 2; fs::is_directory(dist / ("disk" + std::to_string(disk))); ++disk) {
    const fs::path from = dist / ("disk" + std::to_string(disk));
    if (layout == Layout::AllVolumes)
      CopyFolderFiles(from, source);
    else
      CopyFolderFiles(from, HostPath(std::string(DisksFolder) + "\\DISK" + std::to_string(disk)));
  }
}

// The result is the tool's path as Windows sees it, ready for a script's start line.
std::string WineTest::StageTool(const std::string& exeName) {
  const fs::path from = WindowsBuildDir() / exeName;
  EXPECT_TRUE(fs::exists(from)) << from << " is missing: build the Windows preset";
  fs::copy_file(from, HostPath(DriverFolder) / exeName, fs::copy_options::overwrite_existing);
  return std::string(DriverFolder) + "\\" + exeName;
}

DriverRun WineTest::Drive(const std::string& script, int timeoutSeconds) {
  // Counts over the whole process, so a second script in the same test does not overwrite the
  // first, and a kept prefix shows them all.
  static int runs = 0;
  const std::string name = "script" + std::to_string(++runs) + ".txt";
  std::string text = script;
  text = Replace(text, "${SETUP}", std::string(SourceFolder) + "\\SETUP.EXE");
  text = Replace(text, "${SRC}", SourceFolder);
  text = Replace(text, "${DISKS}", DisksFolder);
  text = Replace(text, "${WORK}", DriverFolder);
  WriteAll(HostPath(DriverFolder) / name, text);

  CommandResult result = RunCommand(
      {Choice().Get("WINELOADER"), std::string(DriverFolder) + "\\qmdrive.exe", std::string(DriverFolder) + "\\" + name},
      Environment(), timeoutSeconds * EmulationSlowDown());
  // RunCommand killed only the loader's process group. Stopping the server ends the Windows
  // programs that may live on outside it.
  if (result.timedOut) WineServer({"-k"});
  KeepDebugOutput(result);
  DriverRun run;
  run.exitCode = result.exitCode;
  run.timedOut = result.timedOut;
  run.lines = SplitLines(result.out);
  if (!Setting("QM_WINE_VERBOSE", "").empty()) std::cout << run.Transcript();
  return run;
}

void WineTest::RunScenario(const WineScenario& scenario, int timeoutSeconds) {
  DriverRun run = Drive(scenario.script, timeoutSeconds);
  // These checks do not stop the function, so one run reports a failed script, missing lines and
  // wrong files together.
  EXPECT_EQ(run.exitCode, 0) << "the driver failed:\n" << run.Transcript();
  EXPECT_TRUE(SawInOrder(run, scenario.seen));
  for (const auto& [path, bytes] : scenario.files) {
    std::optional<std::string> actual = ReadFile(path);
    if (!actual) {
      ADD_FAILURE() << path << " does not exist";
      continue;
    }
    EXPECT_EQ(*actual, bytes) << "contents of " << path;
  }
}

CommandResult WineTest::Wine(const std::vector<std::string>& args, int timeoutSeconds) {
  std::vector<std::string> argv = {Choice().Get("WINELOADER")};
  argv.insert(argv.end(), args.begin(), args.end());
  CommandResult result = RunCommand(argv, Environment(), timeoutSeconds * EmulationSlowDown());
  if (result.timedOut) WineServer({"-k"});
  KeepDebugOutput(result);
  return result;
}

// Acts only when QM_WINE_DEBUG is set. The log lies beside the prefixes, not in one, so it
// outlives a passed test, and it is appended to, as a test runs many commands.
void WineTest::KeepDebugOutput(const CommandResult& result) const {
  if (Setting("QM_WINE_DEBUG", "").empty() || prefix_.empty()) return;
  const fs::path folder = WorkDir() / "debug";
  fs::create_directories(folder);
  std::ofstream(folder / (prefix_.filename().string() + ".log"), std::ios::binary | std::ios::app) << result.err;
}

CommandResult WineTest::WineServer(const std::vector<std::string>& args, int timeoutSeconds) {
  std::vector<std::string> argv = {Choice().Get("WINESERVER")};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, Environment(), timeoutSeconds * EmulationSlowDown());
}

void WineTest::PretendWindows98() {
  // "winecfg -v win98" is refused in a 64-bit prefix; the registry value that
  // it writes works in both kinds of prefix.
  const CommandResult set = Wine({"reg", "add", "HKCU\\Software\\Wine", "/v", "Version", "/d", "win98", "/f"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
}

void WineTest::GiveSystemIniItsShell() {
  const std::string ini = ReadFile("C:\\windows\\system.ini").value_or("");
  // An existing [boot] section, in any case, is left as it is, even if it names no shell. A
  // missing system.ini counts as empty and is created.
  if (Upper(ini).find("[BOOT]") == std::string::npos) {
    WriteInPrefix("C:\\windows\\system.ini", ini + "[boot]\r\nshell=Explorer.exe\r\n");
  }
}

// -k stops the server and its programs, -w waits until it is gone, and -p starts one that stays
// when no program is left. Without the wait, the new server could meet the old one still ending.
void WineTest::KeepSystemUp() {
  WineServer({"-k"});
  WineServer({"-w"});
  const CommandResult started = WineServer({"-p"});
  ASSERT_EQ(started.exitCode, 0) << started.err;
}

void WineTest::RestartSystem() {
  // The fresh server comes first so that no program from before holds a file open; wineboot then
  // does the work left for the next start, such as pending renames and deletions.
  KeepSystemUp();
  const CommandResult boot = Wine({"wineboot", "--restart"}, 300);
  ASSERT_EQ(boot.exitCode, 0) << boot.err;
}

void WineTest::WriteInPrefix(const std::string& windowsPath, const std::string& bytes) {
  fs::create_directories(HostPath(windowsPath).parent_path());
  // HostPath finds an existing file in any case, so writing "readme.txt" replaces README.TXT
  // instead of adding a second file beside it.
  std::ofstream(HostPath(windowsPath), std::ios::binary | std::ios::trunc) << bytes;
}

// How often a reg query that fails without saying why is asked.
constexpr int RegQueryAttempts = 3;

std::optional<std::string> WineTest::RegQuery(const std::string& key, const std::string& value) {
  // reg says "Unable to find" for a key or value that is not there; any other
  // failure is Wine's own (a start that went wrong), so the query is asked
  // again before it counts.
  CommandResult result;
  for (int attempt = 1; attempt <= RegQueryAttempts; ++attempt) {
    result = Wine({"reg", "query", key, "/v", value});
    if (result.exitCode == 0 || (result.out + result.err).find("Unable to find") != std::string::npos) break;
  }
  // A value that is absent gives nullopt quietly; a query that kept failing for another reason
  // also fails the test, so it is not mistaken for an absent value.
  if (result.exitCode != 0) {
    if ((result.out + result.err).find("Unable to find") == std::string::npos) {
      ADD_FAILURE() << "reg query " << key << " /v " << value << " failed " << RegQueryAttempts
                    << " times (exit code " << result.exitCode << "):\n" << result.out << result.err;
    }
    return std::nullopt;
  }
  // "    <name>    REG_SZ    <data>"
  for (const std::string& line : SplitLines(result.out)) {
    const std::string trimmed = Trim(line);
    if (Lower(trimmed.substr(0, value.size())) != Lower(value)) continue;
    size_t type = trimmed.find("    REG_", value.size());
    // The type must follow the name directly, or a longer name would match too. For "Shell", the
    // line "Shell    REG_SZ    Explorer.exe" has the type's blanks at 5 and the data's at 15, so
    // the data starts at 19; "ShellX" has them at 6 and is passed over.
    if (type != value.size()) continue;
    size_t data = trimmed.find("    ", type + 4);
    // Trim has cut the blanks after the type when the data is empty, so finding none means an
    // empty value, not a missing one.
    return data == std::string::npos ? "" : trimmed.substr(data + 4);
  }
  return std::nullopt;
}

// Walks the path part by part, because Windows ignores case and the host's file system may not. A
// part that exists nowhere is kept as spelt, so the result also serves for files yet to be
// created.
fs::path WineTest::HostPath(const std::string& windowsPath) const {
  std::string path = windowsPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  fs::path host;
  size_t start = 0;
  if (path.size() >= 2 && path[1] == ':') {
    const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    // Other drives are resolved through their links under dosdevices; canonical throws when the
    // prefix has no such drive. A path without a letter is taken from the root of C:.
    host = drive == 'c' ? prefix_ / "drive_c" : fs::canonical(prefix_ / "dosdevices" / (std::string(1, drive) + ":"));
    start = 2;
  } else {
    host = prefix_ / "drive_c";
  }
  std::istringstream parts(path.substr(start));
  for (std::string part; std::getline(parts, part, '\\');) {
    // The backslash after the drive letter, and doubled ones, give empty parts.
    if (part.empty()) continue;
    fs::path exact = host / part;
    // The exact spelling wins; the folder is searched only when that is absent.
    if (!fs::exists(exact) && fs::is_directory(host)) {
      for (const auto& entry : fs::directory_iterator(host))
        if (Lower(entry.path().filename().string()) == Lower(part)) {
          exact = entry.path();
          break;
        }
    }
    host = exact;
  }
  return host;
}

std::map<std::string, std::string> WineTest::FilesUnderC() const {
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  std::map<std::string, std::string> files;
  const fs::path drive = HostPath("C:\\");
  for (auto it = fs::recursive_directory_iterator(drive, fs::directory_options::skip_permission_denied);
       it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = lower(fs::relative(it->path(), drive).generic_string());
    // Windows 98's list of work for the next start, and what is left of it afterwards, come and go
    // with a restart and would differ between two snapshots.
    if (relative == "windows/wininit.ini" || relative == "windows/wininit.bak") continue;
    // The driver's folder gains a script with each Drive.
    if (relative == "qmtest" || relative.rfind("qmtest/", 0) == 0) continue;
    // The walk does not follow links, so what they point to outside C: stays out of the snapshot.
    if (it->is_symlink()) continue;
    files[relative] = it->is_directory() ? "<folder>" : ReadAll(it->path());
  }
  return files;
}

// A folder gives nullopt like a missing file, while an empty file gives "".
std::optional<std::string> WineTest::ReadFile(const std::string& windowsPath) const {
  const fs::path host = HostPath(windowsPath);
  if (!fs::is_regular_file(host)) return std::nullopt;
  return ReadAll(host);
}

void WineTest::ExpectDemoProductInstalled(const std::string& destination,
                                          const std::vector<std::string>& except) const {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(DemoProductDir())) {
    const std::string name = entry.path().filename().string();
    // `except` is compared letter for letter with the names in the demo product's folder.
    if (std::find(except.begin(), except.end(), name) != except.end()) continue;
    const std::string target = ProductTargetOf(name, destination);
    ++files;
    const std::optional<std::string> installed = ReadFile(target);
    ASSERT_TRUE(installed.has_value()) << target << " was not installed";
    // Compared inside EXPECT_TRUE so that a difference does not print whole binary files.
    EXPECT_TRUE(*installed == ReadAll(entry.path())) << target << " differs from the demo product";
  }
  // An empty product folder would pass the loop without a single check.
  EXPECT_GT(files, 5);
}

// Runs the host's `convert` on the bitmap; false when the tool is missing or fails.
bool WineTest::SaveScreenshot(const std::string& windowsBmp, const fs::path& png) {
  if (!png.parent_path().empty()) fs::create_directories(png.parent_path());
  return RunCommand({"convert", HostPath(windowsBmp).string(), png.string()}, Environment(), 60).exitCode == 0;
}

// The test program's entry point. Where Wine's 32-bit side runs only under
// qemu-user in a namespace of its own (wine-env.sh names the script), the
// program first runs itself again inside it, so that every Wine command of
// every test, and the prefixes they boot, can execute 32-bit programs.
// Listing the tests needs no Wine and runs where it is.
int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
  const std::string namespaceScript = listing ? "" : Choice().Get("QM_WINE_NAMESPACE");
  if (!namespaceScript.empty()) {
    std::vector<char*> args = {const_cast<char*>("sh"), const_cast<char*>(namespaceScript.c_str()),
                               const_cast<char*>("/proc/self/exe")};
    char self[4096];
    // Inside sh, /proc/self/exe would mean the shell, so the link is resolved here while it still
    // names this program. readlink adds no terminating zero, hence the byte kept free for it.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
      self[length] = '\0';
      args[2] = self;
    }
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    // A successful exec discards whatever the stream still buffers.
    std::cout.flush();
    // Returns only on failure. The program started again asks wine-env.sh anew and goes on to the
    // tests once QM_WINE_NAMESPACE comes back empty.
    execvp("sh", args.data());
    std::cerr << "cannot run " << namespaceScript << ": " << strerror(errno) << std::endl;
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
