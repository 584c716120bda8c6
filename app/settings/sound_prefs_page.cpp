/*
 * Edits the sound and speech settings on a work copy, m_work, which OnOK commits to m_values as a
 * whole. The voice is stored by name but chosen by list position, so opening the page fills
 * m_voiceNames and the list, and OnOK turns the position back into a name from that same vector.
 * SetRemote decides whether this PC's voices are looked up at all.
 */
#include "app/settings/sound_prefs_page.h"

#include "app/settings/voice_names.h"
#include "app/dialog/page_table.h"

namespace orvo::app {

namespace {


constexpr int kSpeakObject = 1083;
constexpr int kFramesThreshold = 1013;
constexpr int kFramesLabel = 1219;
constexpr int kRepeatInterval = 1010;
constexpr int kRepeatLabel = 1220;
constexpr int kNewObjectBeforeRepeat = 1011;
constexpr int kDirectSound = 1050;
constexpr int kInterrupt = 1051;
constexpr int kVoice = 1076;
// Upper limit for both number fields, typed or received; it fits a 32-bit int with room to spare.
constexpr int kLargest = 999999999;

const std::vector<ControlSpec>& Layout() {
  // Built by a lambda because the voice row needs its drop height set after Row has made it.
  static const std::vector<ControlSpec> table = [] {
    ControlSpec voice = Row(kVoice, ControlKind::DropListCombo, "Text-to-speech voice:", Rect{170, 226, 300, 24},
                            Rect{16, 230, 150, 18});
    voice.dropHeight = 200;
    return std::vector<ControlSpec>{
        Row(kStaticIds + 1, ControlKind::GroupBox, "Speak Object", Rect{8, 8, 464, 140}),
        Row(kSpeakObject, ControlKind::CheckBox, "Speak best match object name when recognized", Rect{16, 28, 440, 20}),
        Row(kFramesLabel, ControlKind::Label, "Sequential frames threshold:", Rect{34, 56, 200, 18}),
        Row(kFramesThreshold, ControlKind::Edit, {}, Rect{240, 54, 90, 22}),
        Row(kRepeatLabel, ControlKind::Label, "Repeat interval (seconds):", Rect{34, 84, 200, 18}),
        Row(kRepeatInterval, ControlKind::Edit, {}, Rect{240, 82, 90, 22}),
        Row(kNewObjectBeforeRepeat, ControlKind::CheckBox, "Must see another object before allowing a repeat",
            Rect{34, 114, 420, 20}),
        Row(kDirectSound, ControlKind::CheckBox, "Use DirectSound to play sounds", Rect{16, 160, 440, 20}),
        Row(kInterrupt, ControlKind::CheckBox, "Interrupt current object's sound to play a new one",
            Rect{16, 186, 440, 20}),
        voice,
    };
  }();
  return table;
}

}  // namespace

CSoundPrefsPpg::CSoundPrefsPpg(VoiceSource voices) : CPropertyPage(kTemplate, "Sound"), m_voices(std::move(voices)) {
  // Without a source from the caller, the voices come from EnumerateVoices; m_voices can then be
  // called without a null check.
  if (!m_voices) m_voices = [](std::vector<std::string>& names) { EnumerateVoices(names); };
}

void CSoundPrefsPpg::RegisterSettings(CSettingsRegistry& registry) {
  registry.RegisterInt(&m_values.speakObject, "RecognitionSpeakObject", 1);
  registry.RegisterInt(&m_values.framesThreshold, "RecognitionSequentialFramesThreshold", 1);
  registry.RegisterInt(&m_values.repeatInterval, "RecognitionRepeatInterval", 10);
  // The same range as DoDataExchange applies to typed values, so a peer cannot set what the page
  // would refuse. Change both together.
  registry.LimitReceived(&m_values.framesThreshold, 0, kLargest);
  registry.LimitReceived(&m_values.repeatInterval, 0, kLargest);
  registry.RegisterInt(&m_values.newObjectBeforeRepeat, "RecognitionNewObjectBeforeRepeat", 0);
  registry.RegisterInt(&m_values.directSound, "SoundDirectSound", 1);
  registry.RegisterInt(&m_values.interrupt, "SoundInterrupt", 1);
  registry.RegisterString(&m_values.voice, "SoundTTSVoice");
}

void CSoundPrefsPpg::SetRemote(bool remote) {
  m_bRemote = remote;
  // Names gathered earlier may belong to the other mode, so they are dropped and not offered at
  // the next opening.
  m_voiceNames.clear();
}

DialogTable CSoundPrefsPpg::Table() const { return Layout(); }
Rect CSoundPrefsPpg::PageSize() const { return Rect{0, 0, 480, 330}; }

void CSoundPrefsPpg::OnInitDialog() {
  m_work = m_values;
  CPropertyPage::OnInitDialog();
  // In remote mode the voices installed on this PC are not looked up.
  if (!m_bRemote) m_voices(m_voiceNames);
  FillVoiceCombo(m_voiceNames, Controls(), kVoice, m_work.voice);
  UpdateEnables();
}

void CSoundPrefsPpg::DoDataExchange(CDataExchange& dx) {
  dx.Check(kSpeakObject, m_work.speakObject);
  dx.Text(kFramesThreshold, m_work.framesThreshold);
  // Checks the value the line above has just exchanged, so each check stays directly behind its
  // own field.
  dx.MinMaxInt(kFramesThreshold, m_work.framesThreshold, 0, kLargest);
  dx.Text(kRepeatInterval, m_work.repeatInterval);
  dx.MinMaxInt(kRepeatInterval, m_work.repeatInterval, 0, kLargest);
  dx.Check(kNewObjectBeforeRepeat, m_work.newObjectBeforeRepeat);
  dx.Check(kDirectSound, m_work.directSound);
  dx.Check(kInterrupt, m_work.interrupt);
  // Only read, never set from here: the list is filled and its entry chosen by FillVoiceCombo,
  // after the base class's part of OnInitDialog.
  if (dx.Saving()) dx.ListIndex(kVoice, m_voiceIndex);
}

void CSoundPrefsPpg::OnCommand(int id) {
  if (id == kSpeakObject) UpdateEnables();
}

void CSoundPrefsPpg::UpdateEnables() {
  // The interrupt box depends on "Speak Object" too, although it sits below that group on the
  // page. DirectSound and the voice stay usable either way.
  EnableControls({kFramesLabel, kRepeatLabel, kFramesThreshold, kRepeatInterval, kNewObjectBeforeRepeat, kInterrupt},
                 Controls().GetCheck(kSpeakObject));
}

void CSoundPrefsPpg::OnOK() {
  // The first entry ("System default") or none: the system's default voice.
  if (m_voiceIndex < 1 || m_voiceIndex >= static_cast<int>(m_voiceNames.size())) {
    m_work.voice.clear();
  } else {
    m_work.voice = m_voiceNames[static_cast<std::size_t>(m_voiceIndex)];
  }
  // Comes last, so that the voice just worked out is committed with the other fields.
  m_values = m_work;
}

}  // namespace orvo::app
