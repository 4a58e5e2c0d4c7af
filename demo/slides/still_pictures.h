// The still-picture scenes: the six slides, then the closing picture held 12 s.
#pragma once

namespace demo {

void SlideShow();
void EndPicture();

}  // namespace demo
