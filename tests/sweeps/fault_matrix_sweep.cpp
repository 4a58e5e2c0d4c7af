// The fault matrix: every data file and every file of the distribution missing,
// empty, cut to half, replaced by seeded random bytes of its size, and with its
// header damaged, each with the end the system gives it. Data files are
// damaged twice over: as loose files under the demo program alone (where they
// can also be missing, empty or short), and inside TOVEK.DAT under the whole
// distribution (where the directory fixes their sizes, so only their bytes can
// change). Every run is bounded in machine time and in host time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "demo/timeline/demo_main.h"
#include "host/time_limit.h"
#include "tests/demo/demo_probe.h"
#include "tests/demo/song_stand_in.h"
#include "tests/machine/dos/memory_chain.h"
#include "tests/sweeps/whole_runs.h"

namespace tovek::sweep {
namespace {

namespace fs = std::filesystem;

enum class Damage { kMissing, kEmpty, kHalf, kRandom, kHeader };
constexpr Damage kDamages[] = {Damage::kMissing, Damage::kEmpty, Damage::kHalf, Damage::kRandom,
                               Damage::kHeader};
const char* DamageName(Damage d) {
  static const char* const kNames[] = {"Missing", "Empty", "Half", "Random", "Header"};
  return kNames[int(d)];
}

// How the demo program ends: it plays to its end, or ends with one of its
// three messages.
const std::string kCompletes = "";
const std::string kNoMemory = "No hay memoria suficiente";
const std::string kInternal = "Error interno";
const std::string kNotFound = "Fichero no encontrado";

enum class Reader { kPicture, kTrig, kShade, kAscMesh, kSmoothMesh };

Reader ReaderOf(int index) {
  if (index == 18) return Reader::kTrig;
  if (index == 22) return Reader::kShade;
  if (index >= 6 && index <= 9) return Reader::kAscMesh;
  if (index == 12 || index == 20) return Reader::kSmoothMesh;
  return Reader::kPicture;
}

std::string DataName(int index) {
  return (index < 10 ? "t0" : "t") + std::to_string(index) + ".dat";
}

// The header damaged the way that matters to each reader: a picture of 4 bits
// per pixel; a text mesh whose "Tri-mesh," word is misspelt, so its vertex
// lines come before any mesh; a binary mesh with a vertex count of -1; a table
// (which has no header) with its first two bytes inverted.
std::string WithDamagedHeader(std::string bytes, Reader reader) {
  switch (reader) {
    case Reader::kPicture:
      bytes[3] = 4;
      break;
    case Reader::kAscMesh: {
      size_t at = bytes.find("Tri-mesh,");
      if (at != std::string::npos) bytes[at + 6] = 'x';
      break;
    }
    case Reader::kSmoothMesh:
      bytes[0] = bytes[1] = char(0xFF);
      break;
    default:
      bytes[0] = char(~bytes[0]);
      bytes[1] = char(~bytes[1]);
  }
  return bytes;
}

std::string RandomBytesFor(int index, Damage damage, size_t n) {
  return SeededBytes(n, uint32_t(index * 8 + int(damage)));
}

// The ends the demo program may have with file `index` damaged so. Pictures:
// any failure of the reader is "Fichero no encontrado". The trig table: only a
// missing one ends the program; a short one leaves zeros. The shade table: a
// missing one is an internal error, a short one counts as 255s. Meshes: a
// missing file is "Fichero no encontrado"; a file cut short, vertex or face
// lines before any mesh, negative counts and corners outside the object are
// refused as internal errors; counts too large to hold are "No hay memoria
// suficiente"; a text without a single keyword is a mesh of no faces.
std::set<std::string> DemoEnds(int index, Damage damage, const std::string& bytes) {
  if (damage == Damage::kMissing)
    return {ReaderOf(index) == Reader::kShade ? kInternal : kNotFound};
  switch (ReaderOf(index)) {
    case Reader::kPicture:
      // Random bytes that happen to say 8 bits and one plane decode as a picture.
      if (damage == Damage::kRandom && uint8_t(bytes[3]) == 8 && bytes[65] == 1)
        return {kNotFound, kCompletes};
      return {kNotFound};
    case Reader::kTrig:
    case Reader::kShade:
      return {kCompletes};
    case Reader::kAscMesh:
      if (damage == Damage::kEmpty) return {kCompletes};
      if (damage == Damage::kRandom) return {kCompletes, kInternal};
      return {kInternal};
    case Reader::kSmoothMesh:
      if (damage == Damage::kRandom) return {kInternal, kNoMemory};
      return {kInternal};
  }
  return {};
}

// --- the data files as loose files under the demo program alone ---

struct DataCase {
  int index;
  Damage damage;
};

class FaultMatrixLooseFile : public ::testing::TestWithParam<DataCase> {};

TEST_P(FaultMatrixLooseFile, EndsAsItsReaderSays) {
  const auto [index, damage] = GetParam();
  const std::string name = DataName(index);
  const fs::path data = fs::path(TOVEK_BINARY_DIR) / "data";
  ASSERT_TRUE(fs::exists(data / name)) << "no data build in " << data;

  TimeLimit limit(Nanos(kMachineBoundSeconds) * 1'000'000'000);
  demo_test::DemoProbe probe({}, &limit);
  const fs::path drive = probe.folder().path();
  for (int i = 0; i < 24; ++i) fs::copy_file(data / DataName(i), drive / DataName(i));
  std::string bytes = DataFile(name);
  switch (damage) {
    case Damage::kMissing:
      fs::remove(drive / name);
      break;
    case Damage::kEmpty:
      bytes.clear();
      break;
    case Damage::kHalf:
      bytes.resize(bytes.size() / 2);
      break;
    case Damage::kRandom:
      bytes = RandomBytesFor(index, damage, bytes.size());
      break;
    case Damage::kHeader:
      bytes = WithDamagedHeader(bytes, ReaderOf(index));
      break;
  }
  if (damage != Damage::kMissing) probe.folder().Write(name, bytes);

  demo_test::SongStandIn song;
  const auto start = std::chrono::steady_clock::now();
  int code = -1;
  try {
    code = probe.RunUntilExit([&] {
      probe.recorder().record = false;
      song.Install(probe.machine());
      demo::DemoProgram();
    });
  } catch (const PowerOff&) {
    FAIL() << "still running after " << kMachineBoundSeconds << " s of machine time";
  }
  const double hostSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(hostSeconds, kHostBoundSeconds);

  std::string message = probe.console;
  if (message.size() >= 2 && message.substr(message.size() - 2) == "\r\n")
    message.resize(message.size() - 2);
  EXPECT_EQ(code, message.empty() ? 0 : 255) << message;
  const std::set<std::string> ends = DemoEnds(index, damage, bytes);
  EXPECT_TRUE(ends.count(message)) << "ended with \"" << message << "\"";
  std::string why;
  EXPECT_TRUE(dos_test::HeldParagraphs(probe.machine(), &why)) << "memory chain: " << why;
}

std::vector<DataCase> AllDataCases() {
  std::vector<DataCase> cases;
  for (int i = 0; i < 24; ++i)
    for (Damage d : kDamages) cases.push_back({i, d});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryDataFile, FaultMatrixLooseFile, ::testing::ValuesIn(AllDataCases()),
                         [](const auto& param) {
                           return "t" + std::to_string(param.param.index) +
                                  DamageName(param.param.damage);
                         });

// --- the whole distribution, data files damaged inside the archive ---

// Where each data file lies in TOVEK.DAT: back to back in order.
std::pair<size_t, size_t> ArchivePlace(int index) {
  size_t offset = 0;
  for (int i = 0; i < index; ++i) offset += DataFile(DataName(i)).size();
  return {offset, DataFile(DataName(index)).size()};
}

class FaultMatrixArchivedFile : public ::testing::TestWithParam<DataCase> {};

TEST_P(FaultMatrixArchivedFile, EndsTheDemoAsItsReaderSaysAndTheLauncherWithItsScreen) {
  const auto [index, damage] = GetParam();
  DistCopy dist;
  std::string archive = dist.Read("TOVEK.DAT");
  const auto [offset, size] = ArchivePlace(index);
  ASSERT_EQ(archive.substr(offset, size), DataFile(DataName(index)));
  const std::string bytes = damage == Damage::kRandom
                                ? RandomBytesFor(index, damage, size)
                                : WithDamagedHeader(archive.substr(offset, size), ReaderOf(index));
  archive.replace(offset, size, bytes);
  dist.Write("TOVEK.DAT", archive);

  const RunEnd end = RunWhole(dist);
  EXPECT_FALSE(end.killedAtBound);
  EXPECT_EQ(end.status, 0) << end.err;
  EXPECT_TRUE(end.endScreen);
  EXPECT_TRUE(DemoEnds(index, damage, bytes).count(end.demoMessage)) << end.err;
}

std::vector<DataCase> ArchivedCases() {
  std::vector<DataCase> cases;
  for (int i = 0; i < 24; ++i)
    for (Damage d : {Damage::kRandom, Damage::kHeader}) cases.push_back({i, d});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryDataFile, FaultMatrixArchivedFile,
                         ::testing::ValuesIn(ArchivedCases()), [](const auto& param) {
                           return "t" + std::to_string(param.param.index) +
                                  DamageName(param.param.damage);
                         });

// --- the files of the distribution ---

struct DistCase {
  const char* file;
  Damage damage;
};

class FaultMatrixDistFile : public ::testing::TestWithParam<DistCase> {};

TEST_P(FaultMatrixDistFile, EndsAsItsPartOfTheRunSays) {
  const auto [file, damage] = GetParam();
  const std::string name = file;
  DistCopy dist;
  std::string bytes = dist.Read(name);
  const bool driver = name.ends_with(".DRV");
  switch (damage) {
    case Damage::kMissing:
      dist.Remove(name);
      break;
    case Damage::kEmpty:
      dist.Write(name, "");
      break;
    case Damage::kHalf:
      dist.Write(name, bytes.substr(0, bytes.size() / 2));
      break;
    case Damage::kRandom:
      dist.Write(name, SeededBytes(bytes.size(), uint32_t(name.size() * 31 + name[6])));
      break;
    case Damage::kHeader:
      // A module's or picture's first bytes; a driver's entry of MusicInit.
      for (size_t i = driver ? 4 : 0; i < (driver ? 8u : 4u); ++i) bytes[i] = char(0xFF);
      dist.Write(name, bytes);
      break;
  }
  const RunEnd end = RunWhole(dist, name == "SB.DRV" ? std::vector<std::string>{"--sound", "sb"}
                                                     : std::vector<std::string>{});
  EXPECT_FALSE(end.killedAtBound);

  if (name == "TOVEK.EXE") {
    // The program the user starts is not there or not a program module.
    EXPECT_EQ(end.status, 127);
    EXPECT_NE(end.err.find("cannot start TOVEK.EXE"), std::string::npos) << end.err;
    return;
  }
  if (name == "TOVEK.OVL") {
    // The demo program cannot be started: the launcher still ends with its
    // screen and 0, and the host says why.
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_TRUE(end.endScreen);
    EXPECT_NE(end.err.find("TOVEK.OVL could not be started"), std::string::npos) << end.err;
    return;
  }
  if (driver) {
    if (damage == Damage::kMissing) {
      EXPECT_EQ(end.status, 2) << end.err;
      EXPECT_NE(end.out.find("There is a problem loading " + name), std::string::npos) << end.out;
      return;
    }
    // Any file loads; a damaged entry table is found when it is called: a
    // machine fault, the run's own status for it.
    EXPECT_EQ(end.status, 70) << end.err;
    EXPECT_NE(end.err.find("machine fault"), std::string::npos) << end.err;
    return;
  }
  if (name == "TOVEK.DAT") {
    if (damage == Damage::kMissing) {
      EXPECT_EQ(end.status, 3) << end.err;
      EXPECT_NE(end.out.find("severe problem trying to open TOVEK.DAT"), std::string::npos)
          << end.out;
      EXPECT_FALSE(end.endScreen);
      return;
    }
    // Pictures that cannot be read.
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_TRUE(end.endScreen);
    EXPECT_EQ(end.demoMessage, kNotFound) << end.err;
    return;
  }
  // The music module: one that does not load is a silent song and the demo
  // plays through.
  EXPECT_EQ(end.status, 0) << end.err;
  EXPECT_TRUE(end.endScreen);
  EXPECT_EQ(end.demoMessage, kCompletes) << end.err;
  if (damage == Damage::kMissing || damage == Damage::kEmpty) {
    EXPECT_NE(end.err.find("the music is silent"), std::string::npos) << end.err;
  }
}

std::vector<DistCase> DistCases() {
  std::vector<DistCase> cases;
  for (const char* f : {"TOVEK.EXE", "TOVEK.OVL", "GUS.DRV", "SB.DRV", "TOVEK.MOD", "TOVEK.DAT"})
    for (Damage d : kDamages) cases.push_back({f, d});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFile, FaultMatrixDistFile, ::testing::ValuesIn(DistCases()),
                         [](const auto& param) {
                           std::string name = param.param.file;
                           name.erase(name.find('.'), 1);
                           return name + DamageName(param.param.damage);
                         });

}  // namespace
}  // namespace tovek::sweep
