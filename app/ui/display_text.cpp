/*
 * Converts between the program's 8-bit text and Qt strings. ToDisplay tries UTF-8 on the whole
 * text first and falls back to Windows-1252; FromDisplay writes UTF-8 only, so text shown through
 * the fallback comes back with different bytes if it has characters beyond ASCII.
 */
#include "app/ui/display_text.h"

#include <QStringDecoder>

namespace orvo::app::ui {
namespace {

// Windows-1252 at 0x80 to 0x9F (0 where the code page leaves a byte undefined: shown as is).
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only 0x80 to 0x9F need the table; the other bytes equal their Unicode values. Byte 0x80 takes
// entry 0, 0x20AC, and byte 0xE9 becomes U+00E9 directly.
QString FromWindows1252(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text.append(byte >= 0x80 && byte < 0xA0 ? QChar(kHighControls[byte - 0x80]) : QChar(byte));
  }
  return text;
}

}  // namespace

QString ToDisplay(std::string_view bytes) {
  // Stateless makes a sequence cut off at the end an error instead of holding it back for more
  // input.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // Read after the decoding, which sets it. One bad byte sends the whole text to the fallback, so
  // the two encodings are not mixed.
  if (!decoder.hasError()) return text;
  return FromWindows1252(bytes);
}

std::string FromDisplay(const QString& text) { return text.toStdString(); }

}  // namespace orvo::app::ui
