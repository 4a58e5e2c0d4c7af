// What a module must be before the page's loader instantiates it: WebAssembly
// the browser compiles, exporting the program's entry and header. There is no
// child process to load it in, and none is needed for the reason there is one
// natively: the browser's loader is not taken down by a damaged module, it
// throws, and the seal has already refused one damaged after the build. What
// is left to catch is a module that is not one of ours, before its
// constructors run in the machine's memory.
#include <emscripten.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/bus.h"
#include "machine/program_module_probe.h"

namespace tovek {
namespace {

// 0 when `bytes` compile and export both names, 1 when they do not compile,
// 2 when an export is missing.
EM_JS(int, tovek_probe_module, (const char* bytes, int size, const char* entry, const char* header),
      {
        const wanted = [ UTF8ToString(entry), UTF8ToString(header) ];
        let exported;
        try {
          // A copy: a view of the machine's memory may not be compiled from.
          const module = new WebAssembly.Module(HEAPU8.slice(bytes, bytes + size));
          exported = WebAssembly.Module.exports(module);
        } catch (e) {
          return 1;
        }
        let found = 0;
        for (const e of exported) found += wanted.includes(e.name) ? 1 : 0;
        return found == wanted.length ? 0 : 2;
      });

}  // namespace

bool ProbeProgramModule(const std::string& hostPath, std::string* why) {
  auto refuse = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return refuse("cannot be opened");
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  switch (
      tovek_probe_module(bytes.data(), int(bytes.size()), kProgramEntryName, kProgramHeaderName)) {
    case 0:
      return true;
    case 1:
      return refuse("damaged: it does not compile");
    default:
      return refuse("no program entry");
  }
}

}  // namespace tovek
