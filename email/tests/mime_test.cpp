// The MIME message model: header order and spelling, refused header injection, attachments,
// the DATA stream form, parsing, and Python's email package as the reader of what we write.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "email/data_sink.h"
#include "email/mail_message.h"
#include "email/tests/mail_servers.h"
#include "platform/tests/temp_dir.h"

namespace orvo::email {
namespace {

using platform::testing::TempDir;
using platform::testing::WriteFileText;

// With `sending` true this gives the form for the SMTP DATA stream, otherwise the plain form that
// keeps Bcc.
std::string Written(const CMimeEntity& entity, bool sending) {
  CBufferSink sink;
  entity.Write(sink, sending);
  return sink.Text();
}

TEST(MimeHeaders, NamesCompareWithoutCaseAndAreWrittenGreatestFirst) {
  EXPECT_EQ(CompareHeaderNames("subject", "SUBJECT"), 0);
  // A name that is the beginning of another sorts before it, and the empty name comes before both.
  EXPECT_EQ(CompareHeaderNames("To", "Tox"), -1);
  EXPECT_EQ(CompareHeaderNames("", "A"), -1);
  EXPECT_EQ(CompareHeaderNames("From", "Date"), 1);

  CMailMessage message;
  message.SetHeader("From", "robot@example.org");
  message.SetHeader("To", "owner@example.org");
  message.SetHeader("Subject", "Hello");
  message.SetBody("Body text");
  // The headers were set as From, To, Subject but come out in descending name order. Content-Type
  // was never set: writing supplies the default for a text body.
  EXPECT_EQ(Written(message, false),
            "To: owner@example.org\r\nSubject: Hello\r\nFrom: robot@example.org\r\n"
            "Content-Type: text/plain; charset=UTF-8\r\n\r\nBody text");

  EXPECT_EQ(message.GetHeader("subject"), "Hello");
  // A name that differs only in case replaces the value, while the spelling first used, "Subject",
  // stays in the output.
  message.SetHeader("SUBJECT", "Changed");
  EXPECT_NE(Written(message, false).find("Subject: Changed\r\n"), std::string::npos);
  EXPECT_EQ(message.GetHeader("X-None"), "");
}

TEST(MimeHeaders, ValuesWithLineBreaksOrNulAndMalformedNamesAreRefused) {
  CMailMessage message;
  message.SetHeader("Subject", "Safe");
  // A line break in a value would start a new header on the wire, so CR LF, a lone LF and a lone
  // CR are each tried. The last value needs its explicit length of 4, because a plain literal
  // would stop at the NUL.
  const std::string injected[] = {"Hi\r\nBcc: victim@example.org", "Hi\nX: y", "Hi\rX",
                                  std::string("Hi\0X", 4)};
  for (const std::string& value : injected) {
    EXPECT_FALSE(message.SetHeader("Subject", value));
    // A refused value leaves the earlier one in place; the header is neither emptied nor removed.
    EXPECT_EQ(message.GetHeader("Subject"), "Safe");
  }
  EXPECT_FALSE(message.SetHeader("Bad Name", "x"));
  EXPECT_FALSE(message.SetHeader("Bad:Name", "x"));
  EXPECT_FALSE(message.SetHeader("", "x"));
}

TEST(MimeWriting, SendingLeavesOutBccDoublesLeadingDotsAndEndsEveryLineWithCrLf) {
  CMailMessage message;
  message.SetHeader("BCC", "hidden@example.org");
  // Holds one line ending of each kind: LF, CR and CR LF, all written as CR LF. The line with a
  // single dot becomes "..", since a lone dot would end the message in SMTP. The last line,
  // "last", gets no line ending.
  message.SetBody(".first\nline\r.\r\nlast");
  EXPECT_EQ(Written(message, true),
            "Content-Type: text/plain; charset=UTF-8\r\n\r\n..first\r\nline\r\n..\r\nlast");
  EXPECT_NE(Written(message, false).find("BCC: hidden@example.org"), std::string::npos);
}

class MimeFiles : public ::testing::Test {
 protected:
  std::string MakeFile(const std::string& name, std::size_t size) {
    std::string bytes;
    // The values repeat only after 256 bytes, because 7 is odd: 3, 10, 17 and so on. A file of at
    // least that size therefore holds every byte value, NUL, CR and LF included, and equal sizes
    // give equal contents.
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((i * 7 + 3) & 0xFF);
    WriteFileText(m_dir.File(name), bytes);
    return m_dir.File(name);
  }
  TempDir m_dir;
};

TEST_F(MimeFiles, AttachmentLinesHoldEightyCharactersAndEndAsTheFileSizeSays) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> lineLengths;
  };
  // Sixty bytes fill a line of 80 characters, and a last line with the remainder always follows,
  // even when it is empty. So 120 bytes give 80, 80, 0; 61 bytes give 80 and 4, the one byte left
  // over being padded to a full group; an empty file gives one empty line.
  const Case cases[] = {{120, {80, 80, 0}}, {61, {80, 4}}, {0, {0}}};
  for (const Case& c : cases) {
    CMailMessage message;
    ASSERT_TRUE(message.AttachFile(MakeFile("f.bin", c.size), false, "application/octet-stream"));
    const std::string& body = message.GetPart(0)->GetBody();
    std::vector<std::size_t> lengths;
    for (std::size_t at = 0; at < body.size();) {
      const auto end = body.find("\r\n", at);
      // Each line, the last one included, must end in CR LF. Stopping here also keeps the
      // arithmetic below from running on npos.
      ASSERT_NE(end, std::string::npos);
      lengths.push_back(end - at);
      at = end + 2;
    }
    EXPECT_EQ(lengths, c.lineLengths) << c.size;
  }
}

