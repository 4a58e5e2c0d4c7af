// The player's controls over a run: pause, one refresh at a time, and seeks.
// The machine is deterministic, so a seek is replay: a machine plays ahead on
// the virtual clock, silently and with its refreshes kept from the screen, to
// the target, and hands over at the first refresh from then on; a paused run
// shows the picture on screen at the target itself first. Forward, the current machine
// plays ahead from where it is as long as it has run on the virtual clock and
// without speakers all along (its pictures are then the uninterrupted run's);
// otherwise, and backward, a fresh machine replays from the start.
//
// Nothing here knows the frontend: commands come from any thread (a window's
// keys), or from a command source that the machine thread asks itself (a web
// page's, where there is no other thread), and the machine thread carries them
// out at its refreshes. While paused, the machine thread waits at a refresh
// and the machine's clock stands still.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "host/player/player_sound.h"
#include "host/player/scene_timeline.h"
#include "machine/frontend.h"
#include "machine/machine.h"

namespace tovek {

// How far the player's arrow keys seek back and forward.
constexpr Nanos kPlayerStep = 5 * kNanosPerSecond;

// What the player shows of where the run is.
struct PlayerStatus {
  Nanos time = 0;  // machine time of the refresh on screen
  bool paused = false;
  bool seeking = false;
  Nanos target = 0;                       // of the seek under way
  std::optional<uint16_t> musicPosition;  // order << 8 | row heard, while music plays
  bool ended = false;                     // the program has returned
};

class SeekController final : public Frontend {
 public:
  // A fresh machine with the run's configuration on the given clock, its
  // frontend a chain that leads through this controller to what is shown, its
  // sound this controller's audio().
  using MachineMaker = std::function<std::unique_ptr<Machine>(ClockKind clock)>;
  // Called with each machine as it starts, and with nullptr before the machine
  // that ran goes (what holds on to a machine's parts lets go then).
  using MachineObserver = std::function<void(Machine* machine)>;
  // Runs the program on a machine; returns when it ends or the machine stops
  // for good, true when the program ended (the run then waits at its end for
  // a seek back). A replay passes through it as an exception it must not
  // catch.
  using ProgramRunner = std::function<bool(Machine& machine)>;

  // `shown` takes the refreshes that are shown; `heard` (may be null) the
  // music while it plays; `clock` is the clock the run plays on.
  SeekController(Frontend* shown, AudioSink* heard, ClockKind clock);

  AudioSink* audio() { return &sound_; }

  // Machine thread: runs `first` (made with the run's clock, or the virtual
  // one when a seek was asked for before), then the machines that replace it,
  // until one ends without a seek replacing it.
  void Run(std::unique_ptr<Machine> first, const MachineMaker& make, const MachineObserver& observe,
           const ProgramRunner& run);
  // The machine that runs, or ran last.
  Machine& machine() { return *machine_; }

  void Refresh(const VideoFrame& frame) override;
  void ServiceHost(Keyboard& keyboard) override;

  // Any thread.
  void TogglePause();
  // While paused: one refresh forward.
  void Step();
  void SeekTo(Nanos target);
  // From where the run is, or the seek under way goes.
  void SeekBy(Nanos delta);
  // To the start of the next (+1) or previous (-1) entry of the timeline.
  void SeekEntry(int direction);
  void SetTimeline(SceneTimeline timeline);
  SceneTimeline timeline();
  PlayerStatus status();
  // A run whose video memory is unmetered (--turbo) cannot be played ahead on
  // the virtual clock: its scenes would draw without end. Seeks are then not
  // taken; pause and single refreshes still are.
  void RefuseSeeks() { seeksRefused_ = true; }
  // The run is being closed: a paused machine goes on, to be stopped.
  void Release();
  // Called on the machine thread when a seek lands, before its pictures are
  // shown: what counts refreshes begins again.
  void SetLandingObserver(std::function<void()> observer) { landed_ = std::move(observer); }
  // Called on the machine thread with the machine whose program has ended (its
  // last screen is the run's), and with nullptr when a seek takes the run back
  // from there.
  void SetEndObserver(MachineObserver observer) { ended_ = std::move(observer); }
  // Where commands come from on a host with no thread beside the machine's:
  // asked on the machine thread at each refresh (`wait` false: at once), and,
  // where the machine would wait for a command, in place of that wait (`wait`
  // true: for a short while, a millisecond say, then it returns to be asked
  // again). It gives its commands through the calls above. Without one, the
  // machine thread waits until another thread gives a command.
  using CommandSource = std::function<void(bool wait)>;
  void SetCommandSource(CommandSource source) { source_ = std::move(source); }

 private:
  struct Replay {};

  // With mutex_ held: carries out the commands given; false when nothing more
  // of this machine is to be shown (it is to be replaced).
  bool TakeCommands(const VideoFrame& frame);
  // At the end of the run: waits for a seek (true: replay to it) or the release.
  bool WaitAtTheEnd();
  void Hold(Nanos now);
  void Play(Nanos now);
  void Show(const VideoFrame& frame);
  Nanos Position() const;  // with mutex_ held
  // With `lock` held: until a command may have come.
  void WaitForCommand(std::unique_lock<std::mutex>& lock);

  Frontend* shown_;
  PlayerSound sound_;
  const ClockKind clock_;
  std::unique_ptr<Machine> machine_;
  bool exact_ = false;  // the machine's every picture is the uninterrupted run's
  std::function<void()> landed_;
  MachineObserver ended_;
  CommandSource source_;

  std::mutex mutex_;
  std::condition_variable wake_;
  // Commands, under mutex_.
  bool togglePause_ = false;
  int steps_ = 0;
  std::optional<Nanos> seekTo_;
  bool released_ = false;
  bool seeksRefused_ = false;
  SceneTimeline timeline_;
  PlayerStatus status_;  // under mutex_

  // Machine thread.
  bool paused_ = false;
  bool seeking_ = false;
  Nanos target_ = 0;
  bool replay_ = false;
  Nanos replayTarget_ = 0;
  std::unique_ptr<VideoFrame> held_;  // the latest refresh kept from the screen near the target
};

}  // namespace tovek
