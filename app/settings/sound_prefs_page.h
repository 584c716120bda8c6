#pragma once
// The Sound page of the settings sheet (robot settings): speaking the name of a recognised
// object, how sound files play, and the text-to-speech voice ("System default", then this
// computer's voices, or a remote robot's).

#include <functional>
#include <string>
#include <vector>

#include "app/dialog/property_page.h"
#include "app/main_window/main_window_parts.h"

namespace orvo::app {

class CSoundPrefsPpg final : public SettingsPage, public CPropertyPage {
 public:
  static constexpr int kTemplate = 149;
  // Fills the list with this computer's voice names ("System default" first).
  using VoiceSource = std::function<void(std::vector<std::string>&)>;

  // `voices` null: this computer's text-to-speech voices (EnumerateVoices).
  explicit CSoundPrefsPpg(VoiceSource voices = nullptr);

  void RegisterSettings(CSettingsRegistry& registry) override;

  // Before the sheet opens: remote mode lists the names added to VoiceNames (a remote robot's).
  void SetRemote(bool remote);
  std::vector<std::string>& VoiceNames() { return m_voiceNames; }

  int RecognitionSpeakObject() const { return m_values.speakObject; }
  int RecognitionSequentialFramesThreshold() const { return m_values.framesThreshold; }
  int RecognitionRepeatInterval() const { return m_values.repeatInterval; }
  int RecognitionNewObjectBeforeRepeat() const { return m_values.newObjectBeforeRepeat; }
  const std::string& SoundTTSVoice() const { return m_values.voice; }
  int SoundDirectSound() const { return m_values.directSound; }
  int SoundInterrupt() const { return m_values.interrupt; }

  DialogTable Table() const override;
  Rect PageSize() const override;
  void OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange& dx) override;

 private:
  struct Values {
    int speakObject = 1;          // RecognitionSpeakObject
    int framesThreshold = 1;      // RecognitionSequentialFramesThreshold
    int repeatInterval = 10;      // RecognitionRepeatInterval [s]
    int newObjectBeforeRepeat = 0;  // RecognitionNewObjectBeforeRepeat
    int directSound = 1;          // SoundDirectSound
    int interrupt = 1;            // SoundInterrupt
    std::string voice;            // SoundTTSVoice; empty: the system's default voice
  };
  void UpdateEnables();

  VoiceSource m_voices;
  std::vector<std::string> m_voiceNames;
  bool m_bRemote = false;
  Values m_values;
  Values m_work;
  int m_voiceIndex = -1;
};

}  // namespace orvo::app
