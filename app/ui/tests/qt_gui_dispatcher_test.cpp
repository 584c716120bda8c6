/*
 * Exercises a dispatcher that carries messages from worker threads to handlers on the GUI thread,
 * which here is the test's own thread. Post returns without waiting for the handler, while Send
 * from a worker blocks until the handler has answered, its stop token is triggered or the
 * dispatcher is closed. A worker's send therefore ends only when the test thread pumps, stops or
 * closes. While pumping, keys and mouse events for ordinary windows are thrown away, but a modal
 * dialog opened by a handler still gets its own.
 */
#include "app/ui/qt_gui_dispatcher.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace orvo::app::ui {
namespace {

using platform::GuiMessage;
using platform::MessageKind;

// Counts the keyboard and mouse input it receives.
class InputCounter final : public QWidget {
 public:
  int input = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override { ++input; }
  void mousePressEvent(QMouseEvent*) override { ++input; }
};

TEST(QtGuiDispatcherTest, PostedAndSentMessagesReachTheirHandlersOnTheGuiThread) {
  QtGuiDispatcher dispatcher;
  std::vector<std::string> handled;
  dispatcher.SetHandler(MessageKind::WM_LOG_LINE, [&](GuiMessage& message) -> std::intptr_t {
    EXPECT_TRUE(dispatcher.IsGuiThread());
    handled.push_back(message.text);
    return static_cast<std::intptr_t>(message.text.size());
  });
  std::thread poster([&] {
    EXPECT_FALSE(dispatcher.IsGuiThread());
    EXPECT_TRUE(dispatcher.Post(GuiMessage(MessageKind::WM_LOG_LINE, "posted")));
  });
  // Joined before any pump, which shows that Post does not wait for its handler. It also puts
  // "posted" ahead of "sent!", the order checked below.
  poster.join();
  auto sent = std::async(std::launch::async, [&] {
    return dispatcher.Send(GuiMessage(MessageKind::WM_LOG_LINE, "sent!"));
  });
  // The sender waits for this thread, so it has to keep pumping; calling get() at once would block
  // both threads for good.
  while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    dispatcher.PumpMessages();
  }
  // Send passes on the handler's answer, here the length of "sent!".
  EXPECT_EQ(sent.get(), 5);
  EXPECT_EQ(handled, (std::vector<std::string>{"posted", "sent!"}));
  // On the GUI thread a send runs at once; a kind without a handler answers 0.
  EXPECT_EQ(dispatcher.Send(GuiMessage(MessageKind::WM_LOG_LINE, "abc")), 3);
  EXPECT_EQ(dispatcher.Send(GuiMessage(MessageKind::WM_API_LINE, "x")), 0);
}

TEST(QtGuiDispatcherTest, StoppedSenderWithdrawsItsMessageAndClosingReleasesSenders) {
  QtGuiDispatcher dispatcher;
  int handled = 0;
  dispatcher.SetHandler(MessageKind::WM_API_LINE, [&](GuiMessage&) -> std::intptr_t { return ++handled; });
  std::stop_source stop;
  auto sent = std::async(std::launch::async, [&] {
    return dispatcher.Send(GuiMessage(MessageKind::WM_API_LINE), stop.get_token());
  });
  // The worker may or may not have reached Send by now. Either way the result is nullopt, since
  // nothing is pumped until the send has ended.
  stop.request_stop();
  EXPECT_EQ(sent.get(), std::nullopt);
  dispatcher.PumpMessages();
  EXPECT_EQ(handled, 0);  // withdrawn before the GUI thread got to it

  auto waiting = std::async(std::launch::async, [&] { return dispatcher.Send(GuiMessage(MessageKind::WM_API_LINE)); });
  // This sender has no stop token, so closing is what releases it, whether it is already waiting
  // or calls Send only afterwards.
  dispatcher.Close();
  EXPECT_EQ(waiting.get(), std::nullopt);
  EXPECT_FALSE(dispatcher.Post(GuiMessage(MessageKind::WM_API_LINE)));
  dispatcher.PumpMessages();
  EXPECT_EQ(handled, 0);
}

