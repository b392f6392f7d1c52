// The Linux entry: the program's words after its name make the command line.
#include "platform/Entry.h"

int main(int argc, char** argv) { return platform::runProgram(platform::joinArguments(argc, argv)); }
