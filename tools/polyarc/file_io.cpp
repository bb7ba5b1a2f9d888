// Reading inputs whole and writing outputs through a temporary file and rename.
#include "file_io.h"

#include "drawing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace polyarc {

namespace {

std::string systemError() { return std::strerror(errno); }

std::string directoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string readInputFile(const std::string& path) {
  if (path == "-") {
    std::ostringstream buffer;
    buffer << std::cin.rdbuf();
    return buffer.str();
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw ToolError("cannot open '" + path + "': " + systemError());
  std::string contents;
  char chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) contents.append(chunk, got);
  const bool failed = std::ferror(file) != 0;
  const std::string reason = systemError();
  std::fclose(file);
  if (failed) throw ToolError("cannot read '" + path + "': " + reason);
  return contents;
}

void writeOutputFile(const std::string& path, const std::string& contents) {
  if (path == "-") {
    std::cout << contents;
    std::cout.flush();
    if (!std::cout) throw ToolError("cannot write to standard output");
    return;
  }
  // The temporary sits in the target's directory so the rename stays on one
  // file system and replaces the target in one step.
  std::string temporary = directoryOf(path) + "/.polyarc-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    throw ToolError("cannot create a temporary file next to '" + path + "': " + systemError());
  }
  std::size_t written = 0;
  while (written < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string reason = systemError();
      ::close(fd);
      ::unlink(temporary.c_str());
      throw ToolError("cannot write '" + path + "': " + reason);
    }
    written += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file readable by its owner only; give it the usual
  // permissions of a newly created file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  if (::close(fd) != 0) {
    const std::string reason = systemError();
    ::unlink(temporary.c_str());
    throw ToolError("cannot write '" + path + "': " + reason);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string reason = systemError();
    ::unlink(temporary.c_str());
    throw ToolError("cannot write '" + path + "': " + reason);
  }
}

}  // namespace polyarc
