// The polygon engine on the host: one frame of each object kind into a frame
// buffer (with its face count and the pixels it paints), and the single fills
// next to a literal loop that writes the same spans pixel by pixel; the smooth
// renderer and the depth sort beside their literal forms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "demo/gfx/screen.h"
#include "demo/gfx/trig_tables.h"
#include "demo/poly/depth_list.h"
#include "demo/poly/depth_sort.h"
#include "demo/poly/flat_fill.h"
#include "demo/poly/flat_object.h"
#include "demo/poly/object_arrays.h"
#include "demo/poly/shade_count.h"
#include "demo/poly/shaded_fill.h"
#include "demo/poly/smooth_object.h"
#include "demo/poly/span_table.h"
#include "demo/timeline/program_state.h"
#include "doslib/far_memory.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "tests/demo/shaded_fill_literal.h"
#include "tests/support/run_as_program.h"

namespace {

constexpr tovek::ProgramHeader kBenchProgram{0x840, 0x2000, 0, 0xFFFF};

// Runs body as a DOS program with a frame buffer as the DrawSurface and the
// trig tables loaded.
void RunInProgram(std::function<void(uint8_t* pixels)> body) {
  tovek::MachineConfig config;
  config.driveC = "/tmp";
  config.sound = tovek::SoundCardKind::kNone;
  tovek::Machine machine(config);
  tovek::test::RunAsProgram(machine, "BENCH.EXE", kBenchProgram, [&] {
    demo::ResetProgramState();
    dos::FarPtr frame = dos::FarAlloc(64000);
    demo::SetDrawSurface(frame);
    const double step = 2 * std::numbers::pi / 512;
    for (int i = 0; i < 512; ++i) {
      demo::SineTable[i] = int16_t(std::lround(256 * std::sin(i * step)));
      demo::CosineTable[i] = int16_t(std::lround(256 * std::cos(i * step)));
    }
    body(dos::HostPtr(frame));
    dos::FarFree(frame);
    return 0;
  });
}

int Painted(const uint8_t* pixels) {
  int n = 0;
  for (int i = 0; i < 64000; ++i) n += pixels[i] != 0;
  return n;
}

// A latitude-longitude sphere: 2 (rings - 1) segments triangles.
struct Sphere {
  struct Vertex {
    int32_t x, y, z;
    int16_t nx, ny, nz;
  };
  std::vector<Vertex> vertices;
  std::vector<std::array<int16_t, 3>> faces;
  Sphere(int rings, int segments, double radius) {
    for (int r = 0; r <= rings; ++r) {
      for (int s = 0; s < segments; ++s) {
        double theta = std::numbers::pi * r / rings, phi = 2 * std::numbers::pi * s / segments;
        double x = std::sin(theta) * std::cos(phi), y = std::sin(theta) * std::sin(phi),
               z = std::cos(theta);
        vertices.push_back({int32_t(std::lround(radius * x)), int32_t(std::lround(radius * y)),
                            int32_t(std::lround(radius * z)), int16_t(std::lround(256 * x)),
                            int16_t(std::lround(256 * y)), int16_t(std::lround(256 * z))});
      }
    }
    auto at = [&](int r, int s) { return int16_t(1 + r * segments + (s % segments)); };
    for (int r = 0; r < rings; ++r) {
      for (int s = 0; s < segments; ++s) {
        if (r > 0) faces.push_back({at(r, s), at(r + 1, s), at(r, s + 1)});
        if (r < rings - 1) faces.push_back({at(r, s + 1), at(r + 1, s), at(r + 1, s + 1)});
      }
    }
  }
};

template <class Object, class Create, class SetVertex, class AddTriangle>
void BuildSphere(Object& object, const Sphere& sphere, Create create, SetVertex setVertex,
                 AddTriangle addTriangle) {
  int16_t faces = int16_t(sphere.faces.size());
  create(object, int16_t(sphere.vertices.size() + 1), faces, int16_t(4 * faces));
  setVertex(object, 0, 0, 0, 0);
  for (size_t i = 0; i < sphere.vertices.size(); ++i) {
    const Sphere::Vertex& v = sphere.vertices[i];
    setVertex(object, int16_t(i + 1), v.x, v.y, v.z);
  }
  for (int16_t f = 0; f < faces; ++f) {
    auto [a, b, c] = sphere.faces[size_t(f)];
    addTriangle(object, f, a, b, c, uint16_t(16 + 17 * (f % 5)));
  }
}

// The flying-objects scene's kind of frame: a flat mesh in view, spinning.
void BM_FlatObjectFrame(benchmark::State& state) {
  RunInProgram([&](uint8_t* pixels) {
    Sphere sphere(int(state.range(0)), 2 * int(state.range(0)), 22);
    demo::FlatObject object;
    BuildSphere(object, sphere, demo::FlatObjectCreate, demo::FlatObjectSetVertex,
                demo::FlatObjectAddTriangle);
    demo::FlatObjectPrepare(object);
    demo::ShadeCount = 16;
    demo::AllocDepthList(1000);
    demo::SetObjectPose(object, 160, 100, 0, 256, 8960);
    int16_t angle = 0;
    for (auto _ : state) {
      object.pose.angle1 = angle;
      object.pose.angle2 = int16_t(256 + angle);
      angle = int16_t((angle + 7) & 511);
      demo::RenderFlatObject(object);
    }
    state.counters["faces"] = object.faceCount;
    state.counters["pixels"] = Painted(pixels);
    demo::FreeDepthList();
    demo::FlatObjectDestroy(object);
  });
}
BENCHMARK(BM_FlatObjectFrame)->Arg(10)->Arg(14);

// RenderSmoothObject as it was written first, kept to measure the renderer
// against: each face's four corners tested and its depth summed before the
// facing test, every corner's screen test repeated per face.
uint8_t LiteralVertexShade(const demo::ObjectRotation& rotation, const demo::SmoothVertex& v) {
  int32_t depth = demo::RotatedNormalDepth(rotation, v.nx, v.ny, v.nz);
  int32_t u;
  if (demo::ShadeCount == 128) {
    u = -(depth >> 9);
  } else {
    u = int32_t(uint32_t(-(depth >> 8)) * uint32_t(int32_t(demo::ShadeCount))) >> 8;
  }
  return uint8_t(u < 0 ? -u : u);
}

void LiteralRenderSmoothObject(demo::SmoothObject& object) {
  demo::ObjectRotation rotation = demo::ProjectObject(object);
  demo::SmoothVertex* vertices = demo::ObjectVertices(object);
  const demo::SmoothFace* faces = demo::ObjectFaces(object);
  const int16_t* indices = demo::ObjectIndices(object);
  int16_t entered = 0;
  for (int16_t f = 0; f < object.faceCount; ++f) {
    const demo::SmoothFace& face = faces[f];
    if (face.count <= 0) continue;
    demo::FaceView view = demo::ViewFace(vertices, indices, face.first);
    if (!demo::FaceOnScreen(view.corners) ||
        !demo::FaceTowardsViewer(view.corners[0], view.corners[1], view.corners[2])) {
      continue;
    }
    if (int32_t(uint32_t(view.depth) + uint32_t(object.pose.distance)) < 200) continue;
    demo::PutDepthEntry(entered, int16_t(view.depth), f);
    ++entered;
  }
  demo::SortDepthList(0, int16_t(entered - 1));
  for (int16_t n = 1; n < object.vertexCount; ++n) {
    vertices[n].shade = LiteralVertexShade(rotation, vertices[n]);
  }
  demo::ShadedPoint points[demo::kMaxPolygonCorners];
  for (int16_t e = 0; e < entered; ++e) {
    const demo::SmoothFace& face = faces[demo::DepthList[e].face];
    int16_t count =
        face.count < demo::kMaxPolygonCorners ? face.count : int16_t(demo::kMaxPolygonCorners);
    bool offScreen = false;
    for (int16_t j = 0; j < count; ++j) {
      const demo::SmoothVertex& v = vertices[indices[face.first + j]];
      points[j] = {v.column, v.row, uint16_t(face.colour + v.shade)};
      offScreen = offScreen || demo::OffScreen(v.row, v.column);
    }
    if (object.needsClipping && offScreen) {
      demo::FillShadedPolygonClipped(count, points);
    } else {
      demo::FillShadedPolygon(count, points);
    }
  }
}

// The animated-object scenes' kind of frame: a smooth mesh filling much of the
// screen, spinning, through render. The first frames of the renderer and of the
// literal form must match pixel for pixel.
void SmoothObjectFrames(benchmark::State& state, void (*render)(demo::SmoothObject&)) {
  RunInProgram([&](uint8_t* pixels) {
    Sphere sphere(int(state.range(0)), 2 * int(state.range(0)), 120);
    demo::SmoothObject object;
    BuildSphere(object, sphere, demo::SmoothObjectCreate, demo::SmoothObjectSetVertex,
                demo::SmoothObjectAddTriangle);
    demo::SmoothVertex* vertices = demo::ObjectVertices(object);
    for (size_t i = 0; i < sphere.vertices.size(); ++i) {
      vertices[i + 1].nx = sphere.vertices[i].nx;
      vertices[i + 1].ny = sphere.vertices[i].ny;
      vertices[i + 1].nz = sphere.vertices[i].nz;
    }
    demo::ShadeCount = 31;
    demo::AllocDepthList(3000);
    demo::SetObjectPose(object, 160, 100, 0, 128, 30000);
    for (int16_t angle = 0; angle < 512; angle = int16_t(angle + 37)) {
      object.pose.angle1 = angle;
      std::vector<uint8_t> literal(64000);
      std::fill(pixels, pixels + 64000, 0);
      LiteralRenderSmoothObject(object);
      std::copy(pixels, pixels + 64000, literal.begin());
      std::fill(pixels, pixels + 64000, 0);
      demo::RenderSmoothObject(object);
      if (!std::equal(literal.begin(), literal.end(), pixels)) {
        state.SkipWithError("the renderer and its literal form paint other pixels");
      }
    }
    int16_t angle = 0;
    for (auto _ : state) {
      object.pose.angle1 = angle;
      angle = int16_t((angle + 7) & 511);
      render(object);
    }
    state.counters["faces"] = object.faceCount;
    state.counters["pixels"] = Painted(pixels);
    demo::FreeDepthList();
    demo::SmoothObjectDestroy(object);
  });
}

void BM_SmoothObjectFrame(benchmark::State& state) {
  SmoothObjectFrames(state, demo::RenderSmoothObject);
}
BENCHMARK(BM_SmoothObjectFrame)->Arg(22)->Arg(27);

void BM_SmoothObjectFrameLiteralLoop(benchmark::State& state) {
  SmoothObjectFrames(state, LiteralRenderSmoothObject);
}
BENCHMARK(BM_SmoothObjectFrameLiteralLoop)->Arg(22)->Arg(27);

// SortDepthList as it was written first: 16-bit indices, every range
// partitioned, the second half by looping.
void LiteralSortDepthList(int16_t first, int16_t last) {
  demo::DepthEntry* list = demo::DepthList;
  while (last >= first) {
    int16_t pivot = list[int16_t(first + last) >> 1].key;
    int16_t i = first;
    int16_t j = last;
    do {
      while (list[i].key > pivot) ++i;
      while (list[j].key < pivot) --j;
      if (i <= j) {
        std::swap(list[i], list[j]);
        ++i;
        --j;
      }
    } while (i < j);
    if (first < j) LiteralSortDepthList(first, j);
    if (i >= last) return;
    first = i;
  }
}

// Frames' lists as the renderers enter them: range(0) faces with depth keys
// spread over range(1) values, so that there are ties. Each pass copies the
// next of 64 lists in (one list again and again would be learnt by the branch
// predictor, which a run never sees) and sorts it; the sort and its literal
// form must leave the same permutation of each.
void DepthListSorts(benchmark::State& state, void (*sort)(int16_t, int16_t)) {
  RunInProgram([&](uint8_t*) {
    const int16_t count = int16_t(state.range(0));
    std::mt19937 random(5);
    std::vector<std::vector<demo::DepthEntry>> lists(64);
    for (std::vector<demo::DepthEntry>& entries : lists) {
      for (int16_t f = 0; f < count; ++f) {
        entries.push_back({int16_t(random() % uint32_t(state.range(1))), uint16_t(f)});
      }
    }
    demo::AllocDepthList(uint16_t(count));
    auto sorted = [&](const std::vector<demo::DepthEntry>& entries, void (*by)(int16_t, int16_t)) {
      std::copy(entries.begin(), entries.end(), demo::DepthList);
      by(0, int16_t(count - 1));
      std::vector<uint16_t> faces;
      for (int16_t e = 0; e < count; ++e) faces.push_back(demo::DepthList[e].face);
      return faces;
    };
    for (const std::vector<demo::DepthEntry>& entries : lists) {
      if (sorted(entries, demo::SortDepthList) != sorted(entries, LiteralSortDepthList)) {
        state.SkipWithError("the sort and its literal form order the ties differently");
      }
    }
    size_t next = 0;
    for (auto _ : state) {
      const std::vector<demo::DepthEntry>& entries = lists[next++ % lists.size()];
      std::copy(entries.begin(), entries.end(), demo::DepthList);
      sort(0, int16_t(count - 1));
      benchmark::ClobberMemory();
    }
    demo::FreeDepthList();
  });
}

void BM_SortDepthList(benchmark::State& state) {
  DepthListSorts(state, demo::SortDepthList);
}
BENCHMARK(BM_SortDepthList)->Args({500, 2000})->Args({3000, 500});

void BM_SortDepthListLiteralLoop(benchmark::State& state) {
  DepthListSorts(state, LiteralSortDepthList);
}
BENCHMARK(BM_SortDepthListLiteralLoop)->Args({500, 2000})->Args({3000, 500});

// One large triangle (about 15000 pixels) through each fill, and the same rows
// written by a literal loop from the spans the fill left behind.
const demo::FlatPoint kFlatTriangle[] = {{20, 40}, {180, 120}, {60, 280}, {20, 40}};
const demo::ShadedPoint kShadedTriangle[] = {
    {40, 20, 32}, {120, 180, 63}, {280, 60, 40}, {40, 20, 32}};

void BM_FillFlatPolygon(benchmark::State& state) {
  RunInProgram([&](uint8_t* pixels) {
    demo::FillColour = 7;
    for (auto _ : state) demo::FillFlatPolygon(4, kFlatTriangle);
    state.counters["pixels"] = Painted(pixels);
  });
}
BENCHMARK(BM_FillFlatPolygon);

void BM_FlatSpansLiteralLoop(benchmark::State& state) {
  RunInProgram([&](uint8_t* pixels) {
    demo::FillFlatPolygon(4, kFlatTriangle);
    for (auto _ : state) {
      for (int y = 20; y <= 180; ++y) {
        uint8_t* row = pixels + y * 320;
        for (int x = demo::SpanTable[y].left; x <= demo::SpanTable[y].right; ++x) row[x] = 7;
      }
      benchmark::ClobberMemory();
    }
    state.counters["pixels"] = Painted(pixels);
  });
}
BENCHMARK(BM_FlatSpansLiteralLoop);

void BM_FillShadedPolygon(benchmark::State& state) {
  RunInProgram([&](uint8_t* pixels) {
    for (auto _ : state) demo::FillShadedPolygon(4, kShadedTriangle);
    state.counters["pixels"] = Painted(pixels);
  });
}
BENCHMARK(BM_FillShadedPolygon);

void BM_ShadedSpansLiteralLoop(benchmark::State& state) {
  RunInProgram([&](uint8_t* pixels) {
    demo::FillShadedPolygon(4, kShadedTriangle);
    for (auto _ : state) {
      for (int y = 20; y < 180; ++y) {
        uint8_t* row = pixels + y * 320;
        int left = demo::SpanTable[y].left, right = demo::SpanTable[y].right;
        int n = right - left + 1;
        uint8_t c0 = uint8_t(demo::SpanTable[y].leftColour);
        uint8_t c1 = uint8_t(demo::SpanTable[y].rightColour);
        uint16_t step = uint16_t(int16_t(int16_t((c1 - c0) * 256) / n));
        uint16_t colour = uint16_t(c0 * 256 + 127);
        for (int x = left; x <= right; ++x) {
          row[x] = uint8_t(colour >> 8);
          colour = uint16_t(colour + step);
        }
      }
      benchmark::ClobberMemory();
    }
    state.counters["pixels"] = Painted(pixels);
  });
}
BENCHMARK(BM_ShadedSpansLiteralLoop);

// The smooth objects' kind of polygon: 2000 small triangles (rows of 6 pixels
// on average, as in the demo's scenes), through the fill and through the
// straightforward form; the first checks that both give the same frame.
std::vector<std::array<demo::ShadedPoint, 4>> SmallTriangles() {
  std::mt19937 random(1994);
  std::uniform_int_distribution<int> column(10, 309), row(10, 189), offset(-8, 8), shade(0, 63);
  std::vector<std::array<demo::ShadedPoint, 4>> triangles(2000);
  for (auto& t : triangles) {
    int x = column(random), y = row(random);
    for (int k = 0; k < 3; ++k) {
      t[size_t(k)] = {int16_t(x + offset(random)), int16_t(y + offset(random)),
                      uint16_t(64 + shade(random))};
    }
    t[3] = t[0];
  }
  return triangles;
}

void BM_FillShadedSmallTriangles(benchmark::State& state) {
  const auto triangles = SmallTriangles();
  RunInProgram([&](uint8_t* pixels) {
    demo_test::LiteralShadedFill literal;
    std::vector<uint8_t> want(64000, 0);
    for (const auto& t : triangles) {
      demo::FillShadedPolygon(4, t.data());
      literal.Fill(4, t.data(), false, want.data());
    }
    if (std::memcmp(pixels, want.data(), 64000) != 0) state.SkipWithError("frames differ");
    for (auto _ : state) {
      for (const auto& t : triangles) demo::FillShadedPolygon(4, t.data());
      benchmark::ClobberMemory();
    }
    state.counters["pixels"] = Painted(pixels);
  });
}
BENCHMARK(BM_FillShadedSmallTriangles);

void BM_ShadedSmallTrianglesLiteralLoop(benchmark::State& state) {
  const auto triangles = SmallTriangles();
  RunInProgram([&](uint8_t* pixels) {
    demo_test::LiteralShadedFill literal;
    for (auto _ : state) {
      for (const auto& t : triangles) literal.Fill(4, t.data(), false, pixels);
      benchmark::ClobberMemory();
    }
    state.counters["pixels"] = Painted(pixels);
  });
}
BENCHMARK(BM_ShadedSmallTrianglesLiteralLoop);

}  // namespace
