/*
 * Writes the calls made on the fakes into their journal and wires the fakes into one
 * MainWindowParts. A method here first appends a "part.Method argument" line to the vector its
 * object refers to, and then, where the interface wants an answer, returns it. Two of the settings
 * pages also hand addresses of their own fields to the registry. FakeParts::All() passes out
 * pointers to the members, so a call the dialog makes through an interface ends in these bodies.
 */
#include "app/main_window/tests/fake_parts.h"

namespace orvo::app::testing {

// The registry is left untouched, so the keys of these pages stay unregistered; the name in front
// tells apart the pages that share this class.
void FakePage::RegisterSettings(CSettingsRegistry&) { m_journal.push_back(m_name + ".RegisterSettings"); }

void FakeRemoteControlPage::RegisterSettings(CSettingsRegistry& registry) {
  m_journal.push_back("remoteControl.RegisterSettings");
  // The registry receives the address of rcType, so a loaded value lands in the field that
  // RCType() returns: with RCType=2 in the settings file the dialog reports 2.
  registry.RegisterInt(&rcType, "RCType", 0);
}

void FakeLogPage::RegisterSettings(CSettingsRegistry& registry) {
  m_journal.push_back("log.RegisterSettings");
  registry.RegisterInt(&enableLogging, "EnableLogging", 1);
  registry.RegisterInt(&showLogWindow, "ShowLogWindow", 1);
}

bool FakeVision::ReadLibraryIndex(const std::string& indexFile) {
  m_journal.push_back("vision.ReadLibraryIndex " + indexFile);
  return indexReadable;
}

bool FakeVision::MoveLibraryIndexFrom(const std::string& settingsFile) {
  m_journal.push_back("vision.MoveLibraryIndexFrom " + settingsFile);
  return indexInSettingsFile;
}

void FakeVision::LoadEngineAndOpenCameras(bool report) {
  m_journal.push_back(std::string("vision.LoadEngineAndOpenCameras ") + (report ? "1" : "0"));
}

void FakeControlThread::Start() {
  m_journal.push_back("controlThread.Start");
  // A count rather than a flag: a second start without a join shows as 2, and a join too many as
  // -1.
  ++running;
}

void FakeControlThread::RequestQuitAndJoin() {
  m_journal.push_back("controlThread.RequestQuitAndJoin");
  --running;
}

void FakeIndicators::UpdateBatteryStatus() { m_journal.push_back("indicators.UpdateBatteryStatus"); }

bool FakeIndicators::OnArrowKey(int focusId, int key, bool pressed) {
  m_journal.push_back("indicators.OnArrowKey " + std::to_string(focusId) + " " + std::to_string(key) +
                      (pressed ? " down" : " up"));
  return takeArrowKeys;
}

void FakeIndicators::DriveButtonDown(int buttonId) {
  m_journal.push_back("indicators.DriveButtonDown " + std::to_string(buttonId));
}

void FakeIndicators::DriveButtonUp(int buttonId) {
  m_journal.push_back("indicators.DriveButtonUp " + std::to_string(buttonId));
}

void FakeBehaviors::SelectBehavior(int slot) {
  m_journal.push_back("behaviors.SelectBehavior " + std::to_string(slot));
  // SelectedBehavior() returns this field, so the next page arrow starts from the slot chosen
  // last.
  selected = slot;
}

bool FakeBehaviors::OnLButtonDown(int x, int y) {
  m_journal.push_back("behaviors.OnLButtonDown " + std::to_string(x) + "," + std::to_string(y));
  return true;
}

void FakeBehaviors::SequencingStep() { m_journal.push_back("behaviors.SequencingStep"); }

bool FakeBehaviors::QuerySaveBehaviors() {
  m_journal.push_back("behaviors.QuerySaveBehaviors");
  return saveAnswer;
}

void FakeBehaviors::OpenBehaviorFile(const std::string& path) {
  m_journal.push_back("behaviors.OpenBehaviorFile " + path);
}

void FakeRemoteControl::ConnectRemoteControl(bool report) {
  m_journal.push_back(std::string("remote.ConnectRemoteControl ") + (report ? "1" : "0"));
}

void FakeRemoteControl::SendRobotSettings(const CSettingsRegistry& robotSettings) {
  // Writes down how many entries the registry reports, not their keys or values.
  m_journal.push_back("remote.SendRobotSettings " + std::to_string(robotSettings.Size()));
}

MainWindowParts FakeParts::All() {
  MainWindowParts parts;
  // The initialisers are positional and must follow the field order of SettingsPages; swapping two
  // FakePage members could pass the compiler and show up just as a changed journal order.
  parts.pages = SettingsPages{&sight, &camera, &sound, &remotePage, &email, &motion, &avoidance, &logPage, &about};
  parts.vision = &vision;
  parts.controlThread = &controlThread;
  parts.indicators = &indicators;
  parts.behaviors = &behaviors;
  // soundOut and emailPart are the working parts; the members named sound and email are settings
  // pages and went into parts.pages above.
  parts.sound = &soundOut;
  parts.speech = &speech;
  parts.email = &emailPart;
  parts.timeTriggers = &timeTriggers;
  parts.remoteControl = &remote;
  return parts;
}

}  // namespace orvo::app::testing