TEST_F(MimeFiles, BodyBeforeAttachmentBecomesTheFirstTextPartAndNamesAreQuoted) {
  CMailMessage message;
  message.SetBody("See the photo.");
  ASSERT_TRUE(message.AttachFile(MakeFile("snap shot.jpg", 100), false, "image/jpeg"));
  EXPECT_TRUE(message.IsMultipart());
  // The text is moved, not copied: the message's own body is empty once it stands in part 0.
  EXPECT_EQ(message.GetBody(), "");
  ASSERT_EQ(message.GetPartCount(), 2);
  EXPECT_EQ(message.GetPart(0)->GetBody(), "See the photo.");
  EXPECT_EQ(message.GetPart(0)->GetHeader("Content-Type"), "text/plain; charset=UTF-8");
  EXPECT_EQ(message.GetHeader("MIME-Version"), "1.0");
  EXPECT_EQ(message.GetHeader("Content-Type"),
            "multipart/mixed; boundary=\"" + std::string(message.GetBoundary()) + "\"");
  const CMimeEntity* part = message.GetPart(1);
  EXPECT_EQ(part->GetHeader("Content-Type"), "image/jpeg; name=\"snap shot.jpg\"");
  EXPECT_EQ(part->GetHeader("Content-Disposition"), "attachment; filename=\"snap shot.jpg\"");

  CMailMessage accented;
  // Quotes and bytes outside ASCII do not fit the plain quoted form, so the name travels
  // percent-encoded as UTF-8: C3 A9 becomes %C3%A9, the space %20 and the quote %22. The argument
  // true selects inline instead of attachment. With no body set, the file is part 0.
  ASSERT_TRUE(accented.AttachFile(MakeFile("caf\xC3\xA9 \"1\".txt", 5), true, "text/plain"));
  EXPECT_EQ(accented.GetPart(0)->GetHeader("Content-Disposition"),
            "inline; filename*=UTF-8''caf%C3%A9%20%221%22.txt");
}

TEST_F(MimeFiles, PathsLoseTheirFoldersAndMissingOrCancelledFilesChangeNothing) {
  const std::string file = MakeFile("a.bin", 10);
  CMailMessage message;
  EXPECT_FALSE(message.AttachFile(m_dir.File("missing.bin"), false, "text/plain"));
  EXPECT_EQ(message.GetPartCount(), 0);
  // The cancel state lasts until ClearCancel, so it also stops an AttachFile call that begins
  // after Cancel. The file exists here, which leaves the cancel as the reason for the refusal.
  message.Cancel();
  EXPECT_FALSE(message.AttachFile(file, false, "text/plain"));
  EXPECT_EQ(message.GetPartCount(), 0);
  message.ClearCancel();
  ASSERT_TRUE(message.AttachFile(m_dir.Path() + "/./a.bin", false, "text/plain"));
  EXPECT_NE(message.GetPart(0)->GetHeader("Content-Type").find("name=\"a.bin\""),
            std::string::npos);
}

