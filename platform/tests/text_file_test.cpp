// Reads that refuse what is not a regular file, the caps on what is read, and atomic writes
// through symbolic links, on real files, pipes and devices.
#include "platform/text_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"

namespace orvo::platform {
namespace {

using testing::ReadFileText;
using testing::TempDir;
using testing::WriteFileText;

// Runs `read` on another thread. A read that blocks on the FIFO (no writer will ever come) is
// released by opening the FIFO for writing, and the test then fails instead of hanging.
template <typename Read>
auto ReadWithoutHanging(const std::string& fifo, Read read) {
  // The async policy forces a thread of its own; a deferred call would run inside get() and block
  // the test itself.
  auto result = std::async(std::launch::async, read);
  if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the read blocked on " << fifo;
    // The descriptor is held only to the end of this block, so the reader then meets the end of
    // the pipe and get() returns. Leaving early would not help: the destructor of a future from
    // std::async waits for its thread.
    UniqueFd writer(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));
  }
  return result.get();
}

struct NotAFileCase {
  const char* what;
  std::string path;
};

// Creates the entries in the caller's folder. The pipe's name has to match the one the test hands
// to ReadWithoutHanging, or a blocked read could not be released.
std::vector<NotAFileCase> NotAFileCases(const TempDir& dir) {
  const std::string fifo = dir.File("pipe.rbt");
  EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ::mkdir(dir.File("folder.ini").c_str(), 0700);
  // The link itself is harmless to open by name, but it leads to a device whose data never ends,
  // so the check has to apply to what the path resolves to.
  EXPECT_EQ(::symlink("/dev/zero", dir.File("zero-link.txt").c_str()), 0);
  return {{"named pipe", fifo}, {"endless device", "/dev/zero"}, {"link to a device", dir.File("zero-link.txt")},
          {"folder", dir.File("folder.ini")}};
}

TEST(TextFileRead, OnlyRegularFilesAreRead) {
  TempDir dir;
  const std::string fifo = dir.File("pipe.rbt");
  for (const NotAFileCase& c : NotAFileCases(dir)) {
    SCOPED_TRACE(c.what);
    const FileContents whole = ReadWithoutHanging(fifo, [&] { return ReadWholeFile(c.path); });
    EXPECT_EQ(whole.status, FileContents::Status::Failed);
    EXPECT_EQ(whole.error, kNotRegularFileError);
    EXPECT_EQ(DescribeFileError(whole.error), "not a regular file");
    EXPECT_TRUE(whole.text.empty());

    // Opening alone must report the refusal, before any line is asked for. The error is returned
    // as an int, so it outlives the temporary reader.
    const int error = ReadWithoutHanging(fifo, [&] { return LineFileReader(c.path).Error(); });
    EXPECT_EQ(error, kNotRegularFileError);
  }
  // An absent file is Missing and not Failed, so a caller can tell a file still to be created from
  // one that cannot be read.
  EXPECT_EQ(ReadWholeFile(dir.File("absent")).status, FileContents::Status::Missing);
}

