// The polyarc command line: the offset, combine, convert and demo commands, their
// options, and the choice of file format by extension.
#pragma once

namespace polyarc {

// Runs the tool; returns the process exit status. Every failure is reported
// on standard error with a non-zero status.
int runCommandLine(int argc, char** argv);

}  // namespace polyarc
