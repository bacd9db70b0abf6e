/*
 * Drives the directory browser through scripted, simulated dialogs and compares both what the form
 * shows and the path it returns. A typical test builds folders in the sandbox, queues a script,
 * then calls BrowseDirectory, which returns once a scripted step has closed the form. The script
 * therefore has to be queued before the call, and checks on the form's contents run inside script
 * steps, while its window exists. Layout and drawing are checked the same way, by sending the form
 * its owner-draw messages and reading the recorded GDI calls. The last test works on a form object
 * directly, without a script.
 */
#include "ui/unit1.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "setup/state.h"
#include "sim_fixture.h"

namespace {

// Serves both to match script steps to the form and to find its window, so it has to equal the
// form's title exactly.
constexpr const char* Caption = "Select Directory Location";

class BrowserTest : public SimTest {
 protected:
  // Creates missing parents too and accepts folders that already exist, so calls may come in any
  // order.
  void MakeDir(const std::string& path) { std::filesystem::create_directories(sim::HostPath(path)); }

  // Looked up afresh on every call because each BrowseDirectory call puts up a new window; a
  // handle kept from an earlier one would be stale.
  static HWND Form() { return sim::FindWindowByCaption(Caption); }

  // Reads the rows through window messages, as the user would see them. List boxes and combo boxes
  // use different message numbers, so the id picks the set; an id other than the drive selector's
  // is treated as a list box. An error count is negative and gives an empty vector.
  static std::vector<std::string> Items(int id) {
    std::vector<std::string> items;
    const LRESULT count = SendDlgItemMessageA(Form(), id, id == IdDriveComboBox1 ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      // Neither LB_GETTEXT nor CB_GETLBTEXT takes a buffer size, so the buffer itself must be
      // large enough for the longest row.
      char text[MAX_PATH] = {};
      SendDlgItemMessageA(Form(), id, id == IdDriveComboBox1 ? CB_GETLBTEXT : LB_GETTEXT, i,
                          reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  static std::string Selected(int id) {
    const LRESULT i = SendDlgItemMessageA(Form(), id, id == IdDriveComboBox1 ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    // LB_ERR and CB_ERR are both negative. The marker text keeps "nothing selected" distinct from
    // a selected row with empty text, and reads clearly in a failure message.
    if (i < 0) return "(none)";
    char text[MAX_PATH] = {};
    SendDlgItemMessageA(Form(), id, id == IdDriveComboBox1 ? CB_GETLBTEXT : LB_GETTEXT, i,
                        reinterpret_cast<LPARAM>(text));
    return text;
  }
  // An action that checks what the form shows: the list's rows, the row
  // selected in it, the drive selected.
  static sim::Action Shows(std::vector<std::string> rows, std::string current, std::string drive) {
    // Captures by copy: the action runs later, from the script, when the parameters of Shows no
    // longer exist.
    return sim::Do([=] {
      EXPECT_EQ(Items(IdDirectoryListBox1), rows);
      EXPECT_EQ(Selected(IdDirectoryListBox1), current);
      EXPECT_EQ(Selected(IdDriveComboBox1), drive);
    });
  }

  // The sandbox's C: drive holds a small tree.
  void Tree() {
    // The spelling on disk matters: tests enter paths in another case and expect this one back.
    MakeDir("C:\\Program Files\\Quelmar\\Data");
    MakeDir("C:\\Program Files\\Accessories");
    MakeDir("C:\\WINDOWS\\SYSTEM");
    MakeDir("C:\\apps");
    // A plain file at the root, to show that files are neither listed nor accepted as a directory.
    sim::WriteFile("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\n");
    MakeDir("D:\\Work");
    MakeDir("D:\\Games");
  }
};

TEST_F(BrowserTest, OpensAtAnExistingDirectoryOfTheEntryAndReturnsItOnOk) {
  Tree();
  // The rows are the root, each folder on the path, then the open folder's subdirectories.
  // Accessories, a sibling of Quelmar, is therefore absent, and the selection is on the open
  // folder, not on the last row.
  sim::Script({sim::OnDialog(
      Caption, {Shows({"C:\\", "Program Files", "Quelmar", "Data"}, "Quelmar", "C:"), sim::Press(IdButton1)})});
  EXPECT_EQ(BrowseDirectory("C:\\PROGRAM FILES\\QUELMAR"), "C:\\Program Files\\Quelmar");
  // The global form pointer must be null again once the call has returned.
  EXPECT_EQ(Form1, nullptr);
}

TEST_F(BrowserTest, StartsAtTheRootWhenTheEntryIsNoDirectory) {
  struct Case {
    const char* text;
    const char* currentDir;
    const char* result;
  };
  const Case cases[] = {
      {"D:\\NEW\\PLACE", "C:\\", "D:\\"},    // missing directory: its drive's root
      {"d:\\work", "C:\\", "D:\\Work"},      // lower case chooses the drive too
      {"C:\\AUTOEXEC.BAT", "C:\\", "C:\\"},  // a file is no directory
      {"Q:\\APPS", "C:\\", "C:\\"},          // no drive Q: the starting drive
      {"Q:\\APPS", "D:\\Work", "D:\\"},      // ... which is the current directory's
      {"", "D:\\Work", "D:\\"},              // empty: the starting drive's root
      {"QUELMAR", "C:\\", "C:\\"},           // first character is no drive letter
      {"\\\\SERVER\\SHARE", "C:\\", "C:\\"},
  };
  for (const Case& c : cases) {
    sim::Config config;
    config.currentDir = c.currentDir;
    // The current directory is part of the world's configuration, so each case starts a world of
    // its own and builds the tree in it.
    StartWorld(config);
    Tree();
    sim::Script({sim::OnDialog(Caption, {sim::Press(IdButton1)})});
    EXPECT_EQ(BrowseDirectory(c.text), c.result) << "'" << c.text << "' from " << c.currentDir;
    // Checked inside the loop, so a case whose form never came up is caught in that case.
    EXPECT_TRUE(sim::ScriptDone());
  }
}

TEST_F(BrowserTest, ListsTheRootThePathAndTheSubdirectoriesSortedWithoutFiles) {
  Tree();
  MakeDir("C:\\zeta");
  MakeDir("C:\\Beta");
  // The sort ignores case: plain byte order would put Beta, Program Files and WINDOWS before apps.
  sim::Script(
      {sim::OnDialog(Caption, {Shows({"C:\\", "apps", "Beta", "Program Files", "WINDOWS", "zeta"}, "C:\\", "C:"),
                               sim::Press(IdButton2)})});
  EXPECT_EQ(BrowseDirectory("C:\\"), std::nullopt);
}

TEST_F(BrowserTest, DoubleClickOpensSubdirectoriesAndPathRows) {
  Tree();
  // Each step ends with the double-click that changes the list, and the next step checks the
  // outcome. The walk goes down to Quelmar, back up one level through the path row "Program
  // Files", up to the root, then down into WINDOWS.
  sim::Script(
      {sim::OnDialog(Caption, {Shows({"C:\\", "apps", "Program Files", "WINDOWS"}, "C:\\", "C:"),
                               sim::DoubleClickItem(IdDirectoryListBox1, "Program Files")}),
       sim::OnDialog(Caption, {Shows({"C:\\", "Program Files", "Accessories", "Quelmar"}, "Program Files", "C:"),
                               sim::DoubleClickItem(IdDirectoryListBox1, "Quelmar")}),
       sim::OnDialog(Caption, {Shows({"C:\\", "Program Files", "Quelmar", "Data"}, "Quelmar", "C:"),
                               sim::DoubleClickItem(IdDirectoryListBox1, "Program Files")}),
       sim::OnDialog(Caption, {Shows({"C:\\", "Program Files", "Accessories", "Quelmar"}, "Program Files", "C:"),
                               sim::DoubleClickItem(IdDirectoryListBox1, "C:\\")}),
       sim::OnDialog(Caption, {sim::DoubleClickItem(IdDirectoryListBox1, "WINDOWS")}),
       sim::OnDialog(Caption, {sim::Press(IdButton1)})});
  EXPECT_EQ(BrowseDirectory("C:\\"), "C:\\WINDOWS");
}

TEST_F(BrowserTest, SelectingADriveShowsThatDrivesCurrentDirectory) {
  Tree();
  sim::Script(
      {sim::OnDialog(Caption, {sim::SelectItem(IdDriveComboBox1, "D:")}),
       sim::OnDialog(Caption, {Shows({"D:\\", "Games", "Work"}, "D:\\", "D:"),
                               sim::DoubleClickItem(IdDirectoryListBox1, "Work")}),
       // Back on C: the list returns where it was on C:, and on D: to D:\Work.
       sim::OnDialog(Caption, {sim::SelectItem(IdDriveComboBox1, "C:")}),
       sim::OnDialog(Caption, {Shows({"C:\\", "Program Files", "Accessories", "Quelmar"}, "Program Files", "C:"),
                               sim::SelectItem(IdDriveComboBox1, "D:")}),
       sim::OnDialog(Caption, {Shows({"D:\\", "Work"}, "Work", "D:"), sim::Press(IdButton1)})});
  // OK returns the directory open on the drive selected last, whatever path the form was opened
  // with.
  EXPECT_EQ(BrowseDirectory("C:\\Program Files"), "D:\\Work");
}

TEST_F(BrowserTest, TheProcessCurrentDirectoryIsItsDrivesCurrentDirectory) {
  sim::Config config;
  config.currentDir = "D:\\Work";
  StartWorld(config);
  Tree();
  // The form starts on C: and has not shown D: before, so Work can only come from the process's
  // current directory.
  sim::Script({sim::OnDialog(Caption, {sim::SelectItem(IdDriveComboBox1, "D:")}),
               sim::OnDialog(Caption, {Shows({"D:\\", "Work"}, "Work", "D:"), sim::Press(IdButton1)})});
  EXPECT_EQ(BrowseDirectory("C:\\"), "D:\\Work");
}

TEST_F(BrowserTest, ADriveThatCannotBeReadShowsItsRootAlone) {
  // A: has no folder in this sandbox, as a floppy drive without a disk.
  std::filesystem::remove_all(sim::HostPath("A:\\"));
  // Unlike Q:, which is not among the drives, A: is one of them, so the form stays on it instead
  // of falling back to the starting drive.
  sim::Script({sim::OnDialog(Caption, {Shows({"A:\\"}, "A:\\", "A:"), sim::Press(IdButton1)})});
  EXPECT_EQ(BrowseDirectory("A:\\SETUP"), "A:\\");
}

TEST_F(BrowserTest, EnterOnTheListOpensTheHighlightedRowAndKeepsTheFormOpen) {
  MakeDir("D:\\Work\\Old");
  // Selecting a row only highlights it; the next step's Enter is what opens it.
  sim::Script({sim::OnDialog(Caption, {sim::SelectItem(IdDirectoryListBox1, "Work")}),
               // Enter reaches the form as IDOK from the dialog manager.
               sim::OnDialog(Caption, {sim::Press(IDOK)}),
               sim::OnDialog(Caption, {Shows({"D:\\", "Work", "Old"}, "Work", "D:"), sim::Do([] {
                                         SetFocus(GetDlgItem(Form(), IdDriveComboBox1));
                                       }),
                                       sim::SelectItem(IdDirectoryListBox1, "Old"), sim::Press(IDOK)}),
               // Away from the list Enter does nothing: the highlighted row stays closed.
               sim::OnDialog(Caption, {Shows({"D:\\", "Work", "Old"}, "Old", "D:"), sim::Press(IdButton1)})});
  // "Old" was highlighted but never opened, so OK returns its parent: the result is the open
  // directory, not the highlighted row.
  EXPECT_EQ(BrowseDirectory("D:\\"), "D:\\Work");
}

TEST_F(BrowserTest, CancelEscAndTheCloseBoxGiveNothing) {
  // Each way out gets its own call, so the second pass also shows that the form can be created
  // again after the first.
  for (const sim::Action& leave : {sim::Press(IdButton2), sim::Close()}) {
    sim::Script({sim::OnDialog(Caption, {leave})});
    EXPECT_EQ(BrowseDirectory("C:\\"), std::nullopt);
    EXPECT_EQ(Form1, nullptr);
  }
}

// What the form looks like while it is up: pixel layout, centring, texts.
void CheckLayout() {
  // A free function cannot reach the fixture's protected Form(), hence the direct lookup.
  HWND form = sim::FindWindowByCaption(Caption);
  RECT client{}, window{};
  GetClientRect(form, &client);
  GetWindowRect(form, &window);
  EXPECT_EQ(client.right, 253);
  EXPECT_EQ(client.bottom, 266);
  // The whole window is centred on (400, 300), not its client area. The half is rounded down
  // before subtracting: a window 259 wide would start at 400 - 129 = 271.
  EXPECT_EQ(window.left, 400 - (window.right - window.left) / 2);
  EXPECT_EQ(window.top, 300 - (window.bottom - window.top) / 2);
  // GetWindowRect gives screen coordinates, so the control positions below are measured from the
  // client area's top left corner on the screen.
  const POINT origin{window.left + 3, window.top + 3 + 18};  // the simulated dialog frame
  struct Place {
    int id, x, y, w, h;
  };
  const Place places[] = {{IdDirectoryListBox1, 21, 42, 212, 179},
                          {IdDriveComboBox1, 20, 16, 212, -1},  // its height includes the dropped list
                          {IdButton1, 47, 233, 75, 25},
                          {IdButton2, 130, 233, 75, 25}};
  for (const Place& p : places) {
    RECT r{};
    GetWindowRect(GetDlgItem(form, p.id), &r);
    EXPECT_EQ(r.left - origin.x, p.x) << p.id;
    EXPECT_EQ(r.top - origin.y, p.y) << p.id;
    EXPECT_EQ(r.right - r.left, p.w) << p.id;
    // A negative height marks a control whose height is not compared.
    if (p.h >= 0) {
      EXPECT_EQ(r.bottom - r.top, p.h) << p.id;
    }
  }
  EXPECT_EQ(sim::ControlText(form, IdButton1), "Ok");
  EXPECT_EQ(sim::ControlText(form, IdButton2), "Cancel");
  // With the focus on the list from the start, Enter opens the highlighted row without a click
  // first.
  EXPECT_EQ(GetFocus(), GetDlgItem(form, IdDirectoryListBox1));
}

// Row 2 of the list for C:\Program Files\Quelmar is "Quelmar", level 2, the
// open directory; drawn selected and focused.
void CheckListRowDrawing() {
  HWND form = sim::FindWindowByCaption(Caption);
  // The height goes in as 0, so the expected value can only come from the form's handler.
  MEASUREITEMSTRUCT measure{ODT_LISTBOX, IdDirectoryListBox1, 0, 0, 0, 0};
  SendMessageA(form, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
  EXPECT_EQ(measure.itemHeight, 16u);
  // Item -1 asks for the height of the combo box's selection field rather than of a row in its
  // dropped list.
  MEASUREITEMSTRUCT field{ODT_COMBOBOX, IdDriveComboBox1, static_cast<UINT>(-1), 0, 0, 0};
  SendMessageA(form, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&field));
  EXPECT_EQ(field.itemHeight, 15u);

  HWND list = GetDlgItem(form, IdDirectoryListBox1);
  HDC dc = GetDC(list);
  // Row 2 at 16 pixels a row covers 32 to 48, which the rectangle has to match.
  DRAWITEMSTRUCT item{ODT_LISTBOX, IdDirectoryListBox1,  2, ODA_DRAWENTIRE, ODS_SELECTED | ODS_FOCUS, list,
                      dc,          RECT{0, 32, 210, 48}, 0};
  // Cleared right before the message, so the calls counted below belong to this one row.
  sim::ClearGdiCalls();
  SendMessageA(form, WM_DRAWITEM, IdDirectoryListBox1, reinterpret_cast<LPARAM>(&item));
  ReleaseDC(list, dc);
  const auto& calls = sim::GdiCalls();
  // Has to stop the function here, since front() on an empty list is undefined.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().op, "FillRect");  // the row's background first
  EXPECT_EQ(calls.front().color, RGB(255, 255, 255));
  // The counts prove that the text and the focus frame were drawn exactly once; without them the
  // checks in the loop would pass if no text came at all.
  int texts = 0, focus = 0;
  for (const auto& c : calls) {
    if (c.op == "TextOut") {
      ++texts;
      EXPECT_EQ(c.text, "Quelmar");
      // 2 + 16 + 16 + 4 = 38.
      EXPECT_EQ(c.rect.left, 2 + 2 * 8 + 16 + 4);  // margin, two levels, picture, gap
      EXPECT_EQ(c.font, "Arial");
      // A negative height asks GDI for the character height, not the cell height.
      EXPECT_EQ(c.fontHeight, -12);
      EXPECT_EQ(c.color, RGB(255, 255, 255));  // highlighted text
    }
    if (c.op == "FocusRect") ++focus;
  }
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(focus, 1);
}

// The selector's rows name the drive and its kind.
void CheckDriveRowDrawing() {
  HWND form = sim::FindWindowByCaption(Caption);
  HWND combo = GetDlgItem(form, IdDriveComboBox1);
  HDC dc = GetDC(combo);
  for (UINT index : {0u, 1u}) {
    DRAWITEMSTRUCT item{ODT_COMBOBOX, IdDriveComboBox1, index, ODA_DRAWENTIRE, 0, combo, dc, RECT{0, 0, 200, 16}, 0};
    sim::ClearGdiCalls();
    SendMessageA(form, WM_DRAWITEM, IdDriveComboBox1, reinterpret_cast<LPARAM>(&item));
    std::string text;
    for (const auto& c : sim::GdiCalls()) {
      // If a row is written in several calls, the last text is the one compared.
      if (c.op == "TextOut") text = c.text;
    }
    EXPECT_EQ(text, index == 0 ? "A:   Floppy disk" : "C:   Local disk");
  }
  ReleaseDC(combo, dc);
}

TEST_F(BrowserTest, FormIsLaidOutInPixelsAndCentred) {
  sim::Script(
      {sim::OnDialog(Caption, {sim::Do(CheckLayout), sim::Do([] {
                                 EXPECT_EQ(Items(IdDriveComboBox1), (std::vector<std::string>{"A:", "C:", "D:"}));
                               }),
                               sim::Press(IdButton2)})});
  BrowseDirectory("C:\\");
}

TEST_F(BrowserTest, RowsAreDrawnWithTheirPictureIndentedByLevelInArial) {
  Tree();
  sim::Script(
      {sim::OnDialog(Caption, {sim::Do(CheckListRowDrawing), sim::Do(CheckDriveRowDrawing), sim::Press(IdButton2)})});
  // The path is what makes row 2 "Quelmar" at level 2, as CheckListRowDrawing expects.
  BrowseDirectory("C:\\Program Files\\Quelmar");
  EXPECT_EQ(sim::LiveDcs(), 0);
}

// At 192 DPI the form's pixel layout, its font, its rows and their pictures
// are twice as large; each picture pixel is a 2 x 2 block, not a blur.
TEST_F(BrowserTest, AtTwiceTheDpiTheFormItsRowsAndPicturesAreTwiceAsLarge) {
  sim::Config config;
  // Windows counts 96 DPI as normal size, so 192 is a factor of two. It must be set before
  // StartWorld takes the configuration.
  config.dpi = 192;
  StartWorld(config);
  Tree();
  const auto check = [] {
    HWND form = sim::FindWindowByCaption(Caption);
    RECT client{}, window{}, list{};
    GetClientRect(form, &client);
    GetWindowRect(form, &window);
    GetWindowRect(GetDlgItem(form, IdDirectoryListBox1), &list);
    EXPECT_EQ(client.right, 506);
    EXPECT_EQ(client.bottom, 532);
    // The simulated frame stays 3 and 18 pixels at this DPI; only the form's own measures double,
    // such as the list's left edge from 21 to 42.
    EXPECT_EQ(list.left - (window.left + 3), 42);  // the simulated dialog frame
    EXPECT_EQ(list.top - (window.top + 3 + 18), 84);
    EXPECT_EQ(list.right - list.left, 424);
    EXPECT_EQ(list.bottom - list.top, 358);
    MEASUREITEMSTRUCT measure{ODT_LISTBOX, IdDirectoryListBox1, 0, 0, 0, 0};
    SendMessageA(form, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
    EXPECT_EQ(measure.itemHeight, 32u);
    MEASUREITEMSTRUCT field{ODT_COMBOBOX, IdDriveComboBox1, static_cast<UINT>(-1), 0, 0, 0};
    SendMessageA(form, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&field));
    EXPECT_EQ(field.itemHeight, 30u);

    HWND listWindow = GetDlgItem(form, IdDirectoryListBox1);
    HDC dc = GetDC(listWindow);
    // Row 2 at 32 pixels a row: 64 to 96, with the width doubled from 210 to 420.
    const RECT row{0, 64, 420, 96};
    DRAWITEMSTRUCT item{ODT_LISTBOX, IdDirectoryListBox1, 2, ODA_DRAWENTIRE, 0, listWindow, dc, row, 0};
    sim::ClearGdiCalls();
    SendMessageA(form, WM_DRAWITEM, IdDirectoryListBox1, reinterpret_cast<LPARAM>(&item));
    ReleaseDC(listWindow, dc);
    int pictureFills = 0;
    for (const auto& c : sim::GdiCalls()) {
      if (c.op == "TextOut") {
        EXPECT_EQ(c.rect.left, 4 + 2 * 16 + 32 + 8);  // margin, two levels, picture, gap
        EXPECT_EQ(c.fontHeight, -24);
      } else if (c.op == "FillRect" && c.rect.right - c.rect.left < 420) {
        // The background fills the full 420 pixels, so a narrower fill belongs to the picture.
        // Each is one picture row high, 2 pixels, and may join several picture pixels side by
        // side, so its width is only required to be even. The picture starts at 4 + 2 * 16 = 36
        // and is 32 wide, ending at 68.
        ++pictureFills;
        EXPECT_EQ(c.rect.bottom - c.rect.top, 2);
        EXPECT_EQ((c.rect.right - c.rect.left) % 2, 0);
        EXPECT_EQ((c.rect.left - 36) % 2, 0);  // the picture starts after margin and indent
        EXPECT_GE(c.rect.left, 36);
        EXPECT_LE(c.rect.right, 36 + 32);
        EXPECT_GE(c.rect.top, 64);
        EXPECT_LE(c.rect.bottom, 96);
      }
    }
    // Guards against a row drawn without its picture, for which the checks above would never run.
    EXPECT_GT(pictureFills, 0);
  };
  sim::Script({sim::OnDialog(Caption, {sim::Do(check), sim::Press(IdButton2)})});
  BrowseDirectory("C:\\Program Files\\Quelmar");
  EXPECT_EQ(sim::LiveDcs(), 0);
}

TEST_F(BrowserTest, FormResolvesRelativeAndDottedPaths) {
  sim::Config config;
  config.currentDir = "C:\\Program Files";
  StartWorld(config);
  Tree();
  // One form serves all cases, so the order of the table matters: each case starts from the
  // directories the earlier ones left. "C:" gives Quelmar because the case with the missing
  // folders stopped there, and "D:Work" in between changed only D:.
  TForm1 form;
  struct Case {
    const char* path;
    const char* directory;
  };
  // A missing part ends the walk at the deepest folder that exists, a wildcard counts as missing,
  // and ".." at the root stays at the root. In the third case ".." cancels WINDOWS, and the "."
  // and the trailing backslash drop out.
  const Case cases[] = {
      {"Quelmar", "C:\\Program Files\\Quelmar"},
      {"\\WINDOWS\\system", "C:\\WINDOWS\\SYSTEM"},
      {"C:\\WINDOWS\\..\\apps\\.\\", "C:\\apps"},
      {"C:\\Program Files\\Quelmar\\Missing\\Deeper", "C:\\Program Files\\Quelmar"},
      {"D:Work", "D:\\Work"},
      {"C:", "C:\\Program Files\\Quelmar"},  // the drive's current directory: the one last shown there
      {"C:\\..\\..", "C:\\"},
      {"C:\\Program Files\\*", "C:\\Program Files"},
  };
  for (const Case& c : cases) {
    form.SetDirectory(c.path);
    EXPECT_EQ(form.DirectoryListBox1.Directory, c.directory) << c.path;
  }
}

}  // namespace
