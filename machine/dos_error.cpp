/*
 * Turns a DOS error code into a short English phrase.
 */
#include "machine/dos_error.h"

namespace tovek {

std::string DosErrorText(uint16_t error) {
  switch (error) {
    case dos_error::kFileNotFound:
      return "file not found";
    case dos_error::kPathNotFound:
      return "path not found";
    case dos_error::kAccessDenied:
      return "access denied";
    case dos_error::kNotEnoughMemory:
      return "not enough memory";
    case dos_error::kBadFormat:
      return "not a program module";
    default:
      // Named codes without a phrase of their own come here too: kInvalidDrive gives "DOS error
      // 15".
      return "DOS error " + std::to_string(error);
  }
}

}  // namespace tovek
