#include "host/tovek_main.h"

int main(int argc, char** argv) {
  return tovek::TovekMain(argc, argv);
}
