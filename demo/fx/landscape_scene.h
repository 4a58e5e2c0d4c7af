// The fractal landscape fly-over, between its two music positions.
#pragma once

namespace demo {

// Loads its picture into SharedPicture and empties it again before returning.
void LandscapeScene();

}  // namespace demo
