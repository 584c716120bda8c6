// The mail store's duplicate rule and list operations.

#include <gtest/gtest.h>

#include "email/mailbox.h"

namespace orvo::email {
namespace {

class TestMailbox : public CMailbox {
 public:
  CMailMessage* Store(std::initializer_list<std::pair<const char*, const char*>> headers) {
    auto message = std::make_unique<CMailMessage>();
    for (const auto& [name, value] : headers) message->SetHeader(name, value);
    StoreMessage(std::move(message));
    return m_messages.back().get();
  }
};

TEST(Mailbox, DuplicatesAreFoundByUidMessageIdOrACompleteHeaderTriple) {
  TestMailbox box;
  box.Store({{"UID", "u1"}, {"Message-ID", "<1@x>"}, {"Date", "d"}, {"Subject", "s"},
             {"From", "f"}});
  box.Store({{"UID", "u2"}, {"Date", "d2"}, {"Subject", "s2"}, {"From", "f2"}});
  struct Case {
    std::initializer_list<std::pair<const char*, const char*>> headers;
    bool duplicate;
  };
  const Case cases[] = {
      {{{"UID", "u1"}}, true},
      {{{"UID", "new"}, {"Message-ID", "<1@x>"}}, true},
      {{{"UID", "new"}, {"Date", "d2"}, {"Subject", "s2"}, {"From", "f2"}}, true},
      // The same triple with another Message-ID than the stored one's: another mail.
      {{{"UID", "new"}, {"Message-ID", "<2@x>"}, {"Date", "d"}, {"Subject", "s"}, {"From", "f"}},
       false},
      // An incomplete triple never matches, even against a stored message lacking the same.
      {{{"UID", "new"}, {"Date", "d2"}, {"Subject", "s2"}}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    CMailMessage message;
    for (const auto& [name, value] : c.headers) message.SetHeader(name, value);
    EXPECT_EQ(box.FindDuplicate(&message), c.duplicate) << message.GetHeader("Message-ID");
  }
}

TEST(Mailbox, NewestNewMessageAndRemovalKeepLentMessagesAlive) {
  TestMailbox box;
  CMailMessage* first = box.Store({{"Subject", "1"}});
  CMailMessage* second = box.Store({{"Subject", "2"}});
  EXPECT_FALSE(box.HasNewMessages());
  first->SetNew(true);
  second->SetNew(true);
  EXPECT_EQ(box.GetNewestNewMessage(), second);
  EXPECT_EQ(box.GetMessage(2), nullptr);
  EXPECT_EQ(box.GetMessage(-1), nullptr);
  EXPECT_TRUE(box.RemoveMessage(1));
  EXPECT_FALSE(box.RemoveMessage(1));
  EXPECT_EQ(box.GetMessageCount(), 1);
  EXPECT_EQ(second->GetHeader("Subject"), "2");  // still alive for whoever holds it
}

}  // namespace
}  // namespace orvo::email
