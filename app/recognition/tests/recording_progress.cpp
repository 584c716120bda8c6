/*
 * Windows write what they are told into a record shared with the factory, so a test can read it
 * after the window is destroyed.
 */
#include "app/recognition/tests/recording_progress.h"

namespace orvo::app::testing {
namespace {

class RecordingWindow final : public ProgressWindow {
 public:
  RecordingWindow(std::shared_ptr<ProgressRecord> record, std::function<void()>& onPump)
      : m_record(std::move(record)), m_onPump(onPump) {}
  ~RecordingWindow() override { m_record->destroyed = true; }
  void SetRange(int total) override { m_record->ranges.push_back(total); }
  void SetPosition(int done) override { m_record->positions.push_back(done); }
  void SetText(std::string_view text) override { m_record->texts.emplace_back(text); }
  void Pump() override {
    ++m_record->pumps;
    if (m_onPump) m_onPump();
  }
  // Set by the test through the shared record, for instance from within onPump.
  bool CancelRequested() const override { return m_record->cancel; }

 private:
  std::shared_ptr<ProgressRecord> m_record;
  // Refers to the factory's own member, so a callback assigned after Open still runs; the factory
  // must outlive its windows.
  std::function<void()>& m_onPump;
};

}  // namespace

std::unique_ptr<ProgressWindow> RecordingProgressWindows::Open(ProgressKind kind) {
  auto record = std::make_shared<ProgressRecord>();
  record->kind = kind;
  // Stored without a SetText call, so texts.back() is valid from the start.
  record->texts.push_back(kind == ProgressKind::Training ? kTrainingText : kLoadingModelText);
  windows.push_back(record);
  return std::make_unique<RecordingWindow>(record, onPump);
}

}  // namespace orvo::app::testing
