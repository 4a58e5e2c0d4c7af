// The whole distribution run as a user runs it, in virtual time: the launcher,
// the demo under it, the music driver and the archive, read back from the trace.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/demo/whole_run_trace.h"
#include "tests/host/run_tovek.h"
#include "tests/support/dist_copy.h"
#include "tools/mkdata/song.h"

namespace tovek::test {
namespace {

TEST(WholeRun, EscAtTheStartEndsTheOpeningAfterItsSlideInThenTheClosingPictureHolds) {
  WholeRun whole = RunDistribution({"--keys", "esc@0"});
  ASSERT_EQ(whole.run.status, 0) << whole.run.err;

  double demoStart = FirstTime(whole.trace, {"\"exec\"", "TOVEK.OVL"});
  double musicStop = FirstTime(whole.trace, {"\"music\"", "\"function\":4"});
  ASSERT_GT(demoStart, 0);
  ASSERT_GT(musicStop, demoStart);
  // The opening's slide-in is not cut: the panel's and the picture's tables,
  // 200 frames, then the Esc ends it before its first effect frame and its
  // fade-out (a wait and 51 tables) follows. Then only the closing picture's
  // flash from white stands before the 12 s hold: no interlude, no slide, no
  // music wait.
  EXPECT_NEAR(musicStop - demoStart, (2 + 200 + 1 + 51 + 16) / 70.086 + 12.0, 0.1);

  std::string white;
  for (int i = 0; i < 768; ++i) white += "3f";
  double lastTable = -1;
  int whiteTables = 0;
  for (const TraceEvent& e : whole.trace) {
    if (!Has(e, "\"dac\"") || e.time < demoStart) continue;
    lastTable = e.time;
    if (Has(e, "\"" + white + "\"")) ++whiteTables;
  }
  EXPECT_EQ(whiteTables, 1);
  EXPECT_NEAR(musicStop - lastTable, 12.0, 0.05);

  double demoEnd = FirstTime(whole.trace, {"\"exit\"", "TOVEK.OVL", "\"code\":0"});
  double shutdown = FirstTime(whole.trace, {"\"music\"", "\"function\":5"});
  EXPECT_GE(demoEnd, musicStop);
  EXPECT_GE(shutdown, demoEnd);
  EXPECT_NE(whole.run.out.find("T  O  V  E  K"), std::string::npos) << whole.run.out;
}

// Seconds from MusicStart to a play position of the data build's song.
double SongSeconds(int order, int row) {
  int rows = row;
  for (int o = 0; o < order; ++o) rows += mkdata::song::kOrderRows[o];
  return rows * mkdata::song::kSpeed * 2.5 / mkdata::song::kTempo;
}

// The last play position the trace shows before a time.
int PositionBefore(const std::vector<TraceEvent>& trace, double time) {
  int position = -1;
  for (const TraceEvent& e : trace) {
    size_t at = e.line.find("\"position\":");
    if (e.time < time && Has(e, "\"music\"") && at != std::string::npos)
      position = std::stoi(e.line.substr(at + 12), nullptr, 16);
  }
  return position;
}

// Esc at `esc`: the scene running then fades out at once, one step per
// refresh down to black after 51 steps (the first is the palette already
// shown), and the closing picture's flash from white follows.
void ExpectEscEndsTheSceneAndSkipsToTheClosingPicture(const WholeRun& whole, double esc) {
  const std::string black = "\"" + std::string(1536, '0') + "\"";
  std::string white;
  for (int i = 0; i < 768; ++i) white += "3f";
  white = "\"" + white + "\"";
  double first = -1, blackAt = -1, whiteAt = -1;
  int tables = 0;
  for (const TraceEvent& e : whole.trace) {
    if (e.time < esc || !Has(e, "\"dac\"")) continue;
    if (first < 0) first = e.time;
    if (blackAt < 0) {
      ++tables;
      if (Has(e, black)) blackAt = e.time;
    } else if (whiteAt < 0) {
      EXPECT_TRUE(Has(e, white)) << "the table after the black one is not the flash's";
      whiteAt = e.time;
    }
  }
  EXPECT_LT(first - esc, 0.1);
  EXPECT_GT(tables, 40);
  EXPECT_NEAR(blackAt - first, 49 / 70.086, 0.03);
  EXPECT_GT(whiteAt, blackAt);
  double musicStop = FirstTime(whole.trace, {"\"music\"", "\"function\":4"});
  EXPECT_NEAR(musicStop - whiteAt, 16 / 70.086 + 12.0, 0.1);
}

TEST(WholeRun, EscDuringTheLandscapeEndsItsFlightAndSkipsTheRest) {
  const double start = SongSeconds(0x0A, 0), end = SongSeconds(0x0F, 0x30);
  WholeRun whole = RunDistribution({"--keys", "esc@" + std::to_string((start + end) / 2)});
  ASSERT_EQ(whole.run.status, 0) << whole.run.err;
  double musicStart = FirstTime(whole.trace, {"\"music\"", "\"function\":3"});
  double esc = musicStart + (start + end) / 2;
  // Flying: the music is past the landscape's start and short of its end.
  int position = PositionBefore(whole.trace, esc);
  EXPECT_GE(position, 0x0A00);
  EXPECT_LT(position, 0x0F30);
  ExpectEscEndsTheSceneAndSkipsToTheClosingPicture(whole, esc);
}

TEST(WholeRun, EscDuringTheRippleEndsItAndSkipsTheRest) {
  // The landscape ends at 0F30h and fades in 0.73 s; the ripple then runs
  // until 1200h or its 400 frames.
  const double landscapeEnd = SongSeconds(0x0F, 0x30);
  const double esc = landscapeEnd + 2.5;
  ASSERT_LT(esc + 0.5, SongSeconds(0x12, 0));
  WholeRun whole = RunDistribution({"--keys", "esc@" + std::to_string(esc)});
  ASSERT_EQ(whole.run.status, 0) << whole.run.err;
  double musicStart = FirstTime(whole.trace, {"\"music\"", "\"function\":3"});
  // Before the Esc: the landscape's fade to black, then the water's palette.
  const std::string black = "\"" + std::string(1536, '0') + "\"";
  double blackAt = FirstTime(whole.trace, {"\"dac\"", black.c_str()}, musicStart + landscapeEnd);
  EXPECT_GT(blackAt, 0);
  EXPECT_LT(blackAt, musicStart + esc - 1);
  EXPECT_GE(PositionBefore(whole.trace, musicStart + esc), 0x0F30);
  ExpectEscEndsTheSceneAndSkipsToTheClosingPicture(whole, musicStart + esc);
}

// Stretches of the run in which the program asks for the play position again
// and again: the trace notes each new position it is told, one per row.
struct PollingRun {
  double start, end;
  int lastPosition;
};

std::vector<PollingRun> PollingRuns(const std::vector<TraceEvent>& trace) {
  std::vector<PollingRun> runs;
  for (const TraceEvent& e : trace) {
    size_t at = e.line.find("\"position\":");
    if (!Has(e, "\"music\"") || at == std::string::npos) continue;
    int position = std::stoi(e.line.substr(at + 12), nullptr, 16);
    if (runs.empty() || e.time - runs.back().end > 0.5) runs.push_back({e.time, e.time, position});
    runs.back().end = e.time;
    runs.back().lastPosition = position;
  }
  return runs;
}

TEST(WholeRun, EveryScenePlaysInTimeWithTheMusic) {
  WholeRun whole = RunDistribution({});
  ASSERT_EQ(whole.run.status, 0) << whole.run.err;
  const double music = FirstTime(whole.trace, {"\"music\"", "\"function\":3"});
  auto cue = [&](int position) { return music + SongSeconds(position >> 8, position & 0xFF); };
  // The opening, the landscape (its wait and flight), the ripple, and entry 5's
  // wait for 1300h poll the music; the scenes between them do not.
  std::vector<PollingRun> runs = PollingRuns(whole.trace);
  ASSERT_EQ(runs.size(), 4u);
  const PollingRun &opening = runs[0], &landscape = runs[1], &ripple = runs[2], &entry5 = runs[3];

  // A scene that ends by its frame count stops polling within a row of its
  // last frame; one that ends by its cue shows the cue as its last position.
  SCOPED_TRACE(testing::Message() << "opening ends " << opening.end << " s, 0728h " << cue(0x0728)
                                  << " s; landscape polls from " << landscape.start << " s, 0A00h "
                                  << cue(0x0A00) << " s, 0F30h " << cue(0x0F30)
                                  << " s; ripple ends " << ripple.end << " s, 1200h " << cue(0x1200)
                                  << " s; entry 5 waits from " << entry5.start << " s, 1300h "
                                  << cue(0x1300) << " s");
  EXPECT_LT(opening.lastPosition, 0x0728);
  EXPECT_LT(cue(0x0728) - opening.end, 1.0 + 0.12);
  EXPECT_GE(landscape.start, opening.end + 1);  // the flying objects lie between
  EXPECT_LE(cue(0x0A00) - landscape.start, 3.0);
  EXPECT_EQ(landscape.lastPosition, 0x0F30);
  EXPECT_GE(cue(0x0F30) - cue(0x0A00), 25.0);
  EXPECT_LE(cue(0x0F30) - cue(0x0A00), 40.0);
  EXPECT_LT(ripple.lastPosition, 0x1200);
  EXPECT_LT(std::abs(cue(0x1200) - ripple.end), 1.0 + 0.12);
  EXPECT_EQ(entry5.lastPosition, 0x1300);
  EXPECT_LE(cue(0x1300) - entry5.start, 5.0);

  // The closing picture holds for the last 12 s before MusicStop, in the
  // song's last section. The hold's end is the time the song is written to:
  // its last chord sounds during the hold and the song is over, rung out,
  // before MusicStop.
  const double musicStop = FirstTime(whole.trace, {"\"music\"", "\"function\":4"});
  const double holdStart = musicStop - 12.0;
  EXPECT_NEAR(musicStop - music, mkdata::song::kMusicStopSeconds, 0.01);
  const mkdata::song::Cue& outro = mkdata::song::kCues[std::size(mkdata::song::kCues) - 1];
  EXPECT_LT(cue(outro.order << 8 | outro.row), holdStart);
  const double songEnd = music + mkdata::song::DurationSeconds();
  EXPECT_GT(songEnd - mkdata::song::kRingOutRows * mkdata::song::kRowSeconds, holdStart);
  EXPECT_LE(songEnd, musicStop - mkdata::song::kQuietBeforeStopSeconds);
}

TEST(WholeRun, TooLittleMemoryEndsTheDemoWithItsMessageAndTheLauncherWithItsScreen) {
  WholeRun whole = RunDistribution({"--memory", "128"});
  EXPECT_EQ(whole.run.status, 0) << whole.run.err;
  EXPECT_GT(FirstTime(whole.trace, {"\"exit\"", "TOVEK.OVL", "\"code\":255"}), 0);
  EXPECT_GT(FirstTime(whole.trace, {"\"exit\"", "TOVEK.EXE", "\"code\":0"}), 0);
  // The message stands on the text screen the demo switched to; the launcher's
  // credits then replace it, and the host names the failed program.
  EXPECT_NE(whole.run.err.find("No hay memoria suficiente"), std::string::npos) << whole.run.err;
  EXPECT_NE(whole.run.out.find("T  O  V  E  K"), std::string::npos) << whole.run.out;
}

TEST(WholeRun, ADamagedOpeningPictureEndsTheDemoWithItsMessageAndTheLauncherWithItsScreen) {
  namespace fs = std::filesystem;
  for (const char* name : {"t13.dat", "t14.dat"}) {
    SCOPED_TRACE(name);
    DistCopy dist;
    // The archive holds the data files as they are: the picture's header, found
    // there, now says 4 bits per pixel.
    std::string archive = dist.Read("TOVEK.DAT");
    std::string picture = Slurp((fs::path(TOVEK_BINARY_DIR) / "data" / name).string());
    size_t at = archive.find(picture);
    ASSERT_NE(at, std::string::npos);
    archive[at + 3] = 4;
    dist.Write("TOVEK.DAT", archive);

    TovekRun run = RunTovek({"--headless", "--dir", dist.dir()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Fichero no encontrado"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("T  O  V  E  K"), std::string::npos) << run.out;
  }
}

// Esc in a polygon scene: the scene ends after the frame it is drawing (the
// flying-objects scene still shows each mesh left for one frame), the rest of
// its timeline entry runs, then the ending: the closing picture's flash from
// white and its 12 s hold, with no other scene in between.
TEST(WholeRun, EscInAPolygonSceneEndsItWithTheRestOfItsEntryThenTheEnding) {
  struct Case {
    const char* what;
    const char* keys;
    double esc;
    int fadeTables;     // tables between Esc and the closing flash
    double fadeWithin;  // seconds from Esc to the first of them
  };
  // A fade-out is 65 refreshes in the trace: one table per step, unchanged
  // ones included.
  const Case cases[] = {
      // After the 8.2 s opening, the second mesh flies from about 8.8 s to 9.3 s;
      // three meshes are still read and shown before the picture fades out.
      {"second flying mesh", "esc@9.05", 9.05, 65, 0.25},
      // The first run goes from 58.3 s to 79.7 s and is followed by its fade-out.
      {"first animated run", "esc@75", 75, 65, 0.05},
      // The second run, from 92.4 s to 112.4 s (after the torus), has no fade
      // of its own.
      {"second animated run", "esc@110", 110, 0, 0.05},
  };
  std::string white, black;
  for (int i = 0; i < 768; ++i) {
    white += "3f";
    black += "00";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WholeRun whole = RunDistribution({"--keys", c.keys});
    ASSERT_EQ(whole.run.status, 0) << whole.run.err;
    EXPECT_GT(FirstTime(whole.trace, {"\"exit\"", "TOVEK.OVL", "\"code\":0"}), 0);
    std::vector<const TraceEvent*> tables;
    double flash = -1;
    for (const TraceEvent& e : whole.trace) {
      if (!Has(e, "\"dac\"") || e.time < c.esc) continue;
      if (Has(e, "\"" + white + "\"")) {
        flash = e.time;
        break;
      }
      tables.push_back(&e);
    }
    ASSERT_GT(flash, 0) << "the closing picture flashes in";
    EXPECT_EQ(int(tables.size()), c.fadeTables);
    const double fadeStart = tables.empty() ? flash : tables.front()->time;
    EXPECT_LT(fadeStart - c.esc, c.fadeWithin);
    if (!tables.empty()) {
      EXPECT_TRUE(Has(*tables.back(), "\"" + black + "\"")) << "the fade ends in black";
      EXPECT_NEAR(flash - fadeStart, 65 / 70.086, 0.05);
    }
    double musicStop = FirstTime(whole.trace, {"\"music\"", "\"function\":4"});
    EXPECT_NEAR(musicStop - flash, 12.0 + 16 / 70.086, 0.1);
  }
}

// The DAC table (6-bit values, as the trace writes them) of a PCX file's palette.
std::string DacOfPicture(const std::string& path) {
  const std::string file = Slurp(path);
  static const char* hex = "0123456789abcdef";
  std::string table;
  for (size_t i = file.size() - 768; i < file.size(); ++i) {
    const uint8_t v = uint8_t(uint8_t(file[i]) >> 2);
    table += hex[v >> 4];
    table += hex[v & 15];
  }
  return table;
}

TEST(WholeRun, EscDuringTheTorusEndsItAndTheClosingPictureFollows) {
  std::string torusPalette = "\"";
  torusPalette += DacOfPicture(std::string(TOVEK_BINARY_DIR) + "/data/t21.dat");
  torusPalette += "\"";
  // Where the torus flies in a run without Esc: from its palette on, 600 ticks.
  WholeRun plain = RunDistribution({});
  ASSERT_EQ(plain.run.status, 0) << plain.run.err;
  const double torus = FirstTime(plain.trace, {"\"dac\"", torusPalette.c_str()});
  ASSERT_GT(torus, 0) << "the torus scene sets its texture's palette";

  const double esc = torus + 4;
  WholeRun whole = RunDistribution({"--keys", "esc@" + std::to_string(esc)});
  ASSERT_EQ(whole.run.status, 0) << whole.run.err;
  EXPECT_EQ(FirstTime(whole.trace, {"\"dac\"", torusPalette.c_str()}), torus);
  // After the frame being drawn: no slide, the closing picture's flash and hold.
  const double musicStop = FirstTime(whole.trace, {"\"music\"", "\"function\":4"});
  EXPECT_NEAR(musicStop - esc, 16 / 70.086 + 12, 0.1);
  EXPECT_GT(FirstTime(whole.trace, {"\"exit\"", "TOVEK.OVL", "\"code\":0"}), musicStop);
  EXPECT_NE(whole.run.out.find("T  O  V  E  K"), std::string::npos) << whole.run.out;
}

}  // namespace
}  // namespace tovek::test
