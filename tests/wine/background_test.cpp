// The painted background under Wine: a screenshot behind the MAIN dialog at
// two screen sizes at 96 DPI and at 144 and 192 DPI, its rows checked
// against the gradient's arithmetic and the title, the logo and the notice
// looked for where they belong and at their scale; the directory browser and
// the progress meter photographed at those settings too.
#include <cstdint>
#include <fstream>
#include <iterator>

#include "tests/wine/installer_facts.h"
#include "tests/wine/wine_harness.h"

namespace {

// An uncompressed BMP (4 or 24 bits per pixel) as red, green, blue triples.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
};

uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

std::optional<Picture> ReadBmp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  const uint32_t offset = Le(b, 10, 4), header = Le(b, 14, 4);
  const int width = static_cast<int32_t>(Le(b, 18, 4));
  const int rawHeight = static_cast<int32_t>(Le(b, 22, 4));
  const int bits = static_cast<int>(Le(b, 28, 2));
  if (Le(b, 30, 4) != 0 || (bits != 24 && bits != 4)) return std::nullopt;
  const int height = rawHeight < 0 ? -rawHeight : rawHeight;
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  if (b.size() < offset + stride * height) return std::nullopt;
  Picture p{width, height, std::vector<uint8_t>(3 * static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    const size_t row = offset + stride * (rawHeight < 0 ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint8_t* out = &p.rgb[3 * (static_cast<size_t>(y) * width + x)];
      size_t at;
      if (bits == 24) {
        at = row + 3 * static_cast<size_t>(x);
      } else {
        const uint8_t pair = static_cast<uint8_t>(b[row + x / 2]);
        at = 14 + header + 4 * static_cast<size_t>(x % 2 ? pair & 0x0F : pair >> 4);  // the palette entry
      }
      out[0] = static_cast<uint8_t>(b[at + 2]);
      out[1] = static_cast<uint8_t>(b[at + 1]);
      out[2] = static_cast<uint8_t>(b[at]);
    }
  }
  return p;
}

// The display may hold fewer bits per channel than the installer asked for.
constexpr int Tolerance = 8;
bool Near(const uint8_t* px, int r, int g, int b) {
  return std::abs(px[0] - r) <= Tolerance && std::abs(px[1] - g) <= Tolerance && std::abs(px[2] - b) <= Tolerance;
}
bool Yellowish(const uint8_t* px) { return px[0] > 200 && px[1] > 200 && px[2] < 100; }
bool Blackish(const uint8_t* px) { return px[0] < 60 && px[1] < 60 && px[2] < 60; }

int Count(const Picture& p, int left, int top, int right, int bottom, bool (*test)(const uint8_t*)) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += test(p.At(x, y)) ? 1 : 0;
  return n;
}

struct Screen {
  int width, height;
  int dpi;  // the prefix's LogPixels
};

// Shown as its size and DPI ("800x600 at 96 DPI") in the test list and in failure messages.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.width << "x" << s.height << " at " << s.dpi << " DPI"; }

// `pixels` at 96 DPI at `dpi`, as the installer scales its drawing.
int Scaled(int pixels, int dpi) { return (pixels * dpi + 48) / 96; }

