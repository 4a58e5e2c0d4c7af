/*
 * Keeps the player's overlay as an SDL texture and puts it over the picture. Update measures the
 * frame time, has the overlay drawn into an image and uploads that only if the result differs;
 * Draw then copies the texture at the scale and output height Update stored. The renderer must
 * outlive this object, because destroying an SDL renderer frees its textures too.
 */
#include "host/window/overlay_layer.h"

#include <algorithm>

namespace tovek {
namespace {

// The overlay's text is 8 x 16; a window this large per step shows it one
// step larger.
constexpr int kWidthPerScale = 800, kHeightPerScale = 600;
constexpr int kMostColumns = 64;

}  // namespace

OverlayLayer::~OverlayLayer() {
  if (texture_) SDL_DestroyTexture(texture_);
}

bool OverlayLayer::Update(SDL_Renderer* renderer, OverlayFacts facts, const ConsoleFont* font,
                          int outputWidth, int outputHeight) {
  const auto now = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double, std::milli>(now - since_).count();
  const PlayerStatus& s = facts.status;
  if (s.paused || s.seeking || facts.shown < shownSince_ || elapsed > 1000) {
    // Held, long unseen or counted afresh: a new measurement begins.
    since_ = now;
    shownSince_ = facts.shown;
  } else if (elapsed >= 250 && facts.shown > shownSince_) {
    // 15 pictures in 250 ms give 16.7 ms. Between measurements the last value stands, which keeps
    // the text from changing at every call.
    frameMilliseconds_ = elapsed / double(facts.shown - shownSince_);
    since_ = now;
    shownSince_ = facts.shown;
  }
  facts.frameMilliseconds = frameMilliseconds_;
  // A 640 x 400 output gives scale 1 and 1600 x 1200 gives 3; the smaller direction decides.
  const int scale =
      std::clamp(std::min(outputWidth / kWidthPerScale, outputHeight / kHeightPerScale) + 1, 1, 4);
  const int columns = std::min(kMostColumns, outputWidth / (8 * scale));
  OverlayImage image = DrawOverlay(facts, font, columns);
  // The output height counts although the image may be equal, because Draw places the overlay from
  // the bottom edge.
  if (texture_ && scale == scale_ && outputHeight == outputHeight_ && image.width == image_.width &&
      image.height == image_.height && image.argb == image_.argb)
    return false;
  if (!texture_ || image.width != image_.width || image.height != image_.height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 image.width, image.height);
    // The panel colour is translucent, so without blending it would hide the picture behind it.
    if (texture_) SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
  }
  if (texture_) SDL_UpdateTexture(texture_, nullptr, image.argb.data(), image.width * 4);
  image_ = std::move(image);
  scale_ = scale;
  outputHeight_ = outputHeight;
  return true;
}

void OverlayLayer::Draw(SDL_Renderer* renderer) {
  if (!texture_) return;
  const int margin = 8 * scale_;
  SDL_Rect target{margin, outputHeight_ - margin - image_.height * scale_, image_.width * scale_,
                  image_.height * scale_};
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_RenderCopy(renderer, texture_, nullptr, &target);
}

}  // namespace tovek
