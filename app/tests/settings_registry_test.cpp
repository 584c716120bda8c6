/*
 * Checks that registered variables survive the trip through the settings file and through
 * RP_SETTING packets, and that refused values leave variables and stored values as they were. The
 * fixture points CSetting at one orvo.ini in a temporary folder, which the registries of a test
 * share, so a second registry can verify what a first one saved. Settings are picked by the
 * address of their variable, with nullptr meaning all of them. A recording sink captures what one
 * registry sends, and the tests hand it to another as if it came from a peer.
 */
#include "app/settings_registry.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <variant>

#include <gtest/gtest.h>

#include "app/remote_packet_types.h"
#include "app/tests/recording_packet_sink.h"
#include "platform/tests/comma_locale.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

using platform::testing::ReadFileText;
using platform::testing::TempDir;
using platform::testing::WriteFileText;

// One variable of each type, registered under fixed keys.
struct Variables {
  int i = 0;
  unsigned int u = 0;
  double d = 0.0;
  std::string s;

  // The registry finds settings by these members' addresses, so the object must stay in place
  // while the registry is used. A failed ASSERT returns from this function only, not from the test
  // that called it.
  void RegisterIn(CSettingsRegistry& registry) {
    ASSERT_TRUE(registry.RegisterInt(&i, "TestInt", 5));
    ASSERT_TRUE(registry.RegisterUInt(&u, "TestUInt", 9000));
    ASSERT_TRUE(registry.RegisterDouble(&d, "TestDouble", 0.265625));
    ASSERT_TRUE(registry.RegisterString(&s, "TestString", "default text"));
  }
};

using Value = std::variant<int, unsigned int, double, std::string>;

// The case numbers follow the order of the types in Value, so reordering the variant means
// changing all three switches. The address returned is what Save, Load and Send use to pick a
// single setting.
const void* VariableFor(Variables& v, const Value& value) {
  switch (value.index()) {
    case 0: return &v.i;
    case 1: return &v.u;
    case 2: return &v.d;
    default: return &v.s;
  }
}

// Writes the variable directly, without telling the registry: the Save or Send that follows picks
// the new value up through the registered address.
void Store(Variables& v, const Value& value) {
  switch (value.index()) {
    case 0: v.i = std::get<int>(value); break;
    case 1: v.u = std::get<unsigned int>(value); break;
    case 2: v.d = std::get<double>(value); break;
    default: v.s = std::get<std::string>(value); break;
  }
}

// The context names the table row, since a failure would otherwise show the same line for each
// case. Doubles are compared within four units in the last place, not bit by bit.
void ExpectHolds(const Variables& v, const Value& expected, const std::string& context) {
  switch (expected.index()) {
    case 0: EXPECT_EQ(v.i, std::get<int>(expected)) << context; break;
    case 1: EXPECT_EQ(v.u, std::get<unsigned int>(expected)) << context; break;
    case 2: EXPECT_DOUBLE_EQ(v.d, std::get<double>(expected)) << context; break;
    default: EXPECT_EQ(v.s, std::get<std::string>(expected)) << context; break;
  }
}

class SettingsRegistryTest : public ::testing::Test {
 protected:
  SettingsRegistryTest() : m_path(m_dir.File("orvo.ini")) { CSetting::SetIniFile(m_path, "orvo"); }
  // The file choice is static and would outlast the test, so it is replaced while m_dir still
  // exists; this body runs before the members are destroyed.
  ~SettingsRegistryTest() override { CSetting::SetIniFile("", ""); }

  // Must stay declared before m_path: members are built in declaration order, and m_path's
  // initializer asks this one for a file name.
  TempDir m_dir;
  std::string m_path;
};

