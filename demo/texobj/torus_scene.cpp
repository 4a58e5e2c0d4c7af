#include "demo/texobj/torus_scene.h"

#include "demo/gfx/palette.h"
#include "demo/gfx/pcx.h"
#include "demo/poly/animation_track.h"
#include "demo/runtime/fatal_error.h"
#include "demo/texobj/shade_table.h"
#include "demo/texobj/textured_renderer.h"
#include "demo/texobj/torus_builder.h"
#include "demo/texobj/vertex_normals.h"

namespace demo {

namespace {

// A tube of radius 80 around a centre circle of radius 150.
constexpr int16_t kProfilePoints = 12;
constexpr int16_t kRings = 20;
constexpr int16_t kCentreCircle = 150;
constexpr int16_t kTube = 80;

// 1040 model units from the camera; the texture is laid on as the ring is seen
// centred on the screen with both angles 0 (its axis towards the viewer).
constexpr int32_t kDistance = 66560;
constexpr int16_t kCentreRow = 100;
constexpr int16_t kReferenceColumn = 160;
// Ten seconds from wholly left of the screen to wholly right of it, tumbling.
constexpr int16_t kStartColumn = -160;
constexpr uint16_t kTicks = 600;
constexpr int16_t kTurnAngle1 = 300;
constexpr int16_t kTurnAngle2 = 800;
constexpr int16_t kTravel = 600;

void RenderTorusFrame(TexturedObject& object) {
  RenderTexturedObject(object, 0);
}

}  // namespace

void TorusScene(const ImageBuffer& picture) {
  ProfilePoint profile[kProfilePoints];
  TorusProfile(kCentreCircle, 0, kTube, profile, kProfilePoints);
  Mesh mesh;
  TorusBuild(mesh, profile, kProfilePoints, kRings, 0, 0);
  TexturedObject object;
  if (!TexturedObjectFromMesh(object, mesh)) FatalError(kNoMemory);
  VertexNormals(object);
  MeshDestroy(mesh);

  ImageBuffer texture;
  MarkEmpty(texture);
  ReadPcxOrEnd(texture, "t21.dat");
  SetObjectPose(object, kReferenceColumn, kCentreRow, 0, 0, kDistance);
  AttachTexture(object, texture);
  LoadShadeTable("t22.dat");
  SetPalette(PaletteBytes(texture));

  SetObjectPose(object, kStartColumn, kCentreRow, 0, 0, kDistance);
  AnimationTrack track;
  AllocAnimationTrack(track, kTicks);
  if (track.block.seg == 0) FatalError(kNoMemory);
  BuildTrackSegment(kTicks, 0, track, object.pose, kTurnAngle1, kTurnAngle2, kTravel, 0, 0);
  RunTrack(kTicks, TrackObject<TexturedObject, RenderTorusFrame>(object), track, picture.pixels);

  FreeAnimationTrack(track);
  FreeImage(texture);
  TexturedObjectDestroy(object);
  FreeShadeTable();
}

}  // namespace demo
