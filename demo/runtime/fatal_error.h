// The demo program's single exit for what it cannot handle: the frame timer
// stopped, text mode, one of three messages, exit code 255.
#pragma once

namespace demo {

inline constexpr const char* kNoMemory = "No hay memoria suficiente";
inline constexpr const char* kInternalError = "Error interno";
inline constexpr const char* kFileNotFound = "Fichero no encontrado";

// Works from any state: before the graphics mode, with the frame timer running
// or not, with any allocation outstanding (DOS frees the program's memory). The
// music is left playing for the launcher to shut down.
[[noreturn]] void FatalError(const char* message);
// Mode 03h (screen cleared), then the message and CR LF on standard output.
void ShowTextMessage(const char* message);

}  // namespace demo
