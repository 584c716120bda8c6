#pragma once
// The colours of the skin's theme (0xRRGGBB): a light window under a dark title strip, light
// panels with blue-grey borders, blue accents, black camera views.

#include <QColor>

namespace orvo::app::ui::palette {

inline constexpr QRgb kTitleTop = 0x17212f;
inline constexpr QRgb kTitleBottom = 0x2a3b52;
inline constexpr QRgb kTitleText = 0xffffff;
inline constexpr QRgb kWindowTop = 0xd3dae3;
inline constexpr QRgb kWindowBottom = 0xc3ccd7;
inline constexpr QRgb kPanel = 0xe9edf2;
inline constexpr QRgb kPanelBorder = 0x9fabbb;
inline constexpr QRgb kPanelHighlight = 0xfbfcfd;
inline constexpr QRgb kHeaderTop = 0xdfe5ec;
inline constexpr QRgb kHeaderBottom = 0xcfd7e1;
inline constexpr QRgb kHeaderText = 0x2c3b50;
inline constexpr QRgb kPage = 0xefefef;  // the behaviour page and its raised tab
inline constexpr QRgb kTabIdle = 0xdde2e8;
inline constexpr QRgb kRule = 0xc9d0d9;
inline constexpr QRgb kLabelText = 0x27364a;
inline constexpr QRgb kHintText = 0x66748a;
inline constexpr QRgb kAccent = 0x2f6db5;
inline constexpr QRgb kAccentDark = 0x1d4c85;
inline constexpr QRgb kViewBack = 0x10141a;
inline constexpr QRgb kViewText = 0x7b889b;
inline constexpr QRgb kButtonTop = 0xfdfeff;
inline constexpr QRgb kButtonBottom = 0xd6dde7;
inline constexpr QRgb kButtonBorder = 0x72829a;
inline constexpr QRgb kGlyph = 0x25497a;
inline constexpr QRgb kRunTop = 0x4cb57a;
inline constexpr QRgb kRunBottom = 0x27804f;
inline constexpr QRgb kStopTop = 0xe0605a;
inline constexpr QRgb kStopBottom = 0xa92b27;
inline constexpr QRgb kGaugeTrough = 0x2b313a;
inline constexpr QRgb kLampOn = 0x36c46b;
inline constexpr QRgb kLampOff = 0x5d6673;
inline constexpr QRgb kFieldBack = 0xffffff;
inline constexpr QRgb kFieldBorder = 0x8d9aad;

}  // namespace orvo::app::ui::palette
