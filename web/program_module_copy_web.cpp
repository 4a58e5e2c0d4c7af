// A second load of a module that is running already needs a file of its own:
// the page's loader knows a module by the name it was opened under, so the
// same name loads once. The copy is a file of the in-memory file system
// outside drive C:, under a name that never comes back, and stays there: the
// loader still knows it by that name.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "machine/program_module_copy.h"

namespace tovek {

bool CopyProgramModule(const std::string& hostPath, std::string* copyPath, std::string* why) {
  auto refuse = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  static int copies = 0;
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return refuse("cannot be opened");
  const std::string module{std::istreambuf_iterator<char>(in), {}};
  const std::string folder = "/tovek-program-copies";
  mkdir(folder.c_str(), 0700);
  const std::string path =
      folder + "/" + std::to_string(++copies) + "-" + hostPath.substr(hostPath.rfind('/') + 1);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(module.data(), std::streamsize(module.size()));
  out.close();
  if (!out) return refuse("a second copy cannot be made");
  *copyPath = path;
  return true;
}

}  // namespace tovek
