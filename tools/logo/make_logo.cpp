// make_logo: draws the maker's logo, the installer's "logo" bitmap resource,
// and the programs' icon, the logo's emblem on its own.
//
//   make_logo <folder>           write logo.bmp, logo150.bmp, logo200.bmp and
//                                quelmar.ico into the folder
//   make_logo --check <folder>   exit 1 unless the folder's files hold exactly
//                                what this program draws (the kept copies are
//                                current)
//
// The picture is 204 x 66 pixels, and 1.5 and 2 times that (logo150,
// logo200) for displays at 144 and 192 DPI, each drawn at its own size, in the 16 colours of the standard VGA
// palette, stored as an uncompressed 4-bit BMP, so that it looks the same on
// a 16-colour display as on any other. It is drawn from geometry: a faceted
// pyramid emblem and the name "Brevanto" in a bold geometric lettering, each
// glyph built from discs, rings, rectangles and polygons. Every pixel is
// sampled 8 x 8 times, the coverage blended over black and the result mapped
// to the nearest palette colour, which gives the edges grey (or teal, olive,
// navy) steps instead of jagged ones. No fonts are involved.
//
// The icon holds the emblem at 16, 32 and 48 pixels as 32-bit images whose
// alpha is the emblem's coverage, with the colours of the same palette and
// the 1-bit mask of the pixels at least half covered (for the systems that
// take no alpha). At 16 pixels the ring would be thinner than half a
// pixel: the pyramid is drawn alone there, filling the square.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int Width = 204;
constexpr int Height = 66;
constexpr int Samples = 8;  // per pixel and axis

// The sizes the logo is drawn in: its scale and its file's name.
struct LogoScale {
  int percent;
  const char* file;
};
const LogoScale LogoScales[] = {{100, "logo.bmp"}, {150, "logo150.bmp"}, {200, "logo200.bmp"}};

struct Rgb {
  double r, g, b;
};

// The standard 16-colour palette in its usual order.
const Rgb Palette[16] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},     {128, 0, 128},
    {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},     {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};
const Rgb White{255, 255, 255}, Silver{192, 192, 192}, Grey{128, 128, 128}, Yellow{255, 255, 0},
    Cyan{0, 255, 255}, Teal{0, 128, 128}, Blue{0, 0, 255}, Navy{0, 0, 128};

// A shape is the set of points for which its predicate holds, in pixel
// coordinates (x right, y down; pixel (i, j) covers [i, i+1) x [j, j+1)).
using Shape = std::function<bool(double x, double y)>;

Shape Rect(double x0, double y0, double x1, double y1) {
  return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}
// Points of the ring between the radii whose angle (degrees, counted
// anticlockwise from the right as seen on screen) lies in [from, to].
Shape Arc(double cx, double cy, double inner, double outer, double from, double to) {
  return [=](double x, double y) {
    const double dx = x - cx, dy = cy - y;
    const double d2 = dx * dx + dy * dy;
    if (d2 < inner * inner || d2 >= outer * outer) return false;
    double a = std::atan2(dy, dx) * 180.0 / M_PI;
    while (a < from) a += 360.0;
    return a <= to;
  };
}
Shape Polygon(std::vector<std::pair<double, double>> points) {
  return [=](double x, double y) {
    bool inside = false;  // even-odd rule
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const auto [xi, yi] = points[i];
      const auto [xj, yj] = points[j];
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
  };
}
Shape Union(std::vector<Shape> parts) {
  return [=](double x, double y) {
    return std::any_of(parts.begin(), parts.end(), [&](const Shape& s) { return s(x, y); });
  };
}
Shape Minus(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) && !b(x, y); };
}
Shape Moved(Shape s, double dx, double dy) {
  return [=](double x, double y) { return s(x - dx, y - dy); };
}

// ---- the lettering --------------------------------------------------------------
// Glyphs are drawn with their left edge at x = 0 and their baseline at y = 0
// (so their ink lies at negative y); each comes with its advance width.

constexpr double XHeight = 17.0;
constexpr double CapHeight = 25.0;
constexpr double Stem = 4.8;   // vertical stroke
constexpr double Hair = 4.0;   // horizontal stroke
constexpr double Over = 0.6;   // round letters reach this far beyond the lines

struct Glyph {
  Shape shape;
  double advance;
};