TEST(TextFileRead, WholeFileReadsRefuseMoreThanTheirCap) {
  TempDir dir;
  WriteFileText(dir.File("ten.txt"), "0123456789");
  // The cap is inclusive: ten bytes pass a cap of 10. With a cap of 9 the read fails as a whole
  // and gives no shortened text.
  EXPECT_EQ(ReadWholeFile(dir.File("ten.txt"), 10).text, "0123456789");
  const FileContents tooLarge = ReadWholeFile(dir.File("ten.txt"), 9);
  EXPECT_EQ(tooLarge.status, FileContents::Status::Failed);
  EXPECT_EQ(tooLarge.error, kFileTooLargeError);
  EXPECT_TRUE(tooLarge.text.empty());

  // A sparse file far beyond the default cap is refused without being read.
  const std::string huge = dir.File("huge.ini");
  UniqueFd fd(::open(huge.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  // ftruncate sets the length without writing data; the + 1 makes the smallest size that the
  // default cap refuses.
  ASSERT_EQ(::ftruncate(fd.Get(), static_cast<off_t>(kMaxWholeFileBytes) + 1), 0);
  EXPECT_EQ(ReadWholeFile(huge).error, kFileTooLargeError);
}

TEST(TextFileRead, LinesOneAtATime) {
  TempDir dir;
  using Result = LineFileReader::Result;
  struct Step {
    Result result;
    std::string line;
  };
  struct Case {
    const char* what;
    std::string text;
    std::size_t maxLength;
    std::vector<Step> steps;
  };
  const std::string big(100000, 'x');  // longer than the reader's buffer
  // Only a line feed ends a line, so the CR of "a\r\n" stays in the text. The length limit does
  // not count the line feed: "12345" passes a limit of 5 and "123456" does not. A line that is too
  // long ends the reading for good, so "next" is never returned.
  const Case cases[] = {
      {"lines and a last one without a line feed", "a\r\n\nbc", 10,
       {{Result::Line, "a\r"}, {Result::Line, ""}, {Result::LastLine, "bc"}, {Result::End, ""}}},
      {"empty file", "", 10, {{Result::End, ""}}},
      {"line as long as allowed", "12345\n", 5, {{Result::Line, "12345"}, {Result::End, ""}}},
      {"line longer than allowed stops the reader", "123456\nnext\n", 5, {{Result::TooLong, ""}, {Result::End, ""}}},
      {"line across buffer fills", big + "\nz\n", big.size(), {{Result::Line, big}, {Result::Line, "z"}}},
      {"endless line", big + big, 1000, {{Result::TooLong, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileText(dir.File("lines.txt"), c.text);
    LineFileReader reader(dir.File("lines.txt"));
    ASSERT_TRUE(reader.Opened());
    for (const Step& step : c.steps) {
      // The old text shows whether Next replaces the string; an empty line must come back as ""
      // and not as "stale".
      std::string line = "stale";
      const Result result = reader.Next(line, c.maxLength);
      EXPECT_EQ(result, step.result);
      if (result == Result::Line || result == Result::LastLine) {
        EXPECT_EQ(line, step.line);
      }
    }
    // Two cases stop before Next has returned End: one after its final line feed, the other after
    // TooLong. AtEnd must be true there already.
    EXPECT_TRUE(reader.AtEnd());
  }
}

// ---- atomic writes through symbolic links -------------------------------------------------------

TEST(TextFileWrite, LinksStayAndTheirTargetsAreReplaced) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link name, target as stored
    std::string target;                                       // the file that gets the text
    bool targetExists;
  };
  // A relative target counts from the folder of the link and not from the working folder, which is
  // a different one here. The last case has a link whose target the write must create.
  const Case cases[] = {
      {"relative link into another folder", {{"set.rbt", "real/set.rbt"}}, "real/set.rbt", true},
      {"absolute link", {{"set.rbt", "@/real/set.rbt"}}, "real/set.rbt", true},
      {"chain of two links", {{"set.rbt", "middle.rbt"}, {"middle.rbt", "real/set.rbt"}}, "real/set.rbt", true},
      {"link to a file not yet there", {{"set.rbt", "real/new.rbt"}}, "real/new.rbt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ::mkdir(dir.File("real").c_str(), 0700);
    if (c.targetExists) {
      WriteFileText(dir.File(c.target), "old set");
      // 0640 differs from the 0644 of a new file, so the mode check at the end shows whether the
      // target's mode was carried over.
      ASSERT_EQ(::chmod(dir.File(c.target).c_str(), 0640), 0);
    }
    for (const auto& [name, target] : c.links) {
      // "@" stands for the temporary folder, whose name is not known when the table is written:
      // "@/real/set.rbt" becomes that folder's path followed by "/real/set.rbt".
      const std::string stored = target.starts_with('@') ? dir.Path() + target.substr(1) : target;
      ASSERT_EQ(::symlink(stored.c_str(), dir.File(name).c_str()), 0);
    }
    ASSERT_TRUE(WriteFileAtomically(dir.File("set.rbt"), "new set"));
    for (const auto& link : c.links) {
      struct stat info {};
      // lstat looks at the link itself; stat would follow it and report the regular file behind
      // it.
      ASSERT_EQ(::lstat(dir.File(link.first).c_str(), &info), 0);
      EXPECT_TRUE(S_ISLNK(info.st_mode)) << link.first << " is no longer a link";
    }
    EXPECT_EQ(ReadFileText(dir.File(c.target)), "new set");
    EXPECT_EQ(ReadFileText(dir.File("set.rbt")), "new set");
    struct stat info {};
    ASSERT_EQ(::stat(dir.File(c.target).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.targetExists ? 0640u : 0644u);
  }
}

TEST(TextFileWrite, LinkLoopFailsAndWritesNothing) {
  TempDir dir;
  // symlink does not check its target, so the first link can point to a name that the second
  // creates afterwards.
  ASSERT_EQ(::symlink("b.rbt", dir.File("a.rbt").c_str()), 0);
  ASSERT_EQ(::symlink("a.rbt", dir.File("b.rbt").c_str()), 0);
  EXPECT_FALSE(WriteFileAtomically(dir.File("a.rbt"), "text"));
  // Checked right after the write, before another call can change errno.
  EXPECT_EQ(errno, ELOOP);
  struct stat info {};
  ASSERT_EQ(::lstat(dir.File("a.rbt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// A write cut short (here: killed by the file size limit half-way) leaves its full-size
// temporary; the next write of that file deletes it, and only temporaries of writers that are
// gone: a user's own file of a similar name and the temporary of a running writer stay.
TEST(TextFileWrite, ACopyLeftByAWriteCutShortGoesAtTheNextWrite) {
  TempDir dir;
  const std::string set = dir.File("set.rbt");
  WriteFileText(set, "old set");
  WriteFileText(dir.File("set.rbt.backup"), "the user's own");
  // The number in the name is the process that writes the temporary.
  WriteFileText(dir.File("set.rbt.orvo-1-abcdef"), "a running writer's");  // process 1 runs
  // No process can have so high a number on Linux, so this one's writer is gone; it still has to
  // stay, because it belongs to other.rbt.
  WriteFileText(dir.File("other.rbt.orvo-999999999-abcdef"), "another file's");
  // The limits are set in a child process, as they could not be raised again for the tests that
  // follow, and the signal would end the test program.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit noCore{0, 0};
    // The text is 1048576 bytes long and the limit 4096, so the write runs into SIGXFSZ. Its
    // default action ends the process at once, before any clean-up can run; the core limit of 0
    // keeps a core file from being left.
    const rlimit small{4096, 4096};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Should the write return after all, _exit ends the child without running destructors; its
    // copy of dir would otherwise delete the folder the parent still uses.
    WriteFileAtomically(set, std::string(1 << 20, 'x'));
    ::_exit(0);
  }
  int status = 0;
  // Waiting also frees the child's process number. Until then the dead child would still hold it,
  // and its temporary could pass for that of a running writer.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  const auto names = [&dir] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) found.push_back(entry.path().filename());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(found.begin(), found.end());
    return found;
  };
  // The four files created above and the temporary of the killed child.
  ASSERT_EQ(names().size(), 5u) << "the cut write left its temporary";
  ASSERT_TRUE(WriteFileAtomically(set, "new set"));
  EXPECT_EQ(names(), (std::vector<std::string>{"other.rbt.orvo-999999999-abcdef", "set.rbt", "set.rbt.backup",
                                               "set.rbt.orvo-1-abcdef"}));
  EXPECT_EQ(ReadFileText(set), "new set");
}

}  // namespace
}  // namespace orvo::platform
