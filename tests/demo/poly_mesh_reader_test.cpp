// The mesh readers: ASC text as the modeller exports it, word by word, and the
// binary smooth mesh, each into its object with slot 0 spare and x mirrored;
// damaged and missing files end the program with its own message.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "demo/poly/asc_mesh_reader.h"
#include "demo/poly/mesh_numbers.h"
#include "demo/poly/smooth_mesh_reader.h"
#include "doslib/far_memory.h"
#include "tests/demo/demo_probe.h"

namespace demo_test {
namespace {

// Binary mode keeps "\r\n" and the 16-bit mesh bytes exactly as given. The stream is a temporary,
// so the file is flushed and closed when the statement ends, before a reader opens it.
void WriteFile(const DemoProbe& probe, const std::string& name, const std::string& bytes) {
  std::ofstream(probe.folder().path() + "/" + name, std::ios::binary) << bytes;
}

// One mesh as exported: name, counts, vertex list, an optional colour, face list.
struct AscMesh {
  std::string name;
  // Written with six decimals, so fractions reach the reader as text and its truncation can be
  // tested.
  std::vector<std::array<double, 3>> vertices;
  // Corner numbers count from 0 within this mesh; the reader turns them into slot numbers of the
  // whole object.
  std::vector<std::array<int, 3>> faces;
  int colour = -1;  // no "Color" line
};

// Joins the meshes into one text. Vertex and face numbers start from 0 again in each mesh, so the
// reader has to add the offset of the meshes before it. With the vertices of a cube read first,
// vertex 0 of the next mesh belongs in slot 9.
std::string Asc(const std::vector<AscMesh>& meshes) {
  std::string text = "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n\r\n";
  // Holds only lines made of numbers, whose length is bounded. The mesh name is appended straight
  // to the string, so its length does not matter here.
  char line[200];
  for (const AscMesh& mesh : meshes) {
    text += "Named object: \"" + mesh.name + "\"\r\n";
    std::snprintf(line, sizeof line, "Tri-mesh, Vertices: %zu     Faces: %zu\r\n",
                  mesh.vertices.size(), mesh.faces.size());
    text += line;
    text += "Vertex list:\r\n";
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
      const auto& v = mesh.vertices[i];
      std::snprintf(line, sizeof line, "Vertex %zu:  X: %.6f     Y: %.6f     Z: %.6f\r\n", i, v[0],
                    v[1], v[2]);
      text += line;
    }
    // Placed after the vertices and before the faces, because a colour has to be read before the
    // faces it applies to. Colour 0 is a real value and gets its line; only a negative one leaves
    // the line out.
    if (mesh.colour >= 0) text += "Color " + std::to_string(mesh.colour) + "\r\n";
    text += "Face list:\r\n";
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
      const auto& f = mesh.faces[i];
      std::snprintf(line, sizeof line, "Face %zu:    A:%d B:%d C:%d AB:1 BC:1 CA:1\r\n", i, f[0],
                    f[1], f[2]);
      text += line;
    }
    text += "Smoothing:  1\r\n\r\n";
  }
  return text;
}

// A cube: 8 vertices, 12 faces; a tetrahedron: 4 and 4.
AscMesh Cube(std::string name = "Cube") {
  // The three bits of the vertex number choose the signs of x, y and z: vertex 5 is binary 101, so
  // x = 10, y = -10, z = 10.
  AscMesh m{std::move(name), {}, {}, -1};
  for (int i = 0; i < 8; ++i)
    m.vertices.push_back({i & 1 ? 10.0 : -10.0, i & 2 ? 10.0 : -10.0, i & 4 ? 10.0 : -10.0});
  m.faces = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
             {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
  return m;
}
// The last vertex has fractional coordinates of both signs, which tells truncation towards zero
// apart from rounding down.
AscMesh Tetrahedron(int colour = -1) {
  return {"Tetra",
          {{0, 0, 20}, {20, 0, -10}, {-20, 10, -10}, {-1.9, 2.5, 0.0}},
          {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}},
          colour};
}

struct Face {
  std::vector<int16_t> corners;  // the face's index entries, closing repeat included
  uint8_t colour;
  friend bool operator==(const Face&, const Face&) = default;
};

