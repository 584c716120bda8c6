// The robot's remote-control server against a peer on loopback that sends the input's bytes:
// packet headers split and joined in any way, the bound of the login phase and the login text,
// the per-type bounds of a logged-in peer, and the headers of file packets. The server's ticks
// never come (a manual tick timer), so no deadline and no refusal delay depends on time: the
// peer sends its bytes, ends its side and reads until the server closes.
//
// Input: a choice byte (bit 0: the right login goes first, so that the rest is read as a
// logged-in controller's), then the bytes the peer sends.
//
// Checks: the packets the server keeps for the window are those a model of the framing and the
// login expects from the bytes (types, data, order; those the window has not taken when the
// link ends go with it), the link is established exactly when the model logs in, and its end
// says whether it was; a kept packet lies within its type's bound; a file packet's
// header, when it parses, lies inside its packet (a name without NUL; fixed part, name and
// contents make the length), its contents count as whole exactly when they have the size the
// header gives, and whole contents are saved as they are.

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/loopback_client.h"
#include "platform/little_endian.h"
#include "platform/plain_loop_dispatcher.h"
#include "platform/tests/temp_dir.h"
#include "platform/text_file.h"
#include "platform/unique_fd.h"
#include "remote/remote_file_packet.h"
#include "remote/remote_server.h"

