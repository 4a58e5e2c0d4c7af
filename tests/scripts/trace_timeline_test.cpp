// scripts/trace_timeline on traces made here: fades counted step by step,
// neighbouring fades told apart, positions in their written form, and errors
// named by their line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/scripts/run_script.h"

namespace tovek {
namespace {

// Builds small traces line by line, runs the Python script over them and compares its status and
// printed text with what the trace was made to hold. TraceFile gathers the lines in memory and
// keeps a clock that moves on by one refresh with each DAC table; Write puts them on disk, and the
// path it returns goes to RunTimeline. The file lives only as long as its TraceFile, so the object
// has to outlast the runs that read it.
constexpr double kRefresh = 1 / 70.086;

class TraceTimeline : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kPython, X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
  }
};

// The shell splits the joined string into words, so an empty trace passes no file at all, and
// options may stand in either argument.
ScriptOutput RunTimeline(const std::string& trace, const std::string& options = "") {
  return RunScript("trace_timeline", trace + " " + options);
}

// The DAC tables of the demo's fades over one palette (components 0-255), as
// hexadecimal trace fields, one per refresh.
using Table = std::vector<uint8_t>;
// 7 has no factor in common with 256, so each run of 256 components holds every value from 0 to
// 255 once, in mixed order.
Table Palette() {
  Table p(768);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 7 % 256);
  return p;
}
Table Step(const Table& palette, int k, int n, bool fromWhite = false) {
  Table t(768);
  for (size_t i = 0; i < t.size(); ++i) {
    int c = palette[i];
    // Dividing before the shift to the DAC's 6 bits makes the first two steps of 64 equal: at k =
    // 1 even 255 gives 3, and 3 >> 2 is 0. From white, k = 0 gives 63 throughout; at k = 15 of 16
    // a component of 200 gives 203, and so 50.
    t[i] = uint8_t((fromWhite ? (c * k + 255 * (n - k)) / n : c * k / n) >> 2);
  }
  return t;
}

class TraceFile {
 public:
  TraceFile()
      : path_(std::filesystem::temp_directory_path() /
              ("tovek-timeline-" + std::to_string(getpid()) + ".jsonl")) {}
  ~TraceFile() { std::filesystem::remove(path_); }
  // One refresh after the previous table.
  void Dac(const Table& table) {
    char hex[3];
    std::string text;
    for (uint8_t v : table) {
      std::snprintf(hex, sizeof hex, "%02x", v);
      text += hex;
    }
    // The time is written with six decimals: the first table stands at 1.000000, the second at
    // 1.014268.
    Line("{\"t\":" + std::to_string(time_) + ",\"type\":\"dac\",\"table\":\"" + text + "\"}");
    time_ += kRefresh;
  }
  // Adds to the refresh the last table has already moved the clock by, so after Pause(1.0) the
  // next table comes 1.014268 s after the last.
  void Pause(double seconds) { time_ += seconds; }
  void Line(const std::string& line) { lines_ += line + "\n"; }
  std::string Write() {
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its path is handed out. Writing again replaces it with all lines gathered so far.
    std::ofstream(path_) << lines_;
    return path_.string();
  }

 private:
  std::filesystem::path path_;
  std::string lines_;
  double time_ = 1.0;
};

std::vector<std::string> Fades(const std::string& table) {
  std::vector<std::string> fades;
  size_t at = 0;
  while ((at = table.find("fade     ", at)) != std::string::npos) {
    // Without a comma `end` is npos: the rest of the text is taken, and the next search finds
    // nothing and ends the loop.
    size_t end = table.find(',', at);
    fades.push_back(table.substr(at + 9, end - at - 9));
    at = end;
  }
  return fades;
}

TEST_F(TraceTimeline, FadesCountEveryStepAndNeighboursStaySeparate) {
  const Table palette = Palette();
  TraceFile trace;
  // Fade in (65 steps, the first two black as before it), then at once out.
  for (int k = 0; k <= 64; ++k) trace.Dac(Step(palette, k, 64));
  // Starts by repeating the full palette the fade in ended on; the repeated table has to count for
  // the fade out, or that would have 64 refreshes.
  for (int k = 64; k >= 0; --k) trace.Dac(Step(palette, k, 64));
  // At once in again, then a palette set at once.
  for (int k = 0; k <= 64; ++k) trace.Dac(Step(palette, k, 64));
  trace.Pause(1.0);
  for (int k = 64; k >= 0; --k) trace.Dac(Step(palette, k, 64));
  // Black to the full palette in a single table, which is the entry of 1 refresh.
  trace.Dac(Step(palette, 64, 64));
  // A flash from white (16 steps), held, and a fade out of 17.
  for (int k = 0; k < 16; ++k) trace.Dac(Step(palette, k, 16, true));
  trace.Pause(2.85);
  for (int k = 16; k >= 0; --k) trace.Dac(Step(palette, k, 16));
  // The 294 tables and the two pauses bring the clock to about 9.05 s, so these fixed times still
  // follow the last table. More tables or longer pauses would need later ones.
  trace.Line("{\"t\":9.5,\"type\":\"music\",\"function\":13,\"position\":\"0103h\"}");
  trace.Line("{\"t\":9.6,\"type\":\"music\",\"function\":13,\"position\":\"1300h\"}");
  ScriptOutput out = RunTimeline(trace.Write());
  ASSERT_EQ(out.status, 0) << out.text;
  // The seven counts add up to 294, one for each Dac call, so no table is lost or counted for two
  // neighbours.
  EXPECT_EQ(Fades(out.text),
            (std::vector<std::string>{"65 refreshes", "65 refreshes", "65 refreshes",
                                      "65 refreshes", "1 refresh", "16 refreshes", "17 refreshes"}))
      << out.text;
  EXPECT_NE(out.text.find("music positions 0103h .. 1300h"), std::string::npos) << out.text;
}

