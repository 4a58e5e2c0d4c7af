#include "demo/gfx/shared_images.h"

namespace demo {

ImageBuffer FrameBuffer;
ImageBuffer SharedPicture;

}  // namespace demo
