/*
 * Carries preview frames across threads with one atomic flag as the gate. Offer raises the flag,
 * copies the frame and posts it; OnPreview lowers it on the GUI thread and moves the bitmap on to
 * the show function.
 */
#include "behaviors/preview_hand_over.h"

#include <algorithm>
#include <cstring>

#include "app/camera/camera_vision.h"

namespace orvo::behaviors {

using platform::GuiMessage;
using platform::MessageKind;

CPreviewHandOver::CPreviewHandOver(platform::GuiDispatcher& dispatcher, Show show)
    : m_dispatcher(dispatcher), m_show(std::move(show)) {
  m_dispatcher.SetHandler(MessageKind::WM_VIDEO_PREVIEW, [this](GuiMessage& message) {
    OnPreview(message);
    return std::intptr_t{0};
  });
}

CPreviewHandOver::~CPreviewHandOver() { m_dispatcher.SetHandler(MessageKind::WM_VIDEO_PREVIEW, {}); }

void CPreviewHandOver::Callback(void* user, const CapturePreviewFrame* frame) {
  if (frame != nullptr) static_cast<CPreviewHandOver*>(user)->Offer(*frame);
}

bool CPreviewHandOver::Offer(const CapturePreviewFrame& frame) {
  if (frame.bits == nullptr || frame.width <= 0 || frame.height <= 0 || frame.stride <= 0) return false;
  // Test and set in one step, so two threads offering at once cannot both get past.
  if (m_bPending.exchange(true)) return false;  // the last one is not drawn yet
  auto payload = std::make_unique<app::FramePayload>();
  app::CDib24Bitmap& copy = payload->frame;
  copy.Create(frame.width, frame.height);
  // Source and copy may pad their rows differently; the smaller length keeps memcpy inside both. A
  // stride of 1000 against rows of 1200 copies 1000 bytes.
  const std::size_t row =
      std::min<std::size_t>(static_cast<std::size_t>(frame.stride), static_cast<std::size_t>(copy.RowBytes()));
  for (int y = 0; y < frame.height; ++y) {
    std::memcpy(copy.Bits() + static_cast<std::size_t>(y) * copy.RowBytes(),
                frame.bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.stride), row);
  }
  GuiMessage message(MessageKind::WM_VIDEO_PREVIEW);
  message.payload = std::move(payload);
  if (m_dispatcher.Post(std::move(message))) return true;
  // No OnPreview will follow a failed post, so the flag is lowered here; otherwise every later
  // frame would be refused.
  m_bPending.store(false);
  return false;
}

void CPreviewHandOver::OnPreview(GuiMessage& message) {
  // Lowered before the checks, so a frame that is not shown still lets the next one in.
  m_bPending.store(false);
  auto* payload = message.PayloadAs<app::FramePayload>();
  if (payload == nullptr || !m_bShowing.load() || !m_show) return;
  m_show(std::move(payload->frame));
}

}  // namespace orvo::behaviors
