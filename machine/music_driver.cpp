/*
 * Turns a program's calls into the driver's entry table into work on a music player: Enter picks
 * the function by slot number and puts its result in AX. Music needs the order init, load, start;
 * without a successful init, load and start are only traced and return 0. While playing_ is set
 * the audio sink holds a pointer to player_, so load, start and shutdown call Detach before they
 * touch the player. Position turns the frames heard from the sink back into a place in the song,
 * which lets a program follow the music.
 */
#include "machine/music_driver.h"

#include <algorithm>
#include <cstdio>

#include "machine/audio_sink.h"
#include "machine/machine.h"
#include "machine/music_driver_file.h"
#include "machine/native_driver_ids.h"

namespace tovek {

const MusicDriverModel kGusDriverModel{"GUS", kGusDriverBase, SoundCardKind::kGus,
                                       MusicOutput{44100, 2, 4, false}};
const MusicDriverModel kSbDriverModel{"SB", kSbDriverBase, SoundCardKind::kSb,
                                      MusicOutput{22050, 1, 1, true}};

namespace {

constexpr size_t kMaxNameLength = 128;

std::string ReadAsciiz(const Memory& memory, FarPtr at) {
  std::string name;
  // The length bound ends the scan when no zero byte turns up. The offset wraps inside the
  // segment, as 16-bit addressing does: after FFFFh comes 0000h.
  for (uint16_t off = at.off; name.size() < kMaxNameLength; off = uint16_t(off + 1)) {
    uint8_t c = memory.Byte(LinearAddress(at.seg, off));
    if (c == 0) break;
    name += char(c);
  }
  return name;
}

// "0103h": order 1, row 3, as positions are written wherever they are read.
std::string PositionText(uint16_t position) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", position);
  return text;
}

}  // namespace

MusicDriver::MusicDriver(Machine& machine, const MusicDriverModel& model)
    : machine_(machine), model_(model), player_(model.output) {
  for (uint16_t n = 0; n < kDriverFunctionCount; ++n) {
    // Slots without a case in Enter are bound too: a call to one is traced and returns 0.
    machine_.cpu().RegisterFixedCallback(
        uint16_t(model_.entryBase + n), [this, n](Bus& bus) { Enter(bus, n); },
        CallbackReturn::kRetf);
  }
}

MusicDriver::~MusicDriver() {
  // The sink outlives nothing of ours: it must not keep rendering a player
  // that is gone.
  if (playing_) machine_.audio().Attach(nullptr);
}

void MusicDriver::Enter(Bus& bus, uint16_t function) {
  uint16_t result = 0;
  switch (function) {
    case music_function::kInit:
      result = Init();
      break;
    case music_function::kLoadModule:
      result = LoadModule(bus);
      break;
    case music_function::kStart:
      result = Start();
      break;
    case music_function::kStop:
      result = Stop();
      break;
    case music_function::kShutdown:
      result = Shutdown();
      break;
    case music_function::kPosition:
      result = Position();
      break;
    default:
      TraceCall(function);
      break;
  }
  bus.regs().ax = result;
}

void MusicDriver::TraceCall(uint16_t function, const std::string& module) {
  Trace& trace = machine_.trace();
  if (!trace.enabled()) return;
  if (module.empty()) {
    trace.Write(machine_.Now(), "music",
                {{"driver", std::string(model_.name)}, {"function", int64_t(function)}});
  } else {
    trace.Write(machine_.Now(), "music",
                {{"driver", std::string(model_.name)},
                 {"function", int64_t(function)},
                 {"module", module}});
  }
}

// Without its card the driver finds nothing to program: it stays
// uninitialised, and everything after that is silence at position 0.
uint16_t MusicDriver::Init() {
  TraceCall(music_function::kInit);
  initialised_ = machine_.config().sound == model_.card;
  return initialised_ ? 1 : 0;
}

uint16_t MusicDriver::LoadModule(Bus& bus) {
  const FarPtr name{bus.regs().ds, bus.regs().dx};
  // Comes before the guard, so that a refused load is traced with its name as well.
  TraceCall(music_function::kLoadModule, ReadAsciiz(machine_.memory(), name));
  if (!initialised_) return 0;
  Detach();
  player_.Unload();
  position_ = 0;
  const std::string module = ReadAsciiz(machine_.memory(), name);
  std::string why;
  auto file = ReadFileThroughDos(bus, name, kMaxModuleBytes, &why);
  const MusicPlayer::Listener listener =
      machine_.audio().heard() ? MusicPlayer::Listener::kHeard : MusicPlayer::Listener::kNobody;
  if (file && player_.Load(std::move(*file), listener)) return 1;
  // `file` still tests true after the move, so this means that the bytes were read but refused;
  // otherwise `why` already holds the reason from DOS.
  if (file) why = "not a module that can be played";
  // The song the demo follows is then silence at the default tempo, so that a
  // run without its music still plays through.
  player_.LoadSilence();
  machine_.Notice("music module " + module + " not loaded (" + why + "); the music is silent");
  return 0;
}

uint16_t MusicDriver::Start() {
  TraceCall(music_function::kStart);
  if (!initialised_ || !player_.playable()) return 0;
  Detach();
  player_.Rewind();
  position_ = 0;
  AudioSink& sink = machine_.audio();
  // Brings the sink up to the present before the player joins, so that the song begins now and not
  // at some earlier time.
  sink.AdvanceTo(machine_.Now());
  sink.Attach(&player_);
  playing_ = true;
  return 1;
}

uint16_t MusicDriver::Stop() {
  TraceCall(music_function::kStop);
  Detach();
  return 1;
}

uint16_t MusicDriver::Shutdown() {
  TraceCall(music_function::kShutdown);
  Detach();
  player_.Unload();
  initialised_ = false;
  position_ = 0;
  return 1;
}

// Does nothing when not playing, so callers need not check. The sink advances while the player is
// still attached, so that the time up to now is rendered from it before it is unloaded or rewound.
void MusicDriver::Detach() {
  if (!playing_) return;
  AudioSink& sink = machine_.audio();
  sink.AdvanceTo(machine_.Now());
  sink.Attach(nullptr);
  playing_ = false;
}

uint16_t MusicDriver::Position() {
  uint16_t now = position_;
  if (playing_) {
    // The speakers say what has been heard by the host's time: a machine that
    // ran ahead waits for it first.
    machine_.clock().CatchUp();
    int64_t heard = machine_.audio().FramesHeard(machine_.Now());
    // The order is in the high byte, so a plain comparison follows the song: 0200h is later than
    // 013Fh. If 0103h was returned last and 0102h comes out now, 0103h stands: the position does
    // not step back until a load, start or shutdown resets it.
    now = std::max(position_, player_.PositionAt(heard));
    if (player_.TakeLostWhileOpening()) {
      machine_.Notice("music module could not be opened after all; the music is silent");
    }
  }
  const bool changed = now != position_;
  position_ = now;
  if (changed && machine_.trace().enabled()) {
    machine_.trace().Write(machine_.Now(), "music",
                           {{"driver", std::string(model_.name)},
                            {"function", int64_t(music_function::kPosition)},
                            {"position", PositionText(now)}});
  }
  // Reached when stopped as well: the position then repeats, and a program that loops on it counts
  // as waiting.
  machine_.Poll(changed);
  return now;
}

}  // namespace tovek
