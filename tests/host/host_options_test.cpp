/*
 * Checks how command line words become HostOptions, and the exact message when they cannot. Parse
 * hands a list of arguments to ParseHostOptions, which returns options together with an error text
 * that is empty on success; tests of good input therefore look at the error before or beside the
 * fields. Record sizes and key scripts have parsers of their own, called directly and also through
 * their options. The last tests cover the sound card's environment string and the usage text.
 */
#include "host/host_options.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

// The list starts at the first real argument; a program name in front would be refused as an
// unknown option.
ParsedOptions Parse(std::vector<std::string> args) {
  return ParseHostOptions(args);
}

TEST(HostOptions, DefaultsRunTheLauncherOnAFullMachine) {
  ParsedOptions p = Parse({});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.program, "TOVEK.EXE");
  EXPECT_EQ(p.options.tail, "");
  // The clock stays unset instead of taking a default here, so later code can tell that nobody
  // chose one.
  EXPECT_FALSE(p.options.clock.has_value());
  EXPECT_EQ(p.options.cpu, CpuModel::k486);
  // The major version is in the high byte and the minor in the low byte, both in binary: 6.22 is 6
  // and 22, so 0x06 and 0x16.
  EXPECT_EQ(p.options.dosVersion, 0x0616);
  EXPECT_EQ(p.options.memoryKb, 640u);
  EXPECT_EQ(p.options.xmsKb, 16384u);
  EXPECT_EQ(p.options.sound, SoundCardKind::kGus);
}

TEST(HostOptions, EachOptionReachesItsField) {
  // Values come both as the next argument and after an equals sign, as with --program. The options
  // must also agree with one another: --record-size is accepted only because --record is given
  // too.
  ParsedOptions p = Parse({"--dir",
                           "/d",
                           "--program=TEST.EXE",
                           "--clock",
                           "real",
                           "--cpu",
                           "286",
                           "--v86",
                           "--dos",
                           "2.11",
                           "--memory",
                           "512",
                           "--xms",
                           "488",
                           "--sound",
                           "sb",
                           "--trace",
                           "t.json",
                           "--record",
                           "r.mkv",
                           "--record-audio",
                           "a.wav",
                           "--screenshot",
                           "1.5=a.png",
                           "--screenshot",
                           "3=b.png",
                           "--turbo",
                           "--no-screen",
                           "--headless",
                           "--scale",
                           "nearest",
                           "--record-size",
                           "1440x1080",
                           "--jobs",
                           "4",
                           "--preset",
                           "ultrafast",
                           "--record-quality",
                           "lossless",
                           "--segment",
                           "14268124:28536248:3:/parts/a:b.mp4",
                           "--stats"});
  ASSERT_EQ(p.error, "");
  const HostOptions& o = p.options;
  EXPECT_EQ(o.dir, "/d");
  EXPECT_EQ(o.program, "TEST.EXE");
  EXPECT_EQ(o.clock, ClockKind::kReal);
  EXPECT_EQ(o.cpu, CpuModel::k286);
  EXPECT_TRUE(o.v86);
  // The 11 of 2.11 is a plain number, hence 0x0B and not 0x11.
  EXPECT_EQ(o.dosVersion, 0x020B);
  EXPECT_EQ(o.memoryKb, 512u);
  EXPECT_EQ(o.xmsKb, 488u);
  EXPECT_EQ(o.sound, SoundCardKind::kSb);
  EXPECT_EQ(o.tracePath, "t.json");
  EXPECT_EQ(o.recordPath, "r.mkv");
  EXPECT_EQ(o.recordAudioPath, "a.wav");
  // --screenshot may be repeated; each use adds an entry in the order given, with 1.5 seconds
  // stored as 1,500,000,000 nanoseconds.
  ASSERT_EQ(o.screenshots.size(), 2u);
  EXPECT_EQ(o.screenshots[0].time, 1'500'000'000);
  EXPECT_EQ(o.screenshots[0].path, "a.png");
  EXPECT_EQ(o.screenshots[1].time, 3'000'000'000);
  EXPECT_TRUE(o.turbo && o.noScreen && o.headless);
  EXPECT_EQ(o.scale, WindowScale::kNearest);
  // The default is read from a second, empty command line, since this one chose nearest.
  EXPECT_EQ(Parse({}).options.scale, WindowScale::kSharp);
  EXPECT_EQ(o.recordSize.width, 1440);
  EXPECT_EQ(o.recordSize.height, 1080);
  EXPECT_TRUE(o.stats);
  EXPECT_EQ(o.jobs, 4);
  EXPECT_EQ(o.preset, "ultrafast");
  EXPECT_EQ(o.quality, "lossless");
  ASSERT_TRUE(o.segment);
  // Only the first three colons separate fields. The rest is the file name, so the colon in
  // /parts/a:b.mp4 stays part of it.
  EXPECT_EQ(o.segment->start, 14'268'124);
  EXPECT_EQ(o.segment->end, 28'536'248);
  EXPECT_EQ(o.segment->threads, 3);
  EXPECT_EQ(o.segment->path, "/parts/a:b.mp4");
  // The recording's defaults: as many parts as the cores, today's quality.
  EXPECT_EQ(Parse({}).options.jobs, 0);
  EXPECT_EQ(Parse({}).options.preset, "veryfast");
  EXPECT_EQ(Parse({}).options.quality, "18");
  EXPECT_FALSE(Parse({}).options.segment);
  EXPECT_EQ(Parse({}).options.recordSize.width, 960);
  EXPECT_FALSE(Parse({}).options.stats);
}

TEST(HostOptions, TailComesAsTypedAfterTheName) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  };
  // Everything after -- belongs to the program, so --cpu x there is neither parsed nor checked.
  // Each argument is added with one space before it: a and b give " a b", an empty last argument
  // leaves a trailing space, and no arguments give an empty tail.
  for (const Case& c : std::vector<Case>{
           {{"--"}, ""},
           {{"--", "a", "b"}, " a b"},
           {{"--headless", "--", "--cpu", "x"}, " --cpu x"},
           {{"--", "/s", ""}, " /s "},
       }) {
    ParsedOptions p = Parse(c.args);
    ASSERT_EQ(p.error, "") << c.args.size();
    EXPECT_EQ(p.options.tail, c.tail);
  }
}

