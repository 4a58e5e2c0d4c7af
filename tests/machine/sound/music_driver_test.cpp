/*
 * Runs the native music driver inside a whole machine and checks both what a calling DOS program
 * sees and what reaches the audio sink. Rig prepares a folder, usually with a module in it, builds
 * the machine and runs a test body as a DOS program. Inside that program LoadedDriver allocates
 * DOS memory, copies in a table of driver stubs and far-calls them. Playing needs init, load and
 * start in that order; after that the tests poll the position, since the polling itself moves the
 * machine's time on.
 */
#include "machine/music_driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "machine/clocked_audio_sink.h"
#include "machine/dos.h"
#include "machine/faults.h"
#include "machine/machine.h"
#include "machine/native_driver_ids.h"
#include "machine/sound_card.h"
#include "tests/machine/dos/dos_test_support.h"
#include "tests/machine/sound/protracker_fixture.h"

namespace tovek {
namespace {

using dos_test::ConfigFor;
using dos_test::kSmallProgram;
using dos_test::ScratchFolder;

constexpr Nanos kMs = 1'000'000;
constexpr uint16_t kNameOffset = 0x0200;  // in the program's data segment

// Builds one four-byte stub per driver function: FEh, 38h, then the callback id, low byte first.
// Slot n therefore begins at 4 * n; loaded at offset 0100h, function 13 is entered at 0134h.
std::vector<uint8_t> EntryTable(uint16_t base) {
  std::vector<uint8_t> image;
  for (int n = 0; n < kDriverFunctionCount; ++n) {
    uint16_t id = uint16_t(base + n);
    image.insert(image.end(), {0xFE, 0x38, uint8_t(id), uint8_t(id >> 8)});
  }
  return image;
}

// A driver image loaded as the launcher loads it, and called as the launcher
// calls it: DS = the caller's data segment, BP = IP = the entry, AX = the PSP
// for function 1, a far call into the image.
class LoadedDriver {
 public:
  // Has to run inside a DOS program, because DS on entry is taken as the PSP. The data segment is
  // set 50h paragraphs (500h bytes) above it.
  LoadedDriver(Bus& bus, Machine& machine, const std::vector<uint8_t>& image)
      : bus_(bus), machine_(machine), psp_(bus.regs().ds), data_(uint16_t(psp_ + 0x50)) {
    Registers& r = bus.regs();
    r.set_ah(0x48);
    // DOS function 48h counts in paragraphs of 16 bytes, so this asks for 16 KB.
    r.bx = 0x0400;
    bus.Interrupt(0x21);
    EXPECT_FALSE(r.carry());
    // Going back 10h paragraphs makes offset 0100h fall on the first byte of the block: for a
    // block at 2000h, 1FF0:0100 is the same address as 2000:0000.
    segment_ = uint16_t(r.ax - 0x10);
    std::copy(image.begin(), image.end(), bus.Linear(segment_, 0x0100));
    const std::string name = "TOVEK.MOD";
    std::copy(name.begin(), name.end() + 1, bus.Linear(data_, kNameOffset));
  }
  uint16_t segment() const { return segment_; }
  uint16_t data() const { return data_; }

  // Sets only the registers the function needs and leaves the rest as they were, which lets a test
  // plant values beforehand and compare them afterwards. The result is whatever the driver left in
  // AX.
  uint16_t Call(uint16_t n) {
    Registers& r = bus_.regs();
    r.ds = data_;
    r.bp = uint16_t(0x0100 + 4 * n);
    if (n == music_function::kInit) r.ax = psp_;
    if (n == music_function::kLoadModule) r.dx = kNameOffset;
    bus_.CallFar(segment_, uint16_t(0x0100 + 4 * n));
    return r.ax;
  }
  uint16_t Position() { return Call(music_function::kPosition); }
  // Largest free block of conventional memory, in paragraphs.
  uint16_t FreeParagraphs() {
    // FFFFh paragraphs are more than conventional memory can hold, so the request fails and DOS
    // reports the largest free block in BX. Restoring the whole register set hides the probe from
    // the surrounding test.
    Registers saved = bus_.regs();
    bus_.regs().set_ah(0x48);
    bus_.regs().bx = 0xFFFF;
    bus_.Interrupt(0x21);
    uint16_t free = bus_.regs().bx;
    bus_.regs() = saved;
    return free;
  }

