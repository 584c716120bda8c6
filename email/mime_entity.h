#pragma once
// One MIME entity (RFC 2045, RFC 2046): headers, an optional body text and child entities.
// Outgoing mail is composed with it and written into a sink (the SMTP DATA stream); downloaded
// mail is parsed back into it.
//
// Header values and names are checked when they are set: a value holding a carriage return,
// line feed or NUL (or a malformed name) is refused, so text from behaviour files and peers can
// never add header lines of its own.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "email/data_sink.h"

namespace orvo::email {

// Compares two header names without regard to case, as signed 8-bit characters; a name that is
// a prefix of the other is the smaller. -1, 0 or 1.
int CompareHeaderNames(std::string_view a, std::string_view b);

class CMimeEntity {
 public:
  CMimeEntity() = default;
  virtual ~CMimeEntity();
  CMimeEntity(const CMimeEntity&) = delete;
  CMimeEntity& operator=(const CMimeEntity&) = delete;

  // --- headers ------------------------------------------------------------------------------
  // The value, or an empty text when the entity has no such header (names in any case).
  const std::string& GetHeader(std::string_view name) const;
  // Enters or replaces a header (the first spelling of the name stays). False, changing nothing,
  // when the name is malformed or the value holds CR, LF or NUL.
  bool SetHeader(std::string_view name, std::string_view value);
  // The quoted boundary parameter of "Content-Type", or NULL when it has none.
  const char* GetBoundary();
  // The entity's boundary, made from the current time and announced in "Content-Type" (with
  // "MIME-Version" 1.0) when it has none yet.
  const std::string& EnsureBoundary();
  // "Date" becomes the current local time in the mail date format.
  void SetDate();

  // --- body and parts -----------------------------------------------------------------------
  // Sets the text body ("Content-Type" text/plain); on a multipart entity the text becomes
  // (or replaces) its first text part, where readers show it.
  void SetBody(std::string_view text);
  const std::string& GetBody() const { return m_body; }
  // Appends a part without headers holding `text`; two parts or more make the entity multipart.
  void AddTextPart(std::string_view text);
  // Appends a base64 part holding the file's bytes. A body set before becomes the first
  // text/plain part. False when the file cannot be read or the entity is cancelled meanwhile;
  // the entity is then unchanged.
  bool AttachFile(const std::string& path, bool inlineDisposition, std::string_view contentType);
  int GetPartCount() const { return static_cast<int>(m_parts.size()); }
  CMimeEntity* GetPart(int index) const;
  bool IsMultipart() const { return m_bMultipart; }

  // Keeps the headers and only the decoded text of the text parts (at most `limit` bytes, see
  // DecodedText): the parts, attachments included, go.
  void ReduceToText(std::size_t limit);

  // Sets / clears the cancel flag here and in every part; an AttachFile in progress stops. Safe
  // to call from another thread while the owner's thread adds parts (AttachFile).
  void Cancel();
  void ClearCancel();

  // --- writing and parsing --------------------------------------------------------------------
  // Appends the entity's text to `sink`. With `sending` set the text is for the SMTP DATA
  // stream: "BCC" is left out, every line ending is CR LF and a line's leading dot is doubled.
  void Write(CDataSink& sink, bool sending) const;
  void WriteHeaders(CDataSink& sink, bool sending) const;
  void WriteParts(CDataSink& sink, bool sending) const;
  void WriteBoundary(CDataSink& sink, bool closing) const;
  void WriteBody(CDataSink& sink, bool sending) const;

  // Fills the entity from a whole message text (headers, empty line, body). Never fails:
  // unreadable lines are ignored.
  void Parse(std::string_view text);
  void ParseHeaders(std::string_view block);
  void ParseBody(std::string_view body);

 protected:
  struct HeaderOrder {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
      return CompareHeaderNames(a, b) > 0;  // greatest name first
    }
  };
  using HeaderMap = std::map<std::string, std::string, HeaderOrder>;

  const HeaderMap& Headers() const { return m_headers; }

 private:
  void MakeMultipart();
  void MoveBodyIntoFirstPart();
  // A text body written quoted-printable (long lines or bytes outside ASCII), with its
  // Content-Transfer-Encoding header added.
  bool WritesQuotedPrintable() const;
  // Every change of the part list goes through here, under the parts lock that Cancel takes.
  void AddPart(std::unique_ptr<CMimeEntity> part, bool first);

  std::atomic<bool> m_bCancel{false};
  std::mutex m_partsLock;
  bool m_bMultipart = false;
  HeaderMap m_headers;
  std::vector<std::unique_ptr<CMimeEntity>> m_parts;
  std::string m_body;
  std::string m_boundary;
};

// The text of every text part (its own body for an entity without parts), decoded from base64
// or quoted-printable, each followed by a line feed, at most `limit` bytes in all. Parsed parts
// hold their raw text and are parsed here; other parts are skipped.
std::string DecodedText(const CMimeEntity& entity, std::size_t limit);

}  // namespace orvo::email
