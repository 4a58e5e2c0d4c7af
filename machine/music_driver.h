// A native music driver: the code behind the entry table of a driver image.
// Slot n of the table is a stub with id `entryBase + n`; entering it runs
// function n with DS = the caller's data segment and leaves with RETF. Only AX
// changes (and what a DOS call inside leaves nowhere: registers come back).
#pragma once

#include <cstdint>
#include <string>

#include "machine/bus.h"
#include "machine/machine_config.h"
#include "machine/music_player.h"

namespace tovek {

class Machine;

struct MusicDriverModel {
  const char* name;    // as the trace names it
  uint16_t entryBase;  // callback id of slot 0
  SoundCardKind card;  // the card it programs
  MusicOutput output;  // what that card plays
};

// The Gravis UltraSound driver: 44.1 kHz stereo, interpolating.
extern const MusicDriverModel kGusDriverModel;
// The Sound Blaster driver: 22.05 kHz mono through an 8-bit converter, no
// interpolation.
extern const MusicDriverModel kSbDriverModel;

namespace music_function {
constexpr uint16_t kInit = 1;
constexpr uint16_t kLoadModule = 2;
constexpr uint16_t kStart = 3;
constexpr uint16_t kStop = 4;
constexpr uint16_t kShutdown = 5;
constexpr uint16_t kPosition = 13;
}  // namespace music_function

class MusicDriver {
 public:
  // The longest module file a driver takes.
  static constexpr size_t kMaxModuleBytes = 4 << 20;

  // Binds the driver's entry ids in the CPU.
  MusicDriver(Machine& machine, const MusicDriverModel& model);
  ~MusicDriver();
  MusicDriver(const MusicDriver&) = delete;
  MusicDriver& operator=(const MusicDriver&) = delete;

  const MusicDriverModel& model() const { return model_; }
  bool playing() const { return playing_; }
  const MusicPlayer& player() const { return player_; }

 private:
  void Enter(Bus& bus, uint16_t function);
  uint16_t Init();
  uint16_t LoadModule(Bus& bus);
  uint16_t Start();
  uint16_t Stop();
  uint16_t Shutdown();
  uint16_t Position();
  void Detach();
  void TraceCall(uint16_t function, const std::string& module = {});

  Machine& machine_;
  const MusicDriverModel& model_;
  MusicPlayer player_;
  bool initialised_ = false;
  bool playing_ = false;
  uint16_t position_ = 0;  // the last position returned
};

}  // namespace tovek
