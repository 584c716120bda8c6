#pragma once
// TLS over a connected non-blocking socket (OpenSSL): the peer's certificate is verified against
// the system's trust store, or a given CA file, and must name the host that was dialled.

#include <cstddef>
#include <memory>
#include <string>

namespace orvo::email {

class CTlsChannel {
 public:
  // The outcome of one step; WantRead / WantWrite: wait until the socket is readable / writable
  // and call again.
  enum class Io { Done, WantRead, WantWrite, Closed, Failed };

  // A client channel on `fd` (not owned) for `host` (a name or an IP literal). `caFile`: PEM
  // certificates to trust instead of the system's store; empty for the system's. NULL with
  // `error` set when OpenSSL could not be set up.
  static std::unique_ptr<CTlsChannel> Create(int fd, const std::string& host,
                                             const std::string& caFile, std::string* error);
  ~CTlsChannel();
  CTlsChannel(const CTlsChannel&) = delete;
  CTlsChannel& operator=(const CTlsChannel&) = delete;

  Io Handshake();
  Io Write(const char* bytes, std::size_t length, std::size_t* moved);
  Io Read(char* buffer, std::size_t length, std::size_t* moved);
  // Decrypted bytes waiting inside the channel (the socket may show nothing to read).
  bool HasPending() const;
  // Sends the close notification, without waiting for the peer's.
  void Shutdown();
  // The reason of the last Failed step (certificate errors included).
  const std::string& Error() const { return m_error; }

 private:
  struct State;
  explicit CTlsChannel(std::unique_ptr<State> state);
  Io Outcome(int result, std::size_t* moved, std::size_t count);

  std::unique_ptr<State> m_state;
  std::string m_error;
};

}  // namespace orvo::email
