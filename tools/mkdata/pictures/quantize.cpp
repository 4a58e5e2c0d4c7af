/*
 * Turns a true-colour canvas into an indexed image in two steps: colours are fitted to a list of
 * palette entries, then each covered pixel takes the nearest entry of a list. Fitting counts the
 * colours in use, cuts them into boxes and refines the box centres by averaging. The image's
 * palette is the only link between the steps, so entries must be set before pixels are mapped onto
 * them. Masks let groups of pixels in one image use separate runs of entries.
 */
#include "tools/mkdata/pictures/quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

namespace mkdata::art {
namespace {

// Green weighs most and blue least, roughly as the eye tells steps apart.
constexpr double kWeight[3] = {3.0, 4.0, 2.0};

struct Point {
  std::array<double, 3> c;
  double weight;
};

// Left squared, since callers only compare distances.
double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  double sum = 0;
  for (int k = 0; k < 3; ++k) sum += kWeight[k] * (a[k] - b[k]) * (a[k] - b[k]);
  return sum;
}

// Clamping matters because added light can push a painted colour past 1, and the histogram key has
// room for only 0 to 63 per component.
std::array<double, 3> Components(Rgb c) {
  return {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)};
}

bool Covered(const Mask& mask, size_t i) {
  return mask.empty() || mask[i];
}

// The distinct colours of the masked pixels at the DAC's 6-bit precision,
// each weighted by how many pixels show it.
std::vector<Point> Histogram(const Canvas& canvas, const Mask& mask) {
  std::map<int, double> counts;
  for (size_t i = 0; i < canvas.pixels.size(); ++i) {
    if (!Covered(mask, i)) continue;
    const auto c = Components(canvas.pixels[i]);
    int key = 0;
    // Packs three 6-bit values with red on top: full red alone is 63 * 4096 = 258048. The map's
    // key order also fixes the order of the points, which keeps the fit repeatable.
    for (int k = 0; k < 3; ++k) key = key * 64 + static_cast<int>(std::lround(c[k] * 63));
    counts[key] += 1;
  }
  std::vector<Point> points;
  for (const auto& [key, count] : counts) {
    points.push_back({{(key >> 12) / 63.0, ((key >> 6) & 63) / 63.0, (key & 63) / 63.0}, count});
  }
  return points;
}

// A group of colours; error is its weighted squared spread and axis the component that varies
// most.
struct Box {
  std::vector<Point> points;
  double error = 0;
  int axis = 0;
};

// Needs a box with at least one point, as the mean divides by the total weight. The error is a
// sum, not an average, so colours covering many pixels attract more cuts.
void Measure(Box& box) {
  std::array<double, 3> mean{}, var{};
  double total = 0;
  for (const Point& p : box.points) {
    total += p.weight;
    for (int k = 0; k < 3; ++k) mean[k] += p.c[k] * p.weight;
  }
  for (double& m : mean) m /= total;
  for (const Point& p : box.points) {
    for (int k = 0; k < 3; ++k)
      var[k] += kWeight[k] * (p.c[k] - mean[k]) * (p.c[k] - mean[k]) * p.weight;
  }
  box.axis = static_cast<int>(std::max_element(var.begin(), var.end()) - var.begin());
  // Exactly 0 for a single colour, so a rounding residue can't select a box that has nothing to
  // split.
  box.error = box.points.size() > 1 ? var[0] + var[1] + var[2] : 0;
}

// Splits the box with the largest error until there are count boxes or none can be split, so it
// may return fewer centres than asked for.
std::vector<std::array<double, 3>> MedianCut(std::vector<Point> points, int count) {
  std::vector<Box> boxes(1);
  boxes[0].points = std::move(points);
  Measure(boxes[0]);
  while (static_cast<int>(boxes.size()) < count) {
    auto worst = std::max_element(boxes.begin(), boxes.end(),
                                  [](const Box& a, const Box& b) { return a.error < b.error; });
    if (worst->error <= 0) break;
    const int axis = worst->axis;
    std::vector<Point> all = std::move(worst->points);
    std::stable_sort(all.begin(), all.end(),
                     [axis](const Point& a, const Point& b) { return a.c[axis] < b.c[axis]; });
    double total = 0, half = 0;
    for (const Point& p : all) total += p.weight;
    size_t split = 0;
    // Moves points to the lower half while their weight stays under half the total, leaving at
    // least one for the upper. Weights 1, 1, 6 split as two and one; with 6, 1, 1 nothing moves,
    // and the minimum of 1 below keeps the lower half from being empty.
    while (split + 1 < all.size() && half + all[split].weight < total / 2)
      half += all[split++].weight;
    split = std::max<size_t>(split, 1);
    Box upper;
    upper.points.assign(all.begin() + static_cast<std::ptrdiff_t>(split), all.end());
    all.resize(split);
    worst->points = std::move(all);
    Measure(*worst);
    Measure(upper);
    // Adding a box may reallocate the vector, so worst must not be used after this.
    boxes.push_back(std::move(upper));
  }
  std::vector<std::array<double, 3>> centres;
  for (const Box& box : boxes) {
    std::array<double, 3> mean{};
    double total = 0;
    for (const Point& p : box.points) {
      total += p.weight;
      for (int k = 0; k < 3; ++k) mean[k] += p.c[k] * p.weight;
    }
    for (double& m : mean) m /= total;
    centres.push_back(mean);
  }
  return centres;
}

