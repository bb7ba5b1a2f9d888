// Entry point of the polyarc command-line tool.
#include "command_line.h"

int main(int argc, char** argv) { return polyarc::runCommandLine(argc, argv); }
