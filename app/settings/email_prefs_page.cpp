/*
 * Keeps the mail account settings and the page that edits them, with the password held in two
 * layers. In memory and over remote control it is scrambled under the login name and Pop server;
 * in the settings file that text is sealed once more with a key from the key file. Both layers XOR
 * with an MD5 key stream, so one operation applies and removes each. The page holds the clear
 * password while open, because a changed login name or server means OnOK must scramble it anew.
 */
#include "app/settings/email_prefs_page.h"

#include <sys/random.h>

#include <chrono>
#include <random>
#include <vector>

#include "app/setting_types.h"
#include "app/settings_registry.h"
#include "app/dialog/page_table.h"
#include "platform/md5.h"
#include "platform/text_file.h"

namespace orvo::app {

namespace {


constexpr int kPopServer = 1158;
constexpr int kLoginName = 1159;
constexpr int kPollInterval = 1157;
constexpr int kLeaveOnServer = 1166;
constexpr int kSmtpServer = 1161;
constexpr int kRealName = 1167;
constexpr int kFrom = 1163;
constexpr int kUseReplyTo = 1164;
constexpr int kReplyTo = 1162;
constexpr int kReplyToLabel = 1165;
// Shown for any stored password, whatever its length; m_bPasswordEdited, not a comparison with
// this text, tells whether the user typed a new one.
constexpr const char* kHiddenPassword = "****";
// Stands in the key file as 64 hexadecimal digits.
constexpr std::size_t kKeyBytes = 32;

const std::vector<ControlSpec>& Layout() {
  static const std::vector<ControlSpec> table = {
      Row(kStaticIds + 1, ControlKind::GroupBox, "Incoming", Rect{8, 4, 464, 150}),
      Row(kPopServer, ControlKind::Edit, "Pop server name:", Rect{160, 22, 300, 22}, Rect{16, 24, 140, 18}),
      Row(kLoginName, ControlKind::Edit, "Login name:", Rect{160, 48, 300, 22}, Rect{16, 50, 140, 18}),
      Row(CEmailPrefsPpg::kPassword, ControlKind::Edit, "Password:", Rect{160, 74, 300, 22}, Rect{16, 76, 140, 18}),
      Row(kStaticIds + 2, ControlKind::Label, "Check for mail every ", Rect{16, 102, 140, 18}),
      Row(kPollInterval, ControlKind::Edit, {}, Rect{160, 100, 50, 22}),
      Row(kStaticIds + 3, ControlKind::Label, "minute(s).", Rect{216, 102, 100, 18}),
      Row(kLeaveOnServer, ControlKind::CheckBox, "Leave messages on server", Rect{16, 128, 300, 20}),
      Row(kStaticIds + 4, ControlKind::GroupBox, "Outgoing", Rect{8, 160, 464, 164}),
      Row(kSmtpServer, ControlKind::Edit, "Smtp server name:", Rect{160, 178, 300, 22}, Rect{16, 180, 140, 18}),
      Row(kRealName, ControlKind::Edit, "Your name:", Rect{160, 204, 300, 22}, Rect{16, 206, 140, 18}),
      Row(kFrom, ControlKind::Edit, "From address:", Rect{160, 230, 300, 22}, Rect{16, 232, 140, 18}),
      Row(kUseReplyTo, ControlKind::CheckBox, "Use a Reply-To address", Rect{16, 258, 300, 20}),
      Row(kReplyToLabel, ControlKind::Label, "Reply-To address:", Rect{16, 290, 140, 18}),
      Row(kReplyTo, ControlKind::Edit, {}, Rect{160, 288, 300, 22}),
  };
  return table;
}

// `length` bytes of MD5 blocks over `seed` and the block number.
std::string KeyStream(const std::string& seed, std::size_t length) {
  std::string stream;
  // Each digest adds 16 bytes, so a length of 20 takes blocks 0 and 1 and the resize cuts the
  // surplus 12.
  for (unsigned block = 0; stream.size() < length; ++block) {
    const platform::MD5Digest digest = platform::MD5Of(seed + '\0' + std::to_string(block));
    stream.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  }
  stream.resize(length);
  return stream;
}

// The NULs keep login "ab" with server "c" apart from "a" with "bc". The length is part of the
// seed, so unscrambling must ask for the same byte count; the decoded hex text supplies it.
std::string PasswordStream(const std::string& login, const std::string& server, std::size_t length) {
  return KeyStream(login + '\0' + server + '\0' + std::to_string(length), length);
}

std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  // Taken as unsigned because a negative char would index before the table; byte 0xaf gives 10 and
  // 15, written "af".
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// False for odd length or a character that is not a hexadecimal digit.
bool FromHex(const std::string& text, std::string& bytes) {
  if (text.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    // A failure leaves the bytes decoded so far in the output, so callers must test the result
    // before using it.
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

// XOR undoes itself: 0x41 with 0x0f gives 0x4e, and 0x4e with 0x0f gives 0x41 again. The stream
// must be at least as long as the bytes.
void Combine(std::string& bytes, const std::string& stream) {
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ stream[i]);
}

std::function<std::uint32_t()> StandardRandom() {
  // std::function needs a copyable target; through the shared pointer its copies advance one
  // engine instead of each repeating the same sequence.
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine] { return static_cast<std::uint32_t>((*engine)()); };
}

// EmailPassword as a string setting whose file form is sealed with the installation key; its
// value everywhere else (the variable, RP_SETTING) is the scrambled text.
class SealedStringSetting final : public CSetting {
 public:
  // m_plain takes its name from Key() because the parameter has already been moved into the base,
  // which is constructed first.
  SealedStringSetting(std::string* variable, std::string key, std::string keyFile)
      : CSetting(variable, std::move(key)), m_plain(variable, Key(), {}), m_variable(variable),
        m_keyFile(std::move(keyFile)) {}
  std::vector<std::uint8_t> GetData() const override { return m_plain.GetData(); }
  bool SetData(std::span<const std::uint8_t> bytes) override { return m_plain.SetData(bytes); }
  void LoadFrom(const platform::IniDocument& file, std::string_view section) override {
    m_plain.LoadFrom(file, section);
    // The plain setting has just put the sealed text into the variable, and it is replaced there
    // by the scrambled one. An empty password skips this, so no key file is made for it; text that
    // is not hexadecimal becomes empty.
    if (!m_variable->empty()) *m_variable = UnsealFromFile(*m_variable, InstallationKey(m_keyFile));
  }
  std::string ValueText() const override {
    if (m_variable->empty()) return {};
    const std::string key = InstallationKey(m_keyFile);
    // Without a key the file gets an empty value, not the text without its seal.
    return key.empty() ? std::string() : SealForFile(*m_variable, key);
  }

