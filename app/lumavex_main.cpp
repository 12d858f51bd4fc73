// lumavex: the command interpreter that runs the batch loop around the program.
#include <string>
#include <vector>

#include "platform/shell/batch_start.h"

int main(int argc, char** argv) {
  return platform::RunLumavex(std::vector<std::string>(argv + 1, argv + argc));
}