TEST_F(SettingsRegistryTest, ValuesRoundTripThroughTheFileAndThroughPackets) {
  // The two expected columns differ where the file's text form loses something: 0.1234567 is
  // stored with six decimals as 0.123457, 1e-7 becomes 0, and 1500 characters come back as 1023.
  // Packets carry those values whole. The type of a literal picks the variable, so 9000u tests the
  // unsigned one and a plain 0 the int.
  const struct {
    const char* name;
    Value written;
    Value fromFile;
    Value fromPacket;
  } cases[] = {
      {"int zero", 0, 0, 0},
      {"int minus one", -1, -1, -1},
      {"int lowest", INT_MIN, INT_MIN, INT_MIN},
      {"int highest", INT_MAX, INT_MAX, INT_MAX},
      {"uint port", 9000u, 9000u, 9000u},
      {"uint all bits", UINT_MAX, UINT_MAX, UINT_MAX},  // written "-1", as "%d" writes it
      {"double rounded to six decimals", 0.1234567, 0.123457, 0.1234567},
      {"double negative", -2.5, -2.5, -2.5},
      {"double too small for six decimals", 1e-7, 0.0, 1e-7},
      {"double large", 123456789.125, 123456789.125, 123456789.125},
      {"string plain", std::string("Front camera"), std::string("Front camera"),
       std::string("Front camera")},
      {"string empty", std::string(), std::string(), std::string()},
      {"string longest", std::string(1023, 'x'), std::string(1023, 'x'), std::string(1023, 'x')},
      {"string over long", std::string(1500, 'y'), std::string(1023, 'y'),
       std::string(1500, 'y')},
      {"string with equals sign", std::string("a=b"), std::string("a=b"), std::string("a=b")},
      // Reads trim blanks and strip one pair of quotes: such values are written quoted.
      {"string padded", std::string("  padded  "), std::string("  padded  "),
       std::string("  padded  ")},
      {"string quoted", std::string("\"quoted\""), std::string("\"quoted\""),
       std::string("\"quoted\"")},
      {"string with a lone CR", std::string("a\rb"), std::string("a\rb"), std::string("a\rb")},
      {"string 8-bit", std::string("caf\xe9"), std::string("caf\xe9"), std::string("caf\xe9")},
  };
  // The file is kept from case to case, so each Save must replace the value of the previous one.
  // If saving an empty string were skipped, for example, the load would still find "Front camera"
  // from the row before it.
  for (const auto& c : cases) {
    Variables source;
    CSettingsRegistry sender;
    source.RegisterIn(sender);
    Store(source, c.written);
    ASSERT_TRUE(sender.Save(VariableFor(source, c.written))) << c.name;

    Variables loaded;
    CSettingsRegistry fromFile;
    loaded.RegisterIn(fromFile);
    ASSERT_TRUE(fromFile.Load(VariableFor(loaded, c.written))) << c.name;
    ExpectHolds(loaded, c.fromFile, std::string(c.name) + " (file)");

    // Sends from the source, not from the copy loaded from the file, so the packet is checked with
    // the unrounded double and the uncut string.
    testing::RecordingPacketSink connection;
    ASSERT_TRUE(sender.Send(connection, VariableFor(source, c.written))) << c.name;
    ASSERT_EQ(connection.packets.size(), 1u);
    Variables received;
    CSettingsRegistry peer;
    received.RegisterIn(peer);
    ASSERT_TRUE(peer.Receive(connection.packets[0].View())) << c.name;
    ExpectHolds(received, c.fromPacket, std::string(c.name) + " (packet)");
  }
}

