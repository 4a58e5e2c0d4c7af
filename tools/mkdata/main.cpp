// mkdata: writes the distribution's data files, the archive with its directory
// header, the loose data files and a contact sheet of the pictures.
//   mkdata DIST_DIR DATA_DIR HEADER_FILE
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/mkdata/contact_sheet.h"
#include "tools/mkdata/data_set.h"

namespace {

// Written beside the target and renamed, so a failed build never leaves a
// half-written file under the real name.
void WriteFile(const std::filesystem::path& path, const void* data, size_t size) {
  std::filesystem::path partial = path;
  partial += ".partial";
  std::ofstream out(partial, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  std::filesystem::rename(partial, path);
}

void WriteAll(const std::filesystem::path& dir, const std::vector<mkdata::StoredFile>& files) {
  std::filesystem::create_directories(dir);
  for (const mkdata::StoredFile& file : files) {
    WriteFile(dir / file.name, file.bytes.data(), file.bytes.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mkdata DIST_DIR DATA_DIR HEADER_FILE\n");
    return 2;
  }
  try {
    const mkdata::DataSet set = mkdata::BuildDataSet();
    WriteAll(argv[1], set.distribution);
    WriteAll(argv[2], set.data_files);
    const std::filesystem::path header = argv[3];
    std::filesystem::create_directories(header.parent_path());
    const std::string text = mkdata::ArchiveDirectoryHeader(set.directory);
    WriteFile(header, text.data(), text.size());
    mkdata::WriteContactSheet(set.pictures,
                              (std::filesystem::path(argv[2]) / "contact_sheet.png").string());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkdata: %s\n", e.what());
    return 1;
  }
  return 0;
}
