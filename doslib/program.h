// The run time of a DOS program: the bus it runs on, its segments, and the
// entry point that the machine's EXEC enters.
//
// A program module defines its main function and its memory needs with
// TOVEK_DOS_PROGRAM(main, imageParagraphs, stackBytes, minExtra, maxExtra). At
// entry the run time points DS at the program's data segment, shrinks the
// program's DOS block to what it asked for (so that the rest of conventional
// memory stays free), saves the vectors it takes over, and calls main. When main
// returns, the run time ends the program with main's result as its exit code,
// through Exit (so exit procedures run).
//
// Memory layout of a loaded program (paragraph offsets from the PSP):
//   PSP                 256 bytes
//   PSP+10h  code       1 KiB of callback stubs (the entry stub first)
//   PSP+50h  data       the data segment: static buffers and the near heap
//   ...      stack      stackBytes
#pragma once

#include <cstdint>

#include "machine/bus.h"

namespace dos {

using tovek::Bus;
using tovek::DwordStore;
using tovek::FarPtr;
using tovek::Registers;

constexpr uint16_t kCodeParagraphs = 0x40;  // the stub area

// The bus of the running program.
Bus& bus();
Registers& regs();
uint16_t PspSegment();
uint16_t CodeSegment();
uint16_t DataSegment();
// Bytes of the data segment that the program may use (the near heap's end).
uint32_t DataSize();

int RunProgram(Bus& bus, int (*main)());

}  // namespace dos

#define TOVEK_DOS_PROGRAM(mainFunction, imageParagraphs, stackBytes, minExtra, maxExtra)   \
  extern "C" __attribute__((visibility("default"))) const tovek::ProgramHeader*            \
  TovekProgramHeader() {                                                                   \
    static const tovek::ProgramHeader header{(imageParagraphs), (stackBytes), (minExtra),  \
                                             (maxExtra)};                                  \
    return &header;                                                                        \
  }                                                                                        \
  extern "C" __attribute__((visibility("default"))) void TovekProgramMain(tovek::Bus& b) { \
    dos::RunProgram(b, (mainFunction));                                                    \
  }