TEST_F(SettingsRegistryTest, PayloadsAreKeyNulAndLittleEndianValueBytes) {
  int number = -2;
  unsigned int port = 9000;
  double ratio = 1.0;
  std::string name = "hi";
  CSettingsRegistry registry;
  ASSERT_TRUE(registry.RegisterInt(&number, "N", 0));
  ASSERT_TRUE(registry.RegisterUInt(&port, "P", 0));
  ASSERT_TRUE(registry.RegisterDouble(&ratio, "R", 0));
  ASSERT_TRUE(registry.RegisterString(&name, "S"));
  testing::RecordingPacketSink connection;
  ASSERT_TRUE(registry.Send(connection, nullptr));
  using Bytes = std::vector<std::uint8_t>;
  // Low byte first: -2 is 0xfffffffe, 9000 is 0x2328 and so starts 28 23, and 1.0 is the IEEE 754
  // double 0x3ff0000000000000, whose last two bytes are f0 3f. The string brings a closing NUL of
  // its own besides the one after the key.
  const Bytes expected[] = {
      {'N', 0, 0xfe, 0xff, 0xff, 0xff},
      {'P', 0, 0x28, 0x23, 0x00, 0x00},
      {'R', 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f},
      {'S', 0, 'h', 'i', 0},
  };
  ASSERT_EQ(connection.packets.size(), 4u);  // registration order
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(connection.packets[i].type, RP_SETTING);
    EXPECT_EQ(connection.packets[i].data, expected[i]) << i;
  }
  // A refused packet must show in the result of both forms of Send, all settings and a single one.
  testing::RecordingPacketSink down;
  down.down = true;
  EXPECT_FALSE(registry.Send(down, nullptr));
  EXPECT_FALSE(registry.Send(down, &port));
}

TEST_F(SettingsRegistryTest, ReceiveRefusesWhatDoesNotFitAndChangesNothing) {
  Variables v;
  CSettingsRegistry registry;
  v.RegisterIn(registry);
  // Chosen to differ from what the refused packets carry, such as 1 for the int, so a value
  // wrongly taken shows in the checks after the loop.
  v.i = 11;
  v.d = 2.5;
  v.s = "kept";
  // Joins key, NUL and raw value bytes without checking the length, which lets the cases build
  // values too short or too long for their type.
  auto packet = [](std::string_view key, std::vector<std::uint8_t> value) {
    std::vector<std::uint8_t> data(key.begin(), key.end());
    data.push_back(0);
    data.insert(data.end(), value.begin(), value.end());
    return data;
  };
  // An int takes exactly four bytes and a double eight. The RCPort value is a well-formed 9000, so
  // that row is refused for its key, which this registry does not hold.
  const struct {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
  } refused[] = {
      {"another packet type", RP_SETTING + 1, packet("TestInt", {1, 0, 0, 0})},
      {"int of three bytes", RP_SETTING, packet("TestInt", {1, 0, 0})},
      {"int of five bytes", RP_SETTING, packet("TestInt", {1, 0, 0, 0, 0})},
      {"double of four bytes", RP_SETTING, packet("TestDouble", {0, 0, 0xf0, 0x3f})},
      {"no value", RP_SETTING, packet("TestInt", {})},
      {"no NUL after the key", RP_SETTING, {'T', 'e', 's', 't', 'I', 'n', 't'}},
      {"empty packet", RP_SETTING, {}},
      {"key in another case", RP_SETTING, packet("testint", {1, 0, 0, 0})},
      {"key registered elsewhere", RP_SETTING, packet("RCPort", {0x28, 0x23, 0, 0})},
      {"string without its NUL", RP_SETTING, packet("TestString", {'a', 'b'})},
      {"string with a line feed", RP_SETTING, packet("TestString", {'a', '\n', 'b', 0})},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(registry.Receive(PacketView{c.type, c.data})) << c.name;
  }
  EXPECT_EQ(v.i, 11);
  EXPECT_DOUBLE_EQ(v.d, 2.5);
  EXPECT_EQ(v.s, "kept");

  // A string value takes the text up to its first NUL.
  const auto embedded = packet("TestString", {'a', 'b', 0, 'c', 'd', 0});
  EXPECT_TRUE(registry.Receive(PacketView{RP_SETTING, embedded}));
  EXPECT_EQ(v.s, "ab");
  // A lone CR can stand in the file, so a peer may send it.
  EXPECT_TRUE(registry.Receive(PacketView{RP_SETTING, packet("TestString", {'a', '\r', 'b', 0})}));
  EXPECT_EQ(v.s, "a\rb");
  EXPECT_FALSE(std::filesystem::exists(m_path));  // receiving never writes the file
}