// A face holds no corners itself, only the start and length of its run in the object's index
// array. The run is copied out so that it compares by value with an expected list.
std::vector<int16_t> Corners(const demo::FlatObject& o, int f) {
  const demo::FlatFace& face = demo::ObjectFaces(o)[f];
  const int16_t* indices = demo::ObjectIndices(o) + face.first;
  return std::vector<int16_t>(indices, indices + face.count);
}

TEST(PolyAscMesh, MeshesFollowEachOtherInOneObject) {
  DemoProbe probe;
  WriteFile(probe, "two.asc", Asc({Cube(), Tetrahedron(5)}));
  probe.Run([&] {
    demo::FlatObject object{};
    demo::ReadAscMesh(object, "two.asc", 16);
    // The spare slot, 8 cube vertices and 4 of the tetrahedron: 1 + 8 + 4 = 13.
    EXPECT_EQ(object.vertexCount, 13);
    EXPECT_EQ(object.faceCount, 16);
    // Each triangle takes four entries, its three corners and the first one again: (12 + 4) * 4 =
    // 64. Capacity and use agree once every announced face has been read.
    EXPECT_EQ(object.indexCapacity, 64);
    EXPECT_EQ(object.indexUsed, 64);
    struct Slot {
      int slot;
      int16_t x, y, z;
    };
    // x mirrored; -1.9 truncates to -1 and is stored as 1.
    const Slot slots[] = {{0, 0, 0, 0},      {1, 10, -10, -10}, {8, -10, 10, 10}, {9, 0, 0, 20},
                          {10, -20, 0, -10}, {11, 20, 10, -10}, {12, 1, 2, 0}};
    for (const Slot& s : slots) {
      SCOPED_TRACE(testing::Message() << "slot " << s.slot);
      const demo::FlatVertex& v = demo::ObjectVertices(object)[s.slot];
      EXPECT_EQ((std::array<int16_t, 3>{v.x, v.y, v.z}), (std::array<int16_t, 3>{s.x, s.y, s.z}));
    }
    struct Check {
      int face;
      Face expected;
    };
    // The caller's colour until the "Color" word, then its value.
    const Check checks[] = {{0, {{1, 2, 4, 1}, 16}},
                            {11, {{2, 8, 4, 2}, 16}},
                            {12, {{9, 10, 11, 9}, 5}},
                            {15, {{10, 12, 11, 10}, 5}}};
    // Face 12 is the tetrahedron's face 0, after the cube's 12. Its corners 0, 1, 2 become 9, 10,
    // 11: one for the spare slot and eight for the cube's vertices. Face 11 is the cube's last, 1,
    // 7, 3, and becomes 2, 8, 4.
    for (const Check& c : checks) {
      SCOPED_TRACE(testing::Message() << "face " << c.face);
      EXPECT_EQ((Face{Corners(object, c.face), demo::ObjectFaces(object)[c.face].baseColour}),
                c.expected);
    }
    demo::FlatObjectDestroy(object);
  });
}