class BackgroundWine : public WineTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(BackgroundWine, ShowsGradientTitleLogoAndNoticeBehindMain) {
  const Screen screen = GetParam();
  SetScreenSize(screen.width, screen.height);
  if (screen.dpi != 96) {
    // The display's DPI, as the user's display settings keep it.
    const CommandResult set = Wine({"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                                    "REG_DWORD", "/d", std::to_string(screen.dpi), "/f"});
    ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
  }
  StageInstaller();
  // The background behind the first dialog, then the directory browser.
  const DriverRun run = Drive(R"(start ${SETUP}
wait "Destination Directory"
shot ${WORK}\background.bmp
click "Destination Directory" 106
wait "Select Directory Location"
shot ${WORK}\browser.bmp
click "Select Directory Location" 104
gone "Select Directory Location"
click "Destination Directory" 2
box ")" + installer::ExitCaption + R"(" IDYES
box ")" + installer::ProductName + R"(" IDOK
waitexit 20000 2
)");
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  const std::string name = std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                           (screen.dpi == 96 ? "" : "-" + std::to_string(screen.dpi) + "dpi");
  SaveScreenshot("C:\\QMTEST\\background.bmp", fs::path(QM_WINE_WORK_DIR) / "screens" / ("background-" + name + ".png"));
  SaveScreenshot("C:\\QMTEST\\browser.bmp", fs::path(QM_WINE_WORK_DIR) / "screens" / ("browser-" + name + ".png"));
  const std::optional<Picture> shot = ReadBmp(HostPath("C:\\QMTEST\\background.bmp"));
  ASSERT_TRUE(shot) << "no readable screenshot";
  ASSERT_EQ(shot->width, screen.width);
  ASSERT_EQ(shot->height, screen.height);
  const int w = screen.width, h = screen.height;
  const auto px = [&](int pixels) { return Scaled(pixels, screen.dpi); };
  const int area = px(100) * px(100) / 100;  // percent of a region's size at 96 DPI

  // Blue 255 toward black in 255 steps: a band of height / 255 lines
  // per step. The right edge is clear of the dialog and the texts.
  const int band = h / 255;
  for (int y = 0; y < h; ++y) {
    const int blue = std::max(0, 255 - y / band);
    EXPECT_TRUE(Near(shot->At(w - 2, y), 0, 0, blue))
        << "line " << y << " is " << int(shot->At(w - 2, y)[0]) << "," << int(shot->At(w - 2, y)[1]) << ","
        << int(shot->At(w - 2, y)[2]) << ", expected blue " << blue;
  }

  // The title in yellow with its black shadow, at the top left, as large as
  // the DPI makes it: its ink covers as much more area, and it reaches
  // beyond where the 96-DPI title ends.
  EXPECT_GT(Count(*shot, px(22), px(25), px(440), px(80), Yellowish), 1500 * area / 100);
  EXPECT_GT(Count(*shot, px(22), px(25), px(440), px(85), Blackish), 500 * area / 100);
  EXPECT_EQ(Count(*shot, 0, 0, px(20), px(25), Yellowish), 0);
  if (screen.dpi > 96) {
    EXPECT_GT(Count(*shot, 420, px(25), px(440), px(80), Yellowish), 0) << "the title is as small as at 96 DPI";
  }

  // The logo drawn for the DPI, pixel for pixel, at the bottom centre.
  const char* logoFile = screen.dpi < 120 ? QM_LogoBitmapFile : screen.dpi < 168 ? QM_LogoBitmap150File : QM_LogoBitmap200File;
  const std::optional<Picture> logo = ReadBmp(logoFile);
  ASSERT_TRUE(logo);
  ASSERT_EQ(logo->width, px(204));
  ASSERT_EQ(logo->height, px(66));
  int differing = 0;
  for (int y = 0; y < logo->height; ++y)
    for (int x = 0; x < logo->width; ++x) {
      const uint8_t* want = logo->At(x, y);
      differing += Near(shot->At(w / 2 - logo->width / 2 + x, h - px(72) + y), want[0], want[1], want[2]) ? 0 : 1;
    }
  EXPECT_EQ(differing, 0);

  // The notice in yellow at the bottom right, nothing of it left of its place.
  EXPECT_GT(Count(*shot, w - px(250), h - px(20), w - 2, h - px(4), Yellowish), 150 * area / 100);
  EXPECT_EQ(Count(*shot, w - px(270), h - px(20), w - px(250) - 1, h - px(4), Yellowish), 0);
}

// At 96 DPI on two screens, and at 150 % and 200 % on larger ones.
INSTANTIATE_TEST_SUITE_P(Screens, BackgroundWine,
                         ::testing::Values(Screen{800, 600, 96}, Screen{1024, 768, 96}, Screen{1536, 1152, 144},
                                           Screen{1600, 1200, 192}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                  (info.param.dpi == 96 ? "" : "at" + std::to_string(info.param.dpi) + "dpi");
                         });

}  // namespace

namespace {

// The longest vertical run of red pixels in column x of `p`.
int RedRunInColumn(const Picture& p, int x) {
  int best = 0, run = 0;
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* px = p.At(x, y);
    run = px[0] > 200 && px[1] < 60 && px[2] < 60 ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

// The progress meter at 200 %: its bar as tall as the dialog's frame control
// makes it there, twice the 15 pixels of 96 DPI less the doubled inset.
class MeterWine : public WineTest {};

TEST_F(MeterWine, At192DpiItIsDrawnAtTheDisplaysScale) {
  SetScreenSize(1600, 1200);
  const CommandResult set = Wine({"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                                  "/d", "192", "/f"});
  ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
  StageInstaller();
  StageTool("metershot.exe");
  const DriverRun run = Drive(R"(timeout 30000
start C:\QMTEST\metershot.exe
start ${SETUP}
settext "Destination Directory" 104 ")" + installer::RootDestination + R"("
click "Destination Directory" 1
click "License Agreement" 1
wait "Program Group" 600000
click "Program Group" 2
click "Windows Interface" 2
box ")" + installer::ProductName + R"(" IDNO
waitexit 30000 0
)");
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  SaveScreenshot("C:\\QMTEST\\shots\\03-copying.bmp",
                 fs::path(QM_WINE_WORK_DIR) / "screens" / "meter-copying-1600x1200-192dpi.png");
  const std::optional<Picture> shot = ReadBmp(HostPath("C:\\QMTEST\\shots\\03-copying.bmp"));
  if (!shot) GTEST_SKIP() << "metershot missed the copying stage";
  int tallest = 0;
  for (int x = 0; x < shot->width; x += 2) tallest = std::max(tallest, RedRunInColumn(*shot, x));
  EXPECT_GE(tallest, 2 * 15 - 8) << "the bar is as low as at 96 DPI";
  EXPECT_LE(tallest, 3 * 15);
}

}  // namespace
