#pragma once
// The lines of the log list as the window shows them: the last 100, scrolled so that the top
// visible line is the fifth from the end. GUI thread only.

#include <cstddef>
#include <deque>
#include <string>

namespace orvo::app {

class LogList {
 public:
  static constexpr std::size_t kCapacity = 100;
  static constexpr std::size_t kVisibleBelowTop = 5;

  // Appends a line; when the list held kCapacity lines, its first line goes.
  void Add(std::string line);
  void Clear() { m_lines.clear(); }

  const std::deque<std::string>& Lines() const { return m_lines; }
  // Index of the line the list shows at its top.
  std::size_t TopIndex() const;

 private:
  std::deque<std::string> m_lines;
};

}  // namespace orvo::app
