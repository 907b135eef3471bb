#pragma once

#include "core/providers/async_value.h"
#include "ui/kit/async_state_view.h"
#include "ui/list/row_canvas.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class AppBar;
class ListView;
class QToolButton;
class QWidget;

// What the administration pages share: how they read the backend's values,
// say a failure, and paint their cards.
namespace admin_ui {

// The value's text form; empty for null or absent.
QString text(const QJsonValue& value);
// A number cut to its whole part; 0 when absent or not a number.
qint64 whole(const QJsonValue& value);
// A whole number with the French digit groups.
QString wholeText(qint64 value);
// A readable ISO-8601 date or date-time, as written (no time-zone change).
std::optional<QDateTime> date(const QJsonValue& value);
// First name, a blank and last name, trimmed; each isolated when both are given.
QString fullName(const QJsonObject& person);
// The failure's own text (for a backend refusal, its text form); a write whose
// outcome is unknown says so.
QString failureText(std::exception_ptr error);
// "<word> : " and failureText(), as failureLine() words it.
QString failureLine(const QString& word, std::exception_ptr error);
// Whether the page exists and is on the navigator.
bool shown(QWidget* page);
// A red snack bar with the failure's text, while `context` is shown.
void showFailure(QWidget* context, std::exception_ptr error);
// A page's frame: the window title and the app bar titled `title` (with
// "Actualiser"), `top` when given, then `states` filling the rest.
AppBar* pageFrame(QWidget* page, const QString& title, QWidget* states, QWidget* top,
                  std::function<void()> refresh);
// The spacing and width of an administration list.
void setUpList(ListView* list);

// Shows a loaded value on `states`: "Erreur : " and the failure, the first
// load, or `show` with the data once no reload is awaited (a reload keeps
// what is shown).
template <class T, class F> void follow(AsyncStateView* states, const AsyncValue<T>& value, F show) {
    switch (value.display()) {
    case AsyncDisplay::Error:
        states->showError(QStringLiteral("Erreur : ") + value.errorMessage());
        return;
    case AsyncDisplay::Loading:
        states->showLoading();
        return;
    case AsyncDisplay::Data:
        if (!value.isLoading())
            show(value.value());
    }
}

// A label that cuts its one line with an ellipsis instead of growing.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString m_full;
};

// Painting of the list cards.
struct CardFonts {
    explicit CardFonts(const QFont& base);
    QFont bold, body, small, chip, button;
    int line, smallLine, chipHeight, buttonHeight;
    static constexpr int kPad = 14, kGap = 6;
};
// The card's rounded panel (its border in the accent colour while hovered);
// returns the box inside its padding.
QRect cardPanel(RowCanvas& canvas);
// What a card's paint starts from: its fonts, the palette, and the box inside
// the panel it has just drawn.
struct CardStart {
    CardFonts f;
    const AppColorsData& c;
    QRect inner;
};
CardStart startCard(RowCanvas& canvas);
// The size of a card holding its title line, `smallLines` lines of small text,
// `gap` more pixels and its row of buttons.
QSize buttonCardSize(const QFont& font, int smallLines, int gap);
// A rounded chip of `colour` text on a light tint of it, starting at `topLeft`;
// returns its box.
QRect chip(RowCanvas& canvas, const char* name, QPoint topLeft, const QString& text, const QColor& colour,
           const CardFonts& fonts);
// A button of the card: an icon and a label in `colour`, outlined (or filled
// with a tint of it), the whole box recorded under `name`.
void button(RowCanvas& canvas, const char* name, const QRect& box, char32_t icon, const QString& label,
            const QColor& colour, const CardFonts& fonts);
// An account's two buttons side by side on the line at `y`: "voirComme", and
// "basculer" ("Suspendre" while active, else "Réactiver").
void accountButtons(RowCanvas& canvas, const QRect& inner, int y, bool active, const CardFonts& fonts);
// A colour with the given opacity.
QColor tint(QColor colour, double alpha);

} // namespace admin_ui
