// Where a port's entry point hands over: the program runs with its command line, the words after
// the program's name as typed (blank-separated), and returns the process's exit status.
#pragma once
#include <string>

namespace platform {

// The program itself (src/app): every port's entry point calls it once.
int runProgram(const std::string& commandLine);
// The words after the program's name, joined by single blanks: the command line of a port whose
// entry point is handed argv.
std::string joinArguments(int argc, char** argv);

}  // namespace platform
