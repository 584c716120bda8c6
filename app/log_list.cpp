/*
 * Keeps a bounded queue of log lines, dropping the oldest at the limit; the scroll position
 * follows from the count alone.
 */
#include "app/log_list.h"

namespace orvo::app {

void LogList::Add(std::string line) {
  if (m_lines.size() >= kCapacity) m_lines.pop_front();
  m_lines.push_back(std::move(line));
}

std::size_t LogList::TopIndex() const {
  return m_lines.size() > kVisibleBelowTop ? m_lines.size() - kVisibleBelowTop : 0;
}

}  // namespace orvo::app
