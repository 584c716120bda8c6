// The text command interface's line discipline and its command parser, two ways.
//
// First the line splitter alone, on the input's bytes cut into blocks as a connection receives
// them: it must give the lines that a model of the discipline gives (each block's text ends at
// its first NUL; every newline completes a line, from which each backspace is removed with the
// character before it, then every carriage return; a line longer than the bound is one "too
// long" entry), and no line holds a newline, NUL, backspace or carriage return or is longer
// than the bound.
//
// Then the whole interface as the program serves it (CTextInterface with its server, the login,
// the dispatcher and the eleven handlers against a host that answers every request) and a
// client on loopback that sends the same bytes. Time is a virtual clock that moves only when
// all is quiet, so that held lines (a refused password) come in turn and the login time-out
// falls where it falls; once the interface has taken everything and is quiet, the client ends
// its side. Every reply line must be one of the forms the interface sends: "OK" and what
// follows it, an object name or the empty line of `objects`, "Error: Line too long.", or
// "Error: '<the line with (*)>', <message>.".
//
// Input: a choice byte (bit 0: the client logs in with the right password first), a byte that
// sets the splitter's block sizes, then the bytes the client sends.

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/password_digest.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/loopback_client.h"
#include "platform/plain_loop_dispatcher.h"
#include "platform/unique_fd.h"
#include "remote/api_connection.h"
#include "remote/api_interface.h"