namespace {

using namespace orvo::remote;
using orvo::fuzz::Check;
using orvo::platform::GuiMessage;
using orvo::platform::MessageKind;
using orvo::platform::UniqueFd;

constexpr const char* kDigest = "0123456789abcdef0123456789abcdef";
constexpr auto kLimit = std::chrono::seconds(20);

struct Packet {
  std::uint32_t type;
  std::vector<std::uint8_t> data;
  bool operator==(const Packet&) const = default;
};

struct Outcome {
  std::vector<Packet> kept;
  bool established = false;
};

std::vector<std::uint8_t> PacketBytes(std::uint32_t type, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> bytes;
  orvo::platform::AppendLe32(bytes, type);
  orvo::platform::AppendLe32(bytes, static_cast<std::uint32_t>(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// What the server is to make of `bytes`: while logging in, a header announcing more than the
// login bound ends the link, a packet other than RP_LOGIN is consumed, a login text with a blank
// is either right ("20 <digest>") or refused, after which everything is consumed; once logged
// in, a header over its type's bound ends the link and every whole packet is kept. A packet
// the bytes do not complete never arrives.
Outcome Model(std::span<const std::uint8_t> bytes) {
  Outcome model;
  bool refused = false;
  while (bytes.size() >= kPacketHeaderSize) {
    const std::uint32_t type = orvo::platform::LoadLe32(bytes.data());
    const std::uint32_t length = orvo::platform::LoadLe32(bytes.data() + 4);
    if (length > (model.established ? MaxPacketLength(type) : kMaxLoginPacketLength)) break;
    if (bytes.size() - kPacketHeaderSize < length) break;
    const auto data = bytes.subspan(kPacketHeaderSize, length);
    bytes = bytes.subspan(kPacketHeaderSize + length);
    if (model.established) {
      model.kept.push_back({type, {data.begin(), data.end()}});
      continue;
    }
    if (refused || type != orvo::app::RP_LOGIN) continue;
    const std::string text = DecodeText(data);
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos) continue;
    if (text.substr(0, blank) == std::to_string(kRemoteProtocolVersion) && text.substr(blank + 1) == kDigest) {
      model.established = true;
    } else {
      refused = true;
    }
  }
  return model;
}

// The peer: sends everything (until the server closes), ends its side, reads until the end.
void Peer(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  char sink[4096];
  while (::recv(fd, sink, sizeof sink, 0) > 0) {
  }
}

void CheckFileHeader(const Packet& packet, const std::string& scratch) {
  const std::span<const std::uint8_t> data(packet.data);
  const auto header = ParseFileHeader(data);
  if (!header) return;
  Check(header->name.find('\0') == std::string::npos, "a file packet's name holds no NUL");
  Check(kFileHeaderFixedSize + header->name.size() + header->contents.size() == data.size(),
        "a file packet's header and contents make its length");
  Check(header->contents.data() == data.data() + kFileHeaderFixedSize + header->name.size(),
        "a file packet's contents follow its header");
  Check(HasWholeContents(*header) == (header->contents.size() == header->size),
        "contents are whole exactly when they have the header's size");
  if (HasWholeContents(*header)) {
    Check(SaveFileContents(*header, scratch), "whole contents are saved");
    const auto saved = orvo::platform::ReadWholeFile(scratch);
    Check(saved.text == std::string(header->contents.begin(), header->contents.end()), "saved as received");
  }
}

orvo::platform::PlainLoopDispatcher* g_dispatcher = nullptr;
std::string* g_scratch = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static orvo::platform::PlainLoopDispatcher dispatcher;  // this thread is its GUI thread
  static orvo::platform::testing::TempDir folder;         // removed when the process exits
  static std::string scratch = folder.File("received.bin");
  g_dispatcher = &dispatcher;
  g_scratch = &scratch;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvo::fuzz::FuzzInput input(data, size);
  std::vector<std::uint8_t> bytes;
  if ((input.Byte() & 1) != 0) {
    bytes = PacketBytes(orvo::app::RP_LOGIN, EncodeText(std::to_string(kRemoteProtocolVersion) + " " + kDigest));
  }
  const auto rest = input.Rest();
  bytes.insert(bytes.end(), rest.begin(), rest.end());

  ManualTickTimer timer;
  CRemoteServer server(*g_dispatcher, &timer);
  Outcome outcome;
  bool closed = false;
  std::intptr_t closedHow = -1;
  const auto current = [&server](const GuiMessage& message) { return message.wParam == server.RunNumber(); };
  const auto take = [&] {
    while (auto packet = server.PopReceived()) {
      Check(packet->Length() <= MaxPacketLength(packet->Type()), "a kept packet lies within its type's bound");
      outcome.kept.push_back({packet->Type(), {packet->Data().begin(), packet->Data().end()}});
    }
  };
  g_dispatcher->SetHandler(MessageKind::WM_RC_SERVER_CONNECTED, [&](GuiMessage& m) -> std::intptr_t {
    if (current(m)) outcome.established = true;
    return 0;
  });
  g_dispatcher->SetHandler(MessageKind::WM_RC_SERVER_PACKET, [&](GuiMessage& m) -> std::intptr_t {
    if (current(m)) take();
    return 0;
  });
  g_dispatcher->SetHandler(MessageKind::WM_RC_SERVER_CLOSED, [&](GuiMessage& m) -> std::intptr_t {
    Check(m.lParam != 1, "the server socket works");
    if (current(m)) {
      closed = true;
      closedHow = m.lParam;
    }
    return 0;
  });

  server.Listen(0, kDigest);
  Check(server.WaitListening(kLimit), "the server listens");
  const UniqueFd peer = orvo::fuzz::ConnectLoopback(server.ListeningPort());
  std::thread sender(Peer, peer.Get(), std::cref(bytes));
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (!closed) {
    g_dispatcher->WaitAndPump(std::chrono::milliseconds(50));
    Check(std::chrono::steady_clock::now() < deadline, "the server closes the link once the peer has ended");
  }
  take();
  sender.join();
  server.Stop();
  g_dispatcher->PumpMessages();
  for (MessageKind kind : {MessageKind::WM_RC_SERVER_CONNECTED, MessageKind::WM_RC_SERVER_PACKET,
                           MessageKind::WM_RC_SERVER_CLOSED}) {
    g_dispatcher->SetHandler(kind, {});
  }

  const Outcome model = Model(bytes);
  Check(outcome.established == model.established, "the link is established exactly on the right login");
  Check((closedHow == kLinkNeverLoggedIn) == !model.established,
        "the link's end says whether the peer had logged in");
  // What the window had not taken when the link ended goes with the link.
  Check(outcome.kept.size() <= model.kept.size() &&
            std::equal(outcome.kept.begin(), outcome.kept.end(), model.kept.begin()),
        "the kept packets are those the framing gives, in order");
  for (const Packet& packet : outcome.kept) CheckFileHeader(packet, *g_scratch);
  return 0;
}
