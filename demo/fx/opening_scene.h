// The opening: the two panels slide in and the picture swims into view through
// the fractal distortion, then fades away.
#pragma once

namespace demo {

void OpeningScene();

}  // namespace demo
