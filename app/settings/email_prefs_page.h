#pragma once
// The Email page of the settings sheet (robot settings): the POP3 account for incoming mail and
// the SMTP server and sender data for outgoing mail.
//
// The password (`EmailPassword`) is held scrambled: the password, its NUL and 0 to 15 random pad
// bytes, each combined with a key stream derived by MD5 from the login name, the POP3 server and
// the length, written as two lowercase hexadecimal digits per byte. Since that stream depends
// only on values stored beside it, the settings file holds the text combined once more with a
// stream from a random key of this installation, kept in its own owner-only file in the program
// folder ("orvomail.key"); a settings file copied alone reveals no password. Only GetPassword
// decodes the text, for the page and for the mail set-up.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/dialog/property_page.h"
#include "app/main_window/main_window_parts.h"
#include "app/setting.h"

namespace orvo::app {

inline constexpr const char* kMailKeyFileName = "orvomail.key";
// The poll interval a peer may set [min]: at least a minute, and at most what the account's
// millisecond timer holds (32 bits). Typing on the page itself is not held to it.
inline constexpr int kMinPollMinutes = 1;
inline constexpr int kMaxPollMinutes = 71582;

// The scrambled form of `password` for that login and server (empty for the empty password);
// `random` gives the pad length (modulo 16) and the pad bytes (modulo 128).
std::string ScrambleMailPassword(const std::string& password, const std::string& login, const std::string& server,
                                 const std::function<std::uint32_t()>& random);
// The password of a scrambled text; empty when the text has odd length, a character that is
// not a hexadecimal digit, or no NUL among its bytes.
std::string UnscrambleMailPassword(const std::string& text, const std::string& login, const std::string& server);

// The installation's key as kept in `keyFile`; a missing or unreadable one is made anew (32
// random bytes, the file owner-only). Empty when no key could be kept.
std::string InstallationKey(const std::string& keyFile);
// The settings file's form of a scrambled text, and back (combined with the installation key's
// stream; a text that is not whole bytes of hexadecimal digits gives the empty text).
std::string SealForFile(const std::string& text, const std::string& key);
std::string UnsealFromFile(const std::string& fileText, const std::string& key);

class CEmailPrefsPpg final : public SettingsPage, public CPropertyPage {
 public:
  static constexpr int kTemplate = 292;
  static constexpr int kPassword = 1087;

  // `keyFile`: the installation key's file; `random`: null for the standard generator.
  explicit CEmailPrefsPpg(std::string keyFile, std::function<std::uint32_t()> random = nullptr);

  void RegisterSettings(CSettingsRegistry& registry) override;

  // The password in the clear, for the current login name and POP3 server.
  std::string GetPassword() const;
  // Stores `password` scrambled for the current login name and POP3 server.
  void ScramblePassword(const std::string& password);

  const std::string& EmailPassword() const { return m_values.password; }
  const std::string& EmailLoginName() const { return m_values.loginName; }
  const std::string& EmailPopServer() const { return m_values.popServer; }

  DialogTable Table() const override;
  Rect PageSize() const override;
  void OnInitDialog() override;
  void OnCommand(int id) override;
  void OnEditChange(int id) override;
  void OnOK() override;
  // The clear texts go.
  void OnCancel() override;

 protected:
  void DoDataExchange(CDataExchange& dx) override;

 private:
  struct Values {
    std::string popServer;   // EmailPopServer
    std::string loginName;   // EmailLoginName
    std::string password;    // EmailPassword (scrambled)
    int pollInterval = 5;    // EmailPollInterval [min]
    int leaveOnServer = 1;   // EmailLeaveOnServer
    std::string smtpServer;  // EmailSmtpServer
    std::string realName;    // EmailRealName
    std::string from;        // EmailFrom
    int useReplyTo = 0;      // EmailUseReplyTo
    std::string replyTo;     // EmailReplyTo
  };
  void UpdateEnables();

  std::string m_keyFile;
  std::function<std::uint32_t()> m_random;
  Values m_values;
  Values m_work;
  std::string m_passwordText;
  std::string m_clearPassword;
  bool m_bPasswordEdited = false;
};

}  // namespace orvo::app
