// The module header and entry of TOVEK.OVL. The run time shrinks the program's
// block to the image and stack asked for here, so the rest of conventional
// memory is there for the FrameBuffer, the pictures and the scenes' buffers.
#include "demo/timeline/demo_main.h"
#include "doslib/program.h"

namespace {

// The stub area and a 32 KiB data segment for the near heap (palettes, the
// file streams' buffers, the DAC table).
constexpr uint16_t kImageParagraphs = dos::kCodeParagraphs + 0x800;
constexpr uint16_t kStackBytes = 0x2000;

}  // namespace

TOVEK_DOS_PROGRAM(demo::DemoProgram, kImageParagraphs, kStackBytes, 0, 0xFFFF)
