/*
 * Builds, writes and parses a MIME entity: headers, an own body and a list of child parts.
 * SetBody, AddTextPart and AttachFile fill it; Write puts headers, blank line, parts and own body
 * into a sink, recursing into the parts, and with `sending` set also encodes header values and
 * doubles leading dots. Parse goes only one level deep: the body ends up in parts as raw text,
 * which CollectText parses again for DecodedText and ReduceToText. AddPart and Cancel share a
 * lock, so a cancel from another thread can walk the list.
 */
#include "email/mime_entity.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "email/base64.h"
#include "email/mail_date.h"
#include "email/mail_text.h"

namespace orvo::email {
namespace {

constexpr std::string_view kContentType = "Content-Type";
constexpr std::string_view kMultipartMixed = "multipart/mixed";
constexpr std::string_view kBoundaryParameter = "boundary=\"";
constexpr std::size_t kAttachmentBlock = 60;       // bytes per base64 line of 80 characters
// A read takes 1024 * 60 = 61440 bytes; as this is a multiple of 60, a full read leaves no short
// line in the middle of a file.
constexpr std::size_t kBlocksPerRead = 1024;       // file read size in 60-byte blocks

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Appends `text` for the DATA stream: bare CR and bare LF become CR LF, and a dot that begins a
// line is doubled (RFC 5321 section 4.5.2). `atLineStart`: the text starts a line.
void AppendForSending(CDataSink& sink, std::string_view text, bool atLineStart) {
  constexpr std::size_t kChunk = 64 * 1024;
  std::string chunk;
  chunk.reserve(std::min(text.size() + 64, kChunk + 1024));
  bool lineStart = atLineStart;
  std::size_t at = 0;
  while (at < text.size()) {
    // The extra dot goes in before the line is copied: "a\n.b" leaves as "a\r\n..b", and the
    // receiver strips one dot again.
    if (lineStart && text[at] == '.') chunk += '.';
    const std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      chunk.append(text.substr(at));
      break;
    }
    chunk.append(text.substr(at, end - at));
    chunk += "\r\n";
    // CR LF counts as one line end and is stepped over by 2, a lone CR or LF by 1; otherwise the
    // LF of a pair would add an empty line.
    at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    lineStart = true;
    if (chunk.size() >= kChunk) {
      sink.Append(chunk.data(), chunk.size());
      chunk.clear();
    }
  }
  if (!chunk.empty()) sink.Append(chunk.data(), chunk.size());
}

constexpr const char* kTextPlain = "text/plain; charset=UTF-8";
constexpr const char* kTransferEncoding = "Content-Transfer-Encoding";
constexpr std::size_t kLongestLine = 998;  // RFC 5322 section 2.1.1, without CR LF

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A body that 7-bit transport would garble or refuse: a byte outside ASCII, or a line over 998.
bool NeedsQuotedPrintable(std::string_view body) {
  if (!IsAscii(body)) return true;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i <= body.size(); ++i) {
    // The end of the body counts as a line end, so a long last line without one is measured too.
    if (i == body.size() || body[i] == '\n' || body[i] == '\r') {
      if (i - lineStart > kLongestLine) return true;
      lineStart = i + 1;
    }
  }
  return false;
}

// Quoted-printable (RFC 2045 section 6.7): lines of at most 76 characters, soft breaks "=",
// spaces and tabs before a line end encoded, line ends as CR LF.
std::string QuotedPrintable(std::string_view body) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(body.size() + body.size() / 8 + 16);
  std::size_t column = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const auto c = static_cast<unsigned char>(body[i]);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
      out += "\r\n";
      column = 0;
      continue;
    }
    // Mail transport may strip blanks at a line end, so a space or tab there is written as =20 or
    // =09.
    const bool lineEnds = i + 1 == body.size() || body[i + 1] == '\r' || body[i + 1] == '\n';
    const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEnds);
    const std::size_t width = literal ? 1 : 3;
    // With 75 characters on the line, the soft break's "=" makes 76. An escape is not split: at
    // column 73 its 3 characters would reach 76, so the break comes first.
    if (column + width > 75) {  // room for the soft break's "="
      out += "=\r\n";
      column = 0;
    }
    if (literal) {
      out += static_cast<char>(c);
    } else {
      out += '=';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
    column += width;
  }
  return out;
}

