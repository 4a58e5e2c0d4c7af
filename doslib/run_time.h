// The run time's own start and end: the state every program starts with, the
// vectors it takes over, and what it puts back when the program ends.
#pragma once

namespace dos {

// Every piece of run-time state back to what a freshly loaded program has: a
// module may be run again in the same host process.
void ResetRunTime();
// Saves the vectors the run time takes over and installs its handlers for
// division error, Ctrl-C and critical error.
void InstallRunTimeHandlers();
// At the program's end: the vectors as they were when it started.
void RestoreRunTimeVectors();
// Records the vectors as found, for SwapVectors and the end.
void SaveRunTimeVectors();

// The pieces of ResetRunTime, one per module of the run time.
void ResetNearHeap();
void ResetExitChain();
void ResetFileStreams();
void ResetVectors();
// Sets aside the console's buffer in the fresh near heap.
void ReserveConsoleBuffer();

}  // namespace dos
