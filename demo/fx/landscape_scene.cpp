#include "demo/fx/landscape_scene.h"

#include <algorithm>

#include "demo/fx/landscape_camera.h"
#include "demo/fx/landscape_render.h"
#include "demo/fx/landscape_terrain.h"
#include "demo/gfx/copies.h"
#include "demo/gfx/fades.h"
#include "demo/gfx/fills.h"
#include "demo/gfx/palette.h"
#include "demo/gfx/pcx.h"
#include "demo/gfx/shared_images.h"
#include "demo/runtime/abort_key.h"
#include "demo/runtime/far_block.h"
#include "demo/runtime/fatal_error.h"
#include "demo/runtime/music.h"
#include "doslib/far_memory.h"

namespace demo {

namespace {

constexpr uint16_t kStartPosition = 0x0A00;
constexpr uint16_t kEndPosition = 0x0F30;
// The first frame is seen from lower down, as if the camera rose into flight.
constexpr int16_t kFirstCameraHeight = 100;
constexpr int16_t kCameraHeight = 125;
// ColumnColour before the first frame, which each column's first span blends
// from: the darkest land shade, so ground that starts on the screen rises out of
// shadow.
constexpr int32_t kFirstColumnColour = 128;
constexpr int16_t kFadeSteps = 50;

}  // namespace

void LandscapeScene() {
  ClearSurface(0);
  PresentFrame(FrameBuffer.pixels);
  FreeImage(SharedPicture);
  ReadPcxOrEnd(SharedPicture, "t17.dat");
  Landscape land;
  land.columnTop = FarAllocOrEnd(kColumnTableBytes);
  land.columnColour = FarAllocOrEnd(kColumnTableBytes);
  std::fill_n(reinterpret_cast<int32_t*>(dos::HostPtr(land.columnColour)), kScreenWidth,
              kFirstColumnColour);
  SetPalette(PaletteBytes(SharedPicture));
  MarkEmpty(land.map);
  BuildTerrain(land.map);

  WaitForMusic(kStartPosition);
  LandscapeCamera camera;
  ResetColumnTops(land);
  land.cameraHeight = kFirstCameraHeight;
  RenderLandscape(land, CameraCellX(camera), CameraCellY(camera), 0);
  bool done = false;
  while (!done && !PollAbortKey()) {
    ResetColumnTops(land);
    if (MusicPosition() >= kEndPosition) {
      done = true;
      continue;
    }
    AdvanceCamera(camera);
    land.cameraHeight = kCameraHeight;
    RenderLandscape(land, CameraCellX(camera), CameraCellY(camera), ViewHeading(camera));
  }

  FreeImage(land.map);
  dos::FarFree(land.columnColour);
  dos::FarFree(land.columnTop);
  FadeOutScreen(kFadeSteps);
  ClearSurface(0);
  PresentFrame(FrameBuffer.pixels);
  FreeImage(SharedPicture);
}

}  // namespace demo