TEST(HostOptions, BadCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Numbers are tried just outside their range, such as 641, 65536 and 52, and with stray
  // characters, such as 12k. A time limit of 0.0000000001 is a tenth of a nanosecond; rounded it
  // would be 0, which means never, so it is refused. A segment needs at least one thread, an end
  // that is not before its start, and a file name.
  for (const Case& c : std::vector<Case>{
           {{"--bogus"}, "unknown option \"--bogus\""},
           {{"TOVEK.EXE"}, "unknown option \"TOVEK.EXE\""},
           {{"--cpu"}, "--cpu needs a value"},
           {{"--cpu", "586"}, "--cpu must be 8086, 286, 386 or 486, not \"586\""},
           {{"--clock", "fast"}, "--clock must be real or virtual, not \"fast\""},
           {{"--dos", "5.0"}, "--dos must be 6.22, 3.00 or 2.11, not \"5.0\""},
           {{"--sound", "adlib"}, "--sound must be gus, sb or none, not \"adlib\""},
           {{"--memory", "641"}, "--memory must be a number of KB from 64 to 640, not \"641\""},
           {{"--memory", "-5"}, "--memory must be a number of KB from 64 to 640, not \"-5\""},
           {{"--xms", "65536"}, "--xms must be a number of KB from 0 to 65535, not \"65536\""},
           {{"--xms", "12k"}, "--xms must be a number of KB from 0 to 65535, not \"12k\""},
           {{"--screenshot", "a.png"}, "--screenshot \"a.png\": expected SECONDS=FILE.png"},
           {{"--screenshot", "-1=a.png"}, "--screenshot \"-1=a.png\": expected SECONDS=FILE.png"},
           {{"--screenshot", "2="}, "--screenshot \"2=\": expected SECONDS=FILE.png"},
           {{"--record", "run"}, "--record \"run\": the name must end in .mp4, .mkv, .mov or .y4m"},
           {{"--record=run.webm"},
            "--record \"run.webm\": the name must end in .mp4, .mkv, .mov or .y4m"},
           {{"--screenshot", "2=shot.jpg"},
            "--screenshot \"2=shot.jpg\": expected SECONDS=FILE.png"},
           {{"--record-audio", "music.mp3"},
            "--record-audio \"music.mp3\": the name must end in .wav"},
           {{"--time-limit", "soon"},
            "--time-limit must be plain decimal seconds (0: never), not \"soon\""},
           {{"--time-limit", "-3"},
            "--time-limit must be plain decimal seconds (0: never), not \"-3\""},
           {{"--time-limit", "1e-10"},
            "--time-limit must be plain decimal seconds (0: never), not \"1e-10\""},
           {{"--time-limit", "0x10"},
            "--time-limit must be plain decimal seconds (0: never), not \"0x10\""},
           {{"--time-limit", "0.0000000001"},
            "--time-limit must be plain decimal seconds (0: never), not \"0.0000000001\""},
           {{"--time-limit", "."},
            "--time-limit must be plain decimal seconds (0: never), not \".\""},
           {{"--time-limit", "1000001"},
            "--time-limit must be plain decimal seconds (0: never), not \"1000001\""},
           {{"--scale", "blurry"}, "--scale must be sharp, nearest or smooth, not \"blurry\""},
           {{"--turbo=1"}, "--turbo takes no value"},
           {{"--stats=yes"}, "--stats takes no value"},
           {{"--dir="}, "--dir needs a folder"},
           // Only a recording has a size.
           {{"--record-size", "640x480"}, "--record-size needs --record FILE"},
           {{"--headless", "--record-size=640x480"}, "--record-size needs --record FILE"},
           {{"--jobs", "0"}, "--jobs must be a number from 1 to 256, not \"0\""},
           {{"--jobs", "many"}, "--jobs must be a number from 1 to 256, not \"many\""},
           {{"--preset", "quick"},
            "--preset must be ultrafast, superfast, veryfast, faster, fast, medium, slow, "
            "slower or veryslow, not \"quick\""},
           {{"--record-quality", "52"},
            "--record-quality must be a number from 0 to 51 (lower is better) or lossless, not "
            "\"52\""},
           {{"--record-quality", "-1"},
            "--record-quality must be a number from 0 to 51 (lower is better) or lossless, not "
            "\"-1\""},
           {{"--segment", "1:2:0:a.mp4"},
            "--segment \"1:2:0:a.mp4\" is not START:END:THREADS:FILE"},
           {{"--segment", "2:1:1:a.mp4"},
            "--segment \"2:1:1:a.mp4\" is not START:END:THREADS:FILE"},
           {{"--segment", "1:2:1:"}, "--segment \"1:2:1:\" is not START:END:THREADS:FILE"},
       }) {
    // The whole message is compared, so rewording one in the parser means changing it here too.
    EXPECT_EQ(Parse(c.args).error, c.error) << c.args[0];
  }
}

