// seal_module FILE: appends the seal that EXEC checks to a program module the
// build has just linked. A module sealed already stays as it is.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "machine/program_module_seal.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seal_module FILE\n");
    return 2;
  }
  std::string module;
  {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "seal_module: cannot read %s\n", argv[1]);
      return 1;
    }
    module.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string sealed = tovek::SealProgramModule(module);
  if (sealed.size() == module.size()) return 0;
  std::ofstream out(argv[1], std::ios::binary | std::ios::app);
  out.write(sealed.data() + module.size(), std::streamsize(sealed.size() - module.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "seal_module: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
