// Reads the dialog templates straight from the installer's resource scripts,
// so that the simulation and the Windows build share one source of truth.
// Understands the statements those scripts use: NAME DIALOG[EX] x, y, w, h;
// STYLE, EXSTYLE, CAPTION, FONT; and the control statements below.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/sim/sim_internal.h"

#ifndef QM_SOURCE_DIR
// Without a definition from the build, the scripts are looked for under the working directory, in
// "resources".
#define QM_SOURCE_DIR "."
#endif
// Where the build puts the resource scripts it makes from templates.
#ifndef QM_GENERATED_DIR
#define QM_GENERATED_DIR "."
#endif

namespace sim::detail {
namespace {

// The style names a script may use. Parser::Style stops with an error at a name not listed, so a
// script that uses a new style needs an entry here first.
const std::map<std::string, DWORD>& StyleNames() {
  static const std::map<std::string, DWORD> names = {
      {"WS_OVERLAPPED", WS_OVERLAPPED}, {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD},
      {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED}, {"WS_CAPTION", WS_CAPTION},
      {"WS_BORDER", WS_BORDER}, {"WS_DLGFRAME", WS_DLGFRAME}, {"WS_VSCROLL", WS_VSCROLL},
      {"WS_HSCROLL", WS_HSCROLL}, {"WS_SYSMENU", WS_SYSMENU}, {"WS_GROUP", WS_GROUP},
      {"WS_TABSTOP", WS_TABSTOP}, {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
      {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME}, {"ES_LEFT", ES_LEFT},
      {"ES_MULTILINE", ES_MULTILINE}, {"ES_UPPERCASE", ES_UPPERCASE},
      {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"ES_AUTOVSCROLL", 0x0040}, {"ES_READONLY", ES_READONLY},
      {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
      {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"SS_LEFT", SS_LEFT}, {"SS_BLACKFRAME", SS_BLACKFRAME},
      {"SS_CENTER", 0x1}, {"SS_NOPREFIX", 0x80}, {"DS_MODALFRAME", DS_MODALFRAME},
      {"DS_NOIDLEMSG", DS_NOIDLEMSG}, {"DS_SETFONT", DS_SETFONT}, {"DS_CENTER", 0x0800},
      {"DS_3DLOOK", 0x0004}, {"CBS_DROPDOWNLIST", 0x0003}, {"CBS_DROPDOWN", 0x0002},
      {"CBS_SORT", 0x0100}, {"CBS_HASSTRINGS", 0x0200}, {"CBS_OWNERDRAWFIXED", 0x0010},
      {"LBS_NOTIFY", 0x0001}, {"LBS_SORT", 0x0002}, {"LBS_HASSTRINGS", 0x0040},
      {"LBS_NOINTEGRALHEIGHT", 0x0100}, {"LBS_OWNERDRAWFIXED", 0x0010}, {"LBS_STANDARD", 0x00A00003},
  };
  return names;
}

// `value` has a meaning for Number tokens only. For a String, `text` is the content without the
// outer quotes and with doubled quotes reduced to one.
struct Token {
  enum Kind { Word, Number, String, Comma, Bar } kind;
  std::string text;
  long value = 0;
};

// Splits one logical line into tokens; strings keep "" as one quote.
std::vector<Token> Tokenize(const std::string& line) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
      // A "//" inside a quoted text does not get here, because the string branch consumes that
      // text as a whole.
      break;
    } else if (c == '"') {
      std::string text;
      ++i;
      while (i < line.size()) {
        if (line[i] == '"') {
          // A doubled quote is text and not the end: "Say ""Hi""" yields Say "Hi". A string that
          // is not closed runs to the end of the line.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            text += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += line[i++];
      }
      out.push_back({Token::String, text});
    } else if (c == ',') {
      out.push_back({Token::Comma, ","});
      ++i;
    } else if (c == '|') {
      out.push_back({Token::Bar, "|"});
      ++i;
    } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i + 1;
      while (j < line.size() && std::isalnum(static_cast<unsigned char>(line[j]))) ++j;
      const std::string text = line.substr(i, j - i);
      // Base 0 lets the prefix choose the base: "0x80" is 128, "010" is 8 and "10" is ten. The
      // scan also takes letters, so a suffix as in "10L" belongs to the token and is ignored by
      // stol.
      out.push_back({Token::Number, text, std::stol(text, nullptr, 0)});
      i = j;
    } else {
      size_t j = i;
      while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_' ||
                                 line[j] == '$' || line[j] == '!')) {
        ++j;
      }
      // Any other character becomes a word of its own. That keeps the loop moving, and it is how
      // "{" and "}" reach ParseDialogs as words.
      if (j == i) j = i + 1;
      out.push_back({Token::Word, line.substr(i, j - i)});
      i = j;
    }
  }
  return out;
}