// Encoded words (RFC 2047) of UTF-8 text: base64, each word whole characters and at most 75
// characters long, words folded onto lines of their own.
std::string EncodedWords(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    // 45 bytes give 60 base64 characters; with the 12 of "=?UTF-8?B?" and "?=" a word has 72. The
    // end then backs up over UTF-8 continuation bytes, so a two-byte character that starts at byte
    // 44 goes whole into the next word. The test `end > at + 1` leaves at least one byte in a
    // word, which keeps the outer loop moving on malformed text.
    std::size_t end = std::min(text.size(), at + 45);
    while (end < text.size() && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + CBase64::EncodeText(text.substr(at, end - at)) + "?=";
    at = end;
  }
  return out;
}

// A header value with bytes outside ASCII for the wire: in an address header only the display
// name before "<" is encoded (the address stays as it is); any other value is encoded whole.
std::string EncodeHeaderValue(std::string_view name, std::string_view value) {
  const bool addresses = CompareHeaderNames(name, "From") == 0 || CompareHeaderNames(name, "To") == 0 ||
                         CompareHeaderNames(name, "CC") == 0 || CompareHeaderNames(name, "Reply-To") == 0 ||
                         CompareHeaderNames(name, "BCC") == 0;
  if (!addresses) return EncodedWords(value);
  const auto open = value.rfind('<');
  if (open == std::string_view::npos || !IsAscii(value.substr(open))) return std::string(value);
  std::string_view display = TrimSpace(value.substr(0, open));
  // The quotes come off because an encoded word is not recognised inside a quoted string.
  if (display.size() >= 2 && display.front() == '"' && display.back() == '"') {
    display = display.substr(1, display.size() - 2);
  }
  return EncodedWords(display) + " " + std::string(value.substr(open));
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

std::string DecodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) {  // soft line break
      i += (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n') ? 2 : 1;
      continue;
    }
    // Both digits are checked first, so std::stoi cannot throw; "=3D" becomes "=". A "=" that
    // starts neither an escape nor a soft break is kept as text.
    if (i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
      continue;
    }
    out += '=';
  }
  return out;
}

std::string DecodeBase64(std::string_view text) {
  std::string compact;
  for (const char c : text) {
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t') compact += c;
  }
  // 3 bytes for each 4 characters, plus 3 for an incomplete last group: 10 characters give 2 * 3 +
  // 3 = 9. The string is then cut to the count that Decode returns.
  std::string decoded(compact.size() / 4 * 3 + 3, '\0');
  CBase64 codec;
  decoded.resize(codec.Decode(compact.c_str(), reinterpret_cast<std::uint8_t*>(decoded.data())));
  return decoded;
}

// Appends the decoded text of every text part of `entity`, up to limit bytes. A parsed
// entity keeps its body in its parts: a multipart entity's parts hold their raw text (headers
// included), any other entity's parts its own body.
void CollectText(const CMimeEntity& entity, std::string& text, std::size_t limit, int depth) {
  // Levels 0 to 8 are read; deeper nesting gives no text, which bounds the recursion. The size
  // test also keeps `limit - text.size()` below from wrapping.
  if (text.size() >= limit || depth > 8) return;
  const std::string type = Lowered(entity.GetHeader("Content-Type"));
  if (type.rfind("multipart/", 0) == 0) {
    for (int index = 0; index < entity.GetPartCount(); ++index) {
      CMimeEntity part;
      // A part made by ParseBody holds its headers inside its body, so they must be parsed before
      // its type can be looked at.
      part.Parse(entity.GetPart(index)->GetBody());
      CollectText(part, text, limit, depth + 1);
    }
    return;
  }
  if (!type.empty() && type.rfind("text/", 0) != 0) return;
  std::string body = entity.GetBody();
  for (int index = 0; index < entity.GetPartCount(); ++index) body += entity.GetPart(index)->GetBody();
  const std::string encoding = Lowered(TrimSpace(entity.GetHeader("Content-Transfer-Encoding")));
  const std::string decoded = encoding == "base64"             ? DecodeBase64(body)
                              : encoding == "quoted-printable" ? DecodeQuotedPrintable(body)
                                                               : body;
  text.append(decoded, 0, limit - text.size());
  text += '\n';
}

}  // namespace

