/*
 * Passes the arguments on to run, which ends the process itself.
 */
#include "lib/run.h"

int main(int argc, char** argv) {
  ovela::lib::run(argc, argv);
  return 0;
}
