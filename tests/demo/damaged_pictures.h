// A picture file of the data build in the ways a scene may find it damaged:
// missing, cut inside its header, cut inside its palette, and in a format the
// reader does not take. Each is a failure that ReadPcx reports.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace demo_test {

struct DamagedPicture {
  const char* what;
  std::optional<std::string> file;  // none: the file is missing
};

inline std::vector<DamagedPicture> DamagedVersionsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string picture(std::istreambuf_iterator<char>(in), {});
  std::string fourBits = picture;
  fourBits[3] = 4;
  std::string threePlanes = picture;
  threePlanes[65] = 3;
  return {{"missing", std::nullopt},
          {"cut inside the header", picture.substr(0, 100)},
          {"palette cut", picture.substr(0, picture.size() - 300)},
          {"four bits per pixel", fourBits},
          {"three planes", threePlanes}};
}

}  // namespace demo_test