// A D-shaped bowl opening to the left, from y0 (top) to y1 (bottom), whose
// straight part reaches to x = flat before the half-round.
Shape Bowl(double y0, double y1, double flat) {
  const double r = (y1 - y0) / 2, cy = (y0 + y1) / 2;
  const Shape outer = Union({Rect(0, y0, flat, y1), Arc(flat, cy, 0, r, -90, 90)});
  const Shape inner = Union({Rect(-1, y0 + Hair, flat, y1 - Hair), Arc(flat, cy, 0, r - Stem, -90, 90)});
  return Minus(outer, inner);
}

Glyph LetterB() {
  const double middle = -CapHeight * 0.53;
  const Shape top = Bowl(-CapHeight, middle + Hair / 2, 5.5);
  const Shape bottom = Bowl(middle - Hair / 2, 0, 6.5);
  const double bottomR = -(middle - Hair / 2) / 2;
  return {Union({Rect(0, -CapHeight, Stem, 0), top, bottom}), 6.5 + bottomR};
}

// The round body of o, e and a.
constexpr double RoundR = XHeight / 2 + Over;

Glyph LetterO() {
  return {Arc(RoundR, -XHeight / 2, RoundR - Stem, RoundR, 0, 360), 2 * RoundR};
}

Glyph LetterE() {
  const double cy = -XHeight / 2;
  const Shape ring = Arc(RoundR, cy, RoundR - Stem, RoundR, 0, 318);
  const Shape bar = Rect(0.5, cy, 2 * RoundR, cy + Hair * 0.9);
  return {Union({ring, bar}), 2 * RoundR};
}

Glyph LetterA() {
  const Shape ring = Arc(RoundR, -XHeight / 2, RoundR - Stem, RoundR, 0, 360);
  const Shape stem = Rect(2 * RoundR - Stem, -XHeight, 2 * RoundR, 0);
  return {Union({ring, stem}), 2 * RoundR};
}

Glyph LetterN() {
  const double w = 15.0, r = w / 2;
  const double cy = -XHeight + r;
  return {Union({Rect(0, -XHeight, Stem, 0), Arc(r, cy, r - Hair, r, 0, 180), Rect(w - Stem, cy, w, 0)}), w};
}

Glyph LetterR() {
  const double r = 7.0, cy = -XHeight + r;
  return {Union({Rect(0, -XHeight, Stem, 0), Arc(r, cy, r - Hair, r, 52, 180)}), 10.5};
}

Glyph LetterT() {
  const double w = 10.0, stemLeft = (w - Stem) / 2;
  return {Union({Rect(stemLeft, -CapHeight * 0.86, stemLeft + Stem, 0), Rect(0, -XHeight, w, -XHeight + Hair)}), w};
}

Glyph LetterV() {
  const double w = 17.0, s = Stem * 1.18;  // a diagonal needs a wider cut to look as heavy
  const double foot = s * 0.55;
  const double slope = (w / 2 - foot) / XHeight;
  const double apex = -(XHeight - (w / 2 - s) / slope);
  return {Polygon({{0, -XHeight}, {s, -XHeight}, {w / 2, apex}, {w - s, -XHeight}, {w, -XHeight},
                   {w / 2 + foot, 0}, {w / 2 - foot, 0}}),
          w};
}

// The word set from x, on the baseline y, with `gap` between letters; returns
// the shape and reports the word's width.
Shape Word(double x, double y, double gap, double* width) {
  const Glyph glyphs[] = {LetterB(), LetterR(), LetterE(), LetterV(), LetterA(), LetterN(), LetterT(), LetterO()};
  // Optical spacing: the round letters sit a little closer to their neighbours.
  const double kern[] = {0.0, -0.4, -0.2, -0.6, -0.6, 0.0, -0.2, -0.4};
  std::vector<Shape> placed;
  double pen = x;
  for (size_t i = 0; i < std::size(glyphs); ++i) {
    pen += kern[i];
    placed.push_back(Moved(glyphs[i].shape, pen, y));
    pen += glyphs[i].advance + gap;
  }
  *width = pen - gap - x;
  return Union(placed);
}

// ---- the picture -------------------------------------------------------------------

struct Layer {
  Shape shape;
  Rgb color;
};

// The emblem's centre and the pyramid's half diagonal; the ring's outer radius.
constexpr double EmblemX = 30, EmblemY = 33, PyramidA = 21, RingOuter = 25.6;

