// The launcher's INT 21h redirection handler, installed over DOS as the
// launcher installs it, fed any sequence of file calls: registers from the
// input, names from the input. Every call on a virtual handle and every open
// of an archived name is checked against a model of the open-file table (the
// handle an open returns, the bytes a read delivers, the position a seek
// gives, error 6 for a closed handle); everything else reaches DOS, and nothing
// outside drive C: changes.
#include <array>
#include <fstream>
#include <iterator>

#include "doslib/far_memory.h"
#include "doslib/interrupts.h"
#include "launcher/archive_names.h"
#include "launcher/archive_table.h"
#include "launcher/launcher_state.h"
#include "launcher/redirection_handler.h"
#include "machine/dos_path.h"
#include "tests/fuzz/fuzz_pc.h"

namespace {

const uint8_t* input = nullptr;
size_t inputSize = 0;
std::string archive;

constexpr uint16_t kNameBytes = 0x100, kBufferBytes = 0x1000;
// Near offsets in the data segment, from the program's heap.
uint16_t nameOffset = 0, bufferOffset = 0;

struct ModelSlot {
  int entry = -1;
  uint32_t position = 0;
};

// The entry a name stands for in the root directory, as DOS resolves it.
int ArchivedEntry(const char* name) {
  tovek::CanonicalName canonical = tovek::Canonicalize(name, {});
  if (canonical.error) return -1;
  const unsigned char* directory = launcher::DirectoryBytes();
  for (int i = 0; i < launcher::ArchiveEntryCount(); ++i) {
    const char* entry = reinterpret_cast<const char*>(directory + launcher::kFirstEntryOffset +
                                                      i * launcher::kEntryBytes);
    if (canonical.text() == "C:\\" + std::string(entry, strnlen(entry, 12))) return i;
  }
  return -1;
}

uint16_t Word(size_t at) {
  return at + 1 < inputSize ? uint16_t(input[at] | input[at + 1] << 8) : 0;
}

int MakeCalls() {
  if (!launcher::ResetState()) tovek::fuzz::Broken("launcher state does not fit");
  nameOffset = dos::NearAlloc(kNameBytes);
  bufferOffset = dos::NearAlloc(kBufferBytes);
  if (!nameOffset || !bufferOffset) tovek::fuzz::Broken("no room for the buffers");
  launcher::ResetOpenFileTable();
  dos::Registers& r = dos::regs();
  const uint16_t data = dos::DataSegment();
  const char kArchive[] = "TOVEK.DAT";
  std::copy(kArchive, kArchive + sizeof kArchive, dos::bus().Linear(data, nameOffset));
  r.ds = data;
  r.dx = nameOffset;
  r.set_al(0);
  if (!dos::Int21(0x3D)) tovek::fuzz::Broken("archive does not open");
  const uint16_t archiveHandle = r.ax;
  const dos::FarPtr dosVector = dos::GetVector(0x21);
  launcher::SetRedirectTarget(dosVector, archiveHandle);
  dos::SetVector(
      0x21, dos::bus().MakeCallback(launcher::RedirectionHandler, tovek::CallbackReturn::kIret));

  std::array<ModelSlot, launcher::kOpenSlots> model{};
  uint8_t* name = dos::bus().Linear(data, nameOffset);
  static const uint8_t kFunctions[] = {0x3D, 0x3E, 0x3F, 0x40, 0x42, 0x43, 0x44, 0x19, 0x60};
  size_t at = 0;
  while (at + 7 < inputSize) {
    const uint8_t function = kFunctions[input[at] % sizeof kFunctions];
    const uint8_t al = input[at + 1];
    const uint16_t bx = Word(at + 2), cx = Word(at + 4), dx = Word(at + 6);
    at += 8;
    size_t length = 0;
    while (at + length < inputSize && input[at + length] != 0 && length < 120) ++length;
    std::copy(input + at, input + at + length, name);
    name[length] = 0;
    at += length + 1;

    r.ax = uint16_t(function << 8 | al);
    r.bx = bx;
    r.cx = cx;
    r.ds = r.es = data;
    // Names at DS:DX (DS:SI for the canonical name), data in the buffer.
    const bool named = function == 0x3D || function == 0x43 || function == 0x60;
    r.dx = named ? nameOffset : uint16_t(bufferOffset + dx % kBufferBytes);
    if (function == 0x3F || function == 0x40)
      r.cx = uint16_t(cx % (kBufferBytes - (r.dx - bufferOffset) + 1));
    if (function == 0x43) r.set_al(al & 1 ? 0 : al);  // set attributes only as far as DOS has it
    // A read from the console would wait for a key that never comes: real
    // handles are read only as the archive.
    if (function == 0x3F && !(bx & 0x10)) r.bx = archiveHandle;
    // The archive's own handle is the program's as much as the handler's: a
    // program that closes it has closed the archive under its virtual files,
    // as it would under DOS. The calls here keep it open.
    if (function == 0x3E && bx == archiveHandle) continue;
    r.si = nameOffset;
    r.di = bufferOffset;
    const uint16_t count = r.cx;
    const uint32_t distance = uint32_t(r.cx) << 16 | r.dx;
    const uint16_t handleBuffer = r.dx;
    const bool ok = dos::Int21(function);

    const bool isVirtual = (bx & 0x10) != 0;
    const int slotIndex = bx & 0x0F;
    ModelSlot* slot = slotIndex < launcher::kOpenSlots && model[slotIndex].entry >= 0
                          ? &model[slotIndex]
                          : nullptr;
    if (function == 0x3D) {
      const int entry = ArchivedEntry(reinterpret_cast<const char*>(name));
      if (entry < 0) {
        if (ok && (r.ax & 0x10)) tovek::fuzz::Broken("DOS gave a handle in the virtual range");
        if (ok) {  // a real file: close it again, so DOS's handles stay below 10h
          r.bx = r.ax;
          dos::Int21(0x3E);
        }
        continue;
      }
      int free = -1;
      for (int i = 0; i < launcher::kOpenSlots && free < 0; ++i)
        if (model[i].entry < 0) free = i;
      if (free < 0 ? (ok || r.ax != 4) : (!ok || r.ax != 0x10 + free))
        tovek::fuzz::Broken("open of an archived name");
      if (free >= 0) model[free] = {entry, 0};
      continue;
    }
    if (!isVirtual || (function != 0x3E && function != 0x3F && function != 0x42 &&
                       !(function == 0x44 && al == 0)))
      continue;
    if (function == 0x42 && al > 2) continue;  // DOS's error for a handle it does not have
    if (!slot) {
      if (ok || r.ax != 6) tovek::fuzz::Broken("call on a closed virtual handle");
      continue;
    }
    if (!ok) tovek::fuzz::Broken("call on an open virtual handle failed");
    const launcher::ArchiveEntry entry = launcher::ArchiveEntryAt(uint8_t(slot->entry));
    switch (function) {
      case 0x3E:
        slot->entry = -1;
        break;
      case 0x3F: {
        const uint32_t n = slot->position >= entry.size          ? 0
                           : entry.size - slot->position < count ? entry.size - slot->position
                                                                 : count;
        if (r.ax != n) tovek::fuzz::Broken("read count");
        const uint8_t* got = dos::bus().Linear(data, handleBuffer);
        const auto* stored = reinterpret_cast<const uint8_t*>(archive.data()) + entry.offset;
        if (!std::equal(got, got + n, stored + slot->position)) tovek::fuzz::Broken("read bytes");
        slot->position += n;
        break;
      }
      case 0x42:
        slot->position = al == 0   ? distance
                         : al == 1 ? slot->position + distance
                                   : entry.size + distance;
        if ((uint32_t(r.dx) << 16 | r.ax) != slot->position) tovek::fuzz::Broken("seek position");
        break;
      default:
        if (r.ax != 0x42 || r.dx != 0x42) tovek::fuzz::Broken("device information");
    }
  }
  dos::SetVector(0x21, dosVector);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tovek::fuzz::FuzzFolder folder;
  if (archive.empty()) {
    std::ifstream in(TOVEK_DIST_DIR "/TOVEK.DAT", std::ios::binary);
    archive.assign(std::istreambuf_iterator<char>(in), {});
    if (archive.empty()) tovek::fuzz::Broken("TOVEK.DAT of the data build is missing");
  }
  folder.Clear();
  folder.Write("TOVEK.DAT", archive);
  folder.Write("README.TXT", "a file of drive C: that is not archived");
  input = data;
  inputSize = size;
  tovek::fuzz::PieceRun run(tovek::fuzz::ConfigOn(folder));
  const int code = run.Run(&MakeCalls);
  if (code != 0) tovek::fuzz::Broken("the calls ended the program: " + std::to_string(code));
  folder.CheckSurroundings();
  return 0;
}