TEST_F(MimeFiles, PythonReadsWhatWeSendWithoutDefectsAndWithIdenticalAttachmentBytes) {
  const std::string photo = MakeFile("photo.jpg", 5000);
  const std::string data = MakeFile("data.bin", 120);
  CMailMessage message;
  message.SetHeader("From", "\"Robot\" <robot@example.org>");
  message.SetHeader("To", "owner@example.org");
  message.SetHeader("Subject", "Report");
  message.SetDate();
  message.SetBody("Line one\nLine two");
  ASSERT_TRUE(message.AttachFile(photo, false, "image/jpeg"));
  ASSERT_TRUE(message.AttachFile(data, false, "application/octet-stream"));
  // Python gets the text without SMTP's removal of doubled dots. That works because no line here
  // begins with a dot: the body has none, and the Base64 alphabet does not contain it.
  WriteFileText(m_dir.File("message.eml"), Written(message, true));

  const std::string report = testing::CheckMessageWithPython(m_dir.File("message.eml"));
  // Hashes the original file with a separate tool, so the comparison does not rest on the
  // library's own decoder. The output of sha256sum begins with 64 hexadecimal digits, followed by
  // the file name.
  auto sha = [&](const std::string& path) {
    const std::string out = path + ".sum";
    testing::RunCommand({"sha256sum", path}, out);
    return platform::testing::ReadFileText(out).substr(0, 64);
  };
  // Finding the text at position 0 is a test for a prefix, so the defect count has to open the
  // report.
  EXPECT_EQ(report.rfind("defects 0\n", 0), 0u) << report;
  EXPECT_NE(report.find("part image/jpeg photo.jpg " + sha(photo) + "\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("part application/octet-stream data.bin " + sha(data) + "\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("body Line one\\nLine two"), std::string::npos) << report;
}

TEST(MimeParsing, HeadersContinuationsAndColonsAreReadAsWritten) {
  CMailMessage message;
  // The empty line at the start does not end the headers, and the line without a colon does not
  // stop the parsing. A continuation loses its CR LF but keeps its tab, which gives
  // "first\tsecond".
  message.Parse("\r\nSubject:NoSpace\r\nFrom: One Space\r\nTo:\r\nX-Long: first\r\n\tsecond\r\n"
                "no colon here\r\n\r\nbody");
  EXPECT_EQ(message.GetHeader("Subject"), "NoSpace");
  EXPECT_EQ(message.GetHeader("From"), "One Space");
  EXPECT_EQ(message.GetHeader("To"), "");
  EXPECT_EQ(message.GetHeader("X-Long"), "first\tsecond");
  ASSERT_EQ(message.GetPartCount(), 1);
  // Parsing places the text of a simple message in part 0, so readers fetch it from there.
  EXPECT_EQ(message.GetPart(0)->GetBody(), "body");

  CMailMessage headersOnly;  // a header block whose last line has no CR LF keeps that line
  headersOnly.Parse("From: a@b\r\nSubject: last");
  EXPECT_EQ(headersOnly.GetHeader("Subject"), "last");
}

TEST(MimeParsing, MultipartBodySplitsAtTheBoundaryAndKeepsTheContentType) {
  CMailMessage message;
  message.Parse("Content-Type: multipart/alternative; boundary=\"XX\"\r\n\r\n"
                "preamble\r\n--XX\r\nX\r\n--XX\r\nY\r\n--XX--\r\n");
  ASSERT_EQ(message.GetPartCount(), 2);
  // A part begins right behind the "--XX" marker and runs up to the next one, so the line breaks
  // on both sides stay in its body. The preamble is dropped, and the closing "--XX--" adds no
  // third part.
  EXPECT_EQ(message.GetPart(0)->GetBody(), "\r\nX\r\n");
  EXPECT_EQ(message.GetPart(1)->GetBody(), "\r\nY\r\n");
  EXPECT_EQ(message.GetHeader("Content-Type"), "multipart/alternative; boundary=\"XX\"");
}

TEST(MailMessageMatching, EachHeaderOfThePatternMustBeContained) {
  CMailMessage inbox;
  inbox.SetHeader("From", "\"Owner\" <owner@example.org>");
  inbox.SetHeader("Subject", "Go to the kitchen");
  CMailMessage pattern;
  // A pattern without headers asks for nothing and so matches any message, whereas a null pattern
  // matches none.
  EXPECT_TRUE(inbox.IsSameMessage(&pattern));
  pattern.SetHeader("From", "owner@example.org");
  pattern.SetHeader("Subject", "kitchen");
  EXPECT_TRUE(inbox.IsSameMessage(&pattern));
  pattern.SetHeader("Subject", "garage");
  EXPECT_FALSE(inbox.IsSameMessage(&pattern));
  EXPECT_FALSE(inbox.IsSameMessage(nullptr));
  CMailMessage empty;
  EXPECT_TRUE(empty.IsSameMessage(&empty));
}

TEST(BufferSink, CollectsUpToItsLimit) {
  // With a limit of 5, "abc" fits, but "def" would make 6. It is refused whole, not cut to "de",
  // and the text collected before stays readable.
  CBufferSink sink(5);
  // Before the first Append there is no buffer to point to, so a caller must expect null here and
  // not an empty string.
  EXPECT_EQ(sink.GetData(), nullptr);
  EXPECT_TRUE(sink.Append("abc", 3));
  EXPECT_STREQ(sink.GetData(), "abc");
  EXPECT_FALSE(sink.Append("def", 3));
  EXPECT_TRUE(sink.Overflowed());
  EXPECT_EQ(sink.Text(), "abc");
}

// A line over 998 characters and text outside ASCII travel quoted-printable, the charset is
// declared, and header values outside ASCII travel as encoded words: Python reads them back as
// they were, and every line on the wire is short and ASCII.
TEST_F(MimeFiles, LongLinesAndTextOutsideAsciiArriveIntactThroughSevenBitLines) {
  const std::string longLine(2000, 'w');
  // The subject is 62 bytes long. Encoded whole it takes 84 characters, more than the 75 that RFC
  // 2047 allows for one encoded word, so it would have to be split.
  const std::string subject = "T\xC3\xBCr offen \xE2\x80\x93 \xE6\xB8\xA9\xE5\xBA\xA6 " + std::string(40, 'x');
  CMailMessage message;
  message.SetHeader("From", "\"K\xC3\xBCchenroboter\" <robot@example.org>");
  message.SetHeader("To", "owner@example.org");
  message.SetHeader("Subject", subject);
  // The literal is broken after \x9F because the following "e" would otherwise be read as another
  // hexadecimal digit. The "=" and the space before the line break are characters that
  // quoted-printable has to escape.
  message.SetBody("Gr\xC3\xBC\xC3\x9F" "e = 1 \n" + longLine + "\nend\n");
  const std::string wire = Written(message, true);
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass
    // the check.
    ASSERT_LT(static_cast<unsigned char>(wire[i]), 0x80) << "byte " << i;
    if (wire[i] == '\n') {
      // The difference counts the CR but not the LF, so the limit of 998 characters appears as
      // 999.
      EXPECT_LE(i - lineStart, 999u);
      lineStart = i + 1;
    }
  }
  WriteFileText(m_dir.File("text.eml"), wire);
  const std::string report = testing::CheckMessageWithPython(m_dir.File("text.eml"));
  EXPECT_EQ(report.rfind("defects 0\n", 0), 0u) << report;
  // The report shows line breaks as a backslash and an "n", hence the doubled backslashes. The
  // long line must come back in one piece, without the soft breaks put in for transport.
  EXPECT_NE(report.find("body Gr\xC3\xBC\xC3\x9F" "e = 1 \\n" + longLine + "\\nend\\n"), std::string::npos) << report;
  EXPECT_NE(report.find("subject " + subject + "\n"), std::string::npos) << report;
  EXPECT_NE(report.find("charset utf-8\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace orvo::email