namespace {

using namespace orvo::remote;
using orvo::fuzz::Check;
using orvo::platform::UniqueFd;

constexpr const char* kPassword = "sesame";
constexpr auto kLimit = std::chrono::seconds(30);
// How far the clock moves while all is quiet (a refusal waits 1 to 16 s, a login a minute).
constexpr auto kTimeStep = std::chrono::milliseconds(4000);
const std::vector<std::string> kObjects = {"ball", "red cup"};

// --- The line discipline ---------------------------------------------------------------------

std::deque<ApiLine> ModelLines(const std::vector<std::string_view>& blocks) {
  std::string text;
  for (std::string_view block : blocks) text += block.substr(0, block.find('\0'));
  std::deque<ApiLine> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
    const std::string_view raw(text.data() + start, end - start);
    ApiLine line;
    if (raw.size() > kMaxApiLineBytes) {
      line.tooLong = true;
    } else {
      for (const char c : raw) {
        if (c != '\b') {
          line.text.push_back(c);
        } else if (!line.text.empty()) {
          line.text.pop_back();
        }
      }
      std::erase(line.text, '\r');
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void CheckSplitter(std::string_view bytes, std::uint8_t blockSeed) {
  std::vector<std::string_view> blocks;
  std::uint32_t state = blockSeed * 2654435761u + 1;
  while (!bytes.empty()) {
    state = state * 1664525u + 1013904223u;
    const std::size_t size = std::min<std::size_t>(bytes.size(), 1 + (state >> 16) % (blockSeed < 128 ? 16 : 1024));
    blocks.push_back(bytes.substr(0, size));
    bytes.remove_prefix(size);
  }
  ApiLineSplitter splitter;
  std::deque<ApiLine> lines;
  for (std::string_view block : blocks) splitter.AddBlock(block, lines);
  const std::deque<ApiLine> model = ModelLines(blocks);
  Check(lines.size() == model.size(), "the splitter gives as many lines as the discipline");
  for (std::size_t i = 0; i < lines.size() && i < model.size(); ++i) {
    Check(lines[i].tooLong == model[i].tooLong && lines[i].text == model[i].text,
          "the splitter's lines are the discipline's");
    Check(lines[i].text.size() <= kMaxApiLineBytes, "no line is longer than the bound");
    Check(lines[i].text.find_first_of(std::string_view("\n\r\b\0", 4)) == std::string::npos,
          "no line holds a newline, carriage return, backspace or NUL");
  }
}

// --- The interface on loopback ---------------------------------------------------------------

// Answers every request of the commands as a robot that can do everything would.
class AnsweringHost final : public TextInterfaceHost {
 public:
  void StopMotionAndBehaviors() override {}
  int StartMotion(const orvo::behaviors::CBehavior&) override { return 8; }
  void PlaySound(const orvo::behaviors::CBehavior&) override {}
  void UpdateColorTargets(const orvo::behaviors::CBehavior&) override {}
  void SetRecognitionRequired(bool) override {}
  std::vector<std::string> ObjectNames() const override { return kObjects; }
  bool ReadAnalogInput(int board, int channel, std::uint16_t& value) override {
    value = static_cast<std::uint16_t>(board * 8 + channel);
    return true;
  }
  bool ReadDigitalInputs(std::uint16_t& bits) override {
    bits = 0x1a2b;
    return true;
  }
  bool WriteDigitalOutputs(std::uint16_t) override { return true; }
  void RobotPose(double& x, double& y, double& heading) override {
    x = 12.5;
    y = -3.0;
    heading = 1.0;
  }
  std::string StartSpeechRecognition(bool, bool) override { return {}; }
  void StopSpeechRecognition() override {}
  bool PlayableFile(const std::string& name) const override { return name == "chime.wav"; }
};

// The client: sends everything, then reads the replies until the interface closes.
struct Client {
  UniqueFd fd;
  std::atomic<bool> sent{false};
  std::atomic<bool> ended{false};
  std::string replies;

  void Run(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd.Get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    sent = true;
    char block[4096];
    for (ssize_t n; (n = ::recv(fd.Get(), block, sizeof block, 0)) > 0;) replies.append(block, static_cast<std::size_t>(n));
    ended = true;
  }
};

// The GUI thread's loop while the client is served. When the client has sent everything and
// nothing happens, time passes (kTimeStep at a time) while lines wait, and otherwise the client
// ends its side.
class Session final : public ApiInUseDialogs, public ApiInUseDialog {
 public:
  Session(orvo::platform::PlainLoopDispatcher& gui, Client& client) : m_gui(gui), m_client(client) {}
  void Attach(CTextInterface* api) { m_api = api; }
  std::chrono::milliseconds Now() const { return std::chrono::milliseconds(m_clockMs.load()); }

  void PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    int quiet = 0;
    while (!done()) {
      Check(std::chrono::steady_clock::now() < deadline, "the interface ends its client's session");
      if (m_gui.WaitAndPump(std::chrono::milliseconds(1)) > 0 || !m_client.sent.load() || ++quiet < 3) continue;
      quiet = 0;
      if (m_api->Server().WaitingLines() > 0 || m_clientEnded) {
        m_clockMs += kTimeStep.count();
        m_api->Server().Wake();
      } else {
        ::shutdown(m_client.fd.Get(), SHUT_WR);
        m_clientEnded = true;
      }
    }
  }

  // The API In Use dialog: up until the interface ends it (the client left).
  ApiInUseResult RunApiInUse(const std::function<void(ApiInUseDialog*)>& opened) override {
    m_dialogEnded = false;
    m_dialogOpen = true;
    opened(this);
    PumpUntil([this] { return m_dialogEnded; });
    opened(nullptr);
    m_dialogOpen = false;
    return {};
  }
  void End() override { m_dialogEnded = true; }
  bool DialogOpen() const { return m_dialogOpen; }

 private:
  orvo::platform::PlainLoopDispatcher& m_gui;
  Client& m_client;
  CTextInterface* m_api = nullptr;
  std::atomic<std::int64_t> m_clockMs{1000000};
  bool m_clientEnded = false;
  bool m_dialogEnded = false;
  bool m_dialogOpen = false;
};

bool KnownReply(const std::string& line) {
  if (line.starts_with("OK") || line.empty() || line == "Error: Line too long.") return true;
  if (std::find(kObjects.begin(), kObjects.end(), line) != kObjects.end()) return true;
  return line.starts_with("Error: '") && line.ends_with(".") && line.find("(*)") != std::string::npos;
}

void ServeClient(const std::string& bytes, bool loginFirst) {
  static orvo::platform::PlainLoopDispatcher gui;  // this thread is its GUI thread
  Client client;
  Session session(gui, client);
  CLoginBackoff refusals;
  AnsweringHost host;
  CTextInterface api(TextInterfaceEnvironment{
      .dispatcher = gui,
      .dialogs = session,
      .refusals = refusals,
      .passwordDigest = [] { return orvo::app::DigestPassword(kPassword); },
      .disableApiControl = [] {},
      .reconnect = [] {},
      .notify = [](const std::string&) { orvo::fuzz::Fail("the server socket failed"); },
      .clock = [&session] { return session.Now(); },
  });
  session.Attach(&api);
  api.AttachHost(&host);
  api.Listen(0);
  Check(api.Server().WaitListening(kLimit), "the interface listens");

  client.fd = orvo::fuzz::ConnectLoopback(api.Server().ListeningPort());
  std::thread reader([&client, &bytes] { client.Run(bytes); });
  session.PumpUntil([&] {
    return client.ended.load() && api.Server().State() != CAPIConnection::kClientConnected && !session.DialogOpen();
  });
  reader.join();
  api.Stop();
  gui.PumpMessages();

  Check(client.replies.empty() || client.replies.ends_with("\r\n"), "every reply ends with CR LF");
  std::size_t start = 0;
  bool first = true;
  for (std::size_t end = client.replies.find("\r\n"); end != std::string::npos;
       start = end + 2, end = client.replies.find("\r\n", start)) {
    const std::string line = client.replies.substr(start, end - start);
    Check(KnownReply(line), "every reply is of a form the interface sends");
    if (first && loginFirst) Check(line == "OK", "the right login is answered OK");
    first = false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvo::fuzz::FuzzInput input(data, size);
  const bool loginFirst = (input.Byte() & 1) != 0;
  const std::uint8_t blockSeed = input.Byte();
  const std::string_view bytes = orvo::fuzz::AsText(input.Rest());
  CheckSplitter(bytes, blockSeed);
  ServeClient((loginFirst ? "login " + std::string(kPassword) + "\n" : std::string()) + std::string(bytes), loginFirst);
  return 0;
}
