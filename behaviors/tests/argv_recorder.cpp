// A program that the run-program tests start: it writes what it was started with to the file
// named by ORVO_ARGV_RECORD (written beside it and renamed, so that the file appears whole):
//   one line per argument after the program name, "arg:<text>";
//   "fd:<n>" for each open descriptor;
//   "stdin:<target>" for what standard input is;
//   "session:1" when the program leads its own session.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const char* record = std::getenv("ORVO_ARGV_RECORD");
  if (record == nullptr) return 1;
  std::vector<int> fds;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
      if (entry->d_name[0] == '.') continue;
      const int fd = std::atoi(entry->d_name);
      if (fd != own) fds.push_back(fd);
    }
    ::closedir(folder);
  }
  char target[256] = {};
  const ssize_t length = ::readlink("/proc/self/fd/0", target, sizeof target - 1);
  if (length > 0) target[length] = 0;

  std::string text;
  for (int i = 1; i < argc; ++i) text += std::string("arg:") + argv[i] + "\n";
  for (const int fd : fds) text += "fd:" + std::to_string(fd) + "\n";
  text += std::string("stdin:") + target + "\n";
  text += std::string("session:") + (::getsid(0) == ::getpid() ? "1" : "0") + "\n";

  const std::string temporary = std::string(record) + ".part";
  FILE* file = std::fopen(temporary.c_str(), "we");
  if (file == nullptr) return 1;
  std::fputs(text.c_str(), file);
  std::fclose(file);
  return std::rename(temporary.c_str(), record) == 0 ? 0 : 1;
}
