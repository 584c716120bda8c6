#include "app/app_object/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/md5.h"
#include "platform/text_file.h"

namespace orvo::app {
namespace {

using platform::GuiMessage;
using platform::MessageKind;
using platform::UniqueFd;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kRequestHeader = "orvo 1\n";
constexpr std::size_t kMaxRequest = kRequestHeader.size() + PATH_MAX;
constexpr std::chrono::milliseconds kRequestTimeout{2000};

bool IsPrivateFolderOf(const std::string& folder, uid_t uid, bool requirePrivate) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (info.st_uid != uid) return false;
  return !requirePrivate || (info.st_mode & 077) == 0;
}

std::string CanonicalFolder(const std::string& folder) {
  char buffer[PATH_MAX];
  return ::realpath(folder.c_str(), buffer) != nullptr ? std::string(buffer) : folder;
}

// True when the open file `fd` is the file at `path`.
bool IsSameFile(int fd, const std::string& path) {
  struct stat open {}, named {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

bool FitsSocketAddress(const std::string& path) {
  return path.size() < sizeof(sockaddr_un{}.sun_path);
}

sockaddr_un SocketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// True when the peer of a connected local socket runs as this process's user.
bool PeerIsSameUser(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == ::geteuid();
}

// Waits until `fd` is readable, `wake` is signalled or the deadline passes; true when `fd` is.
bool WaitReadable(int fd, int wake, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    const int n = ::poll(fds, wake >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (wake >= 0 && (fds[1].revents & POLLIN) != 0) return false;
    return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }
}

// Reads until the peer closes its side, at most `limit` bytes; nullopt on time-out, error or
// a longer text.
std::optional<std::string> ReadToEnd(int fd, int wake, std::size_t limit, Clock::time_point deadline) {
  std::string text;
  char buffer[4096];
  for (;;) {
    if (!WaitReadable(fd, wake, deadline)) return std::nullopt;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > limit) return std::nullopt;
  }
}

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads until the text holds `stop` or the peer closes its side, at most `limit` bytes, adding
// to `text`; false on time-out, error or a longer text.
bool ReadUntil(int fd, char stop, std::size_t limit, Clock::time_point deadline, std::string& text, bool& closed) {
  char buffer[64];
  closed = false;
  while (text.find(stop) == std::string::npos) {
    if (!WaitReadable(fd, -1, deadline)) return false;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      closed = true;
      return true;
    }
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > limit) return false;
  }
  return true;
}

// The later copy's side: hands the file over; nullopt when the running copy did not answer.
// The window's answer comes first; the file's may wait for the user (the running copy may be
// asking a question): when it does not come in time, the file was handed over all the same and
// the answer is kCopyDataPending.
std::optional<std::intptr_t> HandOver(const std::string& socketFile, const std::string& file,
                                      std::chrono::milliseconds timeout) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::nullopt;
  const sockaddr_un address = SocketAddress(socketFile);
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return std::nullopt;
  }
  if (!PeerIsSameUser(fd.Get())) return std::nullopt;
  std::string request(kRequestHeader);
  request += file;
  if (!SendAll(fd.Get(), request) || ::shutdown(fd.Get(), SHUT_WR) != 0) return std::nullopt;
  constexpr std::size_t kMaxReply = 64;
  std::string reply;
  bool closed = false;
  if (!ReadUntil(fd.Get(), ' ', kMaxReply, Clock::now() + timeout, reply, closed)) return std::nullopt;
  char* end = nullptr;
  const long exclusion = std::strtol(reply.c_str(), &end, 10);
  if (end == reply.c_str() || exclusion != kAppExclusionAnswer) return std::nullopt;
  const std::size_t copyDataAt = static_cast<std::size_t>(end - reply.c_str());
  if (file.empty()) return 0;
  if (!closed && !ReadUntil(fd.Get(), '\n', kMaxReply, Clock::now() + timeout, reply, closed)) {
    return kCopyDataPending;
  }
  return std::strtol(reply.c_str() + copyDataAt, nullptr, 10);
}

}  // namespace