// The emblem: a pyramid seen from above, lit from the upper left, in a thin
// ring (when `ring`).
std::vector<Layer> Emblem(bool ring) {
  std::vector<Layer> layers;
  const double cx = EmblemX, cy = EmblemY, a = PyramidA;
  const std::pair<double, double> top{cx, cy - a}, right{cx + a, cy}, bottom{cx, cy + a}, left{cx - a, cy},
      apex{cx - 1.5, cy - 1.5};
  if (ring) layers.push_back({Arc(cx, cy, 24.2, RingOuter, 0, 360), Grey});
  layers.push_back({Polygon({left, top, apex}), White});
  layers.push_back({Polygon({top, right, apex}), Cyan});
  layers.push_back({Polygon({right, bottom, apex}), Navy});
  layers.push_back({Polygon({bottom, left, apex}), Blue});
  return layers;
}

std::vector<Layer> Picture() {
  std::vector<Layer> layers = Emblem(true);

  // The name, and a rule under it that fades out to the right.
  double width = 0;
  const double textX = 63, baseline = 43;
  const Shape word = Word(textX, baseline, 2.2, &width);
  layers.push_back({word, White});
  layers.push_back({Rect(textX, baseline + 5, textX + width * 0.62, baseline + 6.6), Yellow});
  layers.push_back({Rect(textX + width * 0.62, baseline + 5, textX + width, baseline + 6.6), {128, 128, 0}});
  return layers;
}

