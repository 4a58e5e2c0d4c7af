// The demo's folders are layers: the services every scene may use, the scenes
// by subsystem, and the timeline on top that calls them. No include runs upward
// or sideways between scene folders, and none climbs out with "..".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// What each folder of demo/ may include besides itself.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"runtime", {}},
    {"gfx", {"runtime"}},
    {"poly", {"runtime", "gfx"}},
    {"fx", {"runtime", "gfx"}},
    {"slides", {"runtime", "gfx"}},
    {"texobj", {"runtime", "gfx", "poly"}},
    {"timeline", {"runtime", "gfx", "poly", "fx", "slides", "texobj"}},
};

TEST(DemoLayers, NoIncludeRunsUpwardOrAcross) {
  fs::path demo = fs::path(TOVEK_SOURCE_DIR) / "demo";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(demo)) {
    std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::string relative = fs::relative(entry.path(), demo).string();
    std::string folder = relative.substr(0, relative.find('/'));
    auto allowed = kMayInclude.find(folder);
    ASSERT_NE(allowed, kMayInclude.end()) << relative << ": demo/" << folder << " has no layer";
    ++files;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("#include \"", 0) != 0) continue;
      std::string target = line.substr(10, line.find('"', 10) - 10);
      EXPECT_EQ(target.find(".."), std::string::npos) << relative << ": " << line;
      if (target.rfind("demo/", 0) != 0) continue;
      std::string other = target.substr(5, target.find('/', 5) - 5);
      EXPECT_TRUE(other == folder || allowed->second.count(other))
          << relative << " may not include " << target;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
