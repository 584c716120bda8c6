#pragma once
// The program's 8-bit text on screen: bytes that are valid UTF-8 are shown as UTF-8, other
// bytes as Windows-1252 (the text of older files and peers); what the user types comes back
// as UTF-8.

#include <QString>

#include <string>
#include <string_view>

namespace orvo::app::ui {

QString ToDisplay(std::string_view bytes);
std::string FromDisplay(const QString& text);

}  // namespace orvo::app::ui