TEST(QtGuiDispatcherTest, PumpingDropsKeyboardAndMouseInput) {
  QtGuiDispatcher dispatcher;
  InputCounter widget;
  int handled = 0;
  dispatcher.SetHandler(MessageKind::WM_API_EVENTS, [&](GuiMessage&) -> std::intptr_t { return ++handled; });
  // Posted rather than sent, so that both input events lie in the queue when the pump starts.
  QApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
  QApplication::postEvent(&widget, new QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1),
                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  dispatcher.Post(GuiMessage(MessageKind::WM_API_EVENTS));
  // The count covers the dispatcher's messages only: two input events and one message give 1.
  EXPECT_EQ(dispatcher.PumpMessages(), 1u);
  EXPECT_EQ(handled, 1);
  // An ordinary pass of the event loop would now deliver any input that the pump had merely held
  // back.
  QApplication::processEvents();
  EXPECT_EQ(widget.input, 0);  // dropped, not deferred

  QApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
  QApplication::processEvents();  // outside a pump input is delivered
  EXPECT_EQ(widget.input, 1);
}

// A message handled in the pump may show a modal dialog (an error box, the save question); the
// user must be able to answer it, by key or by mouse, while the window behind it stays deaf.
TEST(QtGuiDispatcherTest, ModalDialogOpenedInThePumpGetsItsInput) {
  // One way of answering the dialog, with the value that exec() must then return.
  struct Case {
    const char* what;
    std::function<void(QDialog&, QPushButton&)> answer;
    int result;
  };
  const Case cases[] = {
      {"Escape key", [](QDialog& dialog, QPushButton&) {
         // QDialog answers Escape with reject(). sendEvent delivers at once and does not take
         // ownership, so the event can live on the stack.
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&dialog, &escape);
       }, QDialog::Rejected},
      {"mouse click on OK", [](QDialog&, QPushButton& ok) {
         const QPointF at(ok.width() / 2.0, ok.height() / 2.0);
         const QPointF global = ok.mapToGlobal(at);
         QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
         // A button emits clicked on the release, and only if it was pressed before, so both
         // events are needed.
         QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
         QApplication::sendEvent(&ok, &press);
         QApplication::sendEvent(&ok, &release);
       }, QDialog::Accepted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QtGuiDispatcher dispatcher;
    InputCounter window;
    window.show();
    // Differs from Rejected (0), Accepted (1) and the forced 99, so a handler that did not run is
    // noticed.
    int result = -1;
    int windowInputDuringDialog = -1;
    bool answered = true;
    dispatcher.SetHandler(MessageKind::WM_API_EVENTS, [&](GuiMessage&) -> std::intptr_t {
      QDialog dialog;
      QPushButton ok("OK", &dialog);
      ok.setGeometry(10, 10, 80, 30);
      QObject::connect(&ok, &QPushButton::clicked, &dialog, &QDialog::accept);
      // exec() blocks, so the input is scheduled before it: the timer fires once the dialog's own
      // event loop runs, nested inside PumpMessages.
      QTimer::singleShot(0, &dialog, [&] {
        // Input meant for the window behind stays dropped.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(&window, &key);
        windowInputDuringDialog = window.input;
        c.answer(dialog, ok);
        if (dialog.isVisible()) {  // the input was dropped: close it so the test ends
          answered = false;
          // Without this exec() would not return and the pump would hang; 99 tells the forced
          // close from a real answer.
          dialog.done(99);
        }
      });
      result = dialog.exec();
      return 0;
    });
    dispatcher.Post(GuiMessage(MessageKind::WM_API_EVENTS));
    EXPECT_EQ(dispatcher.PumpMessages(), 1u);
    EXPECT_TRUE(answered) << "the dialog did not get its input";
    EXPECT_EQ(result, answered ? c.result : 99);
    EXPECT_EQ(windowInputDuringDialog, 0);
  }
}

}  // namespace
}  // namespace orvo::app::ui
