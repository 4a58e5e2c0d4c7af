// The polygon engine's process-wide state back to a freshly loaded program's:
// the DepthList reference, the ShadeCount and the rasteriser's tables.
#pragma once

namespace demo {

void ResetPolygonEngine();

}  // namespace demo
