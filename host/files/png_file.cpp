/*
 * Encodes an RGB picture with libpng into an OutputFile, which takes its final name only after the
 * stream has been closed without an error. Failures inside libpng arrive as a PngFailure
 * exception, those of the stream as an errno in writeError. On every failing return the destructor
 * of the OutputFile removes the part file.
 */
#include "host/files/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/files/output_file.h"

namespace tovek {
namespace {

struct PngFailure {};

// libpng requires that its error handler does not return; the exception carries control to the
// catch in WritePng.
[[noreturn]] void OnPngError(png_structp, png_const_charp) {
  throw PngFailure{};
}
void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
  OutputFile output;
  if (!output.Create(path, error)) return false;
  std::FILE* file = std::fopen(output.writingPath().c_str(), "wb");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  int writeError = 0;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info;
  if (ok) {
    try {
      png_init_io(png, file);
      png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                   PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
      png_write_info(png, info);
      for (int y = 0; y < image.height; ++y) {
        // Rows are packed without padding, three bytes a pixel: at width 320, row 2 starts at byte
        // 1920.
        png_write_row(png, image.rgb.data() + size_t(y) * size_t(image.width) * 3);
      }
      png_write_end(png, nullptr);
      // Brings out errors of bytes still buffered while their errno is at hand.
      if (std::fflush(file) != 0) writeError = errno;
    } catch (const PngFailure&) {
      // libpng gives up on a short write, with the write's errno still set.
      ok = false;
      writeError = std::ferror(file) ? errno : 0;
    }
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // Closed before Commit, as closing can fail too; an earlier errno is kept, being nearer the
  // cause.
  if (std::fclose(file) != 0 && writeError == 0) writeError = errno;
  if (writeError != 0) ok = false;
  if (!ok) {
    error = path + ": cannot write the picture";
    if (writeError != 0) error += std::string(": ") + std::strerror(writeError);
    return false;
  }
  return output.Commit(error);
}

}  // namespace tovek
