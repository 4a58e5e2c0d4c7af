// Calls into the loaded sound driver: directly from the launcher, and for the
// demo program through software interrupt 63h.
#pragma once

#include <cstdint>

#include "doslib/program.h"

namespace launcher {

constexpr uint8_t kGatewayVector = 0x63;

// Enters driver function n at driver segment : 0100h + 4n with BP = that
// offset, DS = the launcher's data segment and, for n = 1, AX = the launcher's
// PSP; returns when the driver returns far. AX, BX, CX and DX are the driver's;
// DS, ES and BP are as before.
void DriverCall(uint16_t n);

// The INT 63h handler: the function number is the word the caller pushed last
// before the INT. SI, DI, BP, DS, ES and the caller's flags come back as the
// caller had them; AX-DX as the driver left them.
void DriverGateway(dos::Bus& bus);

void MusicInit();
// DS:DX = the ASCIIZ module name for the call; DS is restored afterwards.
void MusicLoadModule(dos::FarPtr moduleName);
void MusicShutdown();

}  // namespace launcher
