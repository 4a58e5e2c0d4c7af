/*
 * Defines the two shared image records, which start empty until something allocates into them.
 */
#include "demo/gfx/shared_images.h"

#include "demo/runtime/kept_fresh.h"

namespace demo {

ImageBuffer FrameBuffer;
ImageBuffer SharedPicture;

namespace {

KeptFresh freshFrameBuffer(FrameBuffer);
KeptFresh freshSharedPicture(SharedPicture);

}  // namespace

}  // namespace demo
