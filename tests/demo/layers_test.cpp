// The programs' folders are layers. The demo's are the services every scene
// may use, the scenes by subsystem, and the timeline on top that calls them;
// no include there runs upward or sideways between scene folders. The launcher
// sees only itself and the DOS library, the library only itself and the bus.
// And no include in any program folder climbs out with "..", which would reach
// around the include roots the build gives a program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

const char* const kProgramFolders[] = {"demo", "launcher", "doslib"};

// Calls `visit` with every source file below `folder` (its path relative to
// the folder) and the name inside each of its #include lines, quoted or not.
// Returns the number of files.
int ForEachInclude(const std::string& folder,
                   const std::function<void(const std::string&, const std::string&)>& visit) {
  fs::path root = fs::path(TOVEK_SOURCE_DIR) / folder;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::string relative = fs::relative(entry.path(), root).string();
    ++files;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line[start] != '#') continue;
      size_t word = line.find_first_not_of(" \t", start + 1);
      if (word == std::string::npos || line.compare(word, 7, "include") != 0) continue;
      size_t open = line.find_first_of("\"<", word + 7);
      if (open == std::string::npos) continue;
      size_t close = line.find(line[open] == '"' ? '"' : '>', open + 1);
      visit(relative, line.substr(open + 1, close - open - 1));
    }
  }
  return files;
}

TEST(DemoLayers, NoIncludeRunsUpwardOrAcross) {
  int files = ForEachInclude("demo", [](const std::string& relative, const std::string& target) {
    std::string folder = relative.substr(0, relative.find('/'));
    auto allowed = kMayInclude.find(folder);
    ASSERT_NE(allowed, kMayInclude.end()) << relative << ": demo/" << folder << " has no layer";
    if (target.rfind("demo/", 0) != 0) return;
    std::string other = target.substr(5, target.find('/', 5) - 5);
    EXPECT_TRUE(other == folder || allowed->second.count(other))
        << relative << " may not include " << target;
  });
  EXPECT_GT(files, 0);
}

TEST(ProgramLayers, NoIncludeInAProgramFolderClimbsOut) {
  for (const char* folder : kProgramFolders) {
    int files = ForEachInclude(folder, [&](const std::string& relative, const std::string& target) {
      EXPECT_EQ(target.find(".."), std::string::npos)
          << folder << "/" << relative << ": #include " << target;
    });
    EXPECT_GT(files, 0) << folder;
  }
}

TEST(ProgramLayers, TheLauncherSeesTheDosLibraryAndTheLibraryOnlyTheBus) {
  struct Case {
    const char* folder;
    std::set<std::string> mayInclude;  // project headers besides the folder's own
  };
  const Case cases[] = {
      {"launcher", {"doslib/"}},
      {"doslib", {"machine/bus.h"}},
  };
  for (const Case& c : cases) {
    ForEachInclude(c.folder, [&](const std::string& relative, const std::string& target) {
      size_t slash = target.find('/');
      if (slash == std::string::npos) return;  // a system header
      std::string top = target.substr(0, slash + 1);
      if (!fs::is_directory(fs::path(TOVEK_SOURCE_DIR) / top)) return;
      EXPECT_TRUE(top == std::string(c.folder) + "/" || c.mayInclude.count(top) ||
                  c.mayInclude.count(target))
          << c.folder << "/" << relative << " may not include " << target;
    });
  }
}

}  // namespace