// Orders names without regard to case, a shorter name before a longer one that begins with it:
// "From" and "FROM" give 0, "To" and "ToX" give -1. Bytes are compared as signed char, so those
// from 0x80 sort before ASCII.
int CompareHeaderNames(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto ca = static_cast<signed char>(std::toupper(static_cast<unsigned char>(a[i])));
    const auto cb = static_cast<signed char>(std::toupper(static_cast<unsigned char>(b[i])));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

CMimeEntity::~CMimeEntity() = default;

// An absent header gives a shared empty string, so callers need no null test. Otherwise the
// reference points at the stored value, and a later SetHeader of that name changes what it shows.
const std::string& CMimeEntity::GetHeader(std::string_view name) const {
  static const std::string kEmpty;
  const auto found = m_headers.find(name);
  return found == m_headers.end() ? kEmpty : found->second;
}

bool CMimeEntity::SetHeader(std::string_view name, std::string_view value) {
  // A CR, LF or NUL could make a value run into another header line, so it is refused and an
  // earlier value stays.
  if (!IsHeaderName(name) || !IsSingleLineText(value)) return false;
  const auto found = m_headers.find(name);
  if (found != m_headers.end()) {
    found->second.assign(value);
  } else {
    m_headers.emplace(std::string(name), std::string(value));
  }
  return true;
}

// The pointer belongs to m_boundary and lasts until that changes. The result is NULL when
// Content-Type has no quoted boundary, and m_boundary then keeps its old content. Without a
// closing quote the rest of the value is taken.
const char* CMimeEntity::GetBoundary() {
  const std::string& type = GetHeader(kContentType);
  const auto start = type.find(kBoundaryParameter);
  if (start == std::string::npos) return nullptr;
  const auto from = start + kBoundaryParameter.size();
  const auto end = type.find('"', from);
  m_boundary = type.substr(from, end == std::string::npos ? std::string::npos : end - from);
  return m_boundary.c_str();
}

const std::string& CMimeEntity::EnsureBoundary() {
  const char* existing = GetBoundary();
  // GetBoundary has just copied the header's boundary into m_boundary. A new one is written to
  // Content-Type below, so later calls find it there instead of making another.
  if (existing != nullptr && *existing != '\0') return m_boundary;
  char text[96];
  std::snprintf(text, sizeof text, "====>>>>>>>>>message-boundary-%lX<<<<<<<<====",
                static_cast<unsigned long>(std::time(nullptr)));
  m_boundary = text;
  SetHeader(kContentType, std::string(kMultipartMixed) + "; boundary=\"" + m_boundary + "\"");
  SetHeader("MIME-Version", "1.0");
  return m_boundary;
}

void CMimeEntity::SetDate() { SetHeader("Date", FormatMailDate(std::time(nullptr))); }

void CMimeEntity::SetBody(std::string_view text) {
  if (!m_bMultipart) {
    SetHeader(kContentType, kTextPlain);
    m_body.assign(text);
    return;
  }
  // On a multipart entity the own body would be the epilogue, which readers hide.
  if (!m_parts.empty() && m_parts.front()->GetHeader(kContentType).rfind("text/plain", 0) == 0) {
    m_parts.front()->m_body.assign(text);
    return;
  }
  // There is no plain text part in front yet, as when a file was attached to an entity without a
  // body; the new one goes before the attachments.
  auto part = std::make_unique<CMimeEntity>();
  part->SetHeader(kContentType, kTextPlain);
  part->m_body.assign(text);
  AddPart(std::move(part), true);
}

void CMimeEntity::AddTextPart(std::string_view text) {
  auto part = std::make_unique<CMimeEntity>();
  part->m_body.assign(text);
  AddPart(std::move(part), false);
  if (m_parts.size() >= 2) MakeMultipart();
}

void CMimeEntity::MakeMultipart() {
  // The bare type wipes an earlier boundary, so EnsureBoundary makes a new one, and the header has
  // it before Write begins.
  SetHeader(kContentType, kMultipartMixed);
  m_bMultipart = true;
  EnsureBoundary();
}

void CMimeEntity::MoveBodyIntoFirstPart() {
  // Nothing moves once parts exist, so AttachFile calls this before it adds the attachment; a body
  // left in place would be written behind the closing delimiter.
  if (m_bMultipart || !m_parts.empty() || m_body.empty()) return;
  auto part = std::make_unique<CMimeEntity>();
  part->SetHeader(kContentType, kTextPlain);
  part->m_body = std::move(m_body);
  m_body.clear();
  AddPart(std::move(part), false);
}

bool CMimeEntity::AttachFile(const std::string& path, bool inlineDisposition,
                             std::string_view contentType) {
  const auto separator = path.find_last_of("\\/");
  const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  FilePtr file(std::fopen(path.c_str(), "rbe"));
  if (!file) return false;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;

  auto part = std::make_unique<CMimeEntity>();
  if (!part->SetHeader(kContentType,
                       std::string(contentType) + "; " + FileNameParameter("name", name)) ||
      !part->SetHeader("Content-Transfer-Encoding", "base64") ||
      !part->SetHeader("Content-Disposition",
                       std::string(inlineDisposition ? "inline" : "attachment") + "; " +
                           FileNameParameter("filename", name))) {
    return false;
  }

  // 80 characters and CR LF for each 60 bytes; a last short (possibly empty) line follows.
  std::string encoded;
  // 82 characters stand for 60 bytes. For 120 bytes this gives 164 + 6 = 170, while two full lines
  // and the empty last one take 166.
  encoded.reserve((static_cast<std::size_t>(size) * 82 + 59) / 60 + 6);
  std::vector<std::uint8_t> block(kAttachmentBlock * kBlocksPerRead);
  CBase64 codec;
  char line[84];
  bool done = false;
  while (!done) {
    // Tested once per read. The new part is still local, so a cancel or a read error leaves the
    // entity as it was.
    if (m_bCancel.load()) return false;
    const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
    if (got < block.size() && std::ferror(file.get())) return false;
    // `offset` may reach `got`: a file of 120 bytes runs through 0, 60 and 120, and the last round
    // has n = 0 and writes the empty final line. After a full read that round is skipped, since
    // more data may follow.
    for (std::size_t offset = 0; offset <= got; offset += kAttachmentBlock) {
      const std::size_t n = std::min(kAttachmentBlock, got - offset);
      if (n == 0 && got == block.size()) break;  // the next read continues
      encoded.append(line, codec.Encode(block.data() + offset, n, line));
      encoded += "\r\n";
      if (n < kAttachmentBlock) {
        done = true;
        break;
      }
    }
  }
  part->m_body = std::move(encoded);

  MoveBodyIntoFirstPart();
  AddPart(std::move(part), false);
  MakeMultipart();
  return true;
}

CMimeEntity* CMimeEntity::GetPart(int index) const {
  if (index < 0 || index >= GetPartCount()) return nullptr;
  return m_parts[static_cast<std::size_t>(index)].get();
}

void CMimeEntity::AddPart(std::unique_ptr<CMimeEntity> part, bool first) {
  std::lock_guard lock(m_partsLock);
  m_parts.insert(first ? m_parts.begin() : m_parts.end(), std::move(part));
}

void CMimeEntity::Cancel() {
  // The flag is set before the lock is taken, so a running AttachFile can see it at its next read
  // even while the list is busy.
  m_bCancel.store(true);
  std::lock_guard lock(m_partsLock);
  for (auto& part : m_parts) part->Cancel();
}

void CMimeEntity::ClearCancel() {
  m_bCancel.store(false);
  std::lock_guard lock(m_partsLock);
  for (auto& part : m_parts) part->ClearCancel();
}

void CMimeEntity::Write(CDataSink& sink, bool sending) const {
  WriteHeaders(sink, sending);
  sink.AppendText("\r\n");
  WriteParts(sink, sending);
  WriteBody(sink, sending);
}

// WriteHeaders and WriteBody both ask this and must get the same answer, or the announced encoding
// would not fit the body. A Content-Transfer-Encoding that is already set wins: the base64 text of
// AttachFile is not encoded again.
bool CMimeEntity::WritesQuotedPrintable() const {
  return m_parts.empty() && !m_bMultipart && GetHeader(kContentType).rfind("text/", 0) == 0 &&
         GetHeader(kTransferEncoding).empty() && NeedsQuotedPrintable(m_body);
}

void CMimeEntity::WriteHeaders(CDataSink& sink, bool sending) const {
  for (const auto& [name, value] : m_headers) {
    // A header named exactly "BCC" is kept off the wire, so recipients do not see it; without
    // `sending` it is written.
    if (sending && name == "BCC") continue;
    sink.AppendText(name);
    sink.AppendText(": ");
    sink.AppendText(!sending || IsAscii(value) ? value : EncodeHeaderValue(name, value));  // encoded on the wire
    sink.AppendText("\r\n");
  }
  if (WritesQuotedPrintable()) {
    sink.AppendText(kTransferEncoding);
    sink.AppendText(": quoted-printable\r\n");
  }
}

void CMimeEntity::WriteParts(CDataSink& sink, bool sending) const {
  if (m_parts.empty()) return;
  for (const auto& part : m_parts) {
    WriteBoundary(sink, false);
    part->Write(sink, sending);
    // Each delimiter begins a line (RFC 2046 section 5.1.1).
    const std::string& body = part->m_body;
    // For a part with parts of its own the nested WriteParts has seen to the line end, and an
    // empty body leaves the blank line after the headers.
    if (!body.empty() && body.back() != '\n' && part->m_parts.empty()) sink.AppendText("\r\n");
  }
  WriteBoundary(sink, true);
}

void CMimeEntity::WriteBoundary(CDataSink& sink, bool closing) const {
  if (!m_bMultipart && m_parts.size() < 2) return;
  sink.AppendText("--");
  // The headers are out by now, so the boundary must already stand in Content-Type; EnsureBoundary
  // then merely reads it back.
  sink.AppendText(const_cast<CMimeEntity*>(this)->EnsureBoundary());
  if (closing) sink.AppendText("--");
  sink.AppendText("\r\n");
}

void CMimeEntity::WriteBody(CDataSink& sink, bool sending) const {
  const std::string encoded = WritesQuotedPrintable() ? QuotedPrintable(m_body) : std::string();
  const std::string& body = WritesQuotedPrintable() ? encoded : m_body;
  if (!sending) {
    sink.AppendText(body);
    return;
  }
  // Dots are doubled after the quoted-printable step, because the receiver undoes the two in
  // reverse order and a soft break can put a dot at a line start. `true` holds since a finished
  // line comes before the body.
  AppendForSending(sink, body, true);
}

std::string DecodedText(const CMimeEntity& entity, std::size_t limit) {
  std::string text;
  CollectText(entity, text, limit, 0);
  return text;
}

void CMimeEntity::ReduceToText(std::size_t limit) {
  std::string text = DecodedText(*this, limit);
  {
    std::lock_guard lock(m_partsLock);
    m_parts.clear();
  }
  m_bMultipart = false;
  m_boundary.clear();
  // The body is decoded text from here on; an old base64 header would have it decoded a second
  // time.
  for (const char* name : {"Content-Transfer-Encoding", "MIME-Version"}) m_headers.erase(std::string(name));
  SetHeader(kContentType, "text/plain");
  m_body = std::move(text);
}

void CMimeEntity::Parse(std::string_view text) {
  // The first empty line parts headers from body; a text without one is all headers. The body goes
  // through ParseBody into parts, not into m_body, and is added to parts that already exist.
  const auto end = text.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    ParseHeaders(text);
    return;
  }
  ParseHeaders(text.substr(0, end + 4));
  if (end + 4 < text.size()) ParseBody(text.substr(end + 4));
}