// Each text describes the same triangle with different words around it, so the checks on counts
// and corners are shared and only the colour and one x coordinate vary.
TEST(PolyAscMesh, WordsActAsKeywordsWhereverTheyStand) {
  struct Case {
    const char* what;
    std::string text;
    int16_t faceColour;  // of face 0
    int16_t vertexX;     // of slot 1
  };
  const std::string mesh =
      "Tri-mesh, Vertices: 3 Faces: 1\r\n"
      "Vertex 0: X: 7.9 Y: 0 Z: 0\r\nVertex 1: X: 0 Y: 1 Z: 0\r\nVertex 2: X: 0 Y: 0 Z: 1\r\n";
  const std::string face = "Face 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\r\n";
  // In the colour case the last value before the face wins, and 200x is read as 200. In the z
  // label case the word "Face" stands where "Z:" would, the 0 after it is z, and the same word
  // then opens the face line with 0: as its number. In the cut case the 25 characters kept are the
  // minus sign, 23 zeros and the 1, so x is -1 and is stored as 1.
  const Case cases[] = {
      {"as exported", mesh + "Face list:\r\n" + face, 3, -7},
      {"a list header of any kind is nothing", mesh + "Vertex list: Face list: Face list:x " + face,
       3, -7},
      {"colour words anywhere, an object name among them",
       "Named object: Colorful 9\r\n" + mesh + "Color: 200x\r\n" + face, 200, -7},
      {"the labels of the counts are not keywords",
       "Tri-mesh, Color: 3 Color: 1\r\n"
       "Vertex 0: X: 7.9 Y: 0 Z: 0\r\nVertex 1: X: 0 Y: 1 Z: 0\r\nVertex 2: X: 0 Y: 0 Z: 1\r\n" +
           face,
       3, -7},
      {"the label of z is looked at again for a face",
       "Tri-mesh, Vertices: 3 Faces: 1\r\n"
       "Vertex 1: X: 0 Y: 1 Z: 0\r\nVertex 2: X: 0 Y: 0 Z: 1\r\n"
       "Vertex 0: X: 7.9 Y: 0 Face 0 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\r\n",
       3, -7},
      {"coordinates are cut to 25 characters, words to 255",
       "Tri-mesh, Vertices: 3 Faces: 1\r\n"
       "Vertex 0: X: -00000000000000000000000123 Y: 0 Z: 0\r\n"
       "Vertex 1: X: 0 Y: 1 Z: 0\r\nVertex 2: X: 0 Y: 0 Z: 1\r\n" +
           std::string(300, 'x') + " " + face,
       3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new probe for each case gives it a folder of its own, so mesh.asc is never left over from
    // the case before.
    DemoProbe probe;
    WriteFile(probe, "mesh.asc", c.text);
    probe.Run([&] {
      demo::FlatObject object{};
      // The 3 passed here is the colour expected wherever the text sets none before the face.
      demo::ReadAscMesh(object, "mesh.asc", 3);
      EXPECT_EQ(object.faceCount, 1);
      EXPECT_EQ(object.indexUsed, 4);
      EXPECT_EQ(demo::ObjectFaces(object)[0].baseColour, c.faceColour);
      EXPECT_EQ(Corners(object, 0), (std::vector<int16_t>{1, 2, 3, 1}));
      EXPECT_EQ(demo::ObjectVertices(object)[1].x, c.vertexX);
      demo::FlatObjectDestroy(object);
    });
  }
}

struct Refusal {
  const char* what;
  std::string text;  // empty: no file at all
  // Looked for as a part of the console output, not as the whole of it.
  const char* message;
};

// Runs the reader once per case and expects the program to end. The exit code is 255 for every
// refusal, so only the message tells one kind from another.
void ExpectRefusals(const std::vector<Refusal>& cases,
                    const std::function<void(const char* name)>& read) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    DemoProbe probe;
    // The reader is given the same name either way; with empty text nothing is written, and that
    // makes the missing file. An existing file of zero bytes therefore cannot be expressed in
    // these tables.
    if (!c.text.empty()) WriteFile(probe, "mesh.dat", c.text);
    int code = probe.RunUntilExit([&] { read("mesh.dat"); });
    EXPECT_EQ(code, 255);
    EXPECT_NE(probe.console.find(c.message), std::string::npos) << probe.console;
  }
}