// The comma-separated arguments of a statement, each a run of tokens.
std::vector<std::vector<Token>> Arguments(const std::vector<Token>& tokens, size_t from) {
  std::vector<std::vector<Token>> args(1);
  for (size_t i = from; i < tokens.size(); ++i) {
    if (tokens[i].kind == Token::Comma) {
      args.emplace_back();
    } else {
      args.back().push_back(tokens[i]);
    }
  }
  // A statement with nothing after its keyword has no arguments, not a single empty one.
  if (args.size() == 1 && args[0].empty()) args.clear();
  return args;
}

// Carries the file name and current line, so that any of its checks can report where the script is
// wrong. ParseDialogs advances `line`.
struct Parser {
  std::string file;
  int line = 0;

  [[noreturn]] void Fail(const std::string& what) const {
    throw ScriptError(file + ":" + std::to_string(line) + ": " + what);
  }

  // Exactly one number token is accepted; sums such as "1+2" arrive as three tokens and are
  // refused.
  long Number(const std::vector<Token>& arg) const {
    if (arg.size() != 1 || arg[0].kind != Token::Number) Fail("expected a number");
    return arg[0].value;
  }

  std::string String(const std::vector<Token>& arg) const {
    if (arg.size() != 1 || arg[0].kind != Token::String) Fail("expected a quoted text");
    return arg[0].text;
  }

  // "A | B | NOT C" applied to base.
  DWORD Style(const std::vector<Token>& arg, DWORD base) const {
    DWORD style = base;
    // NOT holds for the one style after it. For an EDITTEXT, whose base has WS_BORDER and
    // WS_TABSTOP, "NOT WS_TABSTOP | ES_READONLY" takes the tab stop away, keeps the border and
    // adds ES_READONLY.
    bool negate = false;
    for (const Token& t : arg) {
      if (t.kind == Token::Bar) continue;
      if (t.kind == Token::Word && t.text == "NOT") {
        negate = true;
        continue;
      }
      DWORD bits = 0;
      if (t.kind == Token::Number) {
        bits = static_cast<DWORD>(t.value);
      } else {
        const auto it = StyleNames().find(t.text);
        if (it == StyleNames().end()) Fail("unknown style " + t.text);
        bits = it->second;
      }
      style = negate ? (style & ~bits) : (style | bits);
      negate = false;
    }
    return style;
  }
};

}  // namespace

