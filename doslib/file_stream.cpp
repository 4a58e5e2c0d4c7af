/*
 * Keeps open files in a fixed table of slots, each with a DOS handle and a buffer on the near
 * heap. Reads consume the bytes between next and filled, and Fill asks DOS for more once the two
 * meet; large binary reads to far memory bypass the buffer. Reaching the end or failing is
 * remembered in the slot and stops further DOS reads until a seek succeeds. A FileStream pointer
 * is a table slot, so after CloseFile the next OpenFile may hand out the same one.
 */
#include "doslib/file_stream.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "doslib/far_memory.h"
#include "doslib/run_time.h"

namespace dos {

constexpr uint16_t kStreamBufferSize = 512;

// next never passes filled, and filled never passes kStreamBufferSize; equal values mean nothing
// is buffered. A slot with inUse false owns neither handle nor buffer.
struct FileStream {
  bool inUse = false;
  uint16_t handle = 0;
  bool text = false;
  bool device = false;
  bool atEnd = false;  // the file gave no more bytes (or Ctrl-Z in text mode)
  bool failed = false;
  uint16_t buffer = 0;  // near offset of kStreamBufferSize bytes
  uint16_t filled = 0;
  uint16_t next = 0;
};

namespace {

constexpr uint16_t kErrorTooManyOpenFiles = 4;
constexpr uint16_t kErrorNoMemory = 8;
constexpr uint16_t kDeviceBit = 0x0080;
constexpr int kCtrlZ = 0x1A;
constexpr uint8_t kDefaultOpenMode = 2;

std::array<FileStream, 20> streams;
uint8_t openMode = kDefaultOpenMode;

// Refills the buffer; false at the end of the file or on an error.
bool Fill(FileStream* f) {
  // Emptied before the checks, so after a failure next still equals filled and no stale byte is
  // handed out.
  f->filled = f->next = 0;
  if (f->atEnd || f->failed) return false;
  uint16_t read = 0;
  if (!DosRead(f->handle, {DataSegment(), f->buffer}, kStreamBufferSize, &read)) {
    f->failed = true;
    return false;
  }
  f->filled = read;
  if (read == 0) f->atEnd = true;
  return read != 0;
}

int RawByte(FileStream* f) {
  if (f->next == f->filled && !Fill(f)) return -1;
  return HostPtr(f->buffer)[f->next++];
}

int PeekRaw(FileStream* f) {
  if (f->next == f->filled && !Fill(f)) return -1;
  return HostPtr(f->buffer)[f->next];
}

bool IsSpace(int c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

void ResetFileStreams() {
  // Only forgets the streams: no handle is closed and no near buffer is freed here.
  streams = {};
  openMode = kDefaultOpenMode;
}

uint8_t FileOpenMode() {
  return openMode;
}
void SetFileOpenMode(uint8_t accessCode) {
  openMode = accessCode;
}

FileStream* OpenFile(const char* name, FileMode mode) {
  FileStream* f = nullptr;
  for (FileStream& s : streams) {
    if (!s.inUse) {
      f = &s;
      break;
    }
  }
  if (!f) {
    SetLastDosError(kErrorTooManyOpenFiles);
    return nullptr;
  }
  uint16_t attributes = 0;
  if (!DosGetAttributes(name, &attributes)) return nullptr;
  uint16_t handle = 0;
  if (!DosOpen(name, openMode, &handle)) return nullptr;
  uint16_t info = 0;
  if (!DosDeviceInfo(handle, &info)) {
    // A close that fails would overwrite the error the caller is to see, so it is kept across the
    // call.
    uint16_t error = LastDosError();
    DosClose(handle);
    SetLastDosError(error);
    return nullptr;
  }
  uint16_t buffer = NearAlloc(kStreamBufferSize);
  if (!buffer) {
    DosClose(handle);
    SetLastDosError(kErrorNoMemory);
    return nullptr;
  }
  *f = FileStream{};
  f->inUse = true;
  f->handle = handle;
  f->text = mode == FileMode::kReadText;
  f->device = (info & kDeviceBit) != 0;
  f->buffer = buffer;
  return f;
}

void CloseFile(FileStream* f) {
  if (!f || !f->inUse) return;
  DosClose(f->handle);
  NearFree(f->buffer);
  *f = FileStream{};
}

int GetByte(FileStream* f) {
  if (!f || !f->inUse) return -1;
  int c = RawByte(f);
  if (!f->text) return c;
  // The step back leaves Ctrl-Z unread, so the next GetByte and AtEnd meet it again. atEnd alone
  // would not do: it is consulted only when the buffer runs out, and bytes may follow the Ctrl-Z.
  if (c == kCtrlZ) {
    // The text ends here for every later read too.
    f->next = uint16_t(f->next - 1);
    f->atEnd = true;
    return -1;
  }
  // The peek may refill the buffer when CR was its last byte; c already holds the CR, so a pair
  // split across two reads still becomes one LF. A lone CR is returned unchanged.
  if (c == '\r' && PeekRaw(f) == '\n') return RawByte(f);
  return c;
}

uint32_t ReadBytes(FileStream* f, void* destination, uint32_t n) {
  if (!f || !f->inUse) return 0;
  auto* out = static_cast<uint8_t*>(destination);
  uint32_t done = 0;
  if (f->text) {
    for (; done < n; ++done) {
      int c = GetByte(f);
      if (c < 0) break;
      out[done] = uint8_t(c);
    }
    return done;
  }
  while (done < n) {
    if (f->next == f->filled && !Fill(f)) break;
    uint32_t chunk = std::min<uint32_t>(n - done, uint32_t(f->filled - f->next));
    std::memcpy(out + done, HostPtr(f->buffer) + f->next, chunk);
    f->next = uint16_t(f->next + chunk);
    done += chunk;
  }
  return done;
}

uint32_t ReadBytes(FileStream* f, FarPtr destination, uint32_t n) {
  if (!f || !f->inUse) return 0;
  // Each position is rebuilt as a segment with an offset of 0 to 15, so the largest direct read,
  // 15 + 0xFE00 bytes, cannot wrap within its segment and n may exceed 64 KiB.
  const uint32_t start = tovek::LinearAddress(destination.seg, destination.off);
  auto at = [&](uint32_t done) {
    uint32_t linear = start + done;
    return FarPtr{uint16_t(linear >> 4), uint16_t(linear & 15)};
  };
  uint32_t done = 0;
  if (f->text) {
    for (; done < n; ++done) {
      int c = GetByte(f);
      if (c < 0) break;
      *HostPtr(at(done)) = uint8_t(c);
    }
    return done;
  }
  // What the buffer holds goes first; whole stretches then go straight from DOS
  // into the destination, as a run time's block read does.
  while (done < n) {
    // With an empty buffer and n = 1300, 1024 bytes go directly to the destination and the last
    // 276 come through Fill.
    if (f->next == f->filled && n - done >= kStreamBufferSize) {
      if (f->atEnd || f->failed) break;
      // 0xFE00 is 127 * 512, the largest multiple of the buffer size that a 16-bit count can hold.
      uint32_t wanted = std::min<uint32_t>(n - done, 0xFE00);
      wanted -= wanted % kStreamBufferSize;
      uint16_t read = 0;
      if (!DosRead(f->handle, at(done), uint16_t(wanted), &read)) {
        f->failed = true;
        break;
      }
      done += read;
      if (read < wanted) {
        f->atEnd = true;
        break;
      }
      continue;
    }
    if (f->next == f->filled && !Fill(f)) break;
    uint32_t chunk = std::min<uint32_t>(n - done, uint32_t(f->filled - f->next));
    std::memcpy(HostPtr(at(done)), HostPtr(f->buffer) + f->next, chunk);
    f->next = uint16_t(f->next + chunk);
    done += chunk;
  }
  return done;
}

// With 512 bytes buffered and 100 consumed, a relative seek of 10 becomes 10 - 412 = -402 from
// DOS's position, which lands on byte 110. When DOS refuses, the buffer and flags stay as they
// were.
bool SeekFile(FileStream* f, int32_t offset, uint8_t origin) {
  if (!f || !f->inUse) return false;
  // DOS's position is past what the buffer still holds.
  if (origin == 1) offset -= int32_t(f->filled - f->next);
  if (!DosSeek(f->handle, offset, origin, nullptr)) return false;
  f->filled = f->next = 0;
  f->atEnd = f->failed = false;
  return true;
}

bool AtEnd(FileStream* f) {
  if (!f || !f->inUse) return true;
  int c = PeekRaw(f);
  return c < 0 || (f->text && c == kCtrlZ);
}

uint16_t DosHandle(const FileStream* f) {
  return f ? f->handle : 0;
}
bool IsDevice(const FileStream* f) {
  return f && f->device;
}

// The whitespace character that ends the word is consumed as well. With maxLength 3, "hello" is
// stored as "hel" and the next call starts after the whole word.
bool ReadWord(FileStream* f, char* word, int maxLength) {
  int c = GetByte(f);
  while (c >= 0 && IsSpace(c)) c = GetByte(f);
  if (c < 0) {
    if (maxLength >= 0) word[0] = 0;
    return false;
  }
  int length = 0;
  while (c >= 0 && !IsSpace(c)) {
    if (length < maxLength) word[length++] = char(c);
    c = GetByte(f);
  }
  word[length] = 0;
  return true;
}

}  // namespace dos
