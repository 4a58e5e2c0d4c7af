/*
 * Reads the mesh files back with readers that follow the demo's rules and checks what the demo
 * would end up with. ReadAsc handles the text format with several objects, ReadSmoothFile the
 * binary one with a normal per vertex. Small hand-made meshes test the writers and their limits
 * first; the meshes of the data set are then checked for size, colours, facing and shading.
 * Mirroring is the thing to watch: ReadAsc negates x as it loads, while ReadSmoothFile returns
 * positions as stored, with normals that are already mirrored.
 */
#include "tools/mkdata/mesh_writers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "tests/mkdata/data_set_fixture.h"

namespace mkdata {
namespace {

// The corners index ReadMesh::vertices across all the objects, counting from 1 because slot 0 is
// spare.
struct ReadFace {
  int a, b, c, colour;
};
struct ReadMesh {
  std::vector<std::array<int, 3>> vertices;  // slot 0 spare, x mirrored
  std::vector<ReadFace> faces;
  int meshes = 0;
};

bool Begins(const std::string& word, const char* keyword) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  return word.rfind(keyword, 0) == 0;
}

// Reads ASC text word by word with the demo's keyword rules (two passes).
ReadMesh ReadAsc(const Bytes& file, int colour) {
  const std::string text(file.begin(), file.end());
  std::vector<int> vertex_base, face_base;
  int vertices = 0, faces = 0;
  {
    // The first pass only adds up the counts, giving each object the number of vertices and faces
    // before it. Objects of 3 and 4 vertices get vertex bases 0 and 3.
    std::istringstream in(text);
    std::string word, label1, label2;
    int n = 0, m = 0;
    while (in >> word) {
      if (!Begins(word, "Tri-mesh,")) continue;
      in >> label1 >> n >> label2 >> m;
      vertex_base.push_back(vertices);
      face_base.push_back(faces);
      vertices += n;
      faces += m;
    }
  }
  ReadMesh mesh;
  mesh.meshes = static_cast<int>(vertex_base.size());
  mesh.vertices.assign(static_cast<size_t>(vertices + 1), {0, 0, 0});
  // Faces start at -1, so one that the text never fills in fails the corner checks instead of
  // passing as a face on slot 0.
  mesh.faces.assign(static_cast<size_t>(faces), {-1, -1, -1, -1});
  std::istringstream in(text);
  std::string word, label1, label2;
  int current = -1, n = 0, m = 0;
  // Cuts towards zero and then keeps the low 16 bits: "40.6" would give 40, and a value beyond
  // 32767 would wrap.
  auto truncate = [](const std::string& t) {
    return static_cast<int>(
        static_cast<int16_t>(static_cast<int32_t>(std::strtof(t.c_str(), nullptr))));
  };
  while (in >> word) {
    EXPECT_LE(word.size(), 255u);
    if (Begins(word, "Tri-mesh,")) {
      in >> label1 >> n >> label2 >> m;
      ++current;
    } else if (Begins(word, "Color")) {
      in >> colour;
    } else if (Begins(word, "Vertex")) {
      std::string w, t[6];
      in >> w;
      // "Vertex list:" is a heading, not a vertex, and has no values to read after it.
      if (Begins(w, "list:")) continue;
      for (std::string& token : t) in >> token;
      // The number loses its colon, then moves past the earlier objects and the spare slot: vertex
      // 3 of an object with base 3 goes to slot 3 + 3 + 1 = 7.
      const int slot = std::atoi(w.substr(0, w.size() - 1).c_str()) +
                       vertex_base.at(static_cast<size_t>(current)) + 1;
      // Labels and values alternate, so the coordinates are tokens 1, 3 and 5.
      mesh.vertices.at(static_cast<size_t>(slot)) = {-truncate(t[1]), truncate(t[3]),
                                                     truncate(t[5])};
      EXPECT_FALSE(Begins(t[4], "Face"));
      for (int k : {1, 3, 5}) EXPECT_LE(t[k].size(), 25u) << "value token too long for the reader";
    } else if (Begins(word, "Face")) {
      std::string w, t[6];
      in >> w;
      if (Begins(w, "list:")) continue;
      for (std::string& token : t) in >> token;
      for (int k : {0, 1, 2}) EXPECT_LE(t[k].size(), 25u) << "corner token too long for the reader";
      const int vb = vertex_base.at(static_cast<size_t>(current)) + 1;
      const int f =
          std::atoi(w.substr(0, w.size() - 1).c_str()) + face_base.at(static_cast<size_t>(current));
      // Corner tokens carry a two-character label before the number. The face takes the colour in
      // force at this point: the last one read, or the caller's if there was none.
      mesh.faces.at(static_cast<size_t>(f)) = {std::atoi(t[0].c_str() + 2) + vb,
                                               std::atoi(t[1].c_str() + 2) + vb,
                                               std::atoi(t[2].c_str() + 2) + vb, colour & 0xFF};
    }
  }
  return mesh;
}

TEST(AscWriter, RoundTripsSeveralObjectsWithTheirColours) {
  FlatMesh first{"First", 33, {{-1.9, 2.5, 0}, {10, 20, 30}, {-7, 8, -9}}, {{0, 1, 2}}};
  FlatMesh second{
      "Second", 84, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {40.6, -40.6, 0}}, {{0, 1, 2}, {1, 2, 3}}};
  const ReadMesh read = ReadAsc(WriteAscMeshes({first, second}), 16);
  EXPECT_EQ(read.meshes, 2);
  // Three and four vertices, plus the spare slot.
  ASSERT_EQ(read.vertices.size(), 8u);
  // Whole numbers are written, so the reader's truncation cannot lose a unit.
  EXPECT_EQ(read.vertices[1], (std::array<int, 3>{2, 3, 0}));
  // 40.6 is rounded to 41 by the writer and mirrored to -41 by the reader.
  EXPECT_EQ(read.vertices[7], (std::array<int, 3>{-41, -41, 0}));
  ASSERT_EQ(read.faces.size(), 3u);
  EXPECT_EQ(read.faces[0].a, 1);
  EXPECT_EQ(read.faces[0].colour, 33);
  // The second object's face {1, 2, 3} follows one earlier face, so it is face 2, and its corners
  // move up by 3 + 1 to 5, 6 and 7.
  EXPECT_EQ(read.faces[2].a, 5);
  EXPECT_EQ(read.faces[2].c, 7);
  EXPECT_EQ(read.faces[2].colour, 84);
}

