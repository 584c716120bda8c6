#pragma once
// The Sound page of the Behavior Settings sheet: the text-to-speech voice of one behaviour,
// chosen from this computer's voices or, for a remote robot, from the robot's.

#include <functional>
#include <string>
#include <vector>

#include "behaviors/pages/behavior_property_page.h"

namespace orvo::behaviors::pages {

class CBehaviorSoundPrefsPpg final : public app::CBehaviorPropertyPage {
 public:
  // Fills the list with this computer's voice names ("System default" first).
  using VoiceSource = std::function<void(std::vector<std::string>&)>;

  // `voices`: null for this computer's text-to-speech voices (EnumerateVoices).
  explicit CBehaviorSoundPrefsPpg(VoiceSource voices = nullptr);

  app::DialogTable Table() const override;
  app::Rect PageSize() const override;
  void OnInitDialog() override;
  void StoreToBehavior(CBehavior& record) override;

  // Remote mode lists the names the caller adds (a remote robot's) instead of this computer's.
  void SetRemote(bool remote);
  std::vector<std::string>& VoiceNames() { return m_voiceNames; }

 protected:
  void DoDataExchange(app::CDataExchange& dx) override;

 private:
  VoiceSource m_voices;
  std::vector<std::string> m_voiceNames;
  bool m_bRemote = false;
  std::string m_voice;
  int m_selection = -1;
};

}  // namespace orvo::behaviors::pages