int Nearest(const Rgb& c) {
  int best = 0;
  double bestDistance = 1e30;
  for (int i = 0; i < 16; ++i) {
    const double dr = c.r - Palette[i].r, dg = c.g - Palette[i].g, db = c.b - Palette[i].b;
    // Weighted toward green as the eye is, which keeps grey steps grey.
    const double d = 0.30 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// The picture at `percent` of its size: width x height palette indexes, top row first.
std::vector<int> Render(int width, int height, int percent) {
  const std::vector<Layer> layers = Picture();
  const double scale = percent / 100.0;
  std::vector<int> pixels(width * height);
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      Rgb sum{0, 0, 0};
      for (int sy = 0; sy < Samples; ++sy) {
        for (int sx = 0; sx < Samples; ++sx) {
          const double x = (i + (sx + 0.5) / Samples) / scale, y = (j + (sy + 0.5) / Samples) / scale;
          Rgb c{0, 0, 0};
          for (const Layer& l : layers) {
            if (l.shape(x, y)) c = l.color;
          }
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
        }
      }
      const double n = Samples * Samples;
      pixels[j * width + i] = Nearest({sum.r / n, sum.g / n, sum.b / n});
    }
  }
  return pixels;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// An uncompressed bottom-up 4-bit BMP with the 16-colour palette.
std::vector<uint8_t> EncodeBmp(const std::vector<int>& pixels, int width, int height) {
  const uint32_t rowBytes = ((width * 4 + 31) / 32) * 4;
  const uint32_t headerBytes = 14 + 40 + 16 * 4;
  const uint32_t imageBytes = rowBytes * height;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, headerBytes + imageBytes);
  Put32(out, 0);
  Put32(out, headerBytes);
  Put32(out, 40);  // BITMAPINFOHEADER
  Put32(out, width);
  Put32(out, height);
  Put16(out, 1);   // planes
  Put16(out, 4);   // bits per pixel
  Put32(out, 0);   // BI_RGB
  Put32(out, imageBytes);
  Put32(out, 3780);  // 96 pixels per inch
  Put32(out, 3780);
  Put32(out, 16);  // colours used
  Put32(out, 16);  // colours important
  for (const Rgb& c : Palette) {
    out.push_back(static_cast<uint8_t>(c.b));
    out.push_back(static_cast<uint8_t>(c.g));
    out.push_back(static_cast<uint8_t>(c.r));
    out.push_back(0);
  }
  for (int j = height - 1; j >= 0; --j) {
    std::vector<uint8_t> row(rowBytes, 0);
    for (int i = 0; i < width; ++i) {
      row[i / 2] |= static_cast<uint8_t>(pixels[j * width + i] << (i % 2 ? 0 : 4));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// ---- the icon ----------------------------------------------------------------------

// One square image of the icon: blue, green, red, alpha per pixel, top row first.
struct IconImage {
  int size;
  std::vector<uint8_t> bgra;
};

IconImage RenderIcon(int size) {
  const bool ring = size > 16;
  const std::vector<Layer> layers = Emblem(ring);
  // The square of the logo's coordinates that the icon shows, half a pixel
  // of the logo's scale to spare around the emblem.
  const double half = (ring ? RingOuter : PyramidA) + 0.5;
  const double scale = 2 * half / size;
  IconImage image{size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4)};
  for (int j = 0; j < size; ++j) {
    for (int i = 0; i < size; ++i) {
      Rgb sum{0, 0, 0};
      int covered = 0;
      for (int sy = 0; sy < Samples; ++sy) {
        for (int sx = 0; sx < Samples; ++sx) {
          const double x = EmblemX - half + (i + (sx + 0.5) / Samples) * scale;
          const double y = EmblemY - half + (j + (sy + 0.5) / Samples) * scale;
          const Layer* hit = nullptr;
          for (const Layer& l : layers) {
            if (l.shape(x, y)) hit = &l;
          }
          if (!hit) continue;
          ++covered;
          sum.r += hit->color.r;
          sum.g += hit->color.g;
          sum.b += hit->color.b;
        }
      }
      uint8_t* px = &image.bgra[(static_cast<size_t>(j) * size + i) * 4];
      if (covered == 0) continue;  // transparent black
      const Rgb& c = Palette[Nearest({sum.r / covered, sum.g / covered, sum.b / covered})];
      px[0] = static_cast<uint8_t>(c.b);
      px[1] = static_cast<uint8_t>(c.g);
      px[2] = static_cast<uint8_t>(c.r);
      px[3] = static_cast<uint8_t>((covered * 255 + Samples * Samples / 2) / (Samples * Samples));
    }
  }
  return image;
}

// An icon file: the directory, then each image as a bitmap of twice its
// height (the 32-bit colour rows, then the mask rows, both bottom-up; a mask
// bit of 1 is a transparent pixel).
std::vector<uint8_t> EncodeIcon(const std::vector<IconImage>& images) {
  std::vector<std::vector<uint8_t>> bodies;
  for (const IconImage& image : images) {
    const int n = image.size;
    const uint32_t maskRow = ((n + 31) / 32) * 4;
    std::vector<uint8_t> body;
    Put32(body, 40);  // BITMAPINFOHEADER
    Put32(body, n);
    Put32(body, 2 * n);
    Put16(body, 1);   // planes
    Put16(body, 32);  // bits per pixel
    Put32(body, 0);   // BI_RGB
    Put32(body, n * n * 4 + maskRow * n);
    for (int k = 0; k < 4; ++k) Put32(body, 0);
    for (int j = n - 1; j >= 0; --j) {
      body.insert(body.end(), image.bgra.begin() + j * n * 4, image.bgra.begin() + (j + 1) * n * 4);
    }
    for (int j = n - 1; j >= 0; --j) {
      std::vector<uint8_t> row(maskRow, 0);
      for (int i = 0; i < n; ++i) {
        if (image.bgra[(static_cast<size_t>(j) * n + i) * 4 + 3] < 128) row[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
      }
      body.insert(body.end(), row.begin(), row.end());
    }
    bodies.push_back(std::move(body));
  }
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);  // an icon
  Put16(out, static_cast<uint32_t>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t k = 0; k < images.size(); ++k) {
    out.push_back(static_cast<uint8_t>(images[k].size));
    out.push_back(static_cast<uint8_t>(images[k].size));
    out.push_back(0);  // no palette
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<uint32_t>(bodies[k].size()));
    Put32(out, offset);
    offset += static_cast<uint32_t>(bodies[k].size());
  }
  for (const auto& body : bodies) out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> Icon() { return EncodeIcon({RenderIcon(16), RenderIcon(32), RenderIcon(48)}); }

// Every file make_logo draws: its name and its bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const LogoScale& s : LogoScales) {
    const int width = Width * s.percent / 100, height = Height * s.percent / 100;
    files.push_back({s.file, EncodeBmp(Render(width, height, s.percent), width, height)});
  }
  files.push_back({"quelmar.ico", Icon()});
  return files;
}

// False (with a line on stderr) unless the file at `path` holds `bytes`.
bool Holds(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (kept == bytes) return true;
  std::fprintf(stderr, "%s is not what make_logo draws; regenerate it (ninja logo)\n", path.c_str());
  return false;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (!(argc == 2 || check)) {
    std::fprintf(stderr, "usage: make_logo <folder> | make_logo --check <folder>\n");
    return 2;
  }
  const std::string folder = std::string(argv[argc - 1]) + "/";
  bool ok = true;
  for (const auto& [name, bytes] : Files()) ok = (check ? Holds(folder + name, bytes) : Write(folder + name, bytes)) && ok;
  return ok ? 0 : 1;
}