 private:
  CStringSetting m_plain;
  std::string* m_variable;
  std::string m_keyFile;
};

}  // namespace

std::string ScrambleMailPassword(const std::string& password, const std::string& login, const std::string& server,
                                 const std::function<std::uint32_t()>& random) {
  if (password.empty()) return {};
  // Cut at the first NUL, since the NUL added next marks the end for UnscrambleMailPassword.
  std::string bytes = password.substr(0, password.find('\0'));
  bytes += '\0';
  // Zero to 15 filler bytes follow the NUL, so a password of six characters takes 7 to 22 bytes,
  // or 14 to 44 digits.
  const std::uint32_t pad = random() % 16;
  for (std::uint32_t i = 0; i < pad; ++i) bytes += static_cast<char>(random() % 128);
  Combine(bytes, PasswordStream(login, server, bytes.size()));
  return ToHex(bytes);
}

std::string UnscrambleMailPassword(const std::string& text, const std::string& login, const std::string& server) {
  std::string bytes;
  if (text.empty() || !FromHex(text, bytes)) return {};
  Combine(bytes, PasswordStream(login, server, bytes.size()));
  // Under another login name or server the stream differs, and the outcome is either empty, when
  // no NUL turns up, or meaningless text.
  const std::size_t end = bytes.find('\0');
  if (end == std::string::npos) return {};
  return bytes.substr(0, end);
}

std::string InstallationKey(const std::string& keyFile) {
  const platform::FileContents contents = platform::ReadWholeFile(keyFile);
  std::string key;
  // Only the first 64 characters count, which leaves out the newline written after them.
  if (contents.status == platform::FileContents::Status::Ok && FromHex(contents.text.substr(0, 2 * kKeyBytes), key) &&
      key.size() == kKeyBytes) {
    return key;
  }
  // Resets the buffer, which a failed FromHex may have partly filled, to the full size that
  // getrandom is to fill.
  key.assign(kKeyBytes, '\0');
  if (::getrandom(key.data(), key.size(), 0) != static_cast<ssize_t>(key.size())) return {};
  // The key is handed out only once it is stored; text sealed with an unstored key could not be
  // opened after a restart.
  if (!platform::WriteFileAtomically(keyFile, ToHex(key) + "\n", platform::NewFileMode::OwnerOnly)) return {};
  return key;
}

// Takes and returns hexadecimal text of the same length, which is why unsealing can be the same
// call.
std::string SealForFile(const std::string& text, const std::string& key) {
  std::string bytes;
  if (!FromHex(text, bytes)) return {};
  Combine(bytes, KeyStream(key, bytes.size()));
  return ToHex(bytes);
}

std::string UnsealFromFile(const std::string& fileText, const std::string& key) { return SealForFile(fileText, key); }

CEmailPrefsPpg::CEmailPrefsPpg(std::string keyFile, std::function<std::uint32_t()> random)
    : CPropertyPage(kTemplate, "Email"), m_keyFile(std::move(keyFile)), m_random(std::move(random)) {
  // Calling an empty std::function would throw, so a generator is put in its place.
  if (!m_random) m_random = StandardRandom();
}

void CEmailPrefsPpg::RegisterSettings(CSettingsRegistry& registry) {
  registry.RegisterString(&m_values.popServer, "EmailPopServer");
  registry.RegisterString(&m_values.loginName, "EmailLoginName");
  registry.RegisterSetting(std::make_unique<SealedStringSetting>(&m_values.password, "EmailPassword", m_keyFile));
  registry.RegisterInt(&m_values.pollInterval, "EmailPollInterval", 5);
  registry.LimitReceived(&m_values.pollInterval, kMinPollMinutes, kMaxPollMinutes);
  registry.RegisterInt(&m_values.leaveOnServer, "EmailLeaveOnServer", 1);
  registry.RegisterString(&m_values.smtpServer, "EmailSmtpServer");
  registry.RegisterString(&m_values.realName, "EmailRealName");
  registry.RegisterString(&m_values.from, "EmailFrom");
  registry.RegisterInt(&m_values.useReplyTo, "EmailUseReplyTo", 0);
  registry.RegisterString(&m_values.replyTo, "EmailReplyTo");
}

std::string CEmailPrefsPpg::GetPassword() const {
  return UnscrambleMailPassword(m_values.password, m_values.loginName, m_values.popServer);
}

// Uses the login name and server in m_values, so these must be up to date before the call.
void CEmailPrefsPpg::ScramblePassword(const std::string& password) {
  m_values.password = ScrambleMailPassword(password, m_values.loginName, m_values.popServer, m_random);
}

DialogTable CEmailPrefsPpg::Table() const { return Layout(); }
Rect CEmailPrefsPpg::PageSize() const { return Rect{0, 0, 480, 330}; }

void CEmailPrefsPpg::OnInitDialog() {
  // The password text and m_work have to be ready before the base call, which shows them in the
  // controls.
  m_clearPassword = GetPassword();
  m_bPasswordEdited = false;
  m_passwordText = m_clearPassword.empty() ? "" : kHiddenPassword;
  m_work = m_values;
  CPropertyPage::OnInitDialog();
  m_bPasswordEdited = false;  // showing the text is no typing
  UpdateEnables();
}

void CEmailPrefsPpg::DoDataExchange(CDataExchange& dx) {
  dx.Text(kPopServer, m_work.popServer);
  dx.Text(kLoginName, m_work.loginName);
  // The field exchanges with m_passwordText; m_work.password keeps the scrambled text and never
  // reaches a control.
  dx.Text(kPassword, m_passwordText);
  dx.Text(kPollInterval, m_work.pollInterval);
  dx.Check(kLeaveOnServer, m_work.leaveOnServer);
  dx.Text(kSmtpServer, m_work.smtpServer);
  dx.Text(kRealName, m_work.realName);
  dx.Text(kFrom, m_work.from);
  dx.Check(kUseReplyTo, m_work.useReplyTo);
  dx.Text(kReplyTo, m_work.replyTo);
}

void CEmailPrefsPpg::OnCommand(int id) {
  if (id == kUseReplyTo) UpdateEnables();
}

void CEmailPrefsPpg::OnEditChange(int id) {
  // Emptying the field counts as an edit too, so OK then stores an empty password.
  if (id == kPassword) m_bPasswordEdited = true;
}

void CEmailPrefsPpg::UpdateEnables() { EnableControls({kReplyTo, kReplyToLabel}, Controls().GetCheck(kUseReplyTo)); }

void CEmailPrefsPpg::OnOK() {
  // Must come first: ScramblePassword reads the new login name and server from m_values and
  // overwrites the old scrambled text this copy brings along.
  m_values = m_work;
  // Stored again with the login name and server now on the page.
  ScramblePassword(m_bPasswordEdited ? m_passwordText : m_clearPassword);
  m_passwordText.clear();
  m_clearPassword.clear();
}

// m_values was not touched while the page was open, so only the clear texts have to go.
void CEmailPrefsPpg::OnCancel() {
  m_passwordText.clear();
  m_clearPassword.clear();
}

}  // namespace orvo::app
