#include "demo/timeline/demo_main.h"

#include "demo/fx/landscape_scene.h"
#include "demo/fx/opening_scene.h"
#include "demo/fx/ripple_scene.h"
#include "demo/gfx/copies.h"
#include "demo/gfx/fades.h"
#include "demo/gfx/fills.h"
#include "demo/gfx/palette.h"
#include "demo/gfx/pcx.h"
#include "demo/gfx/screen.h"
#include "demo/gfx/shared_images.h"
#include "demo/gfx/trig_tables.h"
#include "demo/poly/depth_list.h"
#include "demo/poly/scenes/animated_object_scene.h"
#include "demo/poly/scenes/flying_objects_scene.h"
#include "demo/runtime/abort_key.h"
#include "demo/runtime/fatal_error.h"
#include "demo/runtime/frame_timer.h"
#include "demo/runtime/kept_fresh.h"
#include "demo/runtime/milliseconds.h"
#include "demo/runtime/music.h"
#include "demo/slides/still_pictures.h"
#include "demo/texobj/torus_scene.h"
#include "demo/timeline/program_state.h"

namespace demo {

namespace {

constexpr uint16_t kFrameRate = 60;
constexpr int16_t kInterludeFadeSteps = 64;
// The first animated-object run starts with the music, not with the fade.
constexpr uint16_t kAnimatedObjectCue = 0x1300;
constexpr uint16_t kFirstRunDepthEntries = 2000;
constexpr uint16_t kTorusDepthEntries = 500;
constexpr uint16_t kSecondRunDepthEntries = 3000;

void StartUp() {
  MusicStart();
  LoadTrigTables();
  SetGraphicsMode();
  MarkEmpty(FrameBuffer);
  MarkEmpty(SharedPicture);
  if (!AllocImagePixels(FrameBuffer, kScreenWidth, kScreenHeight)) FatalError(kNoMemory);
  SetDrawSurface(FrameBuffer.pixels);
  ClearSurface(0);
  StartFrameTimer(kFrameRate);
}

void FirstAnimatedObjectEntry() {
  ReadPcxOrEnd(SharedPicture, "t19.dat");
  PresentFrame(SharedPicture.pixels);
  FadeIn(PaletteBytes(SharedPicture), kInterludeFadeSteps);
  AllocDepthList(kFirstRunDepthEntries);
  WaitForMusic(kAnimatedObjectCue);
  AnimatedObjectScene(SharedPicture, AnimatedObjectRun::kFirst);
  FadeOut(PaletteBytes(SharedPicture), kInterludeFadeSteps);
  FreeImage(SharedPicture);
  FreeDepthList();
}

void TorusEntry() {
  AllocDepthList(kTorusDepthEntries);
  ReadPcxOrEnd(SharedPicture, "t16.dat");
  PresentFrame(SharedPicture.pixels);
  // The title is never held: it fades in and straight out again.
  FadeIn(PaletteBytes(SharedPicture), kInterludeFadeSteps);
  FadeOut(PaletteBytes(SharedPicture), kInterludeFadeSteps);
  FreeImage(SharedPicture);
  TorusScene(SharedPicture);
  FreeDepthList();
}

void SecondAnimatedObjectEntry() {
  AllocDepthList(kSecondRunDepthEntries);
  FreeImage(SharedPicture);
  ReadPcxOrEnd(SharedPicture, "t23.dat");
  // The scene presents the background itself; its palette is in force at once.
  SetPalette(PaletteBytes(SharedPicture));
  AnimatedObjectScene(SharedPicture, AnimatedObjectRun::kSecond);
  FreeImage(SharedPicture);
  FreeDepthList();
}

// Each entry after the first begins only while Esc has not been seen; once
// begun, all its steps run.
void RunTimeline() {
  OpeningScene();
  void (*const guarded[])() = {
      FlyingObjectsScene,        LandscapeScene, RippleScene, FirstAnimatedObjectEntry, TorusEntry,
      SecondAnimatedObjectEntry, SlideShow};
  for (auto entry : guarded) {
    if (AbortRequested) return;
    entry();
  }
}

void Ending() {
  FreeImage(FrameBuffer);
  StopFrameTimer();
  FreeImage(SharedPicture);
  EndPicture();
  MusicStop();
}

}  // namespace

void ResetProgramState() {
  RestoreFresh();
}

int DemoProgram() {
  ResetProgramState();
  // The run time's delay calibration, while the BIOS timer setting is in force.
  CalibrateMilliseconds();
  return DemoMain();
}

int DemoMain() {
  StartUp();
  RunTimeline();
  Ending();
  return 0;
}

}  // namespace demo
