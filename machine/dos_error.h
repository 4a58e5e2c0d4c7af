// The error codes that DOS calls return in AX with the carry flag set, and
// what they mean in words.
#pragma once

#include <cstdint>
#include <string>

namespace tovek {

namespace dos_error {
constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kArenaTrashed = 7;
constexpr uint16_t kNotEnoughMemory = 8;
constexpr uint16_t kInvalidBlock = 9;
constexpr uint16_t kBadEnvironment = 10;
constexpr uint16_t kBadFormat = 11;
constexpr uint16_t kInvalidAccess = 12;
constexpr uint16_t kInvalidDrive = 15;
}  // namespace dos_error

// "file not found", "access denied", ...; "DOS error N" for the rest.
std::string DosErrorText(uint16_t error);

}  // namespace tovek
