// Whole-file reading and careful writing: output goes to a temporary file
// next to the target and is renamed over it only once it is complete; a
// symbolic link is written through, a read-only target and an output that is
// one of the inputs are refused.
#pragma once

#include <string>
#include <vector>

namespace polyarc {

// The bytes of `path`, or of standard input for "-".
std::string readInputFile(const std::string& path);

// Refuses, before any work is done, an output that cannot or must not be
// written: one that is an input file (through any path or link), a read-only
// file, or one in a folder that does not exist. "-" is always fine.
void checkOutputTarget(const std::string& output, const std::vector<std::string>& inputs);

// Writes `contents` to `path` ("-": standard output) so that a failure never
// leaves a truncated file behind. An existing target keeps its permissions.
void writeOutputFile(const std::string& path, const std::string& contents);

}  // namespace polyarc
