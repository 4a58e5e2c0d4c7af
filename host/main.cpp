#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "host/tovek_main.h"
#include "machine/music_library_thread.h"

int main(int argc, char** argv) {
  const int status = tovek::TovekMain(argc, argv);
  // A run that ends while the music library still builds what it never
  // needed (its tables, a module object) ends now rather than wait for it:
  // everything of the run is written and closed by this point.
  if (tovek::MusicLibraryBusy()) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