TEST(AscWriter, RefusesWhatTheReaderCannotTake) {
  // The only vertex is number 0, so corner 1 points past the end.
  FlatMesh bad_corner{"Bad", 16, {{0, 0, 0}}, {{0, 0, 1}}};
  EXPECT_THROW(WriteAscMeshes({bad_corner}), std::invalid_argument);
  // 40000 does not fit the signed 16 bits the reader keeps.
  FlatMesh far_away{"Far", 16, {{40000, 0, 0}}, {}};
  EXPECT_THROW(WriteAscMeshes({far_away}), std::invalid_argument);
  // A name with a space would put "Face" where the reader takes it for a face line.
  for (const char* name : {"", "My Face", "Tab\tName", "quote\"d"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(WriteAscMeshes({FlatMesh{name, 16, {}, {}}}), std::invalid_argument);
  }
  EXPECT_THROW(WriteAscMeshes(std::vector<FlatMesh>(19, FlatMesh{"M", 16, {}, {}})),
               std::invalid_argument);
}

// A vertex record is a position and then a normal; a face record is a colour and then three
// corners counted from 0. The size is where reading stopped, so comparing it with the file's
// length reveals trailing bytes.
struct ReadSmooth {
  int vertices = 0, faces = 0;
  std::vector<std::array<int, 6>> records;
  std::vector<std::array<int, 4>> face_records;
  size_t size = 0;
};

// The file is two counts, then 12 bytes per vertex and 8 per face, so 3 vertices and 1 face take 4
// + 36 + 8 = 48 bytes. A file shorter than its counts promise throws from at().
ReadSmooth ReadSmoothFile(const Bytes& file) {
  auto value = [&](size_t at) {
    // Values are stored low byte first, and the 16-bit cast brings back the sign: the bytes 02 FF
    // read as -254.
    return static_cast<int>(static_cast<int16_t>(file.at(at) | file.at(at + 1) << 8));
  };
  ReadSmooth mesh;
  mesh.vertices = value(0);
  mesh.faces = value(2);
  size_t at = 4;
  for (int i = 0; i < mesh.vertices; ++i, at += 12) {
    mesh.records.push_back(
        {value(at), value(at + 2), value(at + 4), value(at + 6), value(at + 8), value(at + 10)});
  }
  for (int j = 0; j < mesh.faces; ++j, at += 8) {
    mesh.face_records.push_back({value(at), value(at + 2), value(at + 4), value(at + 6)});
  }
  mesh.size = at;
  return mesh;
}

TEST(SmoothMeshWriter, RoundTripsWithTheirNormalsInTheMirroredFrame) {
  SmoothMesh mesh;
  mesh.positions = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
  mesh.normals = {{1, 0, 0}, {0, 2, 0}, {0.6, 0, 0.8}};
  mesh.faces = {{0, 1, 2}};
  mesh.colours = {7};
  const Bytes file = WriteSmoothMesh(mesh);
  const ReadSmooth read = ReadSmoothFile(file);
  EXPECT_EQ(read.size, file.size());
  EXPECT_EQ(read.vertices, 3);
  EXPECT_EQ(read.faces, 1);
  EXPECT_EQ(read.records[0], (std::array<int, 6>{10, 0, 0, -254, 0, 0}));
  EXPECT_EQ(read.records[1], (std::array<int, 6>{0, 10, 0, 0, 254, 0}));
  // Normals are scaled to length 254 and their x is negated: 0.6 * 254 = 152.4 gives -152 and 0.8
  // * 254 = 203.2 gives 203. The position's x keeps its sign in the file.
  EXPECT_EQ(read.records[2], (std::array<int, 6>{0, 0, 10, -152, 0, 203}));
  EXPECT_EQ(read.face_records[0], (std::array<int, 4>{7, 0, 1, 2}));
}

TEST(SmoothMeshWriter, RefusesMoreVerticesThanTheObjectHasSlots) {
  SmoothMesh mesh;
  mesh.positions.assign(2977, {});
  mesh.normals.assign(2977, {0, 0, 1});
  EXPECT_THROW(WriteSmoothMesh(mesh), std::invalid_argument);
  // One vertex fewer, 2976, is the most that is accepted.
  mesh.positions.pop_back();
  mesh.normals.pop_back();
  EXPECT_NO_THROW(WriteSmoothMesh(mesh));
  // With 2976 vertices the last index is 2975, so this corner is one too far.
  mesh.faces = {{0, 1, 2976}};
  mesh.colours = {1};
  EXPECT_THROW(WriteSmoothMesh(mesh), std::invalid_argument);
}

// The demo's facing test at both angles 0: stored (mirrored) x runs right, z up.
bool FacesViewer(const std::array<int, 3>& p0, const std::array<int, 3>& p1,
                 const std::array<int, 3>& p2) {
  auto column = [](const std::array<int, 3>& v) { return v[0]; };
  auto row = [](const std::array<int, 3>& v) { return -v[2]; };
  const long p = long{column(p0) - column(p1)} * (row(p2) - row(p1));
  const long q = long{row(p0) - row(p1)} * (column(p2) - column(p1));
  // Tells the winding on the screen. For (0,0,0), (10,0,0), (0,0,10) the columns are 0, 10, 0 and
  // the rows 0, 0, -10, so p = 100 and q = 0 and the face is seen. Corners in one line give p == q
  // and count as not seen.
  return p > q;
}

// A face whose stored normal points at the viewer (+y) must pass the facing
// test, one pointing away must fail it; edge-on faces tell nothing.
void ExpectFacesPointOutward(const std::vector<std::array<int, 3>>& slots,
                             const std::array<int, 3>& corners,
                             const std::array<double, 3>& outward) {
  const auto& a = slots[static_cast<size_t>(corners[0])];
  const auto& b = slots[static_cast<size_t>(corners[1])];
  const auto& c = slots[static_cast<size_t>(corners[2])];
  const double length =
      std::sqrt(outward[0] * outward[0] + outward[1] * outward[1] + outward[2] * outward[2]);
  // Rounding to whole units can tip a nearly edge-on face either way, so a normal with less than
  // 0.3 of its length along y is not judged, nor is one of length zero.
  if (length == 0 || std::abs(outward[1]) < 0.3 * length) return;
  EXPECT_EQ(FacesViewer(a, b, c), outward[1] > 0);
}

TEST(Meshes, FlyingObjectsAreSizedAndFacedForTheirScene) {
  for (const char* name : {"t06.dat", "t07.dat", "t08.dat", "t09.dat"}) {
    SCOPED_TRACE(name);
    const ReadMesh mesh = ReadAsc(DataFile(name), 16);
    EXPECT_GE(mesh.meshes, 2);
    EXPECT_LE(mesh.meshes, 18);
    EXPECT_LT(mesh.faces.size(), 1000u);
    double radius = 0;
    // The distance is taken from the origin, not from the middle of the mesh; the spare slot adds
    // 0 and changes nothing.
    for (const auto& v : mesh.vertices) radius = std::max(radius, std::hypot(v[0], v[1], v[2]));
    EXPECT_GE(radius, 40);
    EXPECT_LE(radius, 85);
    std::array<double, 3> centre{};
    for (size_t i = 1; i < mesh.vertices.size(); ++i) {
      for (int k = 0; k < 3; ++k)
        centre[static_cast<size_t>(k)] += mesh.vertices[i][static_cast<size_t>(k)];
    }
    for (const ReadFace& f : mesh.faces) {
      ASSERT_GE(f.a, 1);
      ASSERT_LT(static_cast<size_t>(std::max({f.a, f.b, f.c})), mesh.vertices.size());
      EXPECT_TRUE(f.colour == 16 || f.colour == 33 || f.colour == 50 || f.colour == 67 ||
                  f.colour == 84);
      // The normal as the demo computes it (e2 x e1 over stored coordinates).
      const auto& A = mesh.vertices[static_cast<size_t>(f.a)];
      const auto& B = mesh.vertices[static_cast<size_t>(f.b)];
      const auto& C = mesh.vertices[static_cast<size_t>(f.c)];
      const double e1[3] = {double(B[0] - A[0]), double(B[1] - A[1]), double(B[2] - A[2])};
      const double e2[3] = {double(C[0] - A[0]), double(C[1] - A[1]), double(C[2] - A[2])};
      // With x mirrored the order e2 x e1 gives the outward side: e1 = (10,0,0) and e2 = (0,0,10)
      // give y = 100, towards the viewer, which agrees with FacesViewer for the same corners.
      const std::array<double, 3> n = {e1[2] * e2[1] - e1[1] * e2[2], e1[0] * e2[2] - e2[0] * e1[2],
                                       e2[0] * e1[1] - e1[0] * e2[1]};
      ExpectFacesPointOutward(mesh.vertices, {f.a, f.b, f.c}, n);
    }
  }
}

TEST(Meshes, SmoothObjectsFitTheirSceneAndTheirNormalsFollowTheSurface) {
  struct Expected {
    const char* name;
    int max_faces;
    double radius;
    std::vector<int> colours;
  };
  // Fewer faces than the DepthList the timeline allocates around each run
  // (2000, 3000), so no pose can enter more than it holds; radii as large as
  // the scripts need to keep the objects on the screen (tests/demo/
  // objects_in_sight_test.cpp watches them).
  const Expected expected[] = {{"t12.dat", 1999, 300, {32, 64, 96, 128}},
                               {"t20.dat", 2999, 285, {64}}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const ReadSmooth mesh = ReadSmoothFile(DataFile(e.name));
    EXPECT_EQ(mesh.size, DataFile(e.name).size());
    EXPECT_LE(mesh.faces, e.max_faces);
    // The spare slot counts too, so this is the same limit of 2976 vertices that the writer
    // enforces.
    EXPECT_LT(mesh.vertices + 1, 2978);
    double radius = 0;
    std::vector<std::array<int, 3>> slots{{0, 0, 0}};
    for (const auto& r : mesh.records) {
      radius = std::max(radius, std::hypot(r[0], r[1], r[2]));
      // Rounding three components by up to half a unit each can shift the length by nearly 0.9.
      EXPECT_NEAR(std::hypot(r[3], r[4], r[5]), kNormalLength, 1.5);
      // Positions are mirrored here, since the reader left them as stored; the normals must not be
      // mirrored a second time.
      slots.push_back({-r[0], r[1], r[2]});
    }
    EXPECT_GT(radius, 0.75 * e.radius);
    EXPECT_LT(radius, 1.15 * e.radius);
    std::set<int> colours;
    for (const auto& f : mesh.face_records) {
      colours.insert(f[0]);
      const std::array<int, 3> corners{f[1] + 1, f[2] + 1, f[3] + 1};
      // The file's normals are already in the mirrored frame, like the slots.
      std::array<double, 3> outward{};
      // The sum of the three vertex normals stands for the face's own direction. Corners were
      // raised by one for the slots, so the records need that one taken off again.
      for (int c : corners) {
        for (int k = 0; k < 3; ++k)
          outward[static_cast<size_t>(k)] +=
              mesh.records[static_cast<size_t>(c - 1)][static_cast<size_t>(3 + k)];
      }
      ExpectFacesPointOutward(slots, corners, outward);
    }
    // Comparing whole sets catches both a stray colour and an expected one that no face uses.
    EXPECT_EQ(colours, std::set<int>(e.colours.begin(), e.colours.end()));
  }
}

// The animated-object scenes light a vertex of face colour b with b + shade,
// shade = |u| from the rotated normal as the demo computes it; the ramp of each
// base holds ShadeCount + 1 entries, so no pose may give more than ShadeCount.
TEST(Meshes, SmoothShadesStayWithinTheirRampAtEveryPose) {
  const Bytes& trig = DataFile("t18.dat");
  // Entries are signed 16-bit values, low byte first: 512 cosines and then 512 sines, so the sine
  // of angle 0 is at byte 1024.
  auto entry = [&](size_t i) {
    return static_cast<int32_t>(static_cast<int16_t>(trig.at(2 * i) | trig.at(2 * i + 1) << 8));
  };
  std::vector<int32_t> cosine(512), sine(512);
  for (size_t a = 0; a < 512; ++a) {
    cosine[a] = entry(a);
    sine[a] = entry(512 + a);
  }
  const std::pair<const char*, int32_t> meshes[] = {{"t12.dat", 31}, {"t20.dat", 128}};
  for (auto [name, shade_count] : meshes) {
    SCOPED_TRACE(name);
    const ReadSmooth mesh = ReadSmoothFile(DataFile(name));
    int32_t brightest = 0;
    for (size_t a1 = 0; a1 < 512; ++a1) {
      for (size_t a2 = 0; a2 < 512; ++a2) {
        const int32_t s2 = sine[a2], m3 = sine[a1] * cosine[a2], m4 = cosine[a1] * cosine[a2];
        for (const auto& r : mesh.records) {
          // m3 and m4 are products of two table values, so their terms are shifted down by 8
          // before they join the z term, which has only one.
          const int32_t depth = ((r[3] * m3) >> 8) - ((r[4] * m4) >> 8) - r[5] * s2;
          // The shifts round down, also below zero, and that decides the edge: for a count of 128,
          // a depth of -65024 gives 127 but -65025 gives 128. For 31, a depth of -65536 gives 256
          // * 31 >> 8 = 31.
          const int32_t u = shade_count == 128 ? -(depth >> 9) : (-(depth >> 8) * shade_count) >> 8;
          brightest = std::max(brightest, std::abs(u));
        }
      }
    }
    // Equality also demands that some pose reaches the top of the ramp, so normals that are too
    // short fail as well.
    EXPECT_EQ(brightest, shade_count);
  }
}

}  // namespace
}  // namespace mkdata
