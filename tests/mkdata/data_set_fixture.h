// The data set, built once for all the data build's tests.
#pragma once

#include <stdexcept>
#include <string>

#include "tools/mkdata/data_set.h"

namespace mkdata {

// The first call builds the set; later calls return the same object, so references into it last
// until the program exits.
inline const DataSet& BuiltDataSet() {
  static const DataSet set = BuildDataSet();
  return set;
}

// The data files are searched before the distribution, by exact name, and a missing name throws
// instead of returning an empty file.
inline const Bytes& DataFile(const std::string& name) {
  const DataSet& set = BuiltDataSet();
  for (const auto* files : {&set.data_files, &set.distribution}) {
    for (const StoredFile& file : *files) {
      if (file.name == name) return file.bytes;
    }
  }
  throw std::out_of_range("no data file " + name);
}

inline const Image& Picture(const std::string& name) {
  for (const NamedPicture& picture : BuiltDataSet().pictures) {
    if (picture.name == name) return picture.image;
  }
  throw std::out_of_range("no picture " + name);
}

}  // namespace mkdata
