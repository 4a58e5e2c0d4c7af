/*
 * Fills one slot per data file number, then checks and names the slots in order, packs them into
 * the archive and adds the drivers and the module. Pictures are encoded for the data set and also
 * kept as images for the contact sheet. Slots may be filled in any order, but the archive has to
 * wait for all of them.
 */
#include "tools/mkdata/data_set.h"

#include <functional>
#include <stdexcept>

#include "tools/mkdata/driver_image.h"
#include "tools/mkdata/mesh_writers.h"
#include "tools/mkdata/pcx_writer.h"
#include "tools/mkdata/pictures.h"
#include "tools/mkdata/protracker.h"
#include "tools/mkdata/shapes.h"
#include "tools/mkdata/song.h"
#include "tools/mkdata/tables.h"

namespace mkdata {
namespace {

// Two digits, so n must be 0 to 99: 7 gives "t07.dat".
std::string DataFileName(int n) {
  return std::string("t") + char('0' + n / 10) + char('0' + n % 10) + ".dat";
}

}  // namespace

DataSet BuildDataSet() {
  DataSet set;
  std::vector<Bytes> files(kDataFileCount);
  auto picture = [&](int n, Image image) {
    try {
      files[static_cast<size_t>(n)] = WritePcx(image);
    } catch (const std::exception& e) {
      throw std::runtime_error(DataFileName(n) + ": " + e.what());
    }
    // Moves the image away, so the encoding above has to come first.
    set.pictures.push_back({DataFileName(n), std::move(image)});
  };
  for (int n = 0; n < 6; ++n) picture(n, MakeSlide(n));
  files[6] = WriteAscMeshes(MakeSpikedStar());
  files[7] = WriteAscMeshes(MakeSpacecraft());
  files[8] = WriteAscMeshes(MakeTitleLetters());
  files[9] = WriteAscMeshes(MakeGear());
  picture(10, MakeClosingPicture());
  picture(11, MakeSpaceBackground());
  files[12] = WriteSmoothMesh(MakeTorusKnot());
  picture(13, MakePanel());
  picture(14, MakeOpeningPicture());
  picture(15, MakeRippleTexture());
  picture(16, MakeTorusTitle());
  picture(17, MakeLandscapePalette());
  files[18] = MakeTrigTable();
  picture(19, MakeStudioBackdrop());
  files[20] = WriteSmoothMesh(MakeTwistedShell());
  Image texture = MakeTorusTexture();
  // The shade table needs the texture's palette, so it is made before the texture is moved into
  // its picture.
  files[22] = MakeShadeTable(texture.palette);
  picture(21, std::move(texture));
  picture(23, MakeHorizonBackdrop());

  for (int n = 0; n < kDataFileCount; ++n) {
    // Catches a number that no call above filled, before an empty file could enter the archive.
    if (files[static_cast<size_t>(n)].empty()) {
      throw std::runtime_error(DataFileName(n) + ": nothing was made for this data file");
    }
    set.data_files.push_back({DataFileName(n), std::move(files[static_cast<size_t>(n)])});
  }
  Archive archive = BuildArchive(set.data_files);
  set.directory = std::move(archive.directory);
  set.distribution.push_back(
      {"GUS.DRV", MakeDriverImage(kGusDriverBase, "tovek GUS music driver")});
  set.distribution.push_back({"SB.DRV", MakeDriverImage(kSbDriverBase, "tovek SB music driver")});
  set.distribution.push_back({"TOVEK.MOD", WriteModule(song::MakeSong())});
  set.distribution.push_back({"TOVEK.DAT", std::move(archive.data)});
  return set;
}

}  // namespace mkdata
