// The thread that does libopenmpt's slow work away from the machine. libopenmpt
// builds its resampler's tables with the first module object in the process,
// which takes longer than the rest of the start-up together: started as soon
// as a run with a card is certain, the thread builds them first (a throwaway
// module object) while the machine boots. It then runs whatever else is handed
// to it (a module object the machine does not wait for), one job after another.
// A fork from any other thread waits for the job in hand to end, so that the
// child never finds libopenmpt in the middle of something.
#pragma once

#include <functional>

namespace tovek {

// Starts the thread and its first job, the tables. Starting again does nothing.
void StartMusicLibraryWarmUp();
// Returns once the tables are built: at once when the warm-up never started
// (the first module object then builds them itself).
void WaitForMusicLibraryTables();
// Runs `job` on the thread after every job handed over before it, starting the
// thread (and its warm-up) if need be.
void RunOnMusicLibraryThread(std::function<void()> job);
// Whether a job is still running or waiting. A process that ends normally
// waits for the thread; one that ends while it is busy may end at once
// instead, since nothing it does outlives the process.
bool MusicLibraryBusy();

}  // namespace tovek
