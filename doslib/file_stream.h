// File streams over INT 21h, making the calls a DOS C library makes: get
// attributes (4300h) to find the file, open (3Dh), device information (4400h)
// to tell a device from a file, reads through a 512-byte buffer in the data
// segment, seek and close. Text mode turns CR LF into LF.
#pragma once

#include <cstdint>

#include "doslib/program.h"

namespace dos {

enum class FileMode { kReadText, kReadBinary };

struct FileStream;

// nullptr when the file cannot be opened (the DOS error is in LastDosError()).
FileStream* OpenFile(const char* name, FileMode mode);
void CloseFile(FileStream* file);
// The next byte, or -1 at the end of the file or after an error.
int GetByte(FileStream* file);
// Reads up to n bytes to a far destination; returns the count read.
uint32_t ReadBytes(FileStream* file, FarPtr destination, uint32_t n);
// Reads up to n bytes into host memory of the program's own.
uint32_t ReadBytes(FileStream* file, void* destination, uint32_t n);
// origin 0, 1 or 2 as DOS; false on a DOS error.
bool SeekFile(FileStream* file, int32_t offset, uint8_t origin);
// True when no byte is left to read (in text mode also before a Ctrl-Z); it
// may read ahead to find out.
bool AtEnd(FileStream* file);
uint16_t DosHandle(const FileStream* file);
bool IsDevice(const FileStream* file);

// The next whitespace-separated word, at most maxLength characters (longer words
// are cut, the rest skipped) into word, which holds maxLength + 1 characters
// with the NUL; false at the end of the file.
bool ReadWord(FileStream* file, char* word, int maxLength);

uint16_t LastDosError();
void SetLastDosError(uint16_t code);

// The DOS access code that OpenFile uses (0 read-only, 1 write-only, 2 read and
// write; bit 7 keeps the handle from child processes). 2 at program start.
uint8_t FileOpenMode();
void SetFileOpenMode(uint8_t accessCode);

// Raw handle calls, as a run time's low level offers them.
bool DosOpen(const char* name, uint8_t accessCode, uint16_t* handle);
bool DosClose(uint16_t handle);
// AX = bytes read; false on error.
bool DosRead(uint16_t handle, FarPtr buffer, uint16_t count, uint16_t* read);
bool DosWrite(uint16_t handle, FarPtr buffer, uint16_t count, uint16_t* written);
// position may be null.
bool DosSeek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t* position);
// INT 21h 4300h: CX = attributes.
bool DosGetAttributes(const char* name, uint16_t* attributes);
// INT 21h 4400h: DX = device information (bit 7 set for a device).
bool DosDeviceInfo(uint16_t handle, uint16_t* info);

}  // namespace dos
