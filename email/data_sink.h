#pragma once
// Receivers of byte streams: a reply being read from a server, or a message being written.
//
// The socket layer hands received data to a sink one line at a time (each piece ends with a
// line feed, except a last piece cut by the peer); the sink says whether it wants more. The
// message writer appends its text to a sink piece by piece.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvo::email {

class CDataSink {
 public:
  virtual ~CDataSink() = default;
  // Takes `length` bytes; true while the sink wants more data. This base accepts everything.
  virtual bool Append(const char* bytes, std::size_t length);
  void AppendText(std::string_view text) { Append(text.data(), text.size()); }
};

// Collects everything appended, up to an optional limit.
class CBufferSink : public CDataSink {
 public:
  // `limit`: the most bytes the sink takes; more makes it overflow (it then wants no more and
  // keeps what it had). 0 means no limit.
  explicit CBufferSink(std::size_t limit = 0) : m_limit(limit) {}

  bool Append(const char* bytes, std::size_t length) override;
  // True while the sink wants more; this class always does (until it overflows).
  virtual bool WantsMore() const { return true; }

  // The collected text; NULL while nothing was appended.
  const char* GetData() const { return m_bHasData ? m_data.c_str() : nullptr; }
  const std::string& Text() const { return m_data; }
  std::size_t Length() const { return m_data.size(); }
  bool Overflowed() const { return m_bOverflow; }
  void Clear();

 private:
  std::string m_data;
  std::size_t m_limit;
  bool m_bHasData = false;
  bool m_bOverflow = false;
};

// Counts the bytes appended: the size of a message without holding its text.
class CCountingSink final : public CDataSink {
 public:
  bool Append(const char*, std::size_t length) override {
    m_count += length;
    return true;
  }
  std::size_t Count() const { return m_count; }

 private:
  std::size_t m_count = 0;
};

}  // namespace orvo::email