TEST_F(TraceTimeline, HelpAndErrorsAtTheirLine) {
  TraceFile trace;
  trace.Line("{\"t\":1,\"type\":\"mode\",\"mode\":19}");
  trace.Line("{\"t\":2,\"type\":\"music\",\"function\":13,\"position\":\"0x103\"}");
  // A trace that cannot be read or holds a bad line gives 1, wrong usage 2. Wrong usage prints the
  // same opening words as --help, so only the status tells those apart.
  struct Case {
    std::string args;
    int status;
    std::string starts;
  } cases[] = {
      {"--help", 0, "Turns a `tovek --trace` log"},
      {trace.Write(), 1, "trace_timeline: " + trace.Write() + ": line 2: music position"},
      {"/nonexistent/trace.jsonl", 1,
       "trace_timeline: /nonexistent/trace.jsonl: No such file or directory"},
      {"", 2, "Turns a `tovek --trace` log"},
      {"--plot", 2, "Turns a `tovek --trace` log"},
      {trace.Write() + " --markdown --plot x.png", 2, "Turns a `tovek --trace` log"},
  };
  for (const Case& c : cases) {
    ScriptOutput out = c.args == "--help" ? RunTimeline("", "--help") : RunTimeline(c.args);
    EXPECT_EQ(out.status, c.status) << c.args << ": " << out.text;
    EXPECT_EQ(out.text.substr(0, c.starts.size()), c.starts) << c.args;
  }
}

TEST_F(TraceTimeline, PlotsTheEntriesAsAPicture) {
  if (std::system((std::string(kPython) + " -c 'import matplotlib' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "python3-matplotlib is not installed";
  TraceFile trace;
  trace.Line("{\"t\":0.5,\"type\":\"open\",\"name\":\"t13.dat\",\"by\":\"TOVEK.EXE\"}");
  trace.Line("{\"t\":2.5,\"type\":\"music\",\"function\":13,\"position\":\"0103h\"}");
  trace.Line("{\"t\":8.0,\"type\":\"open\",\"name\":\"t11.dat\",\"by\":\"TOVEK.EXE\"}");
  trace.Line("{\"t\":9.0,\"type\":\"mode\",\"mode\":3}");
  const std::string png =
      (std::filesystem::temp_directory_path() / ("tovek-plot-" + std::to_string(getpid()) + ".png"))
          .string();
  ScriptOutput out = RunTimeline(trace.Write(), "--plot " + png);
  ASSERT_EQ(out.status, 0) << out.text;
  std::ifstream in(png, std::ios::binary);
  std::string signature(8, '\0');
  // If the picture is missing or too short, zero bytes stay in the string and the comparison
  // fails.
  in.read(signature.data(), 8);
  EXPECT_EQ(signature, "\x89PNG\r\n\x1a\n");
  std::filesystem::remove(png);
  ScriptOutput unwritable = RunTimeline(trace.Write(), "--plot /nonexistent/x.png");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.text.find("trace_timeline: "), std::string::npos) << unwritable.text;
}

// The web page's player takes the entries' starts and the run's end, made at
// build time from a trace: one entry per scene, however many files it opens.
TEST_F(TraceTimeline, StartsAreTheEntriesAndTheRunsEnd) {
  TraceFile trace;
  trace.Line("{\"t\":0.5,\"type\":\"open\",\"name\":\"t13.dat\",\"by\":\"TOVEK.EXE\"}");
  trace.Line("{\"t\":0.75,\"type\":\"open\",\"name\":\"t14.dat\",\"by\":\"TOVEK.EXE\"}");
  trace.Line("{\"t\":8.0,\"type\":\"open\",\"name\":\"t11.dat\",\"by\":\"TOVEK.EXE\"}");
  trace.Line("{\"t\":9.125,\"type\":\"mode\",\"mode\":3}");
  ScriptOutput out = RunTimeline(trace.Write(), "--starts");
  ASSERT_EQ(out.status, 0) << out.text;
  // The opening at 0.75 joins the entry begun at 0.5, while the one at 8.0 starts its own; after
  // the slash comes the time of the closing mode line.
  EXPECT_EQ(out.text, "0.5,8/9.125\n");
  EXPECT_EQ(RunTimeline(trace.Write(), "--starts --markdown").status, 2);
}

}  // namespace
}  // namespace tovek
