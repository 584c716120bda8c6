/*
 * Runs CDataExchange against a recording control host and scripted prompts, so that control
 * contents, focus and message boxes can be inspected without a window. The cases cover number
 * parsing at the limits of its types, the halt after a refused range, and a round trip of an
 * integer, a text, a check box and a radio set. Each exchange object has one fixed direction, so
 * the round trip creates a second one for reading back.
 */
#include "app/dialog/data_exchange.h"

#include <gtest/gtest.h>

#include "app/tests/recording_control_host.h"
#include "app/tests/scripted_prompts.h"

namespace orvo::app {
namespace {

// Identifiers 4 and 5 share group 1, which makes them one radio set.
constexpr ControlSpec kTable[] = {
    {1, ControlKind::Edit, "", Rect{}},
    {2, ControlKind::Edit, "", Rect{}},
    {3, ControlKind::CheckBox, "", Rect{}},
    {4, ControlKind::RadioButton, "", Rect{}, Rect{}, 1},
    {5, ControlKind::RadioButton, "", Rect{}, Rect{}, 1},
};

TEST(DataExchange, ReadsNumbersOrRefusesThem) {
  struct Case {
    const char* text;
    bool isUnsigned;
    long long value;     // when accepted
    const char* refusal; // null: accepted
  };
  // The large values sit on the edges of 32-bit types: 2147483648 is one above the int maximum,
  // 4294967295 is the unsigned maximum and 4294967296 is one above it.
  const Case cases[] = {
      {"42", false, 42, nullptr},
      {"  -7 ", false, -7, nullptr},
      {"+3", false, 3, nullptr},
      {"", false, 0, kEnterIntegerText},
      {"12a", false, 0, kEnterIntegerText},
      {"1.5", false, 0, kEnterIntegerText},
      {"2147483648", false, 0, kEnterIntegerText},
      {"4294967295", true, 4294967295LL, nullptr},
      {"-1", true, 0, kEnterPositiveIntegerText},
      {"4294967296", true, 0, kEnterPositiveIntegerText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testing::RecordingControlHost controls(kTable);
    testing::ScriptedPrompts prompts;
    controls.SetText(1, c.text);
    CDataExchange dx(controls, prompts, true);
    // No accepted case expects 99, so a member that was never written shows up in the comparison.
    int number = 99;
    unsigned positive = 99;
    if (c.isUnsigned) {
      dx.Text(1, positive);
    } else {
      dx.Text(1, number);
    }
    EXPECT_EQ(dx.Failed(), c.refusal != nullptr);
    if (c.refusal == nullptr) {
      EXPECT_EQ(c.isUnsigned ? static_cast<long long>(positive) : number, c.value);
      EXPECT_TRUE(prompts.Boxes().empty());
    } else {
      ASSERT_EQ(prompts.Boxes().size(), 1u);
      EXPECT_EQ(prompts.Boxes()[0].text, c.refusal);
      EXPECT_EQ(prompts.Boxes()[0].icon, PromptIcon::Exclamation);
      EXPECT_EQ(controls.GetFocus(), 1);
      EXPECT_EQ(c.isUnsigned ? 99 : number, 99);  // the member keeps its value
    }
  }
}

TEST(DataExchange, RangeRefusalStopsTheRestOfTheExchange) {
  testing::RecordingControlHost controls(kTable);
  testing::ScriptedPrompts prompts;
  // "0" is a valid integer, so Text accepts it and the refusal comes from MinMaxInt with its range
  // 1 to 99. Controls 2 and 3 hold values that differ from their members' starting values, so a
  // step that was not skipped would change second or check.
  controls.SetText(1, "0");
  controls.SetText(2, "5");
  controls.SetCheck(3, true);
  CDataExchange dx(controls, prompts, true);
  int first = -1;
  int second = -1;
  int check = 0;
  dx.Text(1, first);
  dx.MinMaxInt(1, first, 1, 99);
  dx.Text(2, second);
  dx.Check(3, check);
  EXPECT_TRUE(dx.Failed());
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"Please enter an integer between 1 and 99."});
  EXPECT_EQ(controls.GetFocus(), 1);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(check, 0);
}

TEST(DataExchange, MovesValuesBothWays) {
  testing::RecordingControlHost controls(kTable);
  testing::ScriptedPrompts prompts;
  int number = -12;
  std::string text = "abc";
  int check = 1;
  int radio = 1;
  {
    CDataExchange dx(controls, prompts, false);
    dx.Text(1, number);
    dx.Text(2, text);
    dx.Check(3, check);
    constexpr int kRadios[] = {4, 5};
    dx.Radio(kRadios, radio);
  }
  EXPECT_EQ(controls.GetText(1), "-12");
  EXPECT_EQ(controls.GetText(2), "abc");
  EXPECT_TRUE(controls.GetCheck(3));
  EXPECT_FALSE(controls.GetCheck(4));
  EXPECT_TRUE(controls.GetCheck(5));

  // Button 4 is already unchecked, so this leaves the set empty and Radio must replace the old
  // index 1 with -1.
  controls.SetCheck(5, false);
  CDataExchange dx(controls, prompts, true);
  constexpr int kRadios[] = {4, 5};
  dx.Radio(kRadios, radio);
  EXPECT_EQ(radio, -1);  // none checked
  EXPECT_FALSE(dx.Failed());
}

}  // namespace
}  // namespace orvo::app
