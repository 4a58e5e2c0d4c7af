/*
 * Checks recordings at two levels. Some tests hand made-up refreshes straight to a Recorder,
 * calling Open, then Refresh for each frame, then Finish with the time the run ended; others start
 * the whole tovek program and look at its exit status, its messages and the files it leaves.
 * Results are read back as raw bytes, through ffprobe, or by decoding with ffmpeg. Cases that read
 * a recording back with those tools are skipped where the tools are not installed. Failure and
 * interruption are tested by counting what remains in a scratch directory.
 */
#include "host/recorder/recorder.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "host/files/png_file.h"
#include "host/files/screenshots.h"
#include "tests/host/read_png.h"
#include "tests/host/run_tovek.h"

namespace tovek {
namespace {

// Gives each test an empty directory of its own and deletes it afterwards. Several tests count the
// entries in it, so a file left there by a helper would make them fail.
class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directories.
    dir_ = std::filesystem::temp_directory_path() / ("tovek-rec-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string At(const char* name) { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

// ffprobe's answer for one entry, e.g. "format=duration".
std::string Probe(const std::string& path, const std::string& entries,
                  const std::string& select = "") {
  // The output format drops section wrappers and keys, so only values come back, one to a line:
  // asking for width and height gives "960\n720". The trailing line end is stripped so that
  // callers can compare the text directly. The answer is empty if the command could not be
  // started.
  std::vector<std::string> args = {"/usr/bin/ffprobe", "-v", "error"};
  if (!select.empty()) args.insert(args.end(), {"-select_streams", select});
  args.insert(args.end(), {"-show_entries", entries, "-of", "default=nw=1:nk=1", path});
  std::string cmd;
  for (auto& a : args) cmd += "'" + a + "' ";
  std::string out;
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The virtual time at which the program exited, from the trace. It finds the last exit event, then
// searches backwards for the start of that event's record, whose five opening characters come just
// before the number. Without an exit event it gives -1, which fails the caller's check on the
// least run time.
double ExitTime(const std::string& trace) {
  std::string text = test::Slurp(trace);
  size_t at = text.rfind("\"type\":\"exit\"");
  if (at == std::string::npos) return -1;
  size_t line = text.rfind("{\"t\":", at);
  return std::stod(text.substr(line + 5));
}

TEST_F(RecorderTest, WithoutFfmpegEveryRefreshBecomesAY4mFrameWithAWavBeside) {
  // The empty ffmpeg path makes the recorder fall back to raw video. The name asked for ends in
  // .mp4, so path() has to report the changed one, and the notice has to name the sound file
  // written beside it.
  Recorder recorder(At("run.mp4"), nullptr, "", RecordSize{640, 480});
  std::string error, notice;
  ASSERT_TRUE(recorder.Open(error, notice)) << error;
  EXPECT_EQ(recorder.path(), At("run.y4m"));
  EXPECT_NE(notice.find("run.wav"), std::string::npos);
  VideoFrame frame;
  frame.mode = VideoMode::kGraphics;
  frame.dac[3] = 63;  // colour 1 red
  frame.pixels.fill(1);
  // Refreshes are stamped about one frame apart: 1796/125875 s is some 14.268 ms.
  for (int n = 0; n < 7; ++n) {
    frame.time = n * 14'268'128;
    recorder.Refresh(frame);
  }
  // The end time is one frame past the last refresh's stamp, so the seventh frame has its full
  // length and the sound is as long as the picture.
  ASSERT_TRUE(recorder.Finish(7 * 14'268'128, error)) << error;

  std::string y4m = test::Slurp(At("run.y4m"));
  std::string header = "YUV4MPEG2 W640 H480 F125875:1796 Ip A1:1 C420jpeg\n";
  ASSERT_EQ(y4m.substr(0, header.size()), header);
  // Six bytes of "FRAME\n", then a full luma plane and two quarter-size chroma planes: 6 + 460800
  // = 460806 bytes.
  size_t frameBytes = 6 + 640 * 480 * 3 / 2;
  ASSERT_EQ(y4m.size(), header.size() + 7 * frameBytes);
  // Pure red in studio-range Y'CbCr.
  EXPECT_EQ(uint8_t(y4m[header.size() + 6]), 82);
  // The second chroma plane, V, starts after the luma plane and the quarter-size U plane.
  EXPECT_EQ(uint8_t(y4m[header.size() + 6 + 640 * 480 + 640 * 480 / 4]), 240);
  // The sound lasts as long as the seven frames: 7 * 1796 / 125875 s.
  std::string wav = test::Slurp(At("run.wav"));
  // A 44-byte WAV header, then four bytes for each stereo 16-bit sample. Seven frames come to
  // 4404.57 samples, rounded down to 4404.
  EXPECT_EQ((wav.size() - 44) / 4, size_t(7LL * 1796 * 44100 / 125875));
}

TEST_F(RecorderTest, UnwritableOutputFailsBeforeTheRunAndLeavesNothing) {
  // Tried with and without an encoder, as the two write different files. The error is matched
  // without its extension because the fallback renames the output.
  for (const char* ffmpeg : {"", kFfmpegPath}) {
    Recorder recorder(At("missing/run.mkv"), nullptr, ffmpeg);
    std::string error, notice;
    EXPECT_FALSE(recorder.Open(error, notice)) << ffmpeg;
    EXPECT_NE(error.find("missing/run"), std::string::npos) << error;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 0);
}

TEST_F(RecorderTest, AnEncoderThatDiesIsNamedWithHowItEnded) {
  // SIGPIPE is what a write to the dead encoder raises; tovek ignores it.
  auto previous = signal(SIGPIPE, SIG_IGN);
  // Each script stands in for ffmpeg and ends at once, one by an exit status and one by a signal
  // to itself ($$ is the shell's own process id). The two endings must be worded differently.
  struct Case {
    const char* script;
    std::string error;
  } cases[] = {
      {"exit 3", "ffmpeg ended with exit status 3 before the video was encoded"},
      {"kill -9 $$", "ffmpeg ended with signal 9 (Killed) before the video was encoded"},
  };
  for (const Case& c : cases) {
    const std::string fake = At("ffmpeg");
    // The temporary stream closes at the end of this statement, so the script is complete, and no
    // longer open for writing, before it is run.
    std::ofstream(fake) << "#!/bin/sh\n" << c.script << "\n";
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    Recorder recorder(At("run.mkv"), nullptr, fake);
    std::string error, notice;
    ASSERT_TRUE(recorder.Open(error, notice)) << error;
    VideoFrame frame;
    for (int n = 0; n < 70; ++n) {
      frame.time = n * 14'268'128;
      recorder.Refresh(frame);
    }
    // Open succeeded because the script did start. The encoder's death is reported here, and the
    // unfinished recording must be gone as well.
    EXPECT_FALSE(recorder.Finish(70 * 14'268'128, error));
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(std::filesystem::exists(At("run.mkv")));
    std::filesystem::remove(fake);
  }
  signal(SIGPIPE, previous);
}

TEST_F(RecorderTest, RecordingLastsAsLongAsTheVirtualRunAndHasSound) {
  if (access(kFfmpegPath, X_OK) != 0 || access("/usr/bin/ffprobe", X_OK) != 0) {
    GTEST_SKIP() << "ffmpeg is not installed";
  }
  auto run = test::RunTovek({"--dir", test::TestDist(), "--program", "PATTERN.EXE", "--record",
                             At("run.mp4"), "--trace", At("trace.json"), "--", "frames=140"});
  ASSERT_EQ(run.status, 0) << run.err;
  double virtualTime = ExitTime(At("trace.json"));
  // 140 frames of about 14.27 ms last almost 2 s; a shorter time would mean the program had not
  // shown them.
  ASSERT_GT(virtualTime, 1.9);
  double duration = std::stod(Probe(At("run.mp4"), "format=duration"));
  // The tolerance is about three and a half frames.
  EXPECT_NEAR(duration, virtualTime, 0.05);
  EXPECT_EQ(Probe(At("run.mp4"), "stream=codec_name", "v:0"), "h264");
  EXPECT_EQ(Probe(At("run.mp4"), "stream=width,height", "v:0"), "960\n720");
  EXPECT_EQ(Probe(At("run.mp4"), "stream=codec_name", "a:0"), "aac");
  EXPECT_EQ(Probe(At("run.mp4"), "stream=r_frame_rate", "v:0"), "125875/1796");
  // Nothing but the recording and the trace is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

TEST_F(RecorderTest, APartWhoseProgramEndsBeforeItsEndIsRecordedToTheRunsEnd) {
  // The first part of a recording in parts is started with no end, while the
  // run is timed; should its program end before it is told its end, it has
  // recorded to the run's end and ends as a part stopped at its last refresh.
  if (access(kFfmpegPath, X_OK) != 0 || access("/usr/bin/ffprobe", X_OK) != 0) {
    GTEST_SKIP() << "ffmpeg is not installed";
  }
  // The second number of the segment is the largest signed 64-bit value, which serves as "no end".
  auto run =
      test::RunTovek({"--dir", test::TestDist(), "--program", "PATTERN.EXE", "--segment",
                      "0:9223372036854775807:1:" + At("part.mp4"),
                      // The whole recording's own options, as its parts are given them.
                      "--record", At("run.mp4"), "--record-size", "320x240", "--", "frames=20"});
  // 124 although the program ended by itself: a part reports that it was stopped at its last
  // refresh, while the same program recorded whole gives 0 below.
  EXPECT_EQ(run.status, 124) << run.err;
  // Every refresh a recording in one pass has.
  auto whole =
      test::RunTovek({"--dir", test::TestDist(), "--program", "PATTERN.EXE", "--record",
                      At("run.mp4"), "--jobs", "1", "--record-size", "320x240", "--", "frames=20"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(Probe(At("part.mp4"), "stream=nb_frames", "v:0"),
            Probe(At("run.mp4"), "stream=nb_frames", "v:0"));
}

TEST_F(RecorderTest, AnInterruptedRunLeavesNoHalfWrittenFiles) {
  struct Case {
    std::vector<std::string> output;
    bool needsFfmpeg;
  };
  for (const Case& c : std::vector<Case>{
           {{"--record", At("run.mp4")}, true},
           {{"--record", At("run.y4m")}, false},
           {{"--headless", "--record-audio", At("music.wav")}, false},
       }) {
    if (c.needsFfmpeg && access(kFfmpegPath, X_OK) != 0) continue;
    // On the real clock 700 frames take about ten seconds, which leaves time for the interrupt to
    // arrive in the middle of the run.
    std::vector<std::string> args = {"--dir",       test::TestDist(), "--program",
                                     "PATTERN.EXE", "--clock",        "real"};
    args.insert(args.end(), c.output.begin(), c.output.end());
    args.insert(args.end(), {"--", "frames=700"});
    auto run = test::RunTovek(args, {}, "", SIGINT);
    // 130 is the shell's convention for a run ended by SIGINT: 128 plus signal number 2.
    EXPECT_EQ(run.status, 130) << c.output.back() << ": " << run.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 0) << c.output.back();
  }
}

TEST_F(RecorderTest, OnATerminalTheProgressLineEndsBeforeTheFinalScreen) {
  if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "script is not installed";
  // script(1) gives tovek a terminal for both of its outputs, as a user has.
  std::string command = "/usr/bin/script -qec \"" + std::string(TOVEK_BINARY_DIR) +
                        "/tovek --dir " + test::TestDist() + " --program PATTERN.EXE --record " +
                        At("run.y4m") + " -- text frames=700\" /dev/null";
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  // The progress text may appear many times, so the last one is taken. It is 11 characters long,
  // and what follows it must be a line end, which the terminal turns from "\n" into "\r\n". The
  // final screen is then searched for only after that point.
  size_t progress = out.rfind("x real time");
  ASSERT_NE(progress, std::string::npos) << out;
  EXPECT_EQ(out.substr(progress + 11, 2), "\r\n") << out;
  EXPECT_NE(out.find("PATTERN OK", progress), std::string::npos) << out;
}

TEST_F(RecorderTest, AProgramThatCannotStartLeavesNoRecording) {
  auto run = test::RunTovek({"--dir", test::TestDist(), "--program", "NOSUCH.EXE", "--record",
                             At("run.y4m"), "--record-audio", At("music.wav")});
  EXPECT_EQ(run.status, 127);
  EXPECT_EQ(run.err, "tovek: cannot start NOSUCH.EXE: file not found\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 0);
}

TEST_F(RecorderTest, NoDisplayMeansARecordingToTovekMp4) {
  if (access(kFfmpegPath, X_OK) != 0) GTEST_SKIP() << "ffmpeg is not installed";
  // Every way to a display is blanked, including the runtime directory, where a Wayland client
  // looks for its socket. The run starts in the scratch directory, so the default file name lands
  // there.
  auto run = test::RunTovek(
      {"--dir", test::TestDist(), "--program", "PATTERN.EXE"},
      {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "XDG_RUNTIME_DIR="}, dir_.string());
  ASSERT_EQ(run.status, 0) << run.err;
  // One line about the display; the probe's own complaints stay quiet.
  EXPECT_EQ(run.err, "tovek: no display; recording the run to tovek.mp4\n");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "tovek.mp4"));
}

// The 4:2:0 frame that the screenshot of a refresh gives at `size`: each
// pixel's colour in Y'CbCr, each plane scaled sharp, the chroma halved.
std::vector<uint8_t> ExpectedFrame(const RgbImage& shot, RecordSize size) {
  const size_t count = size_t(shot.width * shot.height);
  std::vector<uint8_t> planes[3];
  for (auto& plane : planes) plane.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = &shot.rgb[i * 3];
    const Yuv yuv = RgbToYuv(p[0], p[1], p[2]);
    planes[0][i] = yuv.y, planes[1][i] = yuv.u, planes[2][i] = yuv.v;
  }
  ScaleAxis across = MakeScaleAxis(WindowScale::kSharp, shot.width, size.width);
  ScaleAxis down = MakeScaleAxis(WindowScale::kSharp, shot.height, size.height);
  const size_t full = size_t(size.width * size.height);
  std::vector<uint8_t> frame(full * 3 / 2), scaled(full), scratch;
  ScalePlane(planes[0].data(), across, down, frame.data(), scratch);
  for (int p = 1; p < 3; ++p) {
    ScalePlane(planes[p].data(), across, down, scaled.data(), scratch);
    // The planes lie one after another. At 960x720, Y fills 691200 bytes, U starts at 691200 and V
    // at 864000.
    HalvePlane(scaled.data(), size.width, size.height, frame.data() + full + (p - 1) * full / 4);
  }
  return frame;
}

TEST_F(RecorderTest, AFrameOfALosslessRecordingIsItsScreenshotScaledTheSameWay) {
  std::string error;
  auto font = LoadConsoleFont(kDefaultConsoleFont, error);
  ASSERT_TRUE(font) << error;
  // Three refreshes: a picture, the same again, and a text screen.
  VideoFrame frames[3];
  frames[0].mode = VideoMode::kGraphics;
  // The mask keeps palette values within the DAC's six bits.
  for (int i = 0; i < 768; ++i) frames[0].dac[size_t(i)] = uint8_t((i * 29) & 63);
  // Column xor row, cut to a byte: at column 5, row 3 the colour is 6. Neighbouring pixels differ,
  // so a shifted or blurred picture would not match.
  for (int i = 0; i < 64000; ++i) frames[0].pixels[size_t(i)] = uint8_t((i % 320) ^ (i / 320));
  frames[1] = frames[0];
  frames[2] = frames[0];
  frames[2].mode = VideoMode::kText;
  // 37 is odd, so the 4000 bytes of the text page run through all 256 values.
  for (int i = 0; i < 4000; ++i) frames[2].text[size_t(i)] = uint8_t(i * 37);
  for (int n = 0; n < 3; ++n) frames[n].time = n * 14'268'128;

  struct Case {
    const char* name;
    RecordSize size;
    // The .y4m name gives raw video even though an ffmpeg path is passed, so that case also runs
    // without ffmpeg. The two sizes scale the picture by different amounts.
    bool needsFfmpeg;
  } cases[] = {{"run.mkv", {960, 720}, true}, {"run.y4m", {1440, 1080}, false}};
  for (const Case& c : cases) {
    if (c.needsFfmpeg && access(kFfmpegPath, X_OK) != 0) continue;
    Recorder recorder(At(c.name), &*font, kFfmpegPath, c.size);
    // H.264 at quantiser 0 keeps 4:2:0 frames exactly.
    recorder.set_video_codec({"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0"});
    std::string notice;
    ASSERT_TRUE(recorder.Open(error, notice)) << error;
    for (const VideoFrame& f : frames) recorder.Refresh(f);
    ASSERT_TRUE(recorder.Finish(3 * 14'268'128, error)) << error;
    // The second refresh counts as a repeat, yet it still has to come out as a frame of its own
    // among the three decoded below.
    EXPECT_EQ(recorder.repeated(), 1u);

    const std::string raw = At("frames.yuv");
    if (c.needsFfmpeg) {
      // Passthrough stops ffmpeg from adding or dropping frames to even out the rate, which would
      // hide or cause a wrong count.
      ASSERT_TRUE(RunToCompletion(
          {kFfmpegPath, "-nostdin", "-loglevel", "error", "-i", At(c.name), "-vsync", "passthrough",
           "-f", "rawvideo", "-pix_fmt", "yuv420p", "-y", raw},
          error))
          << error;
    } else {
      // Y4M: a header line, then each frame after its own "FRAME\n".
      std::string y4m = test::Slurp(At(c.name));
      std::string frameBytes;
      // Steps from frame to frame by size: past the "FRAME" line, then 2332800 bytes at 1440x1080.
      for (size_t at = y4m.find('\n') + 1; at < y4m.size();) {
        size_t data = y4m.find('\n', at) + 1;
        size_t bytes = size_t(c.size.width * c.size.height) * 3 / 2;
        frameBytes += y4m.substr(data, bytes);
        at = data + bytes;
      }
      std::ofstream(raw, std::ios::binary) << frameBytes;
    }
    const std::string decoded = test::Slurp(raw);
    const size_t bytes = size_t(c.size.width * c.size.height) * 3 / 2;
    // Has to stop the test on failure, since the comparison below reads three whole frames from
    // this buffer.
    ASSERT_EQ(decoded.size(), 3 * bytes) << c.name;
    for (int n = 0; n < 3; ++n) {
      const std::string shotPath = At("shot.png");
      // The screenshot goes through a real PNG file and back, so the recording is compared with
      // what a user's screenshot would hold.
      ASSERT_TRUE(WritePng(shotPath, ScreenshotImage(frames[n], &*font), error)) << error;
      auto shot = test::ReadPng(shotPath);
      ASSERT_TRUE(shot);
      std::vector<uint8_t> want = ExpectedFrame(*shot, c.size);
      EXPECT_TRUE(std::equal(want.begin(), want.end(),
                             reinterpret_cast<const uint8_t*>(decoded.data()) + n * bytes))
          << c.name << " frame " << n;
    }
    std::filesystem::remove(At(c.name));
  }
}

}  // namespace
}  // namespace tovek