TEST(PolyAscMesh, DamagedFilesEndTheProgram) {
  // Announces three vertices and one face. The cases combine it with valid lines and one that
  // breaks the counts, or put the parts in the wrong order.
  const std::string header = "Tri-mesh, Vertices: 3 Faces: 1\r\n";
  const std::string vertices =
      "Vertex 0: X: 1 Y: 0 Z: 0\r\nVertex 1: X: 0 Y: 1 Z: 0\r\nVertex 2: X: 0 Y: 0 Z: 1\r\n";
  const std::string face = "Face 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\r\n";
  // The meshes are small and valid, so their number alone is what gets the file refused.
  std::vector<AscMesh> nineteen(19, Tetrahedron());
  // Broken structure gives "Error interno"; counts too large to store give "No hay memoria
  // suficiente", even with no vertex lines after them. 40000 is past the 32767 of a 16-bit count,
  // and 9000 faces need 36000 index entries, also past it. 5000 vertices fit the count but not the
  // array. 3 + 2147483647 overflows 32 bits, so a wrapped sum must not pass for a small one.
  std::vector<Refusal> cases = {
      {"no file", "", "Fichero no encontrado"},
      {"a 19th mesh", Asc(nineteen), "Error interno"},
      {"a vertex beyond the slots", header + vertices + "Vertex 3: X: 0 Y: 0 Z: 0\r\n" + face,
       "Error interno"},
      {"a corner beyond the slots", header + vertices + "Face 0: A:0 B:1 C:3 AB:1 BC:1 CA:1\r\n",
       "Error interno"},
      {"a corner below the slots", header + vertices + "Face 0: A:-1 B:1 C:2 AB:1 BC:1 CA:1\r\n",
       "Error interno"},
      {"a face beyond the face count",
       header + vertices + face + "Face 1: A:0 B:1 C:2 AB:1 BC:1 CA:1\r\n", "Error interno"},
      {"a face given twice", "Tri-mesh, Vertices: 3 Faces: 2\r\n" + vertices + face + face,
       "Error interno"},
      {"a vertex line before the first mesh", vertices + header + face, "Error interno"},
      {"a face line before the first mesh", face + header + vertices, "Error interno"},
      {"a face list cut short", "Tri-mesh, Vertices: 3 Faces: 2\r\n" + vertices + face,
       "Error interno"},
      {"a file that ends inside a vertex line", header + "Vertex 0: X: 1 Y:", "Error interno"},
      {"a file that ends inside the counts", "Tri-mesh, Vertices: 3 Faces:", "Error interno"},
      {"a negative count", "Tri-mesh, Vertices: -3 Faces: 1\r\n", "Error interno"},
      {"a keyword inside an object name swallows the mesh",
       Asc({Tetrahedron()}) + "Named object: FaceShield\r\n" + header + vertices + face,
       "Error interno"},
      {"more vertices than a count holds", "Tri-mesh, Vertices: 40000 Faces: 1\r\n",
       "No hay memoria suficiente"},
      {"more faces than the indices hold", "Tri-mesh, Vertices: 3 Faces: 9000\r\n",
       "No hay memoria suficiente"},
      {"counts that only fit together past 32 bits",
       "Tri-mesh, Vertices: 3 Faces: 1\r\nTri-mesh, Vertices: 2147483647 Faces: 1\r\n",
       "No hay memoria suficiente"},
      {"more vertex records than one array holds", "Tri-mesh, Vertices: 5000 Faces: 1\r\n",
       "No hay memoria suficiente"},
  };
  ExpectRefusals(cases, [](const char* name) {
    // Not destroyed here, since each of these reads is expected to end the program before it
    // returns.
    demo::FlatObject object{};
    demo::ReadAscMesh(object, name, 16);
  });
}

TEST(PolyAscMesh, NumbersConvertAsTheCLibraryDoes) {
  struct Case {
    const char* text;
    // The same text goes through both conversions: the whole number used for counts and indices,
    // and the coordinate, read as a real number and then truncated.
    int32_t integer, coordinate;
  };
  // An exponent counts only for coordinates, so 1e3 gives 1 and 1000. 0x10 stops at the x and inf
  // has no digits, so both give 0, although C99's strtod accepts them. 1e12 does not fit 32 bits
  // and gives INT32_MIN. 16777217 is 2^24 + 1, which a float cannot hold, so the coordinate is
  // 16777216.
  const Case cases[] = {
      {"12", 12, 12},
      {"  -7:", -7, -7},
      {"+3x", 3, 3},
      {"-1.9", -1, -1},
      {"2.5", 2, 2},
      {"-0.99", 0, 0},
      {"1e3", 1, 1000},
      {"x5", 0, 0},
      {"", 0, 0},
      {"0x10", 0, 0},
      {"inf", 0, 0},
      {"70000", 70000, 70000},
      {"1e12", 1, INT32_MIN},
      {"-2147483648", INT32_MIN, INT32_MIN},
      {"16777217.0", 16777217, 16777216},  // single precision
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(demo::DecimalInteger(c.text), c.integer);
    EXPECT_EQ(demo::TruncatedCoordinate(c.text), c.coordinate);
  }
}

