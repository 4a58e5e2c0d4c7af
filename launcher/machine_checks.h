// The start-up tests of the machine: processor class, processor mode and free
// extended memory.
#pragma once

#include <cstdint>

namespace launcher {

// 0 for an 8086-class processor, 2 for an 80286, 3 for an 80386 or later, told
// apart by which of FLAGS bits 12-15 the processor keeps.
int ProcessorTest();
// 1 when the processor runs in protected or virtual-8086 mode, else 0.
int RealModeTest();
// 1 when an XMS driver can allocate kXmsProbeKb of extended memory (which is
// freed again at once), else 0.
int XmsTest();

constexpr uint16_t kXmsProbeKb = 489;

}  // namespace launcher
