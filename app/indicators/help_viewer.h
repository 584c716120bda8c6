#pragma once
// The help window: shows one HTML page file (the toolkit's help browser in the program, a
// recorder in tests).

#include <string>

namespace orvo::app {

class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  // Shows the page in the help window (made on first use and brought to the front); false when
  // the file cannot be read (nothing is shown).
  virtual bool ShowPage(const std::string& path) = 0;
};

}  // namespace orvo::app