void CMimeEntity::ParseHeaders(std::string_view block) {
  // A raw part begins with the CR LF that followed its delimiter, so leading white space is
  // dropped before the first header.
  const auto first = block.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return;
  block.remove_prefix(first);
  // One header at a time: its continuation lines are gathered and the header is entered once,
  // so a long folded header costs time in proportion to its length.
  std::string name;
  std::string value;
  bool open = false;
  const auto enter = [&] {
    // A repeated header replaces the earlier one, and a value that SetHeader refuses is dropped
    // without notice.
    if (open) SetHeader(name, value);
    open = false;
  };
  while (!block.empty()) {
    // A last line without CR LF is kept too.
    const auto lineEnd = block.find("\r\n");
    const std::string_view line = block.substr(0, lineEnd);
    block.remove_prefix(lineEnd == std::string_view::npos ? block.size() : lineEnd + 2);
    if (line.empty()) continue;
    if (line.front() == ' ' || line.front() == '\t') {
      // The leading blank of the continuation stays as the separator: "a" and " b" give "a b".
      // Continuations of a dropped header are dropped with it.
      if (open) value += line;
      continue;
    }
    enter();
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view text = line.substr(colon + 1);
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    name.assign(line.substr(0, colon));
    value.assign(text);
    open = IsHeaderName(name);
  }
  enter();
}

void CMimeEntity::ParseBody(std::string_view body) {
  const char* boundary = GetBoundary();
  if (boundary == nullptr || *boundary == '\0') {
    AddTextPart(body);
    return;
  }
  // The parts keep the message's own "Content-Type" (and so its boundary).
  const std::string delimiter = m_boundary;
  // Text before the first delimiter and after the last one is not kept.
  auto at = body.find(delimiter);
  if (at == std::string_view::npos) return;
  std::size_t partStart = at + delimiter.size();
  while ((at = body.find(delimiter, partStart)) != std::string_view::npos) {
    // The 2 bytes taken off are the "--" before the boundary; boundaries closer together than that
    // give an empty part. With boundary "B", the body "--B\r\nX\r\n--B--" starts the part at 3,
    // finds the next "B" at 10 and keeps "\r\nX\r\n".
    const std::size_t partEnd = at >= partStart + 2 ? at - 2 : partStart;
    auto part = std::make_unique<CMimeEntity>();
    part->m_body.assign(body.substr(partStart, partEnd - partStart));
    AddPart(std::move(part), false);
    partStart = at + delimiter.size();
  }
  m_bMultipart = m_parts.size() >= 2;
}

}  // namespace orvo::email
