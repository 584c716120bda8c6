#pragma once
// A set of settings: each known by its variable and by its key, registered with its default,
// loaded from and saved to the settings file, and sent to or applied from a remote peer, one
// RP_SETTING packet per setting. The registry owns the setting objects; the variables belong to
// their holders and must outlive the registry. GUI thread only.
//
// RP_SETTING payload: the key's text with its NUL, then the setting's value bytes.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/packet_sink.h"
#include "app/setting.h"

namespace orvo::app {

class CSettingsRegistry {
 public:
  CSettingsRegistry() = default;
  CSettingsRegistry(const CSettingsRegistry&) = delete;
  CSettingsRegistry& operator=(const CSettingsRegistry&) = delete;

  // Each creates the setting and enters it under its variable and its key. False, registering
  // nothing, when the variable is already registered or the key is (keys of the file match
  // without regard to case, so "Foo" and "FOO" cannot both be registered).
  bool RegisterInt(int* variable, std::string key, int defaultValue);
  bool RegisterUInt(unsigned int* variable, std::string key, unsigned int defaultValue);
  bool RegisterDouble(double* variable, std::string key, double defaultValue);
  bool RegisterString(std::string* variable, std::string key, std::string defaultValue = {});
  // A setting of a kind of its own (a value whose file form differs from its variable's).
  bool RegisterSetting(std::unique_ptr<CSetting> setting) { return Add(std::move(setting)); }

  // One setting from the file, or every one when `variable` is null (the file read once).
  // False only when the given variable is not registered.
  bool Load(const void* variable);

  // One setting, or every one when `variable` is null (in one rewrite of the file). True only
  // when every value was written: a value that cannot stand on one line is refused and the
  // others are still written. False when the given variable is not registered.
  bool Save(const void* variable);

  // Writes every setting into a document (for a new file built in memory); false when a value
  // was refused (the others are set).
  bool SaveInto(platform::IniDocument& file, std::string_view section) const;

  // Sends one setting, or every one when `variable` is null, in registration order, each as one
  // RP_SETTING packet. False when the variable is not registered (nothing sent) or the
  // connection refused a packet.
  bool Send(PacketSink& connection, const void* variable) const;

  // The values an int setting takes from a peer: those of its page's range. False when the
  // variable is not a registered int setting.
  bool LimitReceived(const int* variable, int low, int high);

  // How a received int is taken: as the peer sent it (a controlling PC shows the robot's values
  // as the robot holds them), or only within the range set by LimitReceived (a robot takes a
  // controller's values so; the value it holds already may come back as it is).
  enum class ReceivedValues { AsSent, WithinRanges };

  // Applies one received RP_SETTING packet. False, changing nothing, for another packet type,
  // an empty value, a key not registered here (exact match), value bytes that do not fit the
  // setting, or (WithinRanges) an int outside its range, which is logged. Nothing is written to
  // the file: the caller saves.
  bool Receive(const PacketView& packet, ReceivedValues values = ReceivedValues::AsSent);

  // The setting of a variable or of a key (exact match); null when not registered.
  const CSetting* Find(const void* variable) const;
  const CSetting* FindKey(std::string_view key) const;
  std::size_t Size() const { return m_settings.size(); }

 private:
  bool Add(std::unique_ptr<CSetting> setting);
  CSetting* FindMutable(const void* variable) const;

  std::vector<std::unique_ptr<CSetting>> m_settings;  // registration order
  std::unordered_map<const void*, CSetting*> m_byVariable;
  std::map<std::string, CSetting*, std::less<>> m_byKey;
  struct IntRange {
    const int* variable;
    int low;
    int high;
  };
  std::unordered_map<const CSetting*, IntRange> m_receivedRanges;
};

// The RP_SETTING payload of one setting.
std::vector<std::uint8_t> SettingPayload(const CSetting& setting);

}  // namespace orvo::app
