/*
 * Lays the pictures out four to a row on one RGB canvas in memory, then writes that canvas as a
 * PNG. Each picture gets a cell with its label on top, the scaled pixels below and the palette
 * strip under them. FreeType serves the labels alone, so a failure to set it up leaves the sheet
 * unlabelled, whereas a failure to open or encode the output throws. The output path is opened
 * once the drawing is finished.
 */
#include "tools/mkdata/contact_sheet.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace mkdata {
namespace {

constexpr int kCellWidth = 320;
constexpr int kPictureHeight = 256;
constexpr int kStripHeight = 12;
constexpr int kGap = 8;
constexpr int kLabelHeight = 16;
constexpr int kColumns = 4;
constexpr int kCellHeight = kLabelHeight + kPictureHeight + kStripHeight + kGap;

struct Canvas {
  int width, height;
  std::vector<uint8_t> rgb;
  // Does no bounds check, so callers keep x and y on the canvas: DrawLabel tests each pixel,
  // DrawCell stays within its cell.
  void Put(int x, int y, const uint8_t* colour) {
    std::copy(colour, colour + 3, rgb.begin() + 3 * (static_cast<ptrdiff_t>(y) * width + x));
  }
};

void DrawCell(Canvas& canvas, const Image& image, int left, int top) {
  // Whole-number scaling keeps the pixels sharp; small pictures are enlarged.
  const int scale = std::max(1, std::min(kCellWidth / image.width, kPictureHeight / image.height));
  // A 64 x 64 picture is drawn at scale min(5, 4) = 4; one larger than the cell stays at scale 1
  // and is cropped to its top left 320 x 256.
  for (int y = 0; y < image.height * scale && y < kPictureHeight; ++y) {
    for (int x = 0; x < image.width * scale && x < kCellWidth; ++x) {
      const uint8_t index =
          image.pixels[static_cast<size_t>((y / scale) * image.width + x / scale)];
      canvas.Put(left + x, top + y, &image.palette[3 * index]);
    }
  }
  for (int y = 0; y < kStripHeight; ++y) {
    // 256 entries share 320 columns, one or two each: x = 319 gives entry 255.
    for (int x = 0; x < kCellWidth; ++x) {
      canvas.Put(left + x, top + kPictureHeight + y,
                 &image.palette[static_cast<size_t>(3 * (x * 256 / kCellWidth))]);
    }
  }
}

// The file's name above its cell, so the sheet can be read without a key.
void DrawLabel(Canvas& canvas, FT_Face face, const std::string& text, int left, int top) {
  int pen = left;
  for (char c : text) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) continue;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    for (unsigned y = 0; y < bitmap.rows; ++y) {
      for (unsigned x = 0; x < bitmap.width; ++x) {
        const int px = pen + face->glyph->bitmap_left + static_cast<int>(x);
        // The baseline lies 12 pixels below the label's top; bitmap_top counts upwards from it.
        const int py = top + 12 - face->glyph->bitmap_top + static_cast<int>(y);
        if (px < 0 || py < 0 || px >= canvas.width || py >= canvas.height) continue;
        const uint8_t level = bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x];
        const uint8_t grey[3] = {level, level, level};
        // The canvas background is 40, so fainter glyph edges would show as dark specks.
        if (level > 40) canvas.Put(px, py, grey);
      }
    }
    // FreeType gives the advance in 64ths of a pixel.
    pen += static_cast<int>(face->glyph->advance.x >> 6);
  }
}

}  // namespace

void WriteContactSheet(const std::vector<NamedPicture>& pictures, const std::string& path) {
  // Rounds up, so 5 pictures take (5 + 3) / 4 = 2 rows.
  const int rows = (static_cast<int>(pictures.size()) + kColumns - 1) / kColumns;
  Canvas canvas{kColumns * (kCellWidth + kGap) + kGap, rows * kCellHeight + kGap, {}};
  canvas.rgb.assign(static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height) * 3, 40);
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  const bool labels = FT_Init_FreeType(&library) == 0 &&
                      FT_New_Face(library, TOVEK_FONT_DIR "/DejaVuSans.ttf", 0, &face) == 0 &&
                      FT_Set_Pixel_Sizes(face, 0, 12) == 0;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const int column = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
    const int left = kGap + column * (kCellWidth + kGap), top = kGap + row * kCellHeight;
    const Image& image = pictures[i].image;
    if (labels) {
      DrawLabel(canvas, face,
                pictures[i].name + "  " + std::to_string(image.width) + " x " +
                    std::to_string(image.height),
                left, top);
    }
    DrawCell(canvas, image, left, top + kLabelHeight);
  }
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);

  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back here, which skips destructors; create no objects that
  // need one between this point and the end of the writing.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write " + path);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width),
               static_cast<png_uint_32>(canvas.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < canvas.height; ++y) {
    png_write_row(png, &canvas.rgb[static_cast<size_t>(y) * static_cast<size_t>(canvas.width) * 3]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

}  // namespace mkdata
