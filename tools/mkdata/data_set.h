// Everything the data build writes, made in memory: the distribution files,
// the loose data files the archive is built from, and the archive directory.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/mkdata/archive.h"
#include "tools/mkdata/bytes.h"
#include "tools/mkdata/image.h"

namespace mkdata {

struct NamedPicture {
  std::string name;  // the data file it becomes
  Image image;
};

struct DataSet {
  std::vector<StoredFile> data_files;    // t00.dat .. t23.dat, in archive order
  std::vector<StoredFile> distribution;  // GUS.DRV, SB.DRV, TOVEK.MOD, TOVEK.DAT
  Bytes directory;                       // the archive's 646-byte directory
  std::vector<NamedPicture> pictures;    // for the contact sheet
};

constexpr int kDataFileCount = 24;

// Throws std::exception with a message naming the file when any part fails.
DataSet BuildDataSet();

}  // namespace mkdata
