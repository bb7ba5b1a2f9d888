// Whole-file reading and all-or-nothing writing: output goes to a temporary
// file next to the target and is renamed over it only once it is complete.
#pragma once

#include <string>

namespace polyarc {

// The bytes of `path`, or of standard input for "-".
std::string readInputFile(const std::string& path);

// Writes `contents` to `path` ("-": standard output) so that a failure never
// leaves a truncated file behind.
void writeOutputFile(const std::string& path, const std::string& contents);

}  // namespace polyarc
