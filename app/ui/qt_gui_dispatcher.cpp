#include "app/ui/qt_gui_dispatcher.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <functional>

namespace orvo::app::ui {
namespace {

const QEvent::Type kGuiMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Drops keyboard and mouse input while it is installed on the application: the windows that
// were there when the wait began must not act while it lasts. A modal dialog or popup opened
// since (a message box shown by a message handled in the wait) gets its input: Qt's own
// modality then keeps the input from every other window, and without it the dialog could
// never be answered.
class InputDropper final : public QObject {
 public:
  InputDropper()
      : m_modalAtStart(QApplication::activeModalWidget()), m_popupAtStart(QApplication::activePopupWidget()) {}

  bool eventFilter(QObject* target, QEvent* event) override {
    if (!IsInput(event)) return false;
    return !ForNewWindow(QApplication::activeModalWidget(), m_modalAtStart, target) &&
           !ForNewWindow(QApplication::activePopupWidget(), m_popupAtStart, target);
  }

 private:
  // True when `window` opened since the wait began and `target` is part of it.
  static bool ForNewWindow(const QWidget* window, const QWidget* atStart, const QObject* target) {
    if (window == nullptr || window == atStart) return false;
    if (const auto* widget = qobject_cast<const QWidget*>(target)) return widget->window() == window;
    if (const auto* handle = qobject_cast<const QWindow*>(target)) return handle == window->windowHandle();
    return false;
  }

  static bool IsInput(const QEvent* event) {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
        return true;
      default:
        return false;
    }
  }

  const QWidget* m_modalAtStart;
  const QWidget* m_popupAtStart;
};

}  // namespace

// What a sender waits for; guarded by Shared::lock.
struct Reply {
  bool started = false;
  bool done = false;
  bool withdrawn = false;
  std::intptr_t result = 0;
};

struct QtGuiDispatcher::Shared {
  std::mutex lock;
  std::condition_variable_any replied;
  bool closed = false;
};

class QtGuiDispatcher::Event final : public QEvent {
 public:
  Event(platform::GuiMessage message, std::shared_ptr<Shared> shared, std::shared_ptr<Reply> reply)
      : QEvent(kGuiMessageEvent),
        m_message(std::move(message)),
        m_shared(std::move(shared)),
        m_reply(std::move(reply)) {}

  // An event freed unhandled (the dispatcher closed) releases its sender.
  ~Event() override {
    if (!m_reply) return;
    {
      std::lock_guard lock(m_shared->lock);
      if (m_reply->done) return;
      m_reply->withdrawn = true;
    }
    m_shared->replied.notify_all();
  }

  // True when the message still wants handling; marks a sent one as started.
  bool Start() {
    if (!m_reply) return true;
    std::lock_guard lock(m_shared->lock);
    if (m_reply->withdrawn) return false;
    m_reply->started = true;
    return true;
  }

  void Finish(std::intptr_t result) {
    if (!m_reply) return;
    {
      std::lock_guard lock(m_shared->lock);
      m_reply->result = result;
      m_reply->done = true;
    }
    m_shared->replied.notify_all();
  }

  platform::GuiMessage& Message() { return m_message; }

 private:
  platform::GuiMessage m_message;
  std::shared_ptr<Shared> m_shared;
  std::shared_ptr<Reply> m_reply;
};

class QtGuiDispatcher::Receiver final : public QObject {
 public:
  using Run = std::function<std::intptr_t(platform::GuiMessage&)>;
  explicit Receiver(Run run) : m_run(std::move(run)) {}

  bool event(QEvent* event) override {
    if (event->type() != kGuiMessageEvent) return QObject::event(event);
    auto* message = static_cast<QtGuiDispatcher::Event*>(event);
    if (message->Start()) message->Finish(m_run(message->Message()));
    return true;
  }

 private:
  Run m_run;
};

QtGuiDispatcher::QtGuiDispatcher()
    : m_shared(std::make_shared<Shared>()),
      m_receiver(std::make_unique<Receiver>([this](platform::GuiMessage& message) {
        ++m_handled;
        return Dispatch(message);
      })) {}

QtGuiDispatcher::~QtGuiDispatcher() {
  Close();
  m_receiver.reset();  // Qt frees the events still queued for it
}

bool QtGuiDispatcher::IsGuiThread() const { return QThread::currentThread() == m_receiver->thread(); }

// Post and Send check "closed" and post in one hold of the lock: Close takes the same lock, so
// no thread posts to the receiver once the dispatcher has started to go. (A posted event is
// freed by Qt only after the lock is released: with the receiver, or once handled.)
bool QtGuiDispatcher::Post(platform::GuiMessage message) {
  std::lock_guard lock(m_shared->lock);
  if (m_shared->closed) return false;
  QCoreApplication::postEvent(m_receiver.get(), new Event(std::move(message), m_shared, nullptr));
  return true;
}

std::optional<std::intptr_t> QtGuiDispatcher::Send(platform::GuiMessage message, std::stop_token stop) {
  if (IsGuiThread()) {
    ++m_handled;
    return Dispatch(message);
  }
  auto reply = std::make_shared<Reply>();
  std::unique_lock lock(m_shared->lock);
  if (m_shared->closed) return std::nullopt;
  QCoreApplication::postEvent(m_receiver.get(), new Event(std::move(message), m_shared, reply));
  m_shared->replied.wait(lock, stop, [&] { return reply->done || reply->withdrawn || m_shared->closed; });
  if (reply->done) return reply->result;
  // Stopped or closed: a message still queued is withdrawn; one being handled runs on alone.
  if (!reply->started) reply->withdrawn = true;
  return std::nullopt;
}

std::size_t QtGuiDispatcher::PumpMessages() {
  const std::size_t before = m_handled;
  InputDropper dropper;
  QCoreApplication::instance()->installEventFilter(&dropper);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(m_receiver.get(), kGuiMessageEvent);
  QCoreApplication::instance()->removeEventFilter(&dropper);
  return m_handled - before;
}

void QtGuiDispatcher::Close() {
  {
    std::lock_guard lock(m_shared->lock);
    m_shared->closed = true;
  }
  m_shared->replied.notify_all();
}

}  // namespace orvo::app::ui