 private:
  Bus& bus_;
  Machine& machine_;
  uint16_t psp_;
  uint16_t data_;
  uint16_t segment_ = 0;
};

// A machine together with the folder it works in. The folder is declared first so that it is
// destroyed after the machine. The machine is optional because it can be built only once the
// folder and configuration are ready, and so that a test can destroy it early.
struct Rig {
  ScratchFolder folder;
  std::optional<Machine> machine;

  // The module argument has three cases: nullopt writes no file, an empty string writes the
  // standard test module, and other text is written as it stands. The sink is passed on as a plain
  // pointer, so callers declare it before the rig to keep it alive longer.
  explicit Rig(SoundCardKind card, AudioSink* sink = nullptr,
               std::optional<std::string> module = std::string(),
               ClockKind clock = ClockKind::kVirtual) {
    if (module) {
      if (module->empty()) {
        auto bytes = testing::WriteTestModule({});
        module = std::string(bytes.begin(), bytes.end());
      }
      folder.Write("TOVEK.MOD", *module);
    }
    MachineConfig config = ConfigFor(folder);
    config.sound = card;
    config.clock = clock;
    machine.emplace(config, nullptr, sink);
  }
  // The body runs to its end within RunProgram, before Run returns, so it may capture the caller's
  // locals by reference. A program that ends with an exit code other than 0 fails the test.
  void Run(uint16_t driverBase, std::function<void(LoadedDriver&)> body) {
    machine->dos().RegisterProgram(
        "TEST.EXE",
        [&](Bus& bus) {
          LoadedDriver driver(bus, *machine, EntryTable(driverBase));
          body(driver);
        },
        kSmallProgram);
    EXPECT_EQ(machine->RunProgram("TEST.EXE", ""), 0);
  }
};

// Positions as (time since MusicStart, value) until `until` has passed.
std::vector<std::pair<Nanos, uint16_t>> Listen(Machine& machine, LoadedDriver& driver, Nanos start,
                                               Nanos until) {
  std::vector<std::pair<Nanos, uint16_t>> heard;
  while (machine.Now() - start < until) {
    // The position is read before the time is noted, so a timestamp may be slightly later than its
    // reading but not earlier. The loop has no other delay: it ends because the calls themselves
    // take machine time.
    uint16_t position = driver.Position();
    heard.emplace_back(machine.Now() - start, position);
  }
  return heard;
}

// Counts into `audible` every sample the sink hands on that is not silence.
void CountAudibleSamples(ClockedAudioSink& sink, int64_t& audible) {
  // The consumer keeps a reference to the counter, so the counter must outlive the sink's use of
  // it.
  sink.SetConsumer([&audible](const AudioBlock& block) {
    for (size_t i = 0; i < block.frames * size_t(block.channels); ++i)
      audible += block.interleaved[i] != 0;
  });
}

struct CardCase {
  SoundCardKind card;
  uint16_t driverBase;
  int rate;
  int channels;
  bool eightBit;
};
const CardCase kCards[] = {
    {SoundCardKind::kGus, kGusDriverBase, 44100, 2, false},
    {SoundCardKind::kSb, kSbDriverBase, 22050, 1, true},
};

TEST(MusicDriver, PlaysTheModuleReadThroughDosAsTheClockRuns) {
  for (const CardCase& c : kCards) {
    SCOPED_TRACE(c.rate);
    ClockedAudioSink sink;
    int64_t frames = 0, audible = 0, lowBits = 0;
    sink.SetConsumer([&](const AudioBlock& block) {
      EXPECT_EQ(block.sampleRate, c.rate);
      EXPECT_EQ(block.channels, c.channels);
      for (size_t i = 0; i < block.frames * size_t(block.channels); ++i) {
        audible += block.interleaved[i] != 0;
        lowBits += (block.interleaved[i] & 0xFF) != 0;
      }
      frames += int64_t(block.frames);
    });
    Rig rig(c.card, &sink);
    rig.Run(c.driverBase, [&](LoadedDriver& driver) {
      EXPECT_EQ(driver.Call(music_function::kInit), 1);
      // Measured after init, so that the comparison below covers only what loading takes and gives
      // back.
      const uint16_t freeBefore = driver.FreeParagraphs();
      EXPECT_EQ(driver.Call(music_function::kLoadModule), 1);
      EXPECT_EQ(driver.FreeParagraphs(), freeBefore) << "the read buffer went back to DOS";
      const Nanos start = rig.machine->Now();
      EXPECT_EQ(driver.Call(music_function::kStart), 1);
      auto heard = Listen(*rig.machine, driver, start, 5000 * kMs);
      // Rows of 120 ms, 16 to a pattern, from the moment of MusicStart; what
      // is reported may trail by the renderer's step.
      const Nanos row = 120 * kMs, step = 12 * kMs;
      uint16_t previous = 0;
      for (auto [t, position] : heard) {
        ASSERT_GE(position, previous) << t;
        ASSERT_LT(position, 0x8000);
        previous = position;
        // The high byte is the place in the song and the low byte the row, so 010Fh becomes 1 * 16
        // + 15 = 31, the last row of this two-pattern song. Both bounds are capped there because
        // the position stops at the end.
        int index = (position >> 8) * 16 + (position & 0xFF);
        int latest = int(std::min<Nanos>(t / row, 31));
        // The lower bound allows for the renderer's step. At 965 ms the latest row is 8, but 953 /
        // 120 still permits row 7.
        int earliest = int(std::min<Nanos>(std::max<Nanos>(t - step, 0) / row, 31));
        ASSERT_GE(index, earliest) << "at " << t / kMs << " ms: " << std::hex << position;
        ASSERT_LE(index, latest) << "at " << t / kMs << " ms: " << std::hex << position;
      }
      EXPECT_EQ(heard.back().second, 0x010F) << "stays at the last row after the end";
      driver.Call(music_function::kStop);
      driver.Call(music_function::kShutdown);
    });
    // Five seconds of frames, give or take 10 ms: 220500 within 441 at 44100 Hz.
    EXPECT_NEAR(double(frames), 5.0 * c.rate, 0.01 * c.rate);
    EXPECT_GT(audible, c.rate);
    // Samples of the 8-bit card all have a zero low byte; the 16-bit card must produce at least
    // one that does not.
    EXPECT_EQ(lowBits == 0, c.eightBit);
  }
}

TEST(MusicDriver, EveryFunctionChangesOnlyAx) {
  struct Case {
    uint16_t function;
    uint16_t ax;
  };
  // In the order the launcher and the demo call them, with unknown numbers
  // between.
  const Case cases[] = {{1, 1}, {0, 0}, {2, 1}, {3, 1},  {13, 0}, {6, 0},
                        {4, 1}, {5, 1}, {7, 0}, {12, 0}, {13, 0}};
  Rig rig(SoundCardKind::kGus);
  rig.Run(kGusDriverBase, [&](LoadedDriver& driver) {
    Registers& r = rig.machine->cpu().regs();
    for (const Case& c : cases) {
      // Each register gets its own value so that a change or a swap shows up. Carry and direction
      // are set as well, to prove that the driver hands the flags back untouched.
      r.bx = 0x1111, r.cx = 0x2222, r.si = 0x3333, r.di = 0x4444, r.es = 0x5555;
      r.flags = uint16_t(r.flags | flag::kCarry | flag::kDirection);
      Registers before = r;
      // Call itself loads DS, BP and, for the load function, DX. The expected values are adjusted
      // for that, so what remains to differ is the driver's doing.
      before.ds = driver.data();
      before.bp = uint16_t(0x0100 + 4 * c.function);
      before.dx = c.function == music_function::kLoadModule ? kNameOffset : r.dx;
      EXPECT_EQ(driver.Call(c.function), c.ax) << c.function;
      EXPECT_EQ(r.bx, before.bx) << c.function;
      EXPECT_EQ(r.cx, before.cx) << c.function;
      EXPECT_EQ(r.dx, before.dx) << c.function;
      EXPECT_EQ(r.si, before.si) << c.function;
      EXPECT_EQ(r.di, before.di) << c.function;
      EXPECT_EQ(r.bp, before.bp) << c.function;
      EXPECT_EQ(r.ds, before.ds) << c.function;
      EXPECT_EQ(r.es, before.es) << c.function;
      EXPECT_EQ(r.ss, before.ss) << c.function;
      EXPECT_EQ(r.sp, before.sp) << c.function;
      EXPECT_EQ(r.flags, before.flags) << c.function;
    }
  });
}

TEST(MusicDriver, WithoutItsCardItStaysSilentAtZero) {
  struct Case {
    const char* what;
    SoundCardKind card;
    uint16_t driverBase;
  };
  const Case cases[] = {
      {"no card", SoundCardKind::kNone, kGusDriverBase},
      {"another card", SoundCardKind::kGus, kSbDriverBase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t audible = 0;
    ClockedAudioSink sink;
    CountAudibleSamples(sink, audible);
    Rig rig(c.card, &sink);
    rig.Run(c.driverBase, [&](LoadedDriver& driver) {
      const uint16_t freeBefore = driver.FreeParagraphs();
      driver.Call(music_function::kInit);
      EXPECT_EQ(driver.Call(music_function::kLoadModule), 0);
      EXPECT_EQ(driver.FreeParagraphs(), freeBefore);
      driver.Call(music_function::kStart);
      // A missing card freezes the position at 0 for the whole second, unlike a module that fails
      // to load with its card present, where the rows go on counting in silence.
      for (auto [t, position] : Listen(*rig.machine, driver, rig.machine->Now(), 1000 * kMs)) {
        ASSERT_EQ(position, 0) << t;
      }
      driver.Call(music_function::kShutdown);
    });
    EXPECT_EQ(audible, 0);
  }
}

TEST(MusicDriver, AModuleThatDoesNotLoadIsASilentSongAtTheDefaultTempoWithANotice) {
  struct Case {
    const char* what;
    std::optional<std::string> module;  // nullopt: no file
    bool pipe;
    const char* notice;
  };
  const Case cases[] = {
      {"no module file", std::nullopt, false,
       "music module TOVEK.MOD not loaded (file not found); the music is silent"},
      {"not a module", std::string(3000, 'x'), false,
       "music module TOVEK.MOD not loaded (not a module that can be played); the music is silent"},
      {"too long", std::string(MusicDriver::kMaxModuleBytes + 1, 'x'), false,
       "music module TOVEK.MOD not loaded (longer than 4194304 bytes); the music is silent"},
      {"a named pipe", std::nullopt, true,
       "music module TOVEK.MOD not loaded (access denied); the music is silent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t audible = 0;
    ClockedAudioSink sink;
    CountAudibleSamples(sink, audible);
    Rig rig(SoundCardKind::kGus, &sink, c.module);
    if (c.pipe) {
      // Opening a pipe for reading normally blocks until a writer appears, and none ever does
      // here. The case therefore also shows that loading returns instead of hanging.
      ASSERT_EQ(mkfifo((rig.folder.path() + "/TOVEK.MOD").c_str(), 0644), 0);
    }
    std::vector<std::string> notices;
    // Installed before the program runs, so that the notice given during loading is caught.
    rig.machine->SetNoticeObserver([&](const std::string& text) { notices.push_back(text); });
    rig.Run(kGusDriverBase, [&](LoadedDriver& driver) {
      const uint16_t freeBefore = driver.FreeParagraphs();
      driver.Call(music_function::kInit);
      EXPECT_EQ(driver.Call(music_function::kLoadModule), 0);
      EXPECT_EQ(driver.FreeParagraphs(), freeBefore);
      const Nanos start = rig.machine->Now();
      // Start reports success even though loading returned 0, because the silent song still keeps
      // time.
      EXPECT_EQ(driver.Call(music_function::kStart), 1);
      // Rows of 120 ms from the moment of MusicStart, 64 to a pattern.
      const Nanos row = 120 * kMs;
      uint16_t previous = 0;
      for (auto [t, position] : Listen(*rig.machine, driver, start, 8000 * kMs)) {
        ASSERT_GE(position, previous) << t;
        previous = position;
        int index = (position >> 8) * 64 + (position & 0xFF);
        ASSERT_LE(index, t / row) << t;
        // Only 1 ms of lag is allowed here, against 12 ms for a playing module. At 120.5 ms row 0
        // is still accepted; from 121 ms on it has to be row 1.
        ASSERT_GE(index, std::max<Nanos>(t - kMs, 0) / row) << t;
      }
      // 8000 / 120 gives row 66, which is one full pattern of 64 rows and two more: 0102h.
      EXPECT_EQ(previous, 0x0102);  // 66 rows in 8 s
      driver.Call(music_function::kStop);
      driver.Call(music_function::kShutdown);
    });
    EXPECT_EQ(audible, 0);
    // Comparing the whole list also catches a notice that is given twice.
    EXPECT_EQ(notices, std::vector<std::string>{c.notice});
  }
}

TEST(MusicDriver, StopSilencesAndStartBeginsTheSongAgain) {
  Rig rig(SoundCardKind::kGus);
  rig.Run(kGusDriverBase, [&](LoadedDriver& driver) {
    Machine& machine = *rig.machine;
    driver.Call(music_function::kInit);
    driver.Call(music_function::kLoadModule);
    driver.Call(music_function::kStart);
    Listen(machine, driver, machine.Now(), 700 * kMs);
    const uint16_t reached = driver.Position();
    // 700 ms lies within row 5, which lasts from 600 to 720 ms, far enough in that the renderer's
    // step cannot leave the report at row 4.
    EXPECT_EQ(reached, 0x0005);
    driver.Call(music_function::kStop);
    EXPECT_FALSE(machine.sound().gusDriver().playing());
    EXPECT_EQ(machine.audio().FramesHeard(machine.Now()), 0);
    Listen(machine, driver, machine.Now(), 500 * kMs);
    EXPECT_EQ(driver.Position(), reached) << "a stopped song stays where it was";
    driver.Call(music_function::kStart);
    EXPECT_EQ(driver.Position(), 0);
    auto heard = Listen(machine, driver, machine.Now(), 300 * kMs);
    // Counted from the second start, 300 ms is the middle of row 2; a song that resumed would be
    // at row 5 or later.
    EXPECT_EQ(heard.back().second, 0x0002);
    driver.Call(music_function::kShutdown);
    EXPECT_FALSE(machine.sound().gusDriver().player().loaded());
  });
}

// Speakers that note how far the machine's time was ahead of the host's when
// asked what has been heard.
class HostTimeAtHearing final : public AudioSink {
 public:
  void Attach(AudioSource*) override {}
  int64_t FramesHeard(Nanos now) override {
    ++reads;
    // Positive when the machine's time has run ahead of the host's; the largest value over all
    // readings is kept.
    mostAhead = std::max(mostAhead, now - clock->HostNow());
    return 0;
  }

  // Must be set before the first FramesHeard. The clock belongs to the machine, which is built
  // after this sink, so it cannot be passed at construction.
  const Clock* clock = nullptr;
  int reads = 0;
  // Starts far below zero so that the first reading replaces it, even when the machine is behind
  // the host.
  Nanos mostAhead = -kNever;
};

TEST(MusicDriver, APositionReadOnTheRealClockIsNeverAheadOfTheHost) {
  HostTimeAtHearing speakers;
  Rig rig(SoundCardKind::kGus, &speakers, std::string(), ClockKind::kReal);
  speakers.clock = &rig.machine->clock();
  rig.Run(kGusDriverBase, [&](LoadedDriver& driver) {
    driver.Call(music_function::kInit);
    driver.Call(music_function::kLoadModule);
    EXPECT_EQ(driver.Call(music_function::kStart), 1);
    Bus& bus = rig.machine->cpu();
    // Each wait for the retrace leaves the clock ahead of the host.
    for (int i = 0; i < 5; ++i) {
      // Bit 3 of port 3DAh is set during vertical retrace. Waiting first for it to clear and then
      // for it to be set makes each round reach the start of a new retrace, even if one is already
      // under way.
      while (bus.In(0x3DA) & 0x08) {
      }
      while (!(bus.In(0x3DA) & 0x08)) {
      }
      driver.Position();
    }
  });
  // One reading per position call. Without this count the next check would also pass if the driver
  // had not asked the sink at all.
  EXPECT_EQ(speakers.reads, 5);
  EXPECT_LE(speakers.mostAhead, 0);
}

TEST(MusicDriver, TraceNamesTheCallsAndEachNewPosition) {
  ScratchFolder logs;
  const std::string path = logs.path() + "/trace.jsonl";
  Rig rig(SoundCardKind::kGus);
  ASSERT_TRUE(rig.machine->trace().Open(path));
  std::set<uint16_t> distinct;
  rig.Run(kGusDriverBase, [&](LoadedDriver& driver) {
    driver.Call(music_function::kInit);
    driver.Call(music_function::kLoadModule);
    driver.Call(music_function::kStart);
    for (auto [t, position] : Listen(*rig.machine, driver, rig.machine->Now(), 1000 * kMs)) {
      // Position 0 is where the song starts, so it is no change and gets no trace line. Within one
      // second the rows only rise, so the number of distinct values equals the number of changes.
      if (position != 0) distinct.insert(position);
    }
    driver.Call(9);
  });
  rig.machine.reset();  // closes the log
  std::ifstream in(path);
  std::vector<std::string> music;
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"type\":\"music\"") != std::string::npos) music.push_back(line);
  }
  ASSERT_GE(music.size(), 4u);
  EXPECT_NE(music[0].find("\"function\":1"), std::string::npos);
  EXPECT_NE(music[1].find("\"function\":2,\"module\":\"TOVEK.MOD\""), std::string::npos);
  EXPECT_NE(music[2].find("\"function\":3"), std::string::npos);
  EXPECT_NE(music.back().find("\"function\":9"), std::string::npos);
  // The four other lines are init, load, start and the closing call of function 9.
  EXPECT_EQ(music.size(), 4 + distinct.size()) << "one line per position that changed";
  EXPECT_NE(music[3].find("\"function\":13,\"position\":\"0001h\""), std::string::npos) << music[3];
}

TEST(MusicDriver, DamagedImageFaultsCleanly) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    uint16_t function;
    std::string fault;  // after "invalid opcode at SSSS:"; the image lies in the test's memory
  };
  std::vector<uint8_t> garbage = EntryTable(kGusDriverBase);
  // Byte 12 is 4 * 3, the first byte of slot 3, so the fault is expected at 0100h + 0Ch = 010Ch.
  garbage[12] = 0x90;  // slot 3 overwritten
  std::vector<uint8_t> unbound = EntryTable(kGusDriverBase);
  // Offset 2 within a slot is the low byte of the id, so the stub stays well formed and only its
  // target changes, to FE30h.
  unbound[4 * 13 + 2] = 0x30;  // slot 13 names an id no driver has
  const Case cases[] = {
      {"garbage in a slot", garbage, 3, "010C in TEST.EXE"},
      {"unbound stub", unbound, 13, "0134 (unbound callback FE30) in TEST.EXE"},
      {"empty image", {}, 1, "0104 in TEST.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    Machine machine(ConfigFor(folder));
    uint16_t segment = 0;
    machine.dos().RegisterProgram(
        "TEST.EXE",
        [&](Bus& bus) {
          LoadedDriver driver(bus, machine, c.image);
          // Stored before the call, because the call is expected to throw and the handler below
          // needs the segment for its message.
          segment = driver.segment();
          driver.Call(c.function);
          ADD_FAILURE() << "returned from a damaged image";
        },
        kSmallProgram);
    try {
      machine.RunProgram("TEST.EXE", "");
      ADD_FAILURE() << "no fault";
    } catch (const MachineFault& fault) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "invalid opcode at %04X:", segment);
      EXPECT_EQ(fault.what(), expected + c.fault);
    }
  }
}

}  // namespace
}  // namespace tovek