// Packs each value as two bytes, low byte first, negative ones in two's complement: 256 becomes 00
// 01 and -5 becomes FB FF.
std::string Le16(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) {
    bytes += char(v & 0xFF);
    bytes += char(v >> 8 & 0xFF);
  }
  return bytes;
}

// The file holds the vertex and face counts, six words per vertex (position, then normal), and
// four per face: the colour, then three corners counted from 0. Here that is 2 + 3 * 6 + 4 words,
// and the reader stops after them.
TEST(PolySmoothMesh, VerticesNormalsAndFacesLandInTheirSlots) {
  DemoProbe probe;
  WriteFile(probe, "mesh.dat",
            Le16({3, 1, 10, 20, 30, 256, 0, 0, -5, 6, -7, 0, -256, 0, 0, 0, 0, 0, 0, 256}) +
                Le16({7, 0, 1, 2}) + "trailing bytes are ignored");
  probe.Run([&] {
    demo::SmoothObject object{};
    demo::ReadSmoothMesh(object, "mesh.dat");
    // Three vertices from the file and the spare slot before them.
    EXPECT_EQ(object.vertexCount, 4);
    EXPECT_EQ(object.faceCount, 1);
    EXPECT_EQ(object.indexCapacity, 4);
    EXPECT_EQ(object.indexUsed, 4);
    const demo::SmoothVertex* v = demo::ObjectVertices(object);
    using Six = std::array<int16_t, 6>;
    auto six = [](const demo::SmoothVertex& s) { return Six{s.x, s.y, s.z, s.nx, s.ny, s.nz}; };
    EXPECT_EQ(six(v[0]).at(0), 0);
    // x mirrored, the normal as stored.
    EXPECT_EQ(six(v[1]), (Six{-10, 20, 30, 256, 0, 0}));
    EXPECT_EQ(six(v[2]), (Six{5, 6, -7, 0, -256, 0}));
    EXPECT_EQ(six(v[3]), (Six{0, 0, 0, 0, 0, 256}));
    const demo::SmoothFace& face = demo::ObjectFaces(object)[0];
    EXPECT_EQ(face.colour, 7);
    EXPECT_EQ(face.count, 4);
    const int16_t* indices = demo::ObjectIndices(object) + face.first;
    // Corners 0, 1, 2 move up by one past the spare slot, and the first is repeated to close the
    // outline.
    EXPECT_EQ((std::vector<int16_t>(indices, indices + 4)), (std::vector<int16_t>{1, 2, 3, 1}));
    demo::SmoothObjectDestroy(object);
  });
}

TEST(PolySmoothMesh, DamagedFilesEndTheProgram) {
  // One complete record of six words, so that the cases after it fail at a later point in the
  // file.
  const std::string vertex = Le16({1, 2, 3, 0, 0, 256});
  // The short files stop inside a value or a record: three of the four count bytes, two of a
  // vertex's six words, three of a face's four. With one vertex only corner 0 is valid. Corner -1
  // would become slot 0, which exists but is the spare one, so a check against the array's bounds
  // alone would miss it. 9000 faces need 36000 index entries, more than a 16-bit count holds.
  const std::vector<Refusal> cases = {
      {"no file", "", "Fichero no encontrado"},
      {"counts cut short", Le16({1}) + "\x01", "Error interno"},
      {"a vertex record cut short", Le16({2, 0}) + vertex + Le16({1, 2}), "Error interno"},
      {"a face record cut short", Le16({1, 1}) + vertex + Le16({7, 0, 0}), "Error interno"},
      {"a corner beyond the vertices", Le16({1, 1}) + vertex + Le16({7, 0, 0, 1}), "Error interno"},
      {"a corner below the vertices", Le16({1, 1}) + vertex + Le16({7, 0, -1, 0}), "Error interno"},
      {"a negative count", Le16({-1, 0}), "Error interno"},
      {"more vertices than the object holds", Le16({5000, 0}), "No hay memoria suficiente"},
      {"more faces than the indices hold", Le16({1, 9000}), "No hay memoria suficiente"},
  };
  ExpectRefusals(cases, [](const char* name) {
    demo::SmoothObject object{};
    demo::ReadSmoothMesh(object, name);
  });
}

}  // namespace
}  // namespace demo_test
