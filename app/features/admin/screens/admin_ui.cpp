/*
 * Gives the administration pages common helpers for reading JSON values, reporting failures, and
 * laying out and painting cards. The readers turn a missing value into an empty or zero result, so
 * painters can use them without testing first. A card's paint begins with startCard(), which draws
 * the panel and returns the fonts and the inner box; the rows then follow, spaced by the heights
 * measured in CardFonts. Size functions add up those same heights, so a change to a card's rows
 * belongs in both places.
 */
#include "features/admin/screens/admin_ui.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/json/json_text.h"
#include "features/admin/screens/admin_icons.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/submitter.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_colors.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace admin_ui {

QString text(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return {};
    return json_text::plain(value);
}

// Only JSON numbers count: the string "12" gives 0. The cut is towards zero, so 3.9 gives 3 and
// -3.9 gives -3.
qint64 whole(const QJsonValue& value) {
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // Casting an infinite or NaN double to an integer is undefined in C++, hence the test.
    return std::isfinite(number) ? static_cast<qint64>(std::trunc(number)) : 0;
}

// The locale is fixed, so the grouping does not follow the machine's settings.
QString wholeText(qint64 value) {
    return QLocale(QLocale::French, QLocale::France).toString(value);
}

std::optional<QDateTime> date(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    QString written = value.toString().trimmed();
    // Position 10 is the one right after "yyyy-MM-dd". A blank there, as in "yyyy-MM-dd HH:mm:ss",
    // becomes the ISO "T"; the size test keeps at(10) within the text.
    if (written.size() > 10 && written.at(10) == u' ')
        written[10] = u'T';
    QDateTime parsed = QDateTime::fromString(written, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(written, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

QString fullName(const QJsonObject& person) {
    QStringList parts{text(person.value(u"firstName"_s)).trimmed(),
                      text(person.value(u"lastName"_s)).trimmed()};
    // Empty parts go first, so that a lone name comes out without a stray blank. With no part
    // left, value(0) gives an empty string where at(0) would be out of range.
    parts.removeAll(QString());
    // Two names side by side: each in its own isolate, so that a mark one
    // leaves open does not run over the other.
    return parts.size() < 2 ? parts.value(0) : isolatedEach(parts, u" "_s);
}

QString failureText(std::exception_ptr error) {
    return userMessage(std::move(error), kRefusalTextForm);
}

QString failureLine(const QString& word, std::exception_ptr error) {
    // The leading :: names the global function, to which this one only adds the text form.
    return ::failureLine(word, std::move(error), kRefusalTextForm);
}

// The pointer must be null or still alive, as a QPointer cannot be built from a deleted object.
// Callers that waited for an answer should therefore hold a QPointer themselves.
bool shown(QWidget* page) {
    return Submitter::isOpen(QPointer<QWidget>(page));
}

void showFailure(QWidget* context, std::exception_ptr error) {
    if (shown(context))
        showSnackBar(failureText(error), SnackKind::Error, kSnackDuration, context);
}

// The page must not have a layout yet, since this installs one. An empty `refresh` gives a bar
// without the button.
AppBar* pageFrame(QWidget* page, const QString& title, QWidget* states, QWidget* top,
                  std::function<void()> refresh) {
    page->setWindowTitle(title);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(title, page);
    if (refresh)
        bar->addAction(refreshButton(page, std::move(refresh)));
    layout->addWidget(bar);
    if (top)
        layout->addWidget(top);
    // The stretch of 1 gives the states view the height that the bar and `top` leave.
    layout->addWidget(states, 1);
    return bar;
}

void setUpList(ListView* list) {
    list->setRowGap(10);
    list->setPadding(QMargins(16, 12, 16, 24));
    list->setMaxRowWidth(760);
}

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // Ignored makes layouts disregard the text's own width, so a long text cannot push its
    // neighbours.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// The full text is kept apart because text() holds the cut form, from which a widened label could
// not recover the rest.
void ElidedLabel::setFullText(const QString& text) {
    m_full = text;
    setToolTip(text);
    elide();
}

// A minimum width of 0 lets the label shrink below its current text.
QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    const QString shown =
        fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, contentsRect().width()));
    // setText() can trigger a new layout pass and so another resize; setting only a changed text
    // stops that from repeating.
    if (shown != text())
        setText(shown);
}

