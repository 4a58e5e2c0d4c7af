// What one frame of the torus costs the host: the whole textured render at the
// moment the torus is centred (transform, culling, sort, light, fills), next to
// a literal loop that does only the per-pixel work (texel, shade, store, three
// steps) for as many pixels as the frame covers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>

#include "demo/gfx/image_buffer.h"
#include "demo/gfx/pcx.h"
#include "demo/gfx/screen.h"
#include "demo/gfx/trig_tables.h"
#include "demo/poly/depth_list.h"
#include "demo/poly/track_script.h"
#include "demo/texobj/shade_table.h"
#include "demo/texobj/textured_renderer.h"
#include "demo/texobj/torus_builder.h"
#include "demo/texobj/torus_script.h"
#include "demo/texobj/vertex_normals.h"
#include "demo/timeline/program_state.h"
#include "doslib/far_memory.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "tests/support/run_as_program.h"

namespace {

constexpr tovek::ProgramHeader kBenchProgram{0x840, 0x2000, 0, 0xFFFF};

// Runs body as a DOS program on a virtual PC whose drive C: holds the data build.
void RunAsProgram(std::function<void()> body) {
  tovek::MachineConfig config;
  config.driveC = TOVEK_DATA_DIR;
  config.sound = tovek::SoundCardKind::kNone;
  tovek::Machine machine(config);
  tovek::test::RunAsProgram(machine, "BENCH.EXE", kBenchProgram, [&] {
    demo::ResetProgramState();
    body();
    return 0;
  });
}

// The scene's torus, textured at its reference pose, then at track entry 320.
struct CentredTorus {
  demo::ImageBuffer frame, texture;
  demo::TexturedObject object;

  CentredTorus() {
    demo::LoadTrigTables();
    demo::MarkEmpty(frame);
    demo::MarkEmpty(texture);
    demo::AllocImagePixels(frame, 320, 200);
    demo::SetDrawSurface(frame.pixels);
    demo::AllocDepthList(500);
    demo::ProfilePoint profile[12];
    demo::TorusProfile(150, 0, 80, profile, 12);
    demo::Mesh mesh;
    demo::TorusBuild(mesh, profile, 12, 20, 0, 0);
    demo::TexturedObjectFromMesh(object, mesh);
    demo::VertexNormals(object);
    demo::MeshDestroy(mesh);
    demo::ReadPcxOrEnd(texture, "t21.dat");
    demo::SetStartPose(object.pose, demo::kTorusReferencePose);
    demo::AttachTexture(object, texture);
    demo::LoadShadeTable("t22.dat");
    demo::SetObjectPose(object, 160, 100, 160, 426, 66560);
  }
  ~CentredTorus() {
    demo::FreeShadeTable();
    demo::TexturedObjectDestroy(object);
    demo::FreeImage(texture);
    demo::FreeDepthList();
    demo::FreeImage(frame);
  }
  uint8_t* Pixels() const { return dos::HostPtr(frame.pixels); }

  // What one frame fills, overdraw included: each face rendered on its own
  // into a cleared frame (the object's face array seen one record at a time),
  // its pixels and its rows with pixels (spans) counted.
  struct Work {
    int pixels = 0, spans = 0;
  };
  Work Filled() {
    Work work;
    const dos::FarPtr faces = object.faces;
    const int16_t faceCount = object.faceCount;
    object.faceCount = 1;
    for (int16_t f = 0; f < faceCount; ++f) {
      object.faces = {faces.seg, uint16_t(faces.off + f * sizeof(demo::TexturedFace))};
      std::memset(Pixels(), kUnfilled, 64000);
      demo::RenderTexturedObject(object, 0);
      for (int y = 0; y < 200; ++y) {
        int row = 0;
        for (int x = 0; x < 320; ++x) row += Pixels()[y * 320 + x] != kUnfilled;
        work.pixels += row;
        work.spans += row > 0;
      }
    }
    object.faces = faces;
    object.faceCount = faceCount;
    return work;
  }
  // The shade table never gives this index for the torus's texture.
  static constexpr uint8_t kUnfilled = 0xFF;
};

void Report(benchmark::State& state, const CentredTorus::Work& work) {
  state.counters["pixels"] = work.pixels;
  state.counters["spans"] = work.spans;
  state.counters["pixels/s"] =
      benchmark::Counter(double(work.pixels), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TorusFrame(benchmark::State& state) {
  RunAsProgram([&] {
    CentredTorus torus;
    const CentredTorus::Work work = torus.Filled();
    for (auto _ : state) {
      demo::RenderTexturedObject(torus.object, 0);
      benchmark::DoNotOptimize(torus.Pixels()[32160]);
    }
    Report(state, work);
  });
}
BENCHMARK(BM_TorusFrame);

// The same pixels in as many spans of equal length, each pixel one texel read,
// one shade read, one store and three 16-bit steps.
void BM_LiteralFillLoop(benchmark::State& state) {
  RunAsProgram([&] {
    CentredTorus torus;
    const CentredTorus::Work work = torus.Filled();
    const int length = work.pixels / work.spans;
    const uint8_t* texels = dos::HostPtr(torus.texture.pixels);
    const uint8_t* shade = demo::ShadeTable;
    uint8_t* out = torus.Pixels();
    for (auto _ : state) {
      for (int span = 0; span < work.spans; ++span) {
        const int n = span < work.pixels % work.spans ? length + 1 : length;
        uint16_t l = 40 << 8, u = uint16_t(span << 8), v = 9 << 8;
        const uint16_t dl = 37, du = 301, dv = 77;
        uint8_t* row = out + (span % 200) * 320 + span % 100;
        for (int i = 0; i < n; ++i) {
          const uint16_t at = uint16_t((v & 0xFF00) | u >> 8);
          row[i] = shade[(l >> 8) << 8 | texels[at < 65533 ? at : 65533]];
          l = uint16_t(l + dl);
          u = uint16_t(u + du);
          v = uint16_t(v + dv);
        }
      }
      benchmark::DoNotOptimize(out[32160]);
    }
    Report(state, work);
  });
}
BENCHMARK(BM_LiteralFillLoop);

}  // namespace
