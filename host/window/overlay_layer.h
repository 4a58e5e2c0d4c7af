// The player's overlay in the window: drawn at a whole scale that keeps its
// text readable at the window's size, at the bottom left over the picture.
#pragma once

#include <SDL.h>

#include <chrono>

#include "host/window/player_overlay.h"

namespace tovek {

class OverlayLayer {
 public:
  OverlayLayer() = default;
  ~OverlayLayer();
  OverlayLayer(const OverlayLayer&) = delete;
  OverlayLayer& operator=(const OverlayLayer&) = delete;

  // Brings the overlay up to date for an output of that size, the frame time
  // measured here from the pictures shown; false when it looks as it did
  // (nothing to draw again).
  bool Update(SDL_Renderer* renderer, OverlayFacts facts, const ConsoleFont* font, int outputWidth,
              int outputHeight);
  // Draws the overlay as last brought up to date.
  void Draw(SDL_Renderer* renderer);

 private:
  SDL_Texture* texture_ = nullptr;
  OverlayImage image_;
  int scale_ = 1;
  int outputHeight_ = 0;
  // The frame time: pictures shown over at least a quarter of a second.
  std::chrono::steady_clock::time_point since_{};
  uint64_t shownSince_ = 0;
  double frameMilliseconds_ = 0;
};

}  // namespace tovek
