/*
 * Carries reports from the listener's threads to the GUI thread and routes them there. The
 * callbacks set in StartSpeechRecognition call Post, which tags each event with m_generation; the
 * dispatcher later hands it to OnSpeechEvent, which drops it unless that number is still current.
 * From a count of 0, the first start reaches 1 in its own stop and 2 for its events; the next stop
 * makes it 3, so late events tagged 2 are ignored.
 */
#include "behaviors/sound/speech_recognition.h"

#include "app/app_log.h"
#include "platform/number_text.h"

namespace orvo::behaviors {
namespace {

using platform::GuiMessage;
using platform::MessageKind;

enum EventKind { kHeard, kLevel, kFailed };

struct SpeechEventPayload final : platform::MessagePayload {
  unsigned generation = 0;
  int kind = kHeard;
  std::string text;
  int level = 0;
};

// A shared default object that takes the place of a null remote, so the calls below need no null
// test.
RunEngineRemote& NoRemote() {
  static RunEngineRemote none;
  return none;
}

}  // namespace

CSpeechRecognition::CSpeechRecognition(SpeechRecognitionEnvironment environment) : m_env(std::move(environment)) {
  if (m_env.remote == nullptr) m_env.remote = &NoRemote();
  m_env.dispatcher.SetHandler(MessageKind::WM_SPEECH_EVENT, [this](GuiMessage& message) -> std::intptr_t {
    OnSpeechEvent(message);
    return 0;
  });
}

CSpeechRecognition::~CSpeechRecognition() {
  StopSpeechRecognition();
  // The handler captures this, so it is removed before the object goes; the stop above has already
  // ended the threads that post.
  m_env.dispatcher.SetHandler(MessageKind::WM_SPEECH_EVENT, {});
}

void CSpeechRecognition::Post(int kind, std::string text, int level) {
  GuiMessage message(MessageKind::WM_SPEECH_EVENT);
  auto payload = std::make_unique<SpeechEventPayload>();
  payload->generation = m_generation;  // written before the threads start, read-only meanwhile
  payload->kind = kind;
  payload->text = std::move(text);
  payload->level = level;
  message.payload = std::move(payload);
  m_env.dispatcher.Post(std::move(message));
}

bool CSpeechRecognition::StartSpeechRecognition(bool showResults, bool wantSoundLevel, std::string* why) {
  StopSpeechRecognition();
  ++m_generation;
  SpeechListenerEnvironment listener = m_env.listener;
  listener.hypothesis = [this](const std::string& text) { Post(kHeard, text, 0); };
  listener.level = [this](int level) { Post(kLevel, {}, level); };
  listener.failed = [this](const std::string& text) { Post(kFailed, text, 0); };
  m_listener = std::make_unique<CSpeechListener>(std::move(listener));
  std::string error;
  if (!m_listener->Start(wantSoundLevel, &error)) {
    m_listener.reset();
    app::LogPrintf("Speech recognition could not start: %s", error.c_str());
    if (why != nullptr) *why = error;
    return false;
  }
  if (showResults && m_results != nullptr && !m_env.remote->ApiClientLoggedIn()) m_results->ClearAndShow();
  return true;
}

void CSpeechRecognition::StopSpeechRecognition() {
  if (m_listener) {
    // Joins the listener's threads, so none of them reads m_generation in Post while it is
    // incremented below.
    m_listener->Stop();
    m_listener.reset();
  }
  ++m_generation;  // what is still queued belongs to no listening
  if (m_results != nullptr) m_results->Hide();
}

void CSpeechRecognition::OnSpeechEvent(GuiMessage& message) {
  const auto* event = message.PayloadAs<SpeechEventPayload>();
  if (event == nullptr || !Listening() || event->generation != m_generation) return;
  RunEngineRemote& remote = *m_env.remote;
  switch (event->kind) {
    case kHeard:
      if (m_results != nullptr) m_results->AppendLine(event->text);
      // At most one receiver gets the text: a connected robot comes first, then the running
      // engine, then a client that asked. With a robot connected but no sendSpeechToRobot, the
      // text goes no further than the results window.
      if (remote.ConnectedToRobot()) {
        if (m_env.sendSpeechToRobot) m_env.sendSpeechToRobot(event->text);
      } else if (m_env.running && m_env.running()) {
        if (m_env.speechRecognized) m_env.speechRecognized(event->text);
      } else if (remote.ApiClientLoggedIn() && m_env.apiSensesSpeech && m_env.apiSensesSpeech()) {
        remote.SendApiEvent("speech " + event->text);
      }
      break;
    case kLevel:
      if (m_env.running && m_env.running()) {
        if (m_env.soundLevel) m_env.soundLevel(event->level);
      } else if (remote.ApiClientLoggedIn() && m_env.apiSensesSoundLevel && m_env.apiSensesSoundLevel() &&
                 event->level != m_lastReportedSoundLevel) {
        remote.SendApiEvent(platform::FormatC(40, "sound level %d", event->level));
        m_lastReportedSoundLevel = event->level;
      }
      break;
    case kFailed:
      app::LogPrintf("Speech recognition stopped: %s", event->text.c_str());
      break;
    default:
      break;
  }
}

}  // namespace orvo::behaviors
