// One PNG with every picture scaled into a cell, its palette as a strip below.
#pragma once

#include <string>
#include <vector>

#include "tools/mkdata/data_set.h"

namespace mkdata {

// Throws std::runtime_error when the file cannot be written.
void WriteContactSheet(const std::vector<NamedPicture>& pictures, const std::string& path);

}  // namespace mkdata
