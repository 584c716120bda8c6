// Behaviour files as a peer might send them: each fixture mutated many times over with a fixed
// seed (bytes changed, inserted, removed, lines repeated or dropped, the text cut). The reader
// must never crash, and a failed read must leave the records as they were.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "behaviors/behavior_file.h"
#include "behaviors/tests/behavior_test_support.h"

namespace orvo::behaviors {
namespace {

using testing::FixtureBytes;
using testing::NewSet;

// Bytes that matter to the reader, drawn more often than the others.
constexpr char kInteresting[] = {'\n', '\r', '=', '[', ']', ' ', '0', '9', '-', '.', 'e',
                                 '\x0B', '\0', '\xFF'};

std::string Mutate(std::string text, std::mt19937& random) {
  const auto pick = [&](std::size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const auto anyByte = [&] {
    if (pick(2) == 0) return kInteresting[pick(sizeof kInteresting)];
    return static_cast<char>(pick(256));
  };
  const int edits = 1 + static_cast<int>(pick(4));
  for (int i = 0; i < edits; ++i) {
    switch (pick(6)) {
      case 0:  // change a byte
        if (!text.empty()) text[pick(text.size())] = anyByte();
        break;
      case 1:  // insert a byte
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(pick(text.size() + 1)), anyByte());
        break;
      case 2:  // remove a run
        if (!text.empty()) {
          const std::size_t at = pick(text.size());
          text.erase(at, 1 + pick(8));
        }
        break;
      case 3: {  // repeat a line
        const std::size_t start = text.rfind('\n', pick(text.size() + 1));
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        const std::size_t end = text.find('\n', from);
        if (end != std::string::npos) text.insert(from, text.substr(from, end - from + 1));
        break;
      }
      case 4:  // cut the text
        text.resize(pick(text.size() + 1));
        break;
      default: {  // a digit run made huge
        const std::size_t at = text.find_first_of("0123456789", pick(text.size() + 1));
        if (at != std::string::npos) text.insert(at, "99999999999999999999");
        break;
      }
    }
  }
  return text;
}

TEST(BehaviorFileMutation, NoCrashAndFailuresChangeNothing) {
  std::mt19937 random(20240517);
  std::vector<CBehavior> base = NewSet(MAX_BEHAVIORS);
  base[7].SetName("kept");
  base[7].MoveDistance = 3.5;
  int good = 0;
  int bad = 0;
  for (const char* file : {"version2.rbt", "version3.rbt", "version4.rbt", "version5.rbt",
                           "version6.rbt", "version7.rbt"}) {
    const std::string fixture = FixtureBytes(file);
    ASSERT_FALSE(fixture.empty()) << file;
    for (int round = 0; round < 600; ++round) {
      const std::string bytes = Mutate(fixture, random);
      std::vector<CBehavior> set = base;
      bool activeOnly = true;
      const BehaviorFileResult result = ParseBehaviorFile(bytes, set, activeOnly);
      if (result.Ok()) {
        ++good;
        // Whatever was read saves to a file that reads back and saves the same (doubles are
        // saved with three decimals, so the first save may round).
        const std::string saved = FormatBehaviorFile(set, false);
        std::vector<CBehavior> again = NewSet(MAX_BEHAVIORS);
        ASSERT_TRUE(ParseBehaviorFile(saved, again, activeOnly).Ok());
        ASSERT_EQ(FormatBehaviorFile(again, false), saved) << file << " round " << round;
      } else {
        ++bad;
        ASSERT_TRUE(set == base) << file << " round " << round;
        ASSERT_TRUE(activeOnly);
        ASSERT_GE(result.line, 1);
      }
    }
  }
  // Both paths were exercised.
  EXPECT_GT(good, 100);
  EXPECT_GT(bad, 100);
}

}  // namespace
}  // namespace orvo::behaviors
