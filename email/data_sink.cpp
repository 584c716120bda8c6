/*
 * Implements the sink that accepts and discards data, and the one that collects it up to a limit.
 */
#include "email/data_sink.h"

namespace orvo::email {

bool CDataSink::Append(const char*, std::size_t) { return true; }

bool CBufferSink::Append(const char* bytes, std::size_t length) {
  if (m_bOverflow) return false;
  // A piece that does not fit is refused whole: with limit 10 and 8 bytes held, 3 more overflow.
  // The size stays within the limit, so the subtraction cannot wrap.
  if (m_limit != 0 && length > m_limit - m_data.size()) {
    m_bOverflow = true;
    return false;
  }
  if (length > 0) {
    m_data.append(bytes, length);
    m_bHasData = true;
  }
  return WantsMore();
}

void CBufferSink::Clear() {
  m_data.clear();
  m_bHasData = false;
  m_bOverflow = false;
}

}  // namespace orvo::email
