// An effect scene run on its own: the data build's files it reads on C: (one of
// them missing or replaced when a test says so), mode 13h, a frame buffer as
// the drawing surface, and a gateway on INT 63h that answers MusicPosition from
// a list, the last entry again and again. Afterwards the run's presents and
// DAC tables are counted, and every block the scene took must be back.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "demo/gfx/screen.h"
#include "demo/gfx/shared_images.h"
#include "demo/gfx/trig_tables.h"
#include "doslib/far_memory.h"
#include "doslib/interrupts.h"
#include "tests/demo/damaged_pictures.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {

class EffectSceneRun : public ::testing::Test {
 protected:
  // picture: the file the scene reads; withTrigTables: t18.dat is loaded first.
  EffectSceneRun(std::string picture, bool withTrigTables)
      : picture_(std::move(picture)), withTrigTables_(withTrigTables) {}

  void SetUp() override {
    if (!std::filesystem::exists(Picture())) GTEST_SKIP() << "no data build";
  }

  std::filesystem::path Picture() const {
    return std::filesystem::path(TOVEK_BINARY_DIR) / "data" / picture_;
  }

  int Run(DemoProbe& probe, const DamagedPicture* damage = nullptr) {
    namespace fs = std::filesystem;
    fs::path data = Picture().parent_path(), c = probe.folder().path();
    if (withTrigTables_) fs::copy_file(data / "t18.dat", c / "t18.dat");
    if (!damage)
      fs::copy_file(Picture(), c / picture_);
    else if (damage->file)
      probe.folder().Write(picture_, *damage->file);
    return probe.RunUntilExit([&] {
      dos::SetVector(0x63, dos::bus().MakeCallback(
                               [&](tovek::Bus& bus) {
                                 ++positionCalls;
                                 if (onPosition) onPosition(positionCalls);
                                 size_t at = std::min(positionCalls, positions.size()) - 1;
                                 bus.regs().ax = positions[at];
                               },
                               tovek::CallbackReturn::kIret));
      if (withTrigTables_) demo::LoadTrigTables();
      demo::SetGraphicsMode();
      demo::MarkEmpty(demo::FrameBuffer);
      demo::AllocImagePixels(demo::FrameBuffer, 320, 200);
      demo::SetDrawSurface(demo::FrameBuffer.pixels);
      uint32_t freeBefore = dos::FarMaxAvail();
      Scene();
      EXPECT_EQ(dos::FarMaxAvail(), freeBefore);
      for (const StringOp& op : probe.recorder().ops)
        presents += op.kind == 'M' && op.dst == demo::kVideoMemory && op.count == 16000;
      for (const PortWrite& w : probe.recorder().outs) dacTables += w.port == 0x3C8 && w.value == 0;
    });
  }

  // Every damaged version of the picture ends the scene with the message.
  void ExpectDamagedPicturesEndTheProgram() {
    for (const DamagedPicture& d : DamagedVersionsOf(Picture())) {
      SCOPED_TRACE(d.what);
      DemoProbe probe;
      EXPECT_EQ(Run(probe, &d), 255);
      EXPECT_EQ(probe.console, "Fichero no encontrado\r\n");
    }
  }

  static const uint8_t* Screen(DemoProbe& probe) { return probe.machine().memory().At(0xA0000); }

  virtual void Scene() = 0;

  std::vector<uint16_t> positions{0};
  // Called with the count of MusicPosition calls so far, before answering.
  std::function<void(size_t)> onPosition;
  size_t positionCalls = 0;
  // Whole frames copied to video memory, and whole DAC tables written through
  // the ports (the fades' steps).
  int presents = 0;
  int dacTables = 0;

 private:
  std::string picture_;
  bool withTrigTables_;
};

}  // namespace demo_test
