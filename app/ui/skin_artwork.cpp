/*
 * Paints the main window's look in code: the background with its panels, cards and captions, the
 * button faces, one picture of the tab strip per raised tab, the two charge icons and the
 * application icon. DrawSkinArtwork runs it all. It makes the icon first, because the skin shows
 * it twice, then paints the skin from back to front, and last cuts the tab strips and charge icons
 * out of the finished skin so that their backgrounds match it. The helpers share one painter and
 * leave their pen, brush and font set on it, so the order of calls inside a helper matters.
 * Positions are window pixels, except in the toolbar glyphs, the charge icon and the application
 * icon, which have their own origin.
 */
#include "app/ui/skin_artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <string_view>

#include "app/main_window/control_ids.h"
#include "app/main_window/main_window_layout.h"
#include "app/main_window/skin_geometry.h"
#include "app/ui/skin_palette.h"

namespace orvo::app::ui {
namespace {

namespace p = palette;

// Whole pixels, for cutting pieces out of the skin with QPixmap::copy.
QRect Q(const Rect& r) { return QRect(r.x, r.y, r.width, r.height); }
// Unlike QRect, whose right() is x + width - 1, QRectF gives the true edges; the half-pixel insets
// below count on that.
QRectF QF(const Rect& r) { return QRectF(r.x, r.y, r.width, r.height); }
// The length is passed along, so the view need not end in a null character.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// --- The decorations around the controls ---------------------------------------------------

struct Panel {
  Rect area;
  const char* header;  // null: none
};

// Panels of the vision column, the behaviour page's two cards, the run card and the log.
constexpr Panel kPanels[] = {
    {Rect::FromCorners(5, 92, 257, 299), "CAMERA"},
    {Rect::FromCorners(5, 303, 257, 405), "DETECTIONS"},
    {Rect::FromCorners(5, 409, 257, 618), "OBSTACLE CAMERA"},
    {Rect::FromCorners(5, 622, 257, 739), nullptr},
    {Rect::FromCorners(949, 106, 1021, 739), nullptr},
    {Rect::FromCorners(262, 636, 947, 739), "APPLICATION LOG"},
};

// The header starts one pixel inside the border. For the CAMERA panel (top 92) the border runs at
// 92.5, the header from 93.5 to 112.5, and its lower line at 112.5.
constexpr int kHeaderHeight = 19;

// The behaviour page under the tab strip, and its two cards.
constexpr Rect kPage = Rect::FromCorners(262, 49, 947, 606);
// Both cards must stay inside kPage, and the rules and captions below are placed by hand over
// them: moving a card does not move its contents.
constexpr Rect kConditionsCard = Rect::FromCorners(268, 80, 604, 600);
constexpr Rect kActionsCard = Rect::FromCorners(611, 80, 941, 600);
// Measured from the card's top, so DrawCard takes one off for the border: a card at 80 has its
// border at 80.5 and its header from 81.5 to 109.5.
constexpr int kCardHeader = 29;
// The rows of each card (the lines between them).
constexpr int kConditionRules[] = {271, 356, 439, 522};
// Both rule arrays hold y positions in the window, not offsets in the card. DrawCard gets their
// length as a separate argument: a fifth entry is drawn only when the call passes 5, and a count
// above the length would read past the end.
constexpr int kActionRules[] = {270, 355, 438, 521};

// A caption painted into the skin itself. It is no control, so it stays as drawn for as long as
// the skin is used.
struct Label {
  Rect area;
  const char* text;
  Qt::Alignment align;
};

// Captions of different length end on the same edge this way, as "From", "Subject" and "Text" do
// in the conditions card.
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// Small captions of the edits and lists that have no label picture of their own.
constexpr Label kLabels[] = {
    {Rect::FromCorners(340, 278, 412, 296), "Hear phrase", kRight},
    {Rect::FromCorners(340, 306, 414, 322), "or a sound of", kRight},
    {Rect::FromCorners(340, 333, 414, 348), "level", kRight},
    {Rect::FromCorners(340, 364, 412, 382), "At", kRight},
    {Rect::FromCorners(340, 386, 412, 404), "A.M. / P.M.", kRight},
    {Rect::FromCorners(340, 408, 412, 426), "Repeat", kRight},
    {Rect::FromCorners(352, 447, 412, 465), "From", kRight},
    {Rect::FromCorners(352, 468, 412, 486), "Subject", kRight},
    {Rect::FromCorners(352, 489, 412, 507), "Text", kRight},
    {Rect::FromCorners(360, 531, 415, 549), "After", kRight},
    {Rect::FromCorners(700, 170, 779, 188), "Stop at", kRight},
    {Rect::FromCorners(700, 219, 778, 233), "Distance", kRight},
    {Rect::FromCorners(740, 240, 815, 258), "Direction", kRight},
    {Rect::FromCorners(708, 277, 860, 289), "Sound file", kLeft},
    {Rect::FromCorners(708, 312, 926, 324), "or say", kLeft},
    {Rect::FromCorners(708, 448, 755, 466), "To", kLeft},
    {Rect::FromCorners(708, 469, 755, 487), "Subject", kLeft},
    {Rect::FromCorners(708, 490, 755, 508), "Text", kLeft},
    {Rect::FromCorners(12, 625, 125, 638), "POSITION (cm)", kLeft},
    {Rect::FromCorners(129, 625, 250, 638), "DRIVE", kLeft},
    {Rect::FromCorners(8, 641, 20, 661), "x", kLeft},
    {Rect::FromCorners(67, 641, 79, 661), "y", kLeft},
    {Rect::FromCorners(72, 712, 136, 724), "Battery", Qt::AlignHCenter | Qt::AlignVCenter},
};

// --- Drawing helpers -------------------------------------------------------------------------

void FillVertical(QPainter& painter, const QRectF& area, QRgb top, QRgb bottom) {
  // The axis runs straight down the left edge, and a linear gradient changes only along its axis,
  // so every row has one colour. Neither pen nor brush is touched, since fillRect takes the
  // gradient directly.
  QLinearGradient shade(area.topLeft(), area.bottomLeft());
  shade.setColorAt(0, QColor(top));
  shade.setColorAt(1, QColor(bottom));
  painter.fillRect(area, shade);
}

// Draws the body and its highlight, then the header when there is one; a null header leaves a
// plain box.
void DrawPanel(QPainter& painter, const Panel& panel) {
  // Half a pixel inwards puts the one-pixel pen on pixel centres. A left edge of 5 becomes 5.5,
  // and the pen covers 5 to 6 exactly; on 5 it would smear over two columns.
  const QRectF area = QF(panel.area).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QColor(p::kPanelBorder));
  painter.setBrush(QColor(p::kPanel));
  painter.drawRoundedRect(area, 4, 4);
  painter.setPen(QColor(p::kPanelHighlight));
  // One pixel below the border, and 4 short at both ends to keep clear of the rounded corners.
  painter.drawLine(area.topLeft() + QPointF(4, 1), area.topRight() + QPointF(-4, 1));
  if (panel.header == nullptr) return;
  const QRectF header(area.left() + 1, area.top() + 1, area.width() - 2, kHeaderHeight);
  QPainterPath clip;
  // Radius 3 at one pixel inside the border's radius 4 keeps the two curves parallel; without the
  // clip the square header would paint over the rounded corners.
  clip.addRoundedRect(area.adjusted(1, 1, -1, -1), 3, 3);
  painter.save();
  painter.setClipPath(clip);
  FillVertical(painter, header, p::kHeaderTop, p::kHeaderBottom);
  // Takes the clip off again, or the header's line and everything painted later would be cut to
  // this panel.
  painter.restore();
  painter.setPen(QColor(p::kPanelBorder));
  painter.drawLine(header.bottomLeft(), header.bottomRight());
  painter.setFont(SkinFont(10, true));
  painter.setPen(QColor(p::kHeaderText));
  painter.drawText(header.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, panel.header);
}

// Like DrawPanel with a taller header that holds two texts, and dividing lines between the rows.
// rules are window y positions and ruleCount must not exceed their number.
void DrawCard(QPainter& painter, const Rect& card, const char* title, const char* subtitle,
              const int* rules, int ruleCount) {
  const QRectF area = QF(card).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QColor(p::kRule));
  painter.setBrush(QColor(0xf8f9fb));
  painter.drawRoundedRect(area, 4, 4);
  const QRectF header(area.left() + 1, area.top() + 1, area.width() - 2, kCardHeader - 1);
  QPainterPath clip;
  clip.addRoundedRect(area.adjusted(1, 1, -1, -1), 3, 3);
  painter.save();
  painter.setClipPath(clip);
  FillVertical(painter, header, 0xe6ebf2, 0xd9e0e9);
  painter.restore();
  painter.setPen(QColor(p::kRule));
  painter.drawLine(header.bottomLeft(), header.bottomRight());
  painter.setFont(SkinFont(12, true));
  painter.setPen(QColor(p::kAccentDark));
  const QRectF titleArea = header.adjusted(10, 0, -10, 0);
  painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter, title);
  // Must be measured while the bold title font is still set: the subtitle's smaller font, set
  // next, would give a shorter width and let the two texts overlap.
  const int titleWidth = painter.fontMetrics().horizontalAdvance(title);
  painter.setFont(SkinFont(10, false));
  painter.setPen(QColor(p::kHintText));
  // Starts 8 pixels after the title's end. Only the top edge moves down by 1, so the centred text
  // sinks by half a pixel.
  painter.drawText(titleArea.adjusted(titleWidth + 8, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
  painter.setPen(QColor(0xe1e6ec));
  for (int i = 0; i < ruleCount; ++i) {
    // The added 0.5 puts the line on the centre of its pixel row, as with the borders.
    painter.drawLine(QPointF(area.left() + 8, rules[i] + 0.5), QPointF(area.right() - 8, rules[i] + 0.5));
  }
}

// A bevelled face: light gradient, rounded border, a highlight along the top.
void DrawBevel(QPainter& painter, const QRectF& area, QRgb top, QRgb bottom, QRgb border, qreal radius) {
  // Same half-pixel inset as in DrawPanel, for a sharp border.
  const QRectF face = area.adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient shade(face.topLeft(), face.bottomLeft());
  shade.setColorAt(0, QColor(top));
  shade.setColorAt(1, QColor(bottom));
  painter.setPen(QColor(border));
  painter.setBrush(shade);
  painter.drawRoundedRect(face, radius, radius);
  // Partly transparent white lightens the gradient below it, so one highlight suits the grey
  // buttons and the green Run button alike.
  painter.setPen(QColor(255, 255, 255, 150));
  painter.drawLine(QPointF(face.left() + radius, face.top() + 1), QPointF(face.right() - radius, face.top() + 1));
}

// size is the distance from the centre to a corner, not the length of a side. The angle says where
// the first corner points, counted anticlockwise from the right: 0 right, 90 up, 180 left, 270
// down.
void DrawTriangle(QPainter& painter, QPointF center, qreal size, qreal angleDegrees, QColor color) {
  QPolygonF triangle;
  for (int i = 0; i < 3; ++i) {
    const qreal a = (angleDegrees + 120.0 * i) * M_PI / 180.0;
    // The y part is negated because the painter's y grows downwards. With 90 degrees and size 7.5
    // the first corner lies 7.5 above the centre and the other two 3.75 below it.
    triangle << center + QPointF(std::cos(a) * size, -std::sin(a) * size);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPolygon(triangle);
}

// --- Toolbar glyphs (drawn in a 20 x 20 box) -------------------------------------------------

void GlyphNew(QPainter& g) {
  // The outline pen comes from DrawToolbarButton; the glyphs choose their own brush, since
  // DrawBevel leaves its gradient set.
  g.setBrush(QColor(0xffffff));
  g.drawPolygon(QPolygonF({{4, 1}, {12, 1}, {16, 5}, {16, 19}, {4, 19}}));
  g.drawLine(QPointF(12, 1), QPointF(12, 5));
  g.drawLine(QPointF(12, 5), QPointF(16, 5));
  // The thicker pen for the plus sign need not be put back: DrawToolbarButton restores the painter
  // after the glyph.
  g.setPen(QPen(QColor(p::kAccent), 2));
  g.drawLine(QPointF(10, 9), QPointF(10, 16));
  g.drawLine(QPointF(6.5, 12.5), QPointF(13.5, 12.5));
}

// The back of the folder goes first, and the lighter front flap then covers its lower part.
void GlyphOpen(QPainter& g) {
  g.setBrush(QColor(0xf2c14e));
  g.drawPolygon(QPolygonF({{1, 4}, {7, 4}, {9, 6}, {17, 6}, {17, 17}, {1, 17}}));
  g.setBrush(QColor(0xf7d57c));
  g.drawPolygon(QPolygonF({{1, 17}, {4, 9}, {20, 9}, {17, 17}}));
}

// Drawn from the bottom up: the disk, its shutter and label, and last the slanted stroke that lies
// over them.
void GlyphSaveAs(QPainter& g) {
  g.setBrush(QColor(p::kAccent));
  g.drawRoundedRect(QRectF(2, 2, 15, 16), 1.5, 1.5);
  g.setBrush(QColor(0xffffff));
  g.drawRect(QRectF(5, 2, 9, 6));
  g.setBrush(QColor(0xdfe7f1));
  g.drawRect(QRectF(5, 11, 9, 7));
  g.setPen(QPen(QColor(0xd9822b), 2.2, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(QPointF(12, 17), QPointF(19, 10));
}

void GlyphSettings(QPainter& g) {
  QPainterPath gear;
  const QPointF c(10, 10);
  for (int i = 0; i < 16; ++i) {
    const qreal a = i * M_PI / 8.0;
    // Sixteen points alternate between the two radii and give eight teeth. Point 0 lies at (19,
    // 10), point 1 at 22.5 degrees on the smaller radius, about (16.3, 12.6).
    const qreal r = (i % 2 == 0) ? 9.0 : 6.8;
    const QPointF pt = c + QPointF(std::cos(a) * r, std::sin(a) * r);
    i == 0 ? gear.moveTo(pt) : gear.lineTo(pt);
  }
  gear.closeSubpath();
  gear.addEllipse(c, 3, 3);
  // The circle added above lies inside the outline, so with this rule it becomes a hole through
  // which the button's face shows.
  gear.setFillRule(Qt::OddEvenFill);
  g.setBrush(QColor(0x667891));
  g.drawPath(gear);
}

void GlyphHelp(QPainter& g) {
  g.setBrush(QColor(p::kAccent));
  g.setPen(QPen(QColor(p::kAccentDark), 1));
  g.drawEllipse(QPointF(10, 10), 9, 9);
  g.setPen(QColor(0xffffff));
  g.setFont(SkinFont(14, true));
  g.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
}

void DrawToolbarButton(QPainter& painter, const ControlSpec& spec) {
  const QRectF area = QF(spec.rect);
  DrawBevel(painter, area, p::kButtonTop, p::kButtonBottom, p::kButtonBorder, 4);
  painter.save();
  // Moves the origin so that the glyph can draw from (0, 0) in its own box. The restore after the
  // switch brings back window coordinates, which the caption below needs.
  painter.translate(area.left() + 11, area.top() + 4);
  painter.setPen(QPen(QColor(p::kGlyph), 1.2));
  painter.setRenderHint(QPainter::Antialiasing);
  switch (spec.id) {
    case ids::kNew: GlyphNew(painter); break;
    case ids::kOpen: GlyphOpen(painter); break;
    case ids::kSaveAs: GlyphSaveAs(painter); break;
    case ids::kSettings: GlyphSettings(painter); break;
    // DrawSkinButtonFace sends five ids here, so this branch is kHelp. A new toolbar id would get
    // the question mark until it has its own case.
    default: GlyphHelp(painter); break;
  }
  painter.restore();
  painter.setFont(SkinFont(9, true));
  painter.setPen(QColor(p::kLabelText));
  painter.drawText(QRectF(area.left(), area.bottom() - 15, area.width(), 13), Qt::AlignCenter, Text(spec.label));
}

void DrawTextButton(QPainter& painter, const ControlSpec& spec, int pixelSize) {
  const QRectF area = QF(spec.rect);
  DrawBevel(painter, area, p::kButtonTop, p::kButtonBottom, p::kButtonBorder, 3);
  painter.setFont(SkinFont(pixelSize, true));
  painter.setPen(QColor(p::kGlyph));
  QString text = Text(spec.label);
  // This caption is replaced by one with a line break; drawText starts a new line at it and
  // centres both.
  if (spec.id == ids::kBehaviorSettings) text = QStringLiteral("Behavior\nSettings");
  painter.drawText(area, Qt::AlignCenter, text);
}

void DrawTitleButton(QPainter& painter, const ControlSpec& spec) {
  const QRectF area = QF(spec.rect);
  painter.setPen(QColor(255, 255, 255, 60));
  // Nearly transparent white over the title strip, which must therefore be painted before the
  // buttons. The close button is a little brighter, 28 against 18.
  painter.setBrush(QColor(255, 255, 255, spec.id == ids::kClose ? 28 : 18));
  painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  painter.setPen(QPen(QColor(p::kTitleText), 1.6, Qt::SolidLine, Qt::RoundCap));
  const QPointF c = area.center();
  if (spec.id == ids::kClose) {
    painter.drawLine(c + QPointF(-3.5, -3.5), c + QPointF(3.5, 3.5));
    painter.drawLine(c + QPointF(-3.5, 3.5), c + QPointF(3.5, -3.5));
  } else {
    painter.drawLine(c + QPointF(-4, 3), c + QPointF(4, 3));
  }
}

void DrawDriveButton(QPainter& painter, const ControlSpec& spec) {
  const QRectF area = QF(spec.rect);
  DrawBevel(painter, area, p::kButtonTop, p::kButtonBottom, p::kButtonBorder, 4);
  // Angles as DrawTriangle counts them, so forward points up. Any id other than the first three
  // points left.
  const qreal angle = spec.id == ids::kDriveForward    ? 90
                      : spec.id == ids::kDriveBackward ? 270
                      : spec.id == ids::kDriveRight    ? 0
                                                       : 180;
  DrawTriangle(painter, area.center() + QPointF(0.5, 0.5), 7.5, angle, QColor(p::kGlyph));
}

void DrawPageArrow(QPainter& painter, const ControlSpec& spec) {
  const QRectF area = QF(spec.rect);
  DrawBevel(painter, area, p::kButtonTop, p::kButtonBottom, p::kButtonBorder, 2);
  // Any id but kNextPage gets the arrow to the left.
  DrawTriangle(painter, area.center() + QPointF(0.5, 0.5), 4.5, spec.id == ids::kNextPage ? 0 : 180,
               QColor(p::kGlyph));
}

void DrawRunButton(QPainter& painter, const ControlSpec& spec) {
  const QRectF area = QF(spec.rect);
  DrawBevel(painter, area, p::kRunTop, p::kRunBottom, 0x1d5e3a, 5);
  // The triangle keeps to the left end, and the text below is centred in what remains after the
  // first 24 pixels, so the two do not meet.
  DrawTriangle(painter, QPointF(area.left() + 17, area.center().y() + 0.5), 7, 0, QColor(0xffffff));
  painter.setFont(SkinFont(14, true));
  painter.setPen(QColor(0xffffff));
  painter.drawText(area.adjusted(24, 0, 0, 0), Qt::AlignCenter, QStringLiteral("Run"));
}

void DrawStopButton(QPainter& painter, const ControlSpec& spec) {
  const QRectF area = QF(spec.rect).adjusted(1.5, 1, -1.5, -1);
  // The shorter side decides, so the sign stays regular and centred when the control's rectangle
  // is not square.
  const qreal side = std::min(area.width(), area.height());
  const QRectF square(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
  QPolygonF octagon;
  for (int i = 0; i < 8; ++i) {
    // The 22.5 degree offset puts two corners evenly on either side of each axis, which gives a
    // flat top, bottom and sides; starting at 0 would stand the octagon on a corner.
    const qreal a = (22.5 + 45.0 * i) * M_PI / 180.0;
    octagon << square.center() + QPointF(std::cos(a) * side / 2, std::sin(a) * side / 2);
  }
  QLinearGradient shade(square.topLeft(), square.bottomLeft());
  shade.setColorAt(0, QColor(p::kStopTop));
  shade.setColorAt(1, QColor(p::kStopBottom));
  painter.setPen(QPen(QColor(0x7d1c19), 1));
  painter.setBrush(shade);
  painter.drawPolygon(octagon);
  QPolygonF inner;
  // Pulls every corner towards the centre by the same share, so the white ring runs parallel to
  // the outer edge.
  for (const QPointF& pt : octagon) inner << square.center() + (pt - square.center()) * 0.86;
  painter.setPen(QPen(QColor(255, 255, 255, 210), 1.2));
  painter.setBrush(Qt::NoBrush);
  painter.drawPolygon(inner);
  painter.setFont(SkinFont(11, true));
  painter.setPen(QColor(0xffffff));
  painter.drawText(square, Qt::AlignCenter, QStringLiteral("STOP"));
}

// Picks the face by control id. An id without a case of its own still gets a plain button with its
// caption, so a new skin button shows up without a change here.
void DrawSkinButtonFace(QPainter& painter, const ControlSpec& spec) {
  switch (spec.id) {
    case ids::kMinimize:
    case ids::kClose: DrawTitleButton(painter, spec); return;
    case ids::kNew:
    case ids::kOpen:
    case ids::kSaveAs:
    case ids::kSettings:
    case ids::kHelp: DrawToolbarButton(painter, spec); return;
    case ids::kPreviousPage:
    case ids::kNextPage: DrawPageArrow(painter, spec); return;
    case ids::kDriveForward:
    case ids::kDriveBackward:
    case ids::kDriveRight:
    case ids::kDriveLeft: DrawDriveButton(painter, spec); return;
    case ids::kRun: DrawRunButton(painter, spec); return;
    case ids::kStop: DrawStopButton(painter, spec); return;
    case ids::kBehaviorSettings: DrawTextButton(painter, spec, 9); return;
    case ids::kReset:
    case ids::kTryIt: DrawTextButton(painter, spec, 11); return;
    default: DrawTextButton(painter, spec, 9); return;
  }
}

// The label picture of a focus button: its caption, or for the six sound levels a bar of the
// level's height.
void DrawFocusLabel(QPainter& painter, const ControlSpec& spec) {
  const QRectF area = QF(spec.labelRect);
  // Needs the sound level ids to be consecutive, with no other control's id between the first and
  // the last.
  if (spec.id >= ids::kSoundLevelFirst && spec.id <= ids::kSoundLevelLast) {
    const QRectF bar(area.center().x() - 4, area.top(), 8, area.height());
    // The shade always spans 26 pixels up from the bar's foot, whatever the bar's height. Equal
    // heights thus have equal colours across the bars, and a bar 13 high ends halfway to the dark
    // colour.
    QLinearGradient shade(bar.bottomLeft(), QPointF(bar.left(), area.bottom() - 26));
    shade.setColorAt(0, QColor(0x7fb2e6));
    shade.setColorAt(1, QColor(p::kAccentDark));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawRoundedRect(bar, 1.5, 1.5);
    return;
  }
  // The check boxes that head each row of the page.
  const bool condition = spec.kind == ControlKind::FocusCheck && (spec.rect.x == 277 || spec.rect.x == 621);
  // The row headings are known only by their x position: 277 in the conditions card, 621 in the
  // actions card. When the layout moves those check boxes, the numbers in the test above must
  // follow, or the headings lose their bold style without any error.
  painter.setFont(SkinFont(condition ? 12 : 11, condition));
  painter.setPen(QColor(condition ? p::kAccentDark : p::kLabelText));
  const QString text = Text(spec.label);
  // A caption of several lines starts at the top of its area; a single line is centred in height.
  const int flags = (text.contains('\n') ? Qt::AlignTop : Qt::AlignVCenter) | Qt::AlignLeft;
  painter.drawText(area.adjusted(0, condition ? -1 : 0, 8, 0), flags, text);
}

// The well of a camera view with its "no picture" sign; the cameras draw over it.
void DrawCameraWell(QPainter& painter, const Rect& view, const char* caption) {
  const QRectF area = QF(view);
  // Fills one pixel more on each side than the view; what the next fill leaves uncovered is the
  // frame.
  painter.fillRect(area.adjusted(-1, -1, 1, 1), QColor(0x3a4452));
  QRadialGradient vignette(area.center(), area.width() * 0.7);
  vignette.setColorAt(0, QColor(0x1c232d));
  vignette.setColorAt(1, QColor(p::kViewBack));
  painter.fillRect(area, vignette);
  // A camera outline.
  const QPointF c = area.center() - QPointF(0, 10);
  // This pen also colours the caption at the end, as drawText uses the current pen.
  painter.setPen(QPen(QColor(p::kViewText), 1.6));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(c.x() - 18, c.y() - 11, 28, 22), 4, 4);
  QPolygonF lens;
  // The lens starts at the body's right side, 10 from c, and reaches 19. With the body's left side
  // at -18 the whole outline is centred almost exactly.
  lens << QPointF(c.x() + 10, c.y() - 4) << QPointF(c.x() + 19, c.y() - 10) << QPointF(c.x() + 19, c.y() + 10)
       << QPointF(c.x() + 10, c.y() + 4);
  painter.drawPolygon(lens);
  painter.setFont(SkinFont(11, false));
  painter.drawText(QRectF(area.left(), c.y() + 18, area.width(), 18), Qt::AlignCenter, caption);
}

void DrawTitleStrip(QPainter& painter) {
  FillVertical(painter, QRectF(0, 0, kMainWindowWidth, kTitleStripHeight), p::kTitleTop, p::kTitleBottom);
  painter.setPen(QColor(0x0e151e));
  // Covers the strip's last pixel row. DrawTabStrip paints the same row again in the same colour,
  // so the two must change together.
  painter.drawLine(QPointF(0, kTitleStripHeight - 0.5), QPointF(kMainWindowWidth, kTitleStripHeight - 0.5));
}

void DrawGaugeAndLogo(QPainter& painter, const QIcon& appIcon) {
  // The battery: a trough with a cap; the window fills it with the level.
  const QRectF trough = QF(kGaugeRect);
  painter.setPen(QColor(0x1a1e24));
  painter.setBrush(QColor(p::kGaugeTrough));
  painter.drawRect(trough.adjusted(-1, -1, 0, 0));
  painter.fillRect(QRectF(trough.left() + 2, trough.top() - 3, trough.width() - 4, 2), QColor(0x1a1e24));
  // The outline runs along the trough's right and bottom edges with half its width inside; filling
  // again removes that half.
  painter.fillRect(trough, QColor(p::kGaugeTrough));
  appIcon.paint(&painter, QRect(7, 30, 38, 38));
  // The product's mark at the foot of the run column.
  appIcon.paint(&painter, QRect(961, 646, 48, 48));
  painter.setFont(SkinFont(11, true));
  painter.setPen(QColor(p::kAccentDark));
  painter.drawText(QRectF(949, 698, 72, 16), Qt::AlignCenter, QStringLiteral("Orvodesk"));
  painter.setPen(QColor(p::kRule));
  painter.drawLine(QPointF(956, 227.5), QPointF(1014, 227.5));
}

// --- The tab strip and the charge icons ------------------------------------------------------

QPixmap DrawTabStrip(const QPixmap& skin, int raised) {
  const QRect strip = Q(kTabStripRect);
  // The copy gives the pixmap defined contents and keeps the skin wherever nothing is painted
  // below.
  QPixmap picture = skin.copy(strip);
  QPainter painter(&picture);
  // Shifts the origin so that the code below can use window coordinates on the small picture.
  painter.translate(-strip.x(), -strip.y());
  painter.setRenderHint(QPainter::Antialiasing);
  // Behind the tabs: the window, and the title strip's last row.
  FillVertical(painter, QRectF(strip.x(), 19, strip.width(), strip.height() - 1), p::kWindowTop, 0xcfd6df);
  painter.fillRect(QRectF(strip.x(), 18, strip.width(), 1), QColor(0x0e151e));
  for (int i = 0; i < kTabCount; ++i) {
    // The raised tab is left for last: it is wider than its rectangle and must lie over its
    // neighbours.
    if (i == raised) continue;
    // The bottom goes 3 pixels beyond the tab's rectangle, which moves the rounding of the lower
    // corners down with it.
    const QRectF tab = QF(TabRect(i)).adjusted(0.5, 0.5, -0.5, 3);
    QPainterPath shape;
    shape.addRoundedRect(tab, 4, 4);
    painter.setPen(QColor(p::kPanelBorder));
    QLinearGradient shade(tab.topLeft(), tab.bottomLeft());
    shade.setColorAt(0, QColor(0xe9edf1));
    shade.setColorAt(1, QColor(p::kTabIdle));
    painter.setBrush(shade);
    painter.drawPath(shape);
  }
  // The page's top edge, open under the raised tab.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(QRect(kPage.x, 49, kPage.width, 1), QColor(p::kPanelBorder));
  const Rect r = TabRect(raised);
  // Three pixels wider on each side than TabRect. For x 300 and width 80 the outline runs from
  // 297.5 to 382.5, and its pen covers 297 to 383. The bottom, 50.5, lies below the page's edge at
  // 49.
  const QRectF tab(r.x - 3 + 0.5, 22.5, r.width + 6 - 1, 28);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(tab, 5, 5);
  painter.setPen(QColor(p::kPanelBorder));
  painter.setBrush(QColor(p::kPage));
  painter.drawPath(shape);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Wipes out the page's edge and the rounded lower corners under the raised tab, so tab and page
  // join. The fill starts half a pixel inside the outline, which leaves the side borders standing.
  painter.fillRect(QRectF(tab.left() + 0.5, 46, tab.width() - 1, 4), QColor(p::kPage));
  painter.fillRect(QRectF(tab.left() + 4, 23, tab.width() - 8, 2), QColor(p::kAccent));
  return picture;
}

QPixmap DrawChargeIcon(const QPixmap& skin, bool charging) {
  const QRect area = Q(kChargeIconRect);
  // The skin behind the icon is part of the picture, so showing it replaces the other state
  // completely. Positions below count from the icon's own corner, as the painter is not shifted
  // here.
  QPixmap picture = skin.copy(area);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // A plug with its cable; lit green with a bolt while charging, grey while not.
  const QColor body(charging ? 0x2f9e5b : 0x8893a3);
  painter.setPen(Qt::NoPen);
  painter.setBrush(body);
  painter.drawRoundedRect(QRectF(4, 6, 12, 11), 2.5, 2.5);
  painter.fillRect(QRectF(6, 2, 2, 5), body.darker(120));
  painter.fillRect(QRectF(12, 2, 2, 5), body.darker(120));
  painter.setPen(QPen(body, 2.2, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  QPainterPath cable;
  cable.moveTo(10, 17);
  cable.cubicTo(10, 22, 20, 22, 22, 14);
  painter.drawPath(cable);
  // Comes last so that the bolt lies over the plug and its cable.
  if (charging) {
    QPolygonF bolt;
    bolt << QPointF(19, 1) << QPointF(14.5, 10) << QPointF(18.5, 10) << QPointF(16, 18.5)
         << QPointF(24, 7.5) << QPointF(20, 7.5) << QPointF(23, 1);
    painter.setPen(QPen(QColor(0x8a5a00), 0.8));
    painter.setBrush(QColor(0xffcc1a));
    painter.drawPolygon(bolt);
  }
  return picture;
}

QIcon DrawAppIcon() {
  QIcon icon;
  // Each size is drawn afresh instead of being scaled from one picture. 38 and 48 are the sizes
  // that DrawGaugeAndLogo paints into the skin.
  for (int size : {16, 24, 32, 38, 48, 64}) {
    QPixmap picture(size, size);
    // A new pixmap's contents are undefined; without this the area outside the rounded plate could
    // show anything.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing below is laid out on a 64 x 64 field. At size 16 the factor is 0.25, and the 60
    // wide plate becomes 15 pixels.
    painter.scale(size / 64.0, size / 64.0);
    QLinearGradient shade(0, 0, 0, 64);
    shade.setColorAt(0, QColor(0x3a7bc8));
    shade.setColorAt(1, QColor(0x1b3f70));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 13, 13);
    // A robot's head: a rounded face with two eyes, an antenna and two wheels below.
    painter.setBrush(QColor(0xf4f7fb));
    painter.drawRoundedRect(QRectF(13, 17, 38, 27), 9, 9);
    painter.fillRect(QRectF(30.5, 8, 3, 9), QColor(0xf4f7fb));
    painter.drawEllipse(QPointF(32, 8), 4, 4);
    painter.setBrush(QColor(0x1b3f70));
    painter.drawEllipse(QPointF(24, 30), 4.5, 4.5);
    painter.drawEllipse(QPointF(40, 30), 4.5, 4.5);
    painter.setBrush(QColor(0x5fd38d));
    painter.drawEllipse(QPointF(24, 30), 2, 2);
    painter.drawEllipse(QPointF(40, 30), 2, 2);
    painter.setBrush(QColor(0xf4f7fb));
    painter.drawEllipse(QPointF(20, 52), 6, 6);
    painter.drawEllipse(QPointF(44, 52), 6, 6);
    painter.fillRect(QRectF(20, 47, 24, 5), QColor(0xf4f7fb));
    icon.addPixmap(picture);
  }
  return icon;
}

}  // namespace

// The size is in pixels, not points, so the text keeps fitting the fixed pixel areas whatever the
// screen's DPI. Where Arial is not installed, Qt picks a substitute.
QFont SkinFont(int pixelSize, bool bold) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

// Works with pixmaps, so the QApplication must exist before the call. layout supplies the buttons
// and label pictures; the panels, cards and captions come from the tables above.
SkinArtwork DrawSkinArtwork(DialogTable layout) {
  SkinArtwork art;
  art.appIcon = DrawAppIcon();
  QPixmap skin(kMainWindowWidth, kMainWindowHeight);
  {
    // The painter lives in its own block so that it has finished with the skin before the skin is
    // copied and cut up below.
    QPainter painter(&skin);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Covers the whole pixmap, whose contents are undefined until then.
    FillVertical(painter, QRectF(0, 0, kMainWindowWidth, kMainWindowHeight), p::kWindowTop, p::kWindowBottom);
    DrawTitleStrip(painter);
    // A thin frame around the window: there is no system border.
    painter.setPen(QColor(0x5b6b80));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0.5, 0.5, kMainWindowWidth - 1, kMainWindowHeight - 1));

    for (const Panel& panel : kPanels) DrawPanel(painter, panel);
    DrawCameraWell(painter, kVisionView, "No camera picture");
    DrawCameraWell(painter, kObstacleView, "No obstacle camera");
    painter.setPen(QColor(p::kRule));
    painter.drawLine(QPointF(12, 674.5), QPointF(250, 674.5));

    // The behaviour page and its cards.
    painter.setPen(QColor(p::kPanelBorder));
    painter.setBrush(QColor(p::kPage));
    painter.drawRect(QF(kPage).adjusted(0.5, 0.5, -0.5, -0.5));
    // The last argument is the number of entries in the rule array.
    DrawCard(painter, kConditionsCard, "When", "the robot notices...", kConditionRules, 4);
    DrawCard(painter, kActionsCard, "Then", "it will...", kActionRules, 4);

    painter.setFont(SkinFont(10, false));
    for (const Label& label : kLabels) {
      painter.setPen(QColor(p::kHintText));
      painter.drawText(QF(label.area), static_cast<int>(label.align), label.text);
    }
    // Uses the icon made at the top of this function; with a null icon both marks would be
    // missing.
    DrawGaugeAndLogo(painter, art.appIcon);

    for (const ControlSpec& spec : layout) {
      // A control can pass both tests, and its label picture is then painted over its face.
      if (spec.kind == ControlKind::SkinButton) DrawSkinButtonFace(painter, spec);
      // An empty labelRect marks a control without a label picture.
      if (!spec.labelRect.Empty()) DrawFocusLabel(painter, spec);
    }
  }
  art.skin = skin;
  // Cut from the finished skin, so whatever is added to it must be painted before this point to
  // show in these pictures.
  for (int i = 0; i < kTabCount; ++i) art.tabStrips[static_cast<std::size_t>(i)] = DrawTabStrip(skin, i);
  art.charging = DrawChargeIcon(skin, true);
  art.notCharging = DrawChargeIcon(skin, false);
  return art;
}

}  // namespace orvo::app::ui