// The heights are measured on the fonts, so the struct must go on declaring the fonts before the
// integers.
CardFonts::CardFonts(const QFont& base)
    : bold(RowCanvas::font(base, 15, QFont::Bold)), body(RowCanvas::font(base, TextStyle::BodyMedium)),
      small(RowCanvas::font(base, TextStyle::BodySmall)), chip(RowCanvas::font(base, 11, QFont::DemiBold)),
      button(RowCanvas::font(base, 13, QFont::DemiBold)), line(QFontMetrics(bold).height()),
      smallLine(QFontMetrics(body).height()), chipHeight(QFontMetrics(chip).height() + 6),
      buttonHeight(QFontMetrics(button).height() + 16) {}

QColor tint(QColor colour, double alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

QRect cardPanel(RowCanvas& canvas) {
    const AppColorsData& c = canvas.colors();
    const bool lit = canvas.state().hovered || canvas.state().focused;
    // The half-pixel inset centres a one-pixel border on the pixels, which keeps it sharp.
    // Keyboard focus lights the border just as hovering does.
    canvas.panel(QRectF(canvas.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, c.card, lit ? c.gold : c.border);
    return canvas.rect().adjusted(CardFonts::kPad, CardFonts::kPad, -CardFonts::kPad, -CardFonts::kPad);
}

CardStart startCard(RowCanvas& canvas) {
    return {CardFonts(canvas.view().font()), canvas.colors(), cardPanel(canvas)};
}

// With a line of 20, small lines of 18 and buttons of 34, two small lines and a gap of 6 give 28 +
// 20 + 48 + 6 + 34 = 136.
QSize buttonCardSize(const QFont& font, int smallLines, int gap) {
    const CardFonts f(font);
    return {300, 2 * CardFonts::kPad + f.line + smallLines * (f.smallLine + CardFonts::kGap) + gap +
                     f.buttonHeight};
}

void accountButtons(RowCanvas& canvas, const QRect& inner, int y, bool active, const CardFonts& fonts) {
    const AppColorsData& c = canvas.colors();
    // A box of 272 gives two halves of 131 and a gap of 10. The second is placed from the right
    // edge, so an odd pixel widens the gap.
    const int half = (inner.width() - 10) / 2;
    button(canvas, "voirComme", QRect(inner.left(), y, half, fonts.buttonHeight), admin_icons::visibility,
           QStringLiteral("Voir comme"), c.gold, fonts);
    button(canvas, "basculer", QRect(inner.right() + 1 - half, y, half, fonts.buttonHeight),
           active ? admin_icons::block : admin_icons::checkCircle,
           active ? QStringLiteral("Suspendre") : QStringLiteral("Réactiver"), active ? c.error : c.success,
           fonts);
}

QRect chip(RowCanvas& canvas, const char* name, QPoint topLeft, const QString& label, const QColor& colour,
           const CardFonts& fonts) {
    const QRect box(
        topLeft, QSize(RowCanvas::textWidth(fonts.chip, RowCanvas::oneLine(label)) + 16, fonts.chipHeight));
    canvas.panel(box, box.height() / 2.0, tint(colour, 0.14));
    canvas.text(name, box.adjusted(8, 0, -8, 0), label, fonts.chip, colour, Qt::AlignCenter);
    return box;
}

void button(RowCanvas& canvas, const char* name, const QRect& box, char32_t icon, const QString& label,
            const QColor& colour, const CardFonts& fonts) {
    const bool pressed = canvas.state().pressed;
    canvas.panel(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 10, tint(colour, pressed ? 0.18 : 0.08),
                 tint(colour, 0.6));
    const int textWidth = RowCanvas::textWidth(fonts.button, label);
    // Icon, gap and text are centred as one block, cut to leave 8 pixels on each side. In a box of
    // 131, a text of 70 makes a block of 94 that starts 18 pixels in.
    const int width = std::min(box.width() - 16, 18 + 6 + textWidth);
    const int left = box.left() + (box.width() - width) / 2;
    canvas.icon("", QRect(left, box.top(), 18, box.height()), icon, 17, colour);
    canvas.text("", QRect(left + 24, box.top(), std::max(0, width - 24), box.height()), label, fonts.button,
                colour);
    // The icon and label are drawn with empty names; this records the box that a click is matched
    // against.
    canvas.area(name, box, label);
}

} // namespace admin_ui
