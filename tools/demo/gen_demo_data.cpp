// Writes the data files of the demo product into a folder: the driver file,
// the registry script, the help file, the desktop file, the icon library and
// the README, plus the Windows-folder helper copied from a built program.
// The content is made from a fixed seed, so every build writes the same
// bytes. The sizes are chosen so that the product's compressed archive comes
// to about 6.6 MB, the installer's expected archive size.
//
//   gen_demo_data OUTDIR HELPER_EXE
//
// Runs on the build machine (it is compiled with the host compiler even in
// the Windows build).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Sizes in bytes of the generated files.
constexpr size_t DriverSize = 24576;
constexpr size_t HelpSize = 700000;
constexpr size_t DesktopRecords = 1500;
constexpr size_t LibraryIcons = 10414;  // the bulk of the archive

// xorshift64*: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1DULL) >> 32);
  }
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint64_t state_;
};

void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void Append(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

bool Write(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "gen_demo_data: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

const char* const Words[] = {
    "Quelmar!", "desktop",  "shell",   "program", "group",    "icon",    "window",  "security", "user",
    "profile",  "restrict", "access",  "menu",    "start",    "folder",  "drive",   "network",  "password",
    "the",      "a",        "to",      "of",      "and",      "is",      "you",     "can",      "in",
    "for",      "with",     "on",      "each",    "when",     "this",    "that",    "from",     "by",
    "select",   "click",    "choose",  "setting", "option",   "dialog",  "button",  "Task",     "Manager",
    "replace",  "restore",  "Windows", "system",  "administrator", "lock", "hide",   "show",     "allow"};
constexpr size_t WordCount = sizeof(Words) / sizeof(Words[0]);

// Prose of about `size` bytes in lines of up to 72 characters.
std::string Prose(Random& random, size_t size) {
  std::string text;
  size_t column = 0;
  bool capital = true;
  while (text.size() < size) {
    std::string word = Words[random.Below(WordCount) * random.Below(WordCount) / WordCount];
    if (capital && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
    capital = false;
    const uint32_t r = random.Below(100);
    if (r < 8) {
      word += ".";
      capital = true;
    } else if (r < 14) {
      word += ",";
    }
    if (column + word.size() + 1 > 72) {
      text += "\r\n";
      column = 0;
    } else if (column > 0) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
  }
  return text;
}

Bytes Driver(Random& random) {
  Bytes out;
  Append(out, "MZ");
  out.resize(0x3C, 0);
  Put32(out, 0x80);
  out.resize(0x80, 0);
  Append(out, std::string("PE\0\0", 4));
  while (out.size() < DriverSize) {
    // Code-like bytes: common opcodes, small immediates, some addresses.
    const uint32_t r = random.Below(10);
    if (r < 4) {
      static const uint8_t ops[] = {0x8B, 0x89, 0x55, 0x5D, 0xC3, 0xE8, 0x50, 0x51, 0x83, 0x85};
      out.push_back(ops[random.Below(sizeof(ops))]);
    } else if (r < 7) {
      Put32(out, 0x10000 + random.Below(512) * 4);
    } else {
      out.push_back(static_cast<uint8_t>(random.Next()));
    }
  }
  out.resize(DriverSize);
  return out;
}

Bytes RegistryScript() {
  Bytes out;
  Append(out,
         "REGEDIT4\r\n\r\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Brevanto\\Quelmar!]\r\n"
         "\"Version\"=\"1.0\"\r\n"
         "\"Desktop\"=\"DESKTOP.DTP\"\r\n"
         "\"Library\"=\"QUELMAR.LIB\"\r\n"
         "\"Driver\"=\"CTRLQM.SYS\"\r\n\r\n"
         "[HKEY_CURRENT_USER\\Software\\Brevanto\\Quelmar!\\Restrictions]\r\n"
         "\"NoRun\"=dword:00000001\r\n"
         "\"NoFind\"=dword:00000001\r\n"
         "\"NoDrives\"=dword:00000000\r\n"
         "\"NoSetFolders\"=dword:00000001\r\n"
         "\"NoTaskManager\"=dword:00000000\r\n\r\n");
  return out;
}

Bytes Help(Random& random) {
  Bytes out;
  Put32(out, 0x00035F3F);  // the help compiler's magic number
  Put32(out, 0x10);
  Put32(out, 0xFFFFFFFF);
  Put32(out, static_cast<uint32_t>(HelpSize));
  int topic = 1;
  while (out.size() < HelpSize) {
    Append(out, "\r\n#{" + std::to_string(topic) + "} Topic " + std::to_string(topic) + "\r\n");
    Append(out, Prose(random, 400 + random.Below(2400)));
    ++topic;
  }
  out.resize(HelpSize);
  return out;
}

Bytes Desktop(Random& random) {
  static const char* const items[] = {"Word Processor", "Spreadsheet", "Mail",      "Calculator", "Paint",
                                      "Notepad",        "Terminal",    "Browser",   "Games",      "Quelmar! Help",
                                      "Printers",       "Control",     "My Files",  "Network",    "Recycle"};
  Bytes out;
  Append(out, "QMDTP100");
  Put32(out, static_cast<uint32_t>(DesktopRecords));
  for (size_t k = 0; k < DesktopRecords; ++k) {
    std::string name = items[random.Below(sizeof(items) / sizeof(items[0]))];
    name.resize(32, '\0');
    Append(out, name);
    Put16(out, 16 + 72 * random.Below(10));  // x
    Put16(out, 16 + 64 * random.Below(8));   // y
    Put32(out, random.Below(4));             // flags
    std::string target = "C:\\PROGRAMS\\APP" + std::to_string(random.Below(40)) + ".EXE";
    target.resize(48, '\0');
    Append(out, target);
  }
  return out;
}

// 32 x 32 icons of 16 colours: an XOR bitmap of 512 bytes and an AND mask of
// 128 bytes each, scanned photographs of buttons as far as the compressor is
// concerned: noise with a little structure.
Bytes Library(Random& random) {
  Bytes out;
  Append(out, "QMLIB100");
  Put32(out, static_cast<uint32_t>(LibraryIcons));
  for (size_t k = 0; k < LibraryIcons; ++k) {
    Put32(out, static_cast<uint32_t>(k));
    for (int row = 0; row < 32; ++row) {
      for (int col = 0; col < 16; ++col) {
        out.push_back(random.Below(16) == 0 ? 0x00 : static_cast<uint8_t>(random.Next()));
      }
    }
    for (int row = 0; row < 32; ++row) {
      const bool edge = row < 2 || row > 29;
      Put32(out, edge ? 0xFFFFFFFF : 0xC0000003u | (random.Next() & 0x0FF00FF0u));
    }
  }
  return out;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_demo_data OUTDIR HELPER_EXE\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const Bytes helper = ReadAll(argv[2]);
  if (helper.empty()) {
    std::fprintf(stderr, "gen_demo_data: cannot read %s\n", argv[2]);
    return 1;
  }
  Random random(0x5155454C4D415221ULL);  // "QUELMAR!"
  std::string readme =
      "Quelmar! 1.0 - README\r\n"
      "=====================\r\n\r\n"
      "Quelmar! replaces the Windows desktop with a shell that an administrator\r\n"
      "can lock down: which programs a user may start, which drives and folders\r\n"
      "are shown, and whether the Task Manager can be used to get around it.\r\n\r\n"
      "Files\r\n"
      "  Quelmr.Exe       the Quelmar! shell\r\n"
      "  UnInstal.Exe     removes Quelmar! and restores the Windows desktop\r\n"
      "  TaskMan.Exe      Quelmar!'s Task Manager\r\n"
      "  QMHOOK.DLL       the shell's hook library\r\n"
      "  CTRLQM.SYS       the driver for Windows NT\r\n"
      "  Quelmr.Reg       default restrictions\r\n"
      "  QUELMAR.HLP      help (installed in the Windows Help folder)\r\n"
      "  DESKTOP.DTP      your desktop layout (kept when you install again)\r\n"
      "  QUELMAR.LIB      the icon library (kept when you install again)\r\n\r\n"
      "This is a demonstration build made by Brevanto for testing the setup\r\n"
      "program; its data files hold generated content.\r\n\r\n";
  readme += Prose(random, 2500) + "\r\n";
  bool ok = true;
  ok &= Write(dir + "README.TXT", Bytes(readme.begin(), readme.end()));
  ok &= Write(dir + "Quelmr.Reg", RegistryScript());
  ok &= Write(dir + "CTRLQM.SYS", Driver(random));
  ok &= Write(dir + "QUELMAR.HLP", Help(random));
  ok &= Write(dir + "DESKTOP.DTP", Desktop(random));
  ok &= Write(dir + "QUELMAR.LIB", Library(random));
  ok &= Write(dir + "QUELMAR!$$$.EXE", helper);
  return ok ? 0 : 1;
}