// An int with its page's range takes from a controller only values within it; the value it
// holds already (typed outside the range on this computer) may come back unchanged.
TEST_F(SettingsRegistryTest, ReceivedIntsOutsideTheirPagesRangeAreRefusedAndLogged) {
  int speed = 10;
  int other = 0;
  CSettingsRegistry registry;
  ASSERT_TRUE(registry.RegisterInt(&speed, "MotionLinearManual", 10));
  ASSERT_TRUE(registry.RegisterInt(&other, "Unlimited", 0));
  // Both ends belong to the range: in the table below 5 and 50 are taken, 4 and 51 refused.
  ASSERT_TRUE(registry.LimitReceived(&speed, 5, 50));
  double notAnInt = 0.0;
  ASSERT_TRUE(registry.RegisterDouble(&notAnInt, "Double", 0.0));
  // The address is registered, but for a double, so an int range must not attach to it. The cast
  // only gets the pointer past the parameter type.
  EXPECT_FALSE(registry.LimitReceived(reinterpret_cast<const int*>(&notAnInt), 0, 1));
  const int unregistered = 0;
  EXPECT_FALSE(registry.LimitReceived(&unregistered, 0, 1));
  // Copies the key with its NUL, then the value low byte first. The shift is done on the unsigned
  // form: 100000 is 0x000186a0 and gives a0 86 01 00.
  auto packet = [](const char* key, int value) {
    std::vector<std::uint8_t> data(key, key + std::strlen(key) + 1);
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
    return data;
  };
  const struct {
    const char* key;
    int value;
    int localBefore;  // the value held before (as if typed here)
    bool taken;
    int held;         // afterwards
  } cases[] = {
      {"MotionLinearManual", 100000, 10, false, 10}, {"MotionLinearManual", 4, 10, false, 10},
      {"MotionLinearManual", 51, 10, false, 10},     {"MotionLinearManual", 5, 10, true, 5},
      {"MotionLinearManual", 50, 10, true, 50},      {"MotionLinearManual", 70, 70, true, 70},
      {"MotionLinearManual", 80, 70, false, 70},     {"Unlimited", 7233902, 0, true, 7233902},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + std::to_string(c.value));
    // A direct write passes by the range, which is how 70 can be held under a limit of 50. A peer
    // may then send 70 back, but 80 is refused and 70 stays.
    speed = c.localBefore;
    const auto data = packet(c.key, c.value);
    EXPECT_EQ(registry.Receive(PacketView{RP_SETTING, data}, CSettingsRegistry::ReceivedValues::WithinRanges),
              c.taken);
    EXPECT_EQ(std::string(c.key) == "Unlimited" ? other : speed, c.held);
  }
  // Taken as sent (a controlling PC shows a robot's values as the robot holds them).
  speed = 10;
  // Without the second argument the range of 5 to 50 is not applied, so 70 replaces 10.
  EXPECT_TRUE(registry.Receive(PacketView{RP_SETTING, packet("MotionLinearManual", 70)}));
  EXPECT_EQ(speed, 70);
}

TEST_F(SettingsRegistryTest, LocalOnlyKeyFromAPeerIsIgnored) {
  // The robot's registry holds the robot's settings; RCPort is this computer's own.
  int preset = 5;
  unsigned int port = 9000;
  CSettingsRegistry robotSettings;
  CSettingsRegistry localSettings;
  ASSERT_TRUE(robotSettings.RegisterInt(&preset, "CameraResolutionPreset", 5));
  ASSERT_TRUE(localSettings.RegisterUInt(&port, "RCPort", 9000));
  port = 1234;
  testing::RecordingPacketSink connection;
  ASSERT_TRUE(localSettings.Send(connection, &port));
  // The packet is complete and valid for the registry that sent it. It is refused because its key
  // is missing here, so which registry a setting is put in decides whether a peer can change it.
  EXPECT_FALSE(robotSettings.Receive(connection.packets.at(0).View()));
  EXPECT_EQ(preset, 5);
}

