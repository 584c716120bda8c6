#pragma once
// A part of a component that may truly be absent (a test of the component alone, a program
// built without it). Its absence is logged once, the first time the component wants the part;
// the step that needed it is then skipped. Not thread-safe: used on the thread that owns the
// component.

#include "app/app_log.h"

namespace orvo::app {

template <class Part>
class OptionalPart {
 public:
  // `what` names the part in the log line ("the remote-control host").
  explicit OptionalPart(const char* what) : m_what(what) {}

  void Attach(Part* part) { m_part = part; }
  bool Attached() const { return m_part != nullptr; }

  // The part; null, with one log line per component, when none is attached.
  Part* Get() const {
    if (m_part == nullptr && !m_bMissingLogged) {
      m_bMissingLogged = true;
      LogPrintf("No %s is attached: what needs it is skipped", m_what);
    }
    return m_part;
  }

 private:
  const char* m_what;
  Part* m_part = nullptr;
  mutable bool m_bMissingLogged = false;
};

}  // namespace orvo::app