RuntimeFolderResult PrivateRuntimeFolder() {
  const uid_t uid = ::geteuid();
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/' &&
                                                        IsPrivateFolderOf(xdg, uid, false)) {
    return RuntimeFolderResult{std::string(xdg), false};
  }
  std::string runtime = "/tmp/orvo-" + std::to_string(uid);
  if (::mkdir(runtime.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (!IsPrivateFolderOf(runtime, uid, true)) {
    struct stat info {};
    const bool otherUsers = ::lstat(runtime.c_str(), &info) == 0 && info.st_uid != uid;
    return RuntimeFolderResult{std::nullopt, otherUsers};
  }
  return RuntimeFolderResult{std::move(runtime), false};
}

InstancePathsResult InstancePathsFor(const std::string& programFolder) {
  const RuntimeFolderResult runtime = PrivateRuntimeFolder();
  if (!runtime.folder) return InstancePathsResult{std::nullopt, runtime.deniedByOtherUser};
  const std::string name = "orvo-" + platform::MD5HexOf(CanonicalFolder(programFolder)).substr(0, 16);
  InstancePaths paths{*runtime.folder + "/" + name + ".lock", *runtime.folder + "/" + name + ".sock"};
  if (!FitsSocketAddress(paths.socketFile)) return {};
  return InstancePathsResult{std::move(paths), false};
}

InstanceServer::InstanceServer(UniqueFd lock, std::string lockFile, UniqueFd listener,
                               std::string socketFile, platform::GuiDispatcher& dispatcher)
    : m_lock(std::move(lock)),
      m_lockFile(std::move(lockFile)),
      m_listener(std::move(listener)),
      m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_socketFile(std::move(socketFile)),
      m_dispatcher(dispatcher) {
  if (m_listener && m_wake) m_thread = std::jthread([this](std::stop_token stop) { Serve(stop); });
}

InstanceServer::~InstanceServer() {
  if (m_thread.joinable()) {
    m_thread.request_stop();
    m_thread.join();
  }
  // Both files go while the lock is still held (it is released with m_lock); a copy that
  // opened the lock file just before finds it gone once it has the lock, and opens it anew.
  if (m_listener) ::unlink(m_socketFile.c_str());
  if (m_lock) ::unlink(m_lockFile.c_str());
}

void InstanceServer::Serve(std::stop_token stop) {
  const int wake = m_wake.Get();
  std::stop_callback onStop(stop, [wake] {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
  });
  while (!stop.stop_requested()) {
    pollfd fds[2] = {{m_listener.Get(), POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if ((fds[1].revents & POLLIN) != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    UniqueFd connection(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) continue;
    if (!PeerIsSameUser(connection.Get())) continue;  // another user's program: refused
    Answer(connection.Get(), stop);
  }
}

void InstanceServer::Answer(int connection, const std::stop_token& stop) {
  const std::optional<std::string> request =
      ReadToEnd(connection, m_wake.Get(), kMaxRequest, Clock::now() + kRequestTimeout);
  if (!request || request->compare(0, kRequestHeader.size(), kRequestHeader) != 0) return;
  const std::string path = request->substr(kRequestHeader.size());
  if (path.find('\0') != std::string::npos) return;

  const std::intptr_t exclusion =
      m_dispatcher.Send(GuiMessage(MessageKind::WM_APP_EXCLUSION), stop).value_or(0);
  // The window's answer goes at once: opening the file may first ask the user a question.
  if (!SendAll(connection, std::to_string(exclusion) + " ")) return;
  std::intptr_t copyData = 0;
  if (exclusion == kAppExclusionAnswer && !path.empty()) {
    copyData = m_dispatcher.Send(GuiMessage(MessageKind::WM_COPYDATA, path), stop).value_or(0);
  }
  SendAll(connection, std::to_string(copyData) + "\n");
}

SingleInstance CheckSingleInstance(const std::string& programFolder, const std::string& file,
                                   platform::GuiDispatcher& dispatcher,
                                   std::chrono::milliseconds answerTimeout) {
  const InstancePathsResult located = InstancePathsFor(programFolder);
  if (located.deniedByOtherUser) return SingleInstance{InstanceCheck::NoAnswer, nullptr, 0};
  if (!located.paths) return SingleInstance{};  // no lock to be had: this copy runs
  const InstancePaths& paths = *located.paths;

  UniqueFd lock;
  for (int attempt = 0;; ++attempt) {
    lock = UniqueFd(::open(paths.lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) {
      if (errno == EACCES) return SingleInstance{InstanceCheck::NoAnswer, nullptr, 0};
      return SingleInstance{};
    }
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) return SingleInstance{};
      const std::optional<std::intptr_t> answer = HandOver(paths.socketFile, file, answerTimeout);
      if (!answer) return SingleInstance{InstanceCheck::NoAnswer, nullptr, 0};
      return SingleInstance{InstanceCheck::HandedOver, nullptr, *answer};
    }
    // A copy that ended meanwhile removed the file this lock is on: the lock counts only
    // while the file is still the one under the name.
    if (IsSameFile(lock.Get(), paths.lockFile) || attempt == 4) break;
  }

  // This is the only copy: a socket file left by a copy that died is replaced.
  ::unlink(paths.socketFile.c_str());
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_un address = SocketAddress(paths.socketFile);
  if (listener &&
      (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
       ::listen(listener.Get(), 4) != 0)) {
    listener = UniqueFd();
  }
  auto server = std::make_unique<InstanceServer>(std::move(lock), paths.lockFile, std::move(listener),
                                                 paths.socketFile, dispatcher);
  return SingleInstance{InstanceCheck::OnlyCopy, std::move(server), 0};
}

}  // namespace orvo::app
