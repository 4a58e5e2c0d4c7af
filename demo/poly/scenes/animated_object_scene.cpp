#include "demo/poly/scenes/animated_object_scene.h"

#include "demo/gfx/copies.h"
#include "demo/gfx/shared_images.h"
#include "demo/poly/animation_track.h"
#include "demo/poly/scenes/animated_object_script.h"
#include "demo/poly/shade_count.h"
#include "demo/poly/smooth_mesh_reader.h"
#include "demo/poly/smooth_object.h"
#include "demo/runtime/fatal_error.h"

namespace demo {

void AnimatedObjectScene(const ImageBuffer& picture, AnimatedObjectRun run) {
  const AnimatedObjectParameters& set = AnimatedObjectParametersOf(run);
  ShadeCount = set.shadeCount;
  // The backdrop shows at once; reading the mesh and building the track come
  // before the first frame, so the run is paced by the timer alone.
  CopyBytes(FrameBuffer.pixels, picture.pixels, kScreenBytes);
  PresentFrame(FrameBuffer.pixels);
  SmoothObject object{};
  ReadSmoothMesh(object, set.meshFile);
  SetStartPose(object.pose, set.start);
  AnimationTrack track;
  AllocAnimationTrack(track, set.trackEntries);
  if (track.block.seg == 0) FatalError(kNoMemory);
  BuildScriptedTrack(set.script, track, object.pose);
  RunTrack(set.frames, TrackObject<SmoothObject, RenderSmoothObject>(object), track,
           picture.pixels);
  FreeAnimationTrack(track);
  SmoothObjectDestroy(object);
}

}  // namespace demo
