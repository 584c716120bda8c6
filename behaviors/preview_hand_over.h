#pragma once
// Hands a recording's preview frames from the capture library's streaming thread to the GUI
// thread: each offered frame is copied into a WM_VIDEO_PREVIEW message that owns it, with at
// most one such message pending; frames offered meanwhile are skipped. The GUI thread's handler
// shows the frame while showing is switched on.

#include <atomic>
#include <functional>

#include "app/images/dib24_bitmap.h"
#include "capture/video_capture.h"
#include "platform/gui_dispatcher.h"

namespace orvo::behaviors {

class CPreviewHandOver {
 public:
  using Show = std::function<void(app::CDib24Bitmap frame)>;
  // Registers the WM_VIDEO_PREVIEW handler (GUI thread).
  CPreviewHandOver(platform::GuiDispatcher& dispatcher, Show show);
  ~CPreviewHandOver();
  CPreviewHandOver(const CPreviewHandOver&) = delete;
  CPreviewHandOver& operator=(const CPreviewHandOver&) = delete;

  // The library's preview for this hand-over.
  CapturePreview Preview() { return {&CPreviewHandOver::Callback, this}; }
  // Any thread: true when the frame was posted.
  bool Offer(const CapturePreviewFrame& frame);
  void SetShowing(bool showing) { m_bShowing.store(showing); }

 private:
  static void Callback(void* user, const CapturePreviewFrame* frame);
  void OnPreview(platform::GuiMessage& message);

  platform::GuiDispatcher& m_dispatcher;
  Show m_show;
  std::atomic<bool> m_bPending{false};
  std::atomic<bool> m_bShowing{false};
};

}  // namespace orvo::behaviors
