/*
 * Lets the errand's thread play sounds and put up message boxes without touching the GUI itself. A
 * message is packed with its caption and posted to the dispatcher, whose handler, installed by
 * Attach, unpacks it and opens the box. The dispatcher pointer is shared by both threads and is
 * used only under the mutex.
 */
#include "program/assembly/program_errand_host.h"

#include <cstdio>

namespace orvo::app {
namespace {

using platform::GuiMessage;
using platform::MessageKind;

struct CaptionPayload final : platform::MessagePayload {
  std::string caption;
};

}  // namespace

CProgramErrandHost::CProgramErrandHost(platform::PcmOutputFactory output)
    : m_beeps(output), m_sounds(behaviors::SoundActionEnvironment{
          .programFolder = {}, .directSound = nullptr, .output = output, .apiEvent = nullptr, .pollWait = nullptr}) {}

CProgramErrandHost::~CProgramErrandHost() { Attach(nullptr, nullptr); }

void CProgramErrandHost::PlaySound(const std::string& file, bool wait) {
  m_sounds.Play(file, "", "");
  if (wait) m_sounds.WaitUntilFinished();
}

void CProgramErrandHost::Attach(platform::GuiDispatcher* dispatcher, Prompts* prompts) {
  std::lock_guard lock(m_lock);
  // The previous handler holds the earlier prompts pointer, so it is removed before anything else,
  // when attaching again as well as when detaching.
  if (m_dispatcher != nullptr) m_dispatcher->SetHandler(MessageKind::WM_ERRAND_MESSAGE, {});
  // Both arguments are needed: a single null one detaches too.
  m_dispatcher = dispatcher != nullptr && prompts != nullptr ? dispatcher : nullptr;
  if (m_dispatcher == nullptr) return;
  m_dispatcher->SetHandler(MessageKind::WM_ERRAND_MESSAGE, [prompts](GuiMessage& message) -> std::intptr_t {
    MessageBoxRequest request;
    request.text = message.text;
    if (const auto* payload = message.PayloadAs<CaptionPayload>()) request.caption = payload->caption;
    prompts->MessageBox(request);
    return 0;
  });
}

void CProgramErrandHost::ShowMessage(const std::string& text, const std::string& caption) {
  {
    // Held until Post returns, so that Attach cannot detach the dispatcher between the check and
    // the post. A post that fails falls through to stderr.
    std::lock_guard lock(m_lock);
    if (m_dispatcher != nullptr) {
      GuiMessage message(MessageKind::WM_ERRAND_MESSAGE, text);
      auto payload = std::make_unique<CaptionPayload>();
      payload->caption = caption;
      message.payload = std::move(payload);
      if (m_dispatcher->Post(std::move(message))) return;
    }
  }
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace orvo::app
