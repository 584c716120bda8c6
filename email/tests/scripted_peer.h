#pragma once
// A scripted TCP server on loopback for replies real servers do not send: replies split or
// joined, a byte at a time, endless, malformed. It runs its script on a thread of its own and
// records every line the client sends.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"

namespace orvo::email::testing {

struct PeerStep {
  enum class Kind {
    Accept,  // take the next connection
    Send,    // send the text
    Drip,    // send the text a byte at a time
    Line,    // read one line from the client (recorded)
    UntilDot,  // read lines up to and including a line holding a single dot (recorded)
    Flood,   // send the text over and over until the client goes
    Close,   // close the connection
    Hold,    // wait until the client closes
  };
  Kind kind;
  std::string text;
};

class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::vector<PeerStep> script);
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  int Port() const { return m_port; }
  // The lines received so far, without their line ends.
  std::vector<std::string> Transcript();
  // Waits for the script's end.
  void Join();

 private:
  void Run();
  bool ReadLine(int fd, std::string* line);

  std::vector<PeerStep> m_script;
  platform::UniqueFd m_listener;
  platform::UniqueFd m_stop;
  int m_port = -1;
  std::mutex m_lock;
  std::vector<std::string> m_transcript;
  std::string m_pending;
  std::thread m_thread;
};

// Shorthands for scripts.
inline PeerStep Accept() { return {PeerStep::Kind::Accept, {}}; }
inline PeerStep Send(std::string text) { return {PeerStep::Kind::Send, std::move(text)}; }
inline PeerStep Drip(std::string text) { return {PeerStep::Kind::Drip, std::move(text)}; }
inline PeerStep Line() { return {PeerStep::Kind::Line, {}}; }
inline PeerStep UntilDot() { return {PeerStep::Kind::UntilDot, {}}; }
inline PeerStep Flood(std::string text) { return {PeerStep::Kind::Flood, std::move(text)}; }
inline PeerStep CloseConnection() { return {PeerStep::Kind::Close, {}}; }
inline PeerStep Hold() { return {PeerStep::Kind::Hold, {}}; }

}  // namespace orvo::email::testing