// A size has to pass four tests: the form WIDTHxHEIGHT in bare digits with a small x, the 4:3
// ratio, even sides and the range. For 1292x969 the ratio holds, as 1292 * 3 = 969 * 4 = 3876, but
// 969 is odd.
TEST(HostOptions, RecordSizesAre4By3WithEvenSides) {
  struct Case {
    const char* text;
    int width, height;  // 0: refused
  } cases[] = {
      {"960x720", 960, 720},
      {"640x480", 640, 480},
      {"1440x1080", 1440, 1080},
      {"320x240", 320, 240},
      {"3840x2880", 3840, 2880},
      {"960x540", 0, 0},    // 16:9
      {"1292x969", 0, 0},   // 4:3, but 4:2:0 needs even sides
      {"316x237", 0, 0},    // below the smallest
      {"4000x3000", 0, 0},  // beyond the largest
      {"960X720", 0, 0},
      {"960x", 0, 0},
      {"x720", 0, 0},
      {"960x720x1", 0, 0},
      {"+960x720", 0, 0},
      {"960 x720", 0, 0},
      {"99999999x1", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    auto size = ParseRecordSize(c.text);
    // A width of 0 in the table marks a text that must give no size.
    EXPECT_EQ(size.has_value(), c.width != 0) << c.text;
    if (size) {
      EXPECT_EQ(size->width, c.width) << c.text;
      EXPECT_EQ(size->height, c.height) << c.text;
    } else {
      // No --record is given here, yet the message is about the size: the form of a value is
      // judged before the options it depends on.
      EXPECT_EQ(Parse({"--record-size", c.text}).error,
                std::string("--record-size must be WIDTHxHEIGHT at 4:3 with even sides from "
                            "320x240 to 3840x2880, not \"") +
                    c.text + "\"")
          << c.text;
    }
  }
}

TEST(HostOptions, SecondsAreReadExactlyAsPlainDecimals) {
  struct Case {
    const char* text;
    Nanos limit;
  } cases[] = {
      {"0", 0},
      {"12", 12'000'000'000},
      {".5", 500'000'000},
      {"2.", 2'000'000'000},
      {"0.000000001", 1},
      {"0.0000000015", 2},
      {"98.123456789", 98'123'456'789},
      {"1000000", 1'000'000'000'000'000},
  };
  for (const Case& c : cases) {
    ParsedOptions parsed = Parse({"--time-limit", c.text});
    EXPECT_EQ(parsed.error, "") << c.text;
    EXPECT_EQ(parsed.options.timeLimit, c.limit) << c.text;
  }
}

TEST(HostOptions, KeyScripts) {
  // Entries are KEY@SECONDS with commas between them, but a comma can be a key as well: in ",,@1"
  // the first comma separates and the second is the key. Entries keep the order in which they were
  // written, so the times need not rise.
  auto keys = ParseKeyScript("esc@12.5,x@3,enter@0,space@.25,,@1");
  ASSERT_TRUE(keys.has_value());
  std::vector<std::pair<Nanos, uint8_t>> got;
  for (const ScriptedKey& k : *keys) got.push_back({k.time, k.character});
  // Keys become character codes: esc is 27, enter is 13, space is a blank, and a single character
  // stands for itself.
  std::vector<std::pair<Nanos, uint8_t>> want = {{12'500'000'000, 27},
                                                 {3'000'000'000, 'x'},
                                                 {0, 13},
                                                 {250'000'000, ' '},
                                                 {1'000'000'000, ','}};
  EXPECT_EQ(got, want);

  // Each text breaks one rule: a missing key or time, an unknown name such as tab, two characters
  // that are no name, a negative time, a unit after the number, or a comma with no entry after it.
  for (const char* bad : {"", "esc", "esc@", "@3", "tab@1", "xy@1", "x@-1", "x@1s", "x@1,"}) {
    EXPECT_FALSE(ParseKeyScript(bad).has_value()) << bad;
  }
  EXPECT_NE(Parse({"--keys", "esc@"}).error, "");
}

TEST(HostOptions, SoundCardAnnouncedInTheEnvironmentUnlessTheHostSetsIt) {
  // The second argument is the host's own setting for the card. Null and empty both give the
  // built-in text; otherwise the host's value is put after the variable's name unchanged. Without
  // a card the result is empty even when the host has a value.
  EXPECT_EQ(SoundEnvironment(SoundCardKind::kGus, nullptr), "ULTRASND=240,3,3,5,5");
  EXPECT_EQ(SoundEnvironment(SoundCardKind::kSb, nullptr), "BLASTER=A220 I5 D1");
  EXPECT_EQ(SoundEnvironment(SoundCardKind::kSb, ""), "BLASTER=A220 I5 D1");
  EXPECT_EQ(SoundEnvironment(SoundCardKind::kGus, "220,1,1,7,7"), "ULTRASND=220,1,1,7,7");
  EXPECT_EQ(SoundEnvironment(SoundCardKind::kNone, "x"), std::nullopt);
}

TEST(HostOptions, UsageNamesEveryOptionAndTheExitStatuses) {
  // The texts are searched for as they stand, so a phrase such as "124 when the time limit stopped
  // the run" must not be broken across lines in the usage. The list is kept by hand: a new option
  // is checked only once its name is added.
  std::string usage = HostUsage();
  for (const char* option : {"--dir",
                             "--program",
                             "--clock",
                             "--keys",
                             "--cpu",
                             "--v86",
                             "--dos",
                             "--memory",
                             "--xms",
                             "--sound",
                             "--trace",
                             "--record",
                             "--record-audio",
                             "--preset",
                             "--record-quality",
                             "--jobs",
                             "--screenshot",
                             "--time-limit",
                             "--scale",
                             "--turbo",
                             "--no-screen",
                             "--headless",
                             "--help",
                             "2 for a bad command line",
                             "70",
                             "124 when the time limit stopped the run",
                             "127 when the program cannot be started",
                             "130"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace tovek
