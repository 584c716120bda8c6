// A downloaded mail message on any bytes: parsed into a message (headers, folded lines, parts
// by the boundary), its addresses read as the mail clients read them, and written back. The
// message matches itself as a pattern, its text for sending has CR LF line ends and no line
// that would end the DATA stream early, and its text written and parsed again has the same
// headers.
//
// Input: the message text.

#include <cstdint>
#include <string>
#include <string_view>

#include "email/data_sink.h"
#include "email/mail_message.h"
#include "email/mail_text.h"
#include "fuzz/support/fuzz_input.h"

namespace {

using namespace orvo::email;
using orvo::fuzz::Check;

// A message whose headers can be listed.
class ListedMessage final : public CMailMessage {
 public:
  using CMimeEntity::Headers;
};

void Walk(const CMimeEntity& entity, int depth) {
  (void)entity.GetBody();
  for (int i = 0; i < entity.GetPartCount(); ++i) {
    const CMimeEntity* part = entity.GetPart(i);
    Check(part != nullptr, "every part counted is there");
    if (depth < 8) Walk(*part, depth + 1);
  }
  Check(entity.GetPart(entity.GetPartCount()) == nullptr, "no part past the count");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ListedMessage message;
  message.Parse(text);
  Walk(message, 0);
  Check(message.IsSameMessage(&message), "a message matches itself");
  (void)ExtractAddress(message.GetHeader("From"));
  (void)SplitAddressList(message.GetHeader("To"));
  (void)SplitAddressList(message.GetHeader("CC"));
  for (const auto& [name, value] : message.Headers()) {
    Check(IsSingleLineText(value), "a header value read holds no line break");
  }

  // The text for the SMTP DATA stream: CR LF line ends, and no line that is a single dot (the
  // end of the stream) before the client sends its own.
  CBufferSink sending;
  message.Write(sending, true);
  const std::string& stream = sending.Text();
  for (std::size_t at = stream.find('\n'); at != std::string::npos; at = stream.find('\n', at + 1)) {
    Check(at > 0 && stream[at - 1] == '\r', "every line sent ends with CR LF");
  }
  Check(stream.rfind(".\r\n", 0) != 0 && stream.find("\r\n.\r\n") == std::string::npos,
        "no line sent is a single dot");
  CBufferSink stored;
  message.Write(stored, false);

  ListedMessage again;
  again.Parse(stored.Text());
  Check(again.Headers().size() == message.Headers().size(), "the headers written read back");
  for (const auto& [name, value] : message.Headers()) {
    Check(again.GetHeader(name) == value, "every header written reads back with its value");
  }
  return 0;
}
