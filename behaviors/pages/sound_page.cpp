/*
 * Lets the user pick a text-to-speech voice from a list and stores its name in a CBehavior record.
 * The names come from the voice source or, in remote mode, from the caller through VoiceNames().
 * The chosen list position is read on saving and turned back into a name from m_voiceNames.
 */
#include "behaviors/pages/sound_page.h"

#include <vector>

#include "app/settings/voice_names.h"
#include "behaviors/pages/page_rows.h"

namespace orvo::behaviors::pages {

namespace {

constexpr int kVoice = 1076;

const std::vector<ControlSpec>& Layout() {
  static const std::vector<ControlSpec> table = [] {
    ControlSpec voice = Row(kVoice, ControlKind::DropListCombo, "Text-to-speech voice:", Rect{12, 40, 376, 24},
                            Rect{12, 16, 300, 18});
    voice.dropHeight = 200;
    return std::vector<ControlSpec>{voice};
  }();
  return table;
}

}  // namespace

CBehaviorSoundPrefsPpg::CBehaviorSoundPrefsPpg(VoiceSource voices)
    : CBehaviorPropertyPage(303, "Sound"), m_voices(std::move(voices)) {
  if (!m_voices) m_voices = [](std::vector<std::string>& names) { app::EnumerateVoices(names); };
}

app::DialogTable CBehaviorSoundPrefsPpg::Table() const { return Layout(); }
app::Rect CBehaviorSoundPrefsPpg::PageSize() const { return kPageSize; }

void CBehaviorSoundPrefsPpg::SetRemote(bool remote) {
  m_bRemote = remote;
  // Drops the old names, so a caller must add the remote ones after this call.
  m_voiceNames.clear();
}

void CBehaviorSoundPrefsPpg::OnInitDialog() {
  if (m_pBehavior != nullptr) m_voice = m_pBehavior->SoundTTSVoice;
  CBehaviorPropertyPage::OnInitDialog();
  if (!m_bRemote) m_voices(m_voiceNames);
  app::FillVoiceCombo(m_voiceNames, Controls(), kVoice, m_voice);
}

void CBehaviorSoundPrefsPpg::DoDataExchange(app::CDataExchange& dx) {
  // Works in the saving direction alone; FillVoiceCombo sets the list and its selection when the
  // page opens.
  if (dx.Saving()) dx.ListIndex(kVoice, m_selection);
}

void CBehaviorSoundPrefsPpg::StoreToBehavior(CBehavior& record) {
  // The first entry ("System default") or none: the system's default voice.
  if (m_selection < 1 || m_selection >= static_cast<int>(m_voiceNames.size())) {
    record.SoundTTSVoice.clear();
  } else {
    record.SoundTTSVoice = m_voiceNames[static_cast<std::size_t>(m_selection)];
  }
}

}  // namespace orvo::behaviors::pages