// Reads line by line in three states: outside a dialog, in its header and between BEGIN and END. A
// statement has to fit on one line, as nothing joins continued ones. An unknown option or control
// throws ScriptError, so that a script the simulation cannot represent does not pass unnoticed.
std::vector<DialogTemplate> ParseDialogs(const std::string& text, const std::string& fileName) {
  Parser p{fileName};
  std::vector<DialogTemplate> dialogs;
  // Points into `dialogs`, whose growth may move the elements. That is no problem because a dialog
  // is added only while `open` is null.
  DialogTemplate* open = nullptr;  // the dialog whose header or body is being read
  bool inBody = false;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    ++p.line;
    // LoadAll reads the files in binary mode, so Windows line ends leave a '\r' behind.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const auto first = raw.find_first_not_of(" \t");
    // Preprocessor lines are skipped, not carried out: both branches of an #if would be read.
    if (first == std::string::npos || raw[first] == '#') continue;
    const std::vector<Token> tokens = Tokenize(raw);
    if (tokens.empty()) continue;
    // A line that does not begin with a word gets an empty key, which inside a dialog ends in one
    // of the "unexpected" or "unknown" errors.
    const std::string key = tokens[0].kind == Token::Word ? tokens[0].text : "";
    if (!open) {
      // The resource's name comes first and its type second, so the type decides whether a dialog
      // begins.
      if (tokens.size() >= 2 && tokens[1].kind == Token::Word &&
          (tokens[1].text == "DIALOG" || tokens[1].text == "DIALOGEX")) {
        dialogs.emplace_back();
        open = &dialogs.back();
        open->name = tokens[0].text;
        const auto args = Arguments(tokens, 2);
        if (args.size() < 4) p.Fail("DIALOG needs x, y, width, height");
        open->x = p.Number(args[0]);
        open->y = p.Number(args[1]);
        open->w = p.Number(args[2]);
        open->h = p.Number(args[3]);
      }
      continue;  // other resources (bitmaps, manifests) are not dialogs
    }
    if (!inBody) {
      if (key == "STYLE") {
        // The dialog's style starts from 0; there are no defaults as for most of the controls
        // below.
        open->style = p.Style(Arguments(tokens, 1).at(0), 0);
      } else if (key == "EXSTYLE") {
        // not used by the simulation
      } else if (key == "CAPTION") {
        open->caption = p.String(Arguments(tokens, 1).at(0));
      } else if (key == "FONT") {
        const auto args = Arguments(tokens, 1);
        open->fontSize = p.Number(args.at(0));
        open->font = p.String(args.at(1));
      } else if (key == "BEGIN" || key == "{") {
        inBody = true;
      } else {
        p.Fail("unexpected dialog option " + key);
      }
      continue;
    }
    if (key == "END" || key == "}") {
      open = nullptr;
      inBody = false;
      continue;
    }
    ControlTemplate c;
    const auto args = Arguments(tokens, 1);
    // `at` is the position of x, which depends on the form of the statement. For LTEXT "Name", 10,
    // 5, 6, 40, 8 it is 2, giving x 5, y 6, w 40 and h 8.
    auto geometry = [&](size_t at) {
      if (args.size() < at + 4) p.Fail(key + " needs x, y, width, height");
      c.x = p.Number(args[at]);
      c.y = p.Number(args[at + 1]);
      c.w = p.Number(args[at + 2]);
      c.h = p.Number(args[at + 3]);
    };
    // Statements with text first: TEXT, id, x, y, w, h [, style [, exstyle]].
    struct Kind { const char* cls; DWORD style; };
    // The keyword implies a window class and a base style. A style argument is applied on top of
    // that base, so it can add bits or remove one with NOT.
    static const std::map<std::string, Kind> textual = {
        {"DEFPUSHBUTTON", {"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP}},
        {"PUSHBUTTON", {"BUTTON", BS_PUSHBUTTON | WS_TABSTOP}},
        {"AUTOCHECKBOX", {"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP}},
        {"GROUPBOX", {"BUTTON", 0x7}},
        {"LTEXT", {"STATIC", SS_LEFT | WS_GROUP}},
        {"CTEXT", {"STATIC", 0x1 | WS_GROUP}},
    };
    // Statements without text: id, x, y, w, h [, style [, exstyle]].
    static const std::map<std::string, Kind> plain = {
        {"EDITTEXT", {"EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP}},
        {"COMBOBOX", {"COMBOBOX", 0}},
        {"LISTBOX", {"LISTBOX", 0x1 | WS_BORDER}},
    };
    if (const auto t = textual.find(key); t != textual.end()) {
      c.cls = t->second.cls;
      c.text = p.String(args.at(0));
      c.id = p.Number(args.at(1));
      geometry(2);
      // Six arguments are required, so a seventh is the style.
      c.style = args.size() > 6 ? p.Style(args[6], t->second.style) : t->second.style;
    } else if (const auto q = plain.find(key); q != plain.end()) {
      c.cls = q->second.cls;
      c.id = p.Number(args.at(0));
      geometry(1);
      c.style = args.size() > 5 ? p.Style(args[5], q->second.style) : q->second.style;
    } else if (key == "CONTROL") {
      // CONTROL has its own order: text, id, class, style, x, y, w, h and an optional extended
      // style. It names its class itself and gets no base style, hence the 0 below.
      c.text = p.String(args.at(0));
      c.id = p.Number(args.at(1));
      c.cls = p.String(args.at(2));
      // Class names in scripts vary in case; in upper case they match those of the two tables.
      std::transform(c.cls.begin(), c.cls.end(), c.cls.begin(), ::toupper);
      c.style = p.Style(args.at(3), 0);
      geometry(4);
      if (args.size() > 8) c.exStyle = p.Style(args[8], 0);
    } else {
      p.Fail("unknown control statement " + key);
    }
    c.style |= WS_CHILD | WS_VISIBLE;
    open->controls.push_back(c);
  }
  // Catches a script that ends inside a dialog. If another dialog follows the missing END, its
  // first line already fails as an unknown control statement.
  if (open) p.Fail("dialog " + open->name + " has no END");
  return dialogs;
}

namespace {

// `all` is read once and kept for the life of the process, while `removed` is what a test changes
// and ResetTemplates clears.
struct TemplateStore {
  std::vector<DialogTemplate> all;
  std::set<std::string> removed;  // upper-case names
  bool loaded = false;
};

TemplateStore& Store() {
  static TemplateStore store;
  return store;
}

// Brings dialog names to one case, both in `removed` and in lookups, so they compare without
// regard to case.
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), ::toupper);
  return s;
}

// Runs on the first lookup and does nothing once loading has succeeded. Both folders have to
// exist, as directory_iterator throws otherwise, and a script error passes through to the caller.
void LoadAll() {
  auto& store = Store();
  if (store.loaded) return;
  std::vector<std::filesystem::path> files;
  for (const auto& dir : {std::filesystem::path(QM_SOURCE_DIR) / "resources", std::filesystem::path(QM_GENERATED_DIR)}) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() == ".rc") files.push_back(entry.path());
    }
  }
  // Directory order differs between hosts. Sorting by file name settles which dialog
  // FindDialogTemplate meets first if two files define the same name.
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The name passed on serves the error messages only; the text has already been read.
    auto dialogs = ParseDialogs(text.str(), "resources/" + f.filename().string());
    store.all.insert(store.all.end(), dialogs.begin(), dialogs.end());
  }
  store.loaded = true;
}

}  // namespace

// Returns nullptr for an unknown or removed name. The pointer refers into the store and stays good
// after loading, because nothing changes `all` from then on.
const DialogTemplate* FindDialogTemplate(const std::string& name) {
  LoadAll();
  const std::string upper = Upper(name);
  // Removal is checked at lookup and the template itself stays in the store, so a reset brings it
  // back without reading the files again.
  if (Store().removed.count(upper)) return nullptr;
  for (const auto& d : Store().all) {
    if (Upper(d.name) == upper) return &d;
  }
  return nullptr;
}

// Undoes the removals of the previous test; the parsed templates are kept.
void ResetTemplates() { Store().removed.clear(); }

}  // namespace sim::detail

namespace sim {
// The name is not checked against the templates, so a misspelt one has no effect. Removal works on
// later lookups, not on pointers already handed out.
void RemoveTemplate(const std::string& name) { detail::Store().removed.insert(detail::Upper(name)); }
}  // namespace sim