TEST_F(SettingsRegistryTest, MissingKeysGiveDefaultsAndNumbersReadAsTheProfileGivesThem) {
  Variables v;
  CSettingsRegistry registry;
  v.RegisterIn(registry);
  // None of these equals its default, so each check below fails if Load leaves a variable
  // untouched.
  v.i = v.u = 1;
  v.d = 1;
  v.s = "x";
  ASSERT_TRUE(registry.Load(nullptr));  // no file at all
  EXPECT_EQ(v.i, 5);
  EXPECT_EQ(v.u, 9000u);
  EXPECT_DOUBLE_EQ(v.d, 0.265625);
  EXPECT_EQ(v.s, "default text");

  const struct {
    const char* intText;
    int expectedInt;
    const char* doubleText;
    double expectedDouble;
  } cases[] = {
      {"abc", 0, "abc", 0.0},      // not a number: 0, not the default
      {"12abc", 12, "1.5x", 1.5},  // leading number
      {"-1", -1, "-0.25", -0.25},  // sign
      {"", 5, "", 0.0},            // present but empty: the int default, the empty text
      {"2.9", 2, "1,5", 1.0},      // no rounding, no comma decimals
  };
  for (const auto& c : cases) {
    // These lines end in a bare LF, while a file that Save creates uses CRLF; Load has to read
    // both.
    WriteFileText(m_path, std::string("[orvo]\nTestInt=") + c.intText +
                              "\nTestDouble=" + c.doubleText + "\n[other]\nTestString=elsewhere\n");
    ASSERT_TRUE(registry.Load(nullptr));
    EXPECT_EQ(v.i, c.expectedInt) << c.intText;
    EXPECT_DOUBLE_EQ(v.d, c.expectedDouble) << c.doubleText;
    EXPECT_EQ(v.s, "default text");  // a key of another section is not this one
  }
}

TEST_F(SettingsRegistryTest, LineFeedsAreRefusedAndSaveReportsIt) {
  Variables v;
  CSettingsRegistry registry;
  v.RegisterIn(registry);
  v.i = 7;
  v.s = "C:\\good\\path";
  ASSERT_TRUE(registry.Save(nullptr));
  const std::string before = ReadFileText(m_path);

  // Written as it is, the first text would end its line and add a second [orvo] section with
  // TestInt=666. Comparing the whole file shows that a refused save changes nothing at all, not
  // just that the key is intact.
  for (const std::string& bad :
       {std::string("C:\\x\r\n[orvo]\r\nTestInt=666"), std::string("line\nbreak")}) {
    v.s = bad;
    EXPECT_FALSE(registry.Save(&v.s));
    EXPECT_EQ(ReadFileText(m_path), before);
  }
  // Saving all: every other value is still written, and the result tells the failure.
  v.i = 8;
  // v.s still holds the last refused text from the loop, so this save meets one bad value among
  // four settings.
  EXPECT_FALSE(registry.Save(nullptr));
  // Read through a fresh registry and fresh variables, so the values checked come from the file
  // and not from v.
  CSettingsRegistry reader;
  Variables r;
  r.RegisterIn(reader);
  ASSERT_TRUE(reader.Load(nullptr));
  EXPECT_EQ(r.i, 8);
  EXPECT_EQ(r.s, "C:\\good\\path");  // the refused value left the stored one alone
  EXPECT_EQ(ReadFileText(m_path).find("666"), std::string::npos);
}