// Six fixed rounds of k-means: each colour joins its nearest centre, then each centre moves to the
// weighted mean of its colours.
void Refine(const std::vector<Point>& points, std::vector<std::array<double, 3>>& centres) {
  for (int round = 0; round < 6; ++round) {
    std::vector<std::array<double, 3>> sums(centres.size(), {0, 0, 0});
    std::vector<double> weights(centres.size(), 0);
    for (const Point& p : points) {
      size_t best = 0;
      double best_d = 1e30;
      for (size_t j = 0; j < centres.size(); ++j) {
        const double d = Distance(p.c, centres[j]);
        if (d < best_d) best_d = d, best = j;
      }
      for (int k = 0; k < 3; ++k) sums[best][k] += p.c[k] * p.weight;
      weights[best] += p.weight;
    }
    for (size_t j = 0; j < centres.size(); ++j) {
      // A centre that attracted no colours stays where it was, avoiding a division by zero.
      if (weights[j] > 0) {
        for (int k = 0; k < 3; ++k) centres[j][k] = sums[j][k] / weights[j];
      }
    }
  }
}

// An 8 x 8 ordered-dither threshold, -0.5 .. 0.5.
double Threshold(int x, int y) {
  static constexpr int kBayer[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
      {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
      {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  // The half step centres the 64 levels on zero: 0 gives about -0.492 and 63 about 0.492.
  return (kBayer[y & 7][x & 7] + 0.5) / 64.0 - 0.5;
}

}  // namespace

Image BlankImage(const Canvas& canvas) {
  Image image;
  image.width = canvas.width;
  image.height = canvas.height;
  image.pixels.assign(canvas.pixels.size(), 0);
  return image;
}

std::vector<int> Entries(int first, int count) {
  std::vector<int> list;
  for (int i = 0; i < count; ++i) list.push_back(first + i);
  return list;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Image Reduce(const Canvas& canvas, Dither dither) {
  Image image = BlankImage(canvas);
  FitEntries(image, canvas, Entries(0, 256));
  MapPixels(image, canvas, Entries(0, 256), {}, dither);
  return image;
}

void FitEntries(Image& image, const Canvas& canvas, const std::vector<int>& list,
                const Mask& mask) {
  // The list is checked in full before anything is written, so a bad entry leaves the palette
  // untouched.
  for (int e : list) {
    if (e < 0 || e > 255) throw std::invalid_argument("palette entry outside 0..255");
  }
  const int count = static_cast<int>(list.size());
  std::vector<Point> points = Histogram(canvas, mask);
  // A mask that selects nothing yields one black point, which gives the averages a weight to
  // divide by.
  if (points.empty()) points.push_back({{0, 0, 0}, 1});
  auto centres = MedianCut(points, count);
  Refine(points, centres);
  std::stable_sort(centres.begin(), centres.end(), [](const auto& a, const auto& b) {
    return Luma({a[0], a[1], a[2]}) < Luma({b[0], b[1], b[2]});
  });
  for (int i = 0; i < count; ++i) {
    // With fewer centres than entries the brightest repeats: 3 centres for 5 entries are used as
    // 0, 1, 2, 2, 2.
    const auto& c = centres[static_cast<size_t>(std::min(i, static_cast<int>(centres.size()) - 1))];
    SetEntry(image, list[static_cast<size_t>(i)], {c[0], c[1], c[2]});
  }
}

void MapPixels(Image& image, const Canvas& canvas, const std::vector<int>& list, const Mask& mask,
               Dither dither) {
  std::vector<std::array<double, 3>> entries;
  for (int index : list) {
    const Rgb e = Entry(image, index);
    entries.push_back({e.r, e.g, e.b});
  }
  const int w = canvas.width;
  // Two rows of carried error, with a spare column at each side so that x - 1 and x + 1 need no
  // edge tests.
  std::vector<std::array<double, 3>> error(static_cast<size_t>(w + 2) * 2, {0, 0, 0});
  auto err = [&](int row, int x) -> std::array<double, 3>& {
    return error[static_cast<size_t>((row & 1) * (w + 2) + x + 1)];
  };
  for (int y = 0; y < canvas.height; ++y) {
    // Row y + 1 shares storage with row y - 1, so old errors must be cleared before this row adds
    // new ones.
    for (int x = -1; x <= w; ++x) err(y + 1, x) = {0, 0, 0};
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
      if (!Covered(mask, i)) continue;
      auto want = Components(canvas.pixels[i]);
      if (dither == Dither::kDiffuse) {
        for (int k = 0; k < 3; ++k) want[k] += err(y, x)[k];
      } else if (dither == Dither::kOrdered) {
        // Shifts a component by at most about 0.02, a total spread of 2.5 six-bit steps.
        for (int k = 0; k < 3; ++k) want[k] += Threshold(x, y) / 63.0 * 2.5;
      }
      size_t best = 0;
      double best_d = 1e30;
      for (size_t j = 0; j < entries.size(); ++j) {
        const double d = Distance(want, entries[j]);
        if (d < best_d) best_d = d, best = j;
      }
      // best is a position in the list, not a palette index; on a tie the earlier position wins.
      image.pixels[i] = static_cast<uint8_t>(list[best]);
      if (dither == Dither::kDiffuse) {
        for (int k = 0; k < 3; ++k) {
          // Damped so that errors never build into streaks on flat gradients.
          const double e = std::clamp(want[k] - entries[best][k], -0.08, 0.08) * 0.9;
          err(y, x + 1)[k] += e * 7 / 16;
          err(y + 1, x - 1)[k] += e * 3 / 16;
          err(y + 1, x)[k] += e * 5 / 16;
          err(y + 1, x + 1)[k] += e * 1 / 16;
        }
      }
    }
  }
}

}  // namespace mkdata::art
