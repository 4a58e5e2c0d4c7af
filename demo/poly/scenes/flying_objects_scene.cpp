#include "demo/poly/scenes/flying_objects_scene.h"

#include "demo/gfx/fades.h"
#include "demo/gfx/image_buffer.h"
#include "demo/gfx/palette.h"
#include "demo/gfx/pcx.h"
#include "demo/poly/animation_track.h"
#include "demo/poly/asc_mesh_reader.h"
#include "demo/poly/depth_list.h"
#include "demo/poly/flat_object.h"
#include "demo/poly/scenes/flying_objects_script.h"
#include "demo/poly/shade_count.h"
#include "demo/runtime/fatal_error.h"

namespace demo {

namespace {

constexpr int16_t kFadeSteps = 64;

// One mesh read, flown and released again. After Esc each mesh is still read
// and shows for the one frame before its run looks at the keyboard.
void FlyMesh(const FlyingMesh& mesh, const ImageBuffer& picture) {
  FlatObject object{};
  ReadAscMesh(object, mesh.file, kFlyingFaceColour);
  FlatObjectPrepare(object);
  SetStartPose(object.pose, FlyingStartPose(mesh.startColumn));
  AnimationTrack track;
  AllocAnimationTrack(track, kFlyingTicks);
  if (track.block.seg == 0) FatalError(kNoMemory);
  const TrackSegment line = FlyingSegment(mesh.dColumn);
  BuildScriptedTrack({&line, 1}, track, object.pose);
  RunTrack(kFlyingTicks, TrackObject<FlatObject, RenderFlatObject>(object), track, picture.pixels);
  FreeAnimationTrack(track);
  FlatObjectDestroy(object);
}

}  // namespace

void FlyingObjectsScene() {
  ShadeCount = kFlyingShadeCount;
  AllocDepthList(kFlyingDepthEntries);
  ImageBuffer picture;
  MarkEmpty(picture);
  ReadPcxOrEnd(picture, "t11.dat");
  SetPalette(PaletteBytes(picture));
  for (const FlyingMesh& mesh : FlyingMeshes()) FlyMesh(mesh, picture);
  FadeOut(PaletteBytes(picture), kFadeSteps);
  FreeImage(picture);
  FreeDepthList();
}

}  // namespace demo
