// The page's entry: the page calls main with the words of its options (see web/site/page.js).
#include "platform/Entry.h"

int main(int argc, char** argv) { return platform::runProgram(platform::joinArguments(argc, argv)); }
