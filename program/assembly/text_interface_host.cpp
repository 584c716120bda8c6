/*
 * Hands each request of the text command interface on to the program part that does the work, all
 * of them reached through m_parts. The motion action, the robot and the indicators are pointers
 * that may be null, so the methods test them first and answer with 0, false or a zero pose
 * instead. The engine, vision and sound parts are references and are used without a test.
 */
#include "program/assembly/text_interface_host.h"

#include "remote/local_sound_file.h"
#include "robot/robot.h"

namespace orvo::app {

void CTextInterfaceHost::StopMotionAndBehaviors() {
  m_parts.engine.StopBehaviors();
  if (m_parts.motion != nullptr) m_parts.motion->Stop();
}

int CTextInterfaceHost::StartMotion(const behaviors::CBehavior& record) {
  if (m_parts.motion == nullptr) return 0;
  return m_parts.motion->StartBehaviorMotion(record, m_parts.frames.FrameWidth(), m_parts.frames.FrameHeight());
}

void CTextInterfaceHost::PlaySound(const behaviors::CBehavior& record) {
  m_parts.sound.Action().PlayBehaviorSound(record);
}

void CTextInterfaceHost::SetRecognitionRequired(bool required) {
  m_parts.vision.SetRecognitionRequired(required);
  if (m_parts.indicators != nullptr) m_parts.indicators->SetRecognitionRequired(required);
}

std::vector<std::string> CTextInterfaceHost::ObjectNames() const {
  std::vector<std::string> names;
  const CObjectLibrary& library = m_parts.vision.Library();
  for (int index = 0; index < library.Count(); ++index) {
    // An index without an entry is skipped, so the list can be shorter than Count() and a position
    // in it need not be the library's index.
    if (const CObjectLibraryEntry* entry = library.GetEntry(index)) names.push_back(entry->m_name);
  }
  return names;
}

bool CTextInterfaceHost::ReadAnalogInput(int board, int channel, std::uint16_t& value) {
  return m_parts.robot != nullptr && m_parts.robot->ReadAnalogInput(board, channel, &value);
}

bool CTextInterfaceHost::ReadDigitalInputs(std::uint16_t& bits) {
  return m_parts.robot != nullptr && m_parts.robot->ReadDigitalInputs(&bits);
}

bool CTextInterfaceHost::WriteDigitalOutputs(std::uint16_t bits) {
  return m_parts.robot != nullptr && m_parts.robot->WriteDigitalOutputs(bits);
}

void CTextInterfaceHost::RobotPose(double& x, double& y, double& heading) {
  // Zeroed before the null test, so a caller without a robot still gets defined numbers.
  x = y = heading = 0.0;
  if (m_parts.robot == nullptr) return;
  if (m_parts.indicators != nullptr) m_parts.indicators->UpdateRobotPosition();
  m_parts.robot->GetPose(&x, &y, &heading);
}

std::string CTextInterfaceHost::StartSpeechRecognition(bool dictation, bool soundLevels) {
  std::string why;
  // Only the text goes back to the caller; it stays empty unless the call writes a reason.
  m_parts.sound.Speech().StartSpeechRecognition(dictation, soundLevels, &why);
  return why;
}

bool CTextInterfaceHost::PlayableFile(const std::string& name) const {
  return remote::ClassifyLocalSoundName(name, m_parts.programFolder) != remote::LocalSoundName::kRefused;
}

}  // namespace orvo::app
