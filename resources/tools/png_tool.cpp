// Build-time helper for the console's pictures:
//   png_tool strip OUT SIZE IN...   the images side by side, each SIZE x SIZE
//   png_tool states OUT W H         a button drawn in its 6 states, one above the other
//   png_tool tab OUT W H            a tab background in 6 states, one above the other
//   png_tool badge OUT SIZE BASE BADGE   BASE with a badge in its lower right corner: BADGE is a
//                                        picture, or "check" for a green check mark drawn here
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/image.h>
#include <wx/init.h>

namespace {
struct Rgb {
  int r, g, b;
};

// A rounded box filled with a vertical gradient from top to bottom colour, with a border.
void DrawBox(wxImage& image, int y0, int w, int h, Rgb top, Rgb bottom, Rgb border, int alpha) {
  for (int y = 0; y < h; ++y) {
    const double t = h > 1 ? static_cast<double>(y) / (h - 1) : 0;
    const Rgb c{static_cast<int>(top.r + (bottom.r - top.r) * t), static_cast<int>(top.g + (bottom.g - top.g) * t),
                static_cast<int>(top.b + (bottom.b - top.b) * t)};
    for (int x = 0; x < w; ++x) {
      const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const Rgb p = edge ? border : c;
      image.SetRGB(x, y0 + y, p.r, p.g, p.b);
      image.SetAlpha(x, y0 + y, corner ? 0 : alpha);
    }
  }
}

int Strip(int argc, char** argv) {
  const int size = std::atoi(argv[3]);
  const int count = argc - 4;
  wxImage out(size * count, size);
  out.InitAlpha();
  for (int x = 0; x < out.GetWidth(); ++x)
    for (int y = 0; y < size; ++y) out.SetAlpha(x, y, 0);
  for (int i = 0; i < count; ++i) {
    wxImage in;
    if (!in.LoadFile(argv[4 + i], wxBITMAP_TYPE_PNG)) {
      std::fprintf(stderr, "png_tool: cannot read %s\n", argv[4 + i]);
      return 1;
    }
    if (in.GetWidth() != size || in.GetHeight() != size) in.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    if (!in.HasAlpha()) in.InitAlpha();
    out.Paste(in, i * size, 0, wxIMAGE_ALPHA_BLEND_COMPOSE);
  }
  return out.SaveFile(argv[2], wxBITMAP_TYPE_PNG) ? 0 : 1;
}

int States(const char* file, int w, int h, bool tab) {
  wxImage out(w, h * 6);
  out.InitAlpha();
  // normal, hot, pressed, checked, checked and hot, disabled
  const Rgb buttonTop[6] = {{250, 250, 250}, {255, 244, 204}, {255, 201, 125}, {255, 214, 150}, {255, 190, 110}, {236, 236, 236}};
  const Rgb buttonBottom[6] = {{228, 228, 228}, {255, 215, 120}, {249, 160, 70}, {255, 180, 90}, {245, 150, 60}, {220, 220, 220}};
  const Rgb buttonBorder[6] = {{200, 200, 200}, {219, 190, 120}, {160, 110, 60}, {190, 140, 80}, {150, 100, 50}, {200, 200, 200}};
  const Rgb tabTop[6] = {{70, 70, 70}, {95, 95, 95}, {110, 110, 110}, {90, 90, 90}, {100, 100, 100}, {60, 60, 60}};
  const Rgb tabBottom[6] = {{35, 35, 35}, {55, 55, 55}, {70, 70, 70}, {50, 50, 50}, {60, 60, 60}, {30, 30, 30}};
  const Rgb tabBorder[6] = {{20, 20, 20}, {20, 20, 20}, {20, 20, 20}, {20, 20, 20}, {20, 20, 20}, {20, 20, 20}};
  for (int s = 0; s < 6; ++s) {
    if (tab) {
      DrawBox(out, s * h, w, h, tabTop[s], tabBottom[s], tabBorder[s], 255);
    } else {
      DrawBox(out, s * h, w, h, buttonTop[s], buttonBottom[s], buttonBorder[s], 255);
    }
  }
  return out.SaveFile(file, wxBITMAP_TYPE_PNG) ? 0 : 1;
}
// Distance from point p to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// A green disc with a white check mark, anti-aliased.
wxImage CheckBadge(int size) {
  wxImage image(size, size);
  image.InitAlpha();
  const double r = size / 2.0, stroke = size / 7.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double disc = std::clamp(r - std::hypot(px - r, py - r), 0.0, 1.0);
      const double check = std::clamp(
          stroke - std::min(SegmentDistance(px, py, size * 0.25, size * 0.52, size * 0.43, size * 0.70),
                            SegmentDistance(px, py, size * 0.43, size * 0.70, size * 0.76, size * 0.32)),
          0.0, 1.0);
      const int g = 150 + static_cast<int>(30 * (1 - py / size));
      image.SetRGB(x, y, static_cast<unsigned char>(40 + (255 - 40) * check),
                   static_cast<unsigned char>(g + (255 - g) * check), static_cast<unsigned char>(40 + (255 - 40) * check));
      image.SetAlpha(x, y, static_cast<unsigned char>(255 * disc));
    }
  }
  return image;
}

int Badge(char** argv) {
  const int size = std::atoi(argv[3]);
  wxImage base;
  if (!base.LoadFile(argv[4], wxBITMAP_TYPE_PNG)) return 1;
  if (base.GetWidth() != size) base.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
  if (!base.HasAlpha()) base.InitAlpha();
  const int badgeSize = size * 5 / 8;
  wxImage badge;
  if (std::string(argv[5]) == "check") {
    badge = CheckBadge(badgeSize);
  } else {
    if (!badge.LoadFile(argv[5], wxBITMAP_TYPE_PNG)) return 1;
    badge.Rescale(badgeSize, badgeSize, wxIMAGE_QUALITY_HIGH);
    if (!badge.HasAlpha()) badge.InitAlpha();
  }
  base.Paste(badge, size - badgeSize, size - badgeSize, wxIMAGE_ALPHA_BLEND_COMPOSE);
  return base.SaveFile(argv[2], wxBITMAP_TYPE_PNG) ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  wxInitializer init;
  wxImage::AddHandler(new wxPNGHandler);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "strip" && argc >= 5) return Strip(argc, argv);
  if (mode == "badge" && argc == 6) return Badge(argv);
  if ((mode == "states" || mode == "tab") && argc == 5)
    return States(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), mode == "tab");
  std::fprintf(stderr, "usage: png_tool strip OUT SIZE IN... | states OUT W H | tab OUT W H | badge OUT SIZE BASE BADGE\n");
  return 2;
}
