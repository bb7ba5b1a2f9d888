// Reading inputs whole and writing outputs through a temporary file and rename.
#include "file_io.h"

#include "drawing.h"

#include <cerrno>
#include <climits>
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

// The file a path names once its symbolic links are followed (the path
// itself when it is none); a dangling link gives the file it would create.
std::string followLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), target, sizeof target - 1);
    if (length < 0) return current;
    const std::string next(target, static_cast<std::size_t>(length));
    current = next.front() == '/' ? next : directoryOf(current) + "/" + next;
  }
  throw ToolError("cannot write '" + path + "': too many levels of symbolic links");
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

void checkOutputTarget(const std::string& output, const std::vector<std::string>& inputs) {
  if (output == "-") return;
  struct stat target;
  if (::stat(output.c_str(), &target) == 0) {
    for (const std::string& input : inputs) {
      struct stat source;
      if (input != "-" && ::stat(input.c_str(), &source) == 0 && source.st_dev == target.st_dev &&
          source.st_ino == target.st_ino) {
        throw ToolError("the output '" + output + "' is the input '" + input +
                        "': writing it would replace the drawing; choose another output file");
      }
    }
    if (S_ISDIR(target.st_mode)) throw ToolError("the output '" + output + "' is a folder");
    // The write bits decide, also for root, who may write anything.
    if ((target.st_mode & 0222) == 0 || ::access(output.c_str(), W_OK) != 0) {
      throw ToolError("the output '" + output + "' is read-only; make it writable or choose another output file");
    }
    return;
  }
  const std::string folder = directoryOf(followLinks(output));
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw ToolError("cannot write '" + output + "': the folder '" + folder + "' does not exist");
  }
}

void writeOutputFile(const std::string& path, const std::string& contents) {
  if (path == "-") {
    std::cout << contents;
    std::cout.flush();
    if (!std::cout) throw ToolError("cannot write to standard output");
    return;
  }
  checkOutputTarget(path, {});
  // A link is written through: the file it points to is replaced, the link stays.
  const std::string file = followLinks(path);
  struct stat existing;
  const bool exists = ::stat(file.c_str(), &existing) == 0;
  // The temporary sits in the target's directory so the rename stays on one
  // file system and replaces the target in one step.
  std::string temporary = directoryOf(file) + "/.polyarc-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw ToolError("cannot create a temporary file next to '" + path + "': " + systemError());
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
  // mkstemp creates the file readable by its owner only: a replaced file keeps
  // its permissions, a new one gets the usual ones.
  mode_t mode = 0;
  if (exists) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  if (::close(fd) != 0) {
    const std::string reason = systemError();
    ::unlink(temporary.c_str());
    throw ToolError("cannot write '" + path + "': " + reason);
  }
  if (std::rename(temporary.c_str(), file.c_str()) != 0) {
    const std::string reason = systemError();
    ::unlink(temporary.c_str());
    throw ToolError("cannot write '" + path + "': " + reason);
  }
}

}  // namespace polyarc
