// Reducing a painted canvas to palette entries: choosing the colours of a
// range of entries for some of its pixels, and mapping pixels onto a range.
#pragma once

#include <vector>

#include "tools/mkdata/image.h"
#include "tools/mkdata/pictures/canvas.h"

namespace mkdata::art {

// Which pixels an operation covers; empty means all of them.
using Mask = std::vector<bool>;

// Palette entries first .. first + count - 1.
std::vector<int> Entries(int first, int count);
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b);

// Sets the given entries to the colours that best represent the masked pixels
// of the canvas (median cut refined by k-means), in order dark to bright.
// Deterministic for the same canvas.
void FitEntries(Image& image, const Canvas& canvas, const std::vector<int>& entries,
                const Mask& mask = {});

enum class Dither {
  kDiffuse,  // error diffusion: smoothest, for pictures seen whole
  kOrdered,  // an 8 x 8 threshold pattern: tiles with the picture, for textures
  kNone,
};

// Sets the masked pixels of the image to the nearest of the given entries of
// its palette. The image must have the canvas's size.
void MapPixels(Image& image, const Canvas& canvas, const std::vector<int>& entries,
               const Mask& mask = {}, Dither dither = Dither::kDiffuse);

// The whole canvas as a picture with a palette of its own.
Image Reduce(const Canvas& canvas, Dither dither = Dither::kDiffuse);

// An image of the canvas's size with all pixels 0 and a black palette.
Image BlankImage(const Canvas& canvas);

}  // namespace mkdata::art
