#include "lib/run.h"

int main() {
  ovela::lib::run();
  return 0;
}
