// The state of the whole program, as a freshly loaded image has it.
#pragma once

namespace demo {

// Every static of the program as a freshly loaded image has it: the module may
// be run again in the same host process. Each keeps its first value beside its
// definition (KeptFresh).
void ResetProgramState();

}  // namespace demo