TEST_F(SettingsRegistryTest, NewFileIsPrivateAndRewritesKeepEverythingElse) {
  Variables v;
  CSettingsRegistry registry;
  v.RegisterIn(registry);
  ASSERT_TRUE(registry.Save(nullptr));
  struct stat info {};
  ASSERT_EQ(::stat(m_path.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds. 0600 gives the owner read and
  // write, and group and others nothing.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  WriteFileText(m_path, "; note\n[orvo]\nTESTINT=1\nUnknown=kept\n[Camera Device Map]\nCount=0\n");
  v.i = 3;
  // The key is found although the file spells it TESTINT, and that spelling and the LF line ends
  // stay. Only the named setting is written, so the other three registered keys are not added.
  ASSERT_TRUE(registry.Save(&v.i));
  EXPECT_EQ(ReadFileText(m_path),
            "; note\n[orvo]\nTESTINT=3\nUnknown=kept\n[Camera Device Map]\nCount=0\n");
}

TEST_F(SettingsRegistryTest, UnregisteredVariablesAndDuplicatesAreRefused) {
  Variables v;
  CSettingsRegistry registry;
  v.RegisterIn(registry);
  int stranger = 0;
  int other = 0;
  testing::RecordingPacketSink connection;
  // An address that is not registered must fail, and not be treated like nullptr, which means all
  // settings.
  EXPECT_FALSE(registry.Load(&stranger));
  EXPECT_FALSE(registry.Save(&stranger));
  EXPECT_FALSE(registry.Send(connection, &stranger));
  EXPECT_TRUE(connection.packets.empty());
  // The fixture only names the file, so it would exist here only if the refused Save had created
  // it.
  EXPECT_FALSE(std::filesystem::exists(m_path));

  EXPECT_FALSE(registry.RegisterInt(&v.i, "AnotherKey", 0));  // same variable
  EXPECT_FALSE(registry.RegisterInt(&other, "TestInt", 0));   // same key
  // Keys in the file are matched without regard to case, so both spellings would land on the same
  // line.
  EXPECT_FALSE(registry.RegisterInt(&other, "TESTINT", 0));   // same key in the file
  // Still the four from RegisterIn: a refused registration adds no entry.
  EXPECT_EQ(registry.Size(), 4u);
  // Lookup by key and by address lead to the same setting. Unlike the file, FindKey is exact about
  // case, in line with Receive refusing "testint".
  EXPECT_EQ(registry.FindKey("TestInt"), registry.Find(&v.i));
  EXPECT_EQ(registry.FindKey("testint"), nullptr);
}

TEST_F(SettingsRegistryTest, SaveOfAllFailsWhenTheFileCannotBeWritten) {
  // The parent folders do not exist, and Save is expected to fail, not to create them.
  CSetting::SetIniFile(m_dir.File("no/such/folder/orvo.ini"), "orvo");
  Variables v;
  CSettingsRegistry registry;
  v.RegisterIn(registry);
  EXPECT_FALSE(registry.Save(nullptr));
  EXPECT_FALSE(registry.Save(&v.i));
  CSetting::SetIniFile("", "");
  EXPECT_FALSE(registry.Save(nullptr));
  EXPECT_TRUE(registry.Load(nullptr));  // reading never fails: the defaults
  EXPECT_EQ(v.i, 5);
}

TEST_F(SettingsRegistryTest, NumbersIgnoreACommaDecimalLocale) {
  platform::testing::CommaDecimalLocale locale;
  // Without a comma locale in force, code that follows the locale would pass too, so the test
  // stops here instead of proving nothing.
  ASSERT_TRUE(locale.Active()) << "no comma-decimal locale could be set up";
  Variables v;
  CSettingsRegistry registry;
  v.RegisterIn(registry);
  v.i = -1;
  v.d = 2.5;
  ASSERT_TRUE(registry.Save(nullptr));
  const std::string text = ReadFileText(m_path);
  // The text itself is checked because a round trip alone is not enough: a writer and a reader
  // that both used "2,500000" would agree with each other.
  EXPECT_NE(text.find("TestDouble=2.500000\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("TestInt=-1\r\n"), std::string::npos) << text;
  v.d = 0;
  v.i = 0;
  ASSERT_TRUE(registry.Load(nullptr));
  EXPECT_DOUBLE_EQ(v.d, 2.5);
  EXPECT_EQ(v.i, -1);
  // The default of a missing double is written and read back the same way.
  std::remove(m_path.c_str());
  // With the file gone the default must replace the 2.5 loaded before. 0.265625 has exactly six
  // decimals, so the file's number format keeps it whole, while a reader stopping at the point
  // would give 0.
  ASSERT_TRUE(registry.Load(&v.d));
  EXPECT_DOUBLE_EQ(v.d, 0.265625);
}

}  // namespace
}  // namespace orvo::app
