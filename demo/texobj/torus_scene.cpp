/*
 * Runs the torus from construction to release: mesh, object and normals first, then texture
 * coordinates at a reference pose, then the scripted flight. The texture and the ShadeTable must
 * outlive the run, since painting reads both.
 */
#include "demo/texobj/torus_scene.h"

#include "demo/gfx/palette.h"
#include "demo/gfx/pcx.h"
#include "demo/poly/animation_track.h"
#include "demo/runtime/fatal_error.h"
#include "demo/texobj/shade_table.h"
#include "demo/texobj/textured_renderer.h"
#include "demo/texobj/torus_builder.h"
#include "demo/texobj/torus_script.h"
#include "demo/texobj/vertex_normals.h"

namespace demo {

namespace {

// A tube of radius 80 around a centre circle of radius 150.
constexpr int16_t kProfilePoints = 12;
constexpr int16_t kRings = 20;
constexpr int16_t kCentreCircle = 150;
constexpr int16_t kTube = 80;

// Mode 0 draws, as does any mode but ProjectOnly.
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
  // The object holds its own copies by now.
  MeshDestroy(mesh);

  ImageBuffer texture;
  MarkEmpty(texture);
  ReadPcxOrEnd(texture, "t21.dat");
  // AttachTexture measures the screen box at the current pose, so this pose must be set before it.
  // The texels then stay with the faces through the flight.
  SetStartPose(object.pose, kTorusReferencePose);
  AttachTexture(object, texture);
  LoadShadeTable("t22.dat");
  SetPalette(PaletteBytes(texture));

  // The flight's 600 columns lead from -160 to 440.
  SetStartPose(object.pose, kTorusStartPose);
  AnimationTrack track;
  AllocAnimationTrack(track, kTorusTicks);
  if (track.block.seg == 0) FatalError(kNoMemory);
  BuildScriptedTrack({&kTorusFlight, 1}, track, object.pose);
  RunTrack(kTorusTicks, TrackObject<TexturedObject, RenderTorusFrame>(object), track,
           picture.pixels);

  FreeAnimationTrack(track);
  FreeImage(texture);
  TexturedObjectDestroy(object);
  // Without this, the next LoadShadeTable would end the program.
  FreeShadeTable();
}

}  // namespace demo
