// The video BIOS on INT 10h: mode set, cursor, teletype, current mode, and the
// DAC block functions.
#pragma once

namespace tovek {

class Machine;
class Vga;

void InstallVideoBios(Machine& machine, Vga& vga);

}  // namespace tovek
