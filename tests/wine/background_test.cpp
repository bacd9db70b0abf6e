// The painted background under Wine: a screenshot behind the MAIN dialog at
// two screen sizes, its rows checked against the gradient's arithmetic and
// the title, the logo and the notice looked for where they belong.
#include <cstdint>
#include <fstream>
#include <iterator>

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
};

class BackgroundWine : public WineTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(BackgroundWine, ShowsGradientTitleLogoAndNoticeBehindMain) {
  const Screen screen = GetParam();
  SetScreenSize(screen.width, screen.height);
  StageInstaller();
  const DriverRun run = Drive(R"(start ${SETUP}
wait "Destination Directory"
shot ${WORK}\background.bmp
click "Destination Directory" 2
box "Exit Quelmar!" IDYES
box "Quelmar!" IDOK
waitexit 20000 2
)");
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  const std::string name = "background-" + std::to_string(screen.width) + "x" + std::to_string(screen.height);
  SaveScreenshot("C:\\QMTEST\\background.bmp", fs::path(QM_WINE_WORK_DIR) / "screens" / (name + ".png"));
  const std::optional<Picture> shot = ReadBmp(HostPath("C:\\QMTEST\\background.bmp"));
  ASSERT_TRUE(shot) << "no readable screenshot";
  ASSERT_EQ(shot->width, screen.width);
  ASSERT_EQ(shot->height, screen.height);
  const int w = screen.width, h = screen.height;

  // Blue 255 toward black in 255 steps: a band of height / 255 lines
  // per step. The right edge is clear of the dialog and the texts.
  const int band = h / 255;
  for (int y = 0; y < h; ++y) {
    const int blue = std::max(0, 255 - y / band);
    EXPECT_TRUE(Near(shot->At(w - 2, y), 0, 0, blue))
        << "line " << y << " is " << int(shot->At(w - 2, y)[0]) << "," << int(shot->At(w - 2, y)[1]) << ","
        << int(shot->At(w - 2, y)[2]) << ", expected blue " << blue;
  }

  // The title in yellow with its black shadow, at the top left.
  EXPECT_GT(Count(*shot, 22, 25, 440, 80, Yellowish), 1500);
  EXPECT_GT(Count(*shot, 22, 25, 440, 85, Blackish), 500);
  EXPECT_EQ(Count(*shot, 0, 0, 20, 25, Yellowish), 0);

  // The logo, pixel for pixel, at the bottom centre.
  const std::optional<Picture> logo = ReadBmp(fs::path(QM_WINE_SOURCE_DIR) / ".." / ".." / "resources" / "logo.bmp");
  ASSERT_TRUE(logo);
  ASSERT_EQ(logo->width, 204);
  ASSERT_EQ(logo->height, 66);
  int differing = 0;
  for (int y = 0; y < 66; ++y)
    for (int x = 0; x < 204; ++x) {
      const uint8_t* want = logo->At(x, y);
      differing += Near(shot->At(w / 2 - 102 + x, h - 72 + y), want[0], want[1], want[2]) ? 0 : 1;
    }
  EXPECT_EQ(differing, 0);

  // The notice in yellow at the bottom right, nothing of it left of its place.
  EXPECT_GT(Count(*shot, w - 250, h - 20, w - 2, h - 4, Yellowish), 150);
  EXPECT_EQ(Count(*shot, w - 270, h - 20, w - 251, h - 4, Yellowish), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, BackgroundWine, ::testing::Values(Screen{800, 600}, Screen{1024, 768}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
