// The music driver handed any file as TOVEK.MOD, called as the launcher and
// the demo call it: init, load, start, the play position over two seconds of
// music, stop, shutdown. A module that does not load is a silent song; either
// way the position only grows and stays below 8000h, and nothing of the
// driver is left in the machine's vectors.
#include <fstream>
#include <iterator>

#include "doslib/far_memory.h"
#include "doslib/interrupts.h"
#include "machine/music_driver.h"
#include "tests/fuzz/fuzz_pc.h"

namespace {

tovek::Machine* machine = nullptr;
std::string driverImage;

uint16_t CallDriver(uint16_t segment, uint16_t function, uint16_t nameOffset) {
  dos::Registers& r = dos::regs();
  r.ds = dos::DataSegment();
  r.bp = uint16_t(0x0100 + 4 * function);
  if (function == tovek::music_function::kInit) r.ax = dos::PspSegment();
  if (function == tovek::music_function::kLoadModule) r.dx = nameOffset;
  dos::bus().CallFar(segment, uint16_t(0x0100 + 4 * function));
  return r.ax;
}

int PlayModule() {
  // The image as the launcher places it: at offset 0100h of a paragraph-aligned
  // block.
  dos::FarPtr block = dos::FarAlloc(uint32_t(driverImage.size() + 0x100));
  if (block.seg == 0) tovek::fuzz::Broken("no memory for the driver image");
  const uint16_t segment = block.seg;
  std::copy(driverImage.begin(), driverImage.end(), dos::bus().Linear(segment, 0x0100));
  const uint16_t name = 0x7F00;
  const char kName[] = "TOVEK.MOD";
  std::copy(kName, kName + sizeof kName, dos::bus().Linear(dos::DataSegment(), name));

  tovek::FarPtr vectors[256];
  for (int v = 0; v < 256; ++v) vectors[v] = machine->memory().Vector(uint8_t(v));
  using namespace tovek::music_function;
  CallDriver(segment, kInit, name);
  CallDriver(segment, kLoadModule, name);
  CallDriver(segment, kStart, name);
  uint16_t last = 0;
  for (int step = 0; step < 200; ++step) {
    machine->Stall(machine->Now() + 10'000'000);
    const uint16_t position = CallDriver(segment, kPosition, name);
    if (position < last || position >= 0x8000)
      tovek::fuzz::Broken("play position " + std::to_string(position) + " after " +
                          std::to_string(last));
    last = position;
  }
  CallDriver(segment, kStop, name);
  CallDriver(segment, kShutdown, name);
  for (int v = 0; v < 256; ++v)
    if (!(machine->memory().Vector(uint8_t(v)) == vectors[v]))
      tovek::fuzz::Broken("vector " + std::to_string(v) + " left changed by the driver");
  dos::FarFree(block);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tovek::fuzz::FuzzFolder folder;
  if (driverImage.empty()) {
    std::ifstream in(TOVEK_DIST_DIR "/GUS.DRV", std::ios::binary);
    driverImage.assign(std::istreambuf_iterator<char>(in), {});
    if (driverImage.empty()) tovek::fuzz::Broken("GUS.DRV of the data build is missing");
  }
  folder.Clear();
  folder.Write("TOVEK.MOD", {reinterpret_cast<const char*>(data), size});
  tovek::MachineConfig config = tovek::fuzz::ConfigOn(folder);
  config.sound = tovek::SoundCardKind::kGus;
  config.environment = {"ULTRASND=240,3,3,5,5"};
  tovek::fuzz::PieceRun run(config);
  machine = &run.machine();
  const int code = run.Run(&PlayModule);
  if (code != 0) tovek::fuzz::Broken("the driver ended the program: " + std::to_string(code));
  folder.CheckSurroundings();
  return 0;
}
