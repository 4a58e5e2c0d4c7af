#include "machine/vga_bios.h"

#include "machine/machine.h"
#include "machine/vga.h"
#include "machine/vga_text.h"

namespace tovek {

namespace {

constexpr uint8_t kVideoInterrupt = 0x10;

// AX=1012h: CX registers from BX on, from the table at ES:DX. Register numbers
// wrap at 256 and the table's offset within its segment, as the BIOS's loop
// over the DAC ports does.
void SetDacBlock(Memory& memory, VgaDac& dac, const Registers& r) {
  uint16_t at = r.dx;
  for (uint16_t i = 0; i < r.cx; ++i) {
    uint8_t rgb[3];
    for (uint8_t& c : rgb) {
      c = memory.Byte(LinearAddress(r.es, at));
      at = uint16_t(at + 1);
    }
    dac.SetRegister(uint8_t(r.bx + i), rgb[0], rgb[1], rgb[2]);
  }
}

// AX=1017h: the reverse of 1012h.
void ReadDacBlock(Memory& memory, const VgaDac& dac, const Registers& r) {
  uint16_t at = r.dx;
  for (uint16_t i = 0; i < r.cx; ++i) {
    std::size_t entry = std::size_t(uint8_t(r.bx + i)) * 3;
    for (std::size_t c = 0; c < 3; ++c) {
      memory.SetByte(LinearAddress(r.es, at), dac.table()[entry + c]);
      at = uint16_t(at + 1);
    }
  }
}

void VideoService(Machine& machine, Vga& vga, Bus& bus) {
  Registers& r = bus.regs();
  Memory& memory = machine.memory();
  switch (r.ah()) {
    case 0x00:
      vga.SetMode(r.al());
      break;
    case 0x02:
      WriteCursor(memory, {r.dh(), r.dl()}, r.bh());
      break;
    case 0x03: {
      TextCursor cursor = ReadCursor(memory, r.bh());
      r.set_dh(cursor.row);
      r.set_dl(cursor.column);
      r.cx = memory.Word(bios_data::kCursorShape);
      break;
    }
    case 0x0E:
      vga.Teletype(r.al());
      break;
    case 0x0F:
      r.set_al(memory.Byte(bios_data::kVideoMode));
      r.set_ah(memory.Byte(bios_data::kColumns));
      r.set_bh(memory.Byte(bios_data::kActivePage));
      break;
    case 0x10:
      if (r.al() == 0x12) SetDacBlock(memory, vga.dac(), r);
      if (r.al() == 0x17) ReadDacBlock(memory, vga.dac(), r);
      break;
    default:
      // Services nobody here calls return with the registers unchanged.
      break;
  }
}

}  // namespace

void InstallVideoBios(Machine& machine, Vga& vga) {
  machine.cpu().InstallNativeInterrupt(
      kVideoInterrupt, [&machine, &vga](Bus& bus) { VideoService(machine, vga, bus); });
}

}  // namespace tovek
