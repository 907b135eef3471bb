#pragma once

#include "core/providers/provider_container.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QFrame>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

class CaptionedField;
class QLabel;
class QLayout;
class QLineEdit;
class QToolButton;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The small pieces the event-day tabs and sheets share. Every colour is read
// from the palette of the moment, so a theme change restyles them.
namespace event_widgets {

// A colour of the palette, or a fixed one.
using Tint = std::function<QColor(const AppColorsData&)>;
Tint role(QColor AppColorsData::*field);
Tint fixed(QColor colour);

// A plain label in `tint`, `pixels` high, bold when asked.
QLabel* colourLabel(const QString& text, Tint tint, int pixels, bool bold = false, QWidget* parent = nullptr);
// Repaints an existing label in another tint.
void setLabelTint(QLabel* label, Tint tint, int pixels, bool bold = false);

// A rounded box tinted with `tint` (its fill at `fill` opacity, its border at `border`).
class TintedBox : public QFrame {
public:
    TintedBox(Tint tint, double fill = 0.10, double border = 0.35, QWidget* parent = nullptr);
    void setTint(Tint tint);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Tint m_tint;
    double m_fill;
    double m_border;
};

// A choice chip: plain, or tinted with its colour once checked.
class Chip : public QAbstractButton {
public:
    Chip(const QString& text, Tint tint, char32_t icon = 0, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Tint m_tint;
    char32_t m_icon;
};

// A filled button in a colour with a white icon and label.
class ColourButton : public QAbstractButton {
public:
    ColourButton(char32_t icon, const QString& text, Tint tint, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    char32_t m_icon;
    Tint m_tint;
};

// An outlined button in a colour.
QPushButton* outlinedButton(char32_t icon, const QString& text, const QString& objectName, Tint tint);

// The QR code of a text on a white rounded card, `side` pixels wide.
class QrView : public QWidget {
public:
    QrView(const QString& text, int side, QWidget* parent = nullptr);
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    QImage m_image;
    int m_side;
};

// Five stars in amber, filled up to the rating; taps change it when editable.
class Stars : public QWidget {
    Q_OBJECT
public:
    Stars(int rating, int pixels, bool editable, QWidget* parent = nullptr);
    int rating() const { return m_rating; }
    void setRating(int rating);
    QSize sizeHint() const override;
    // The star `k` (1 to 5) as a rectangle, for taps.
    QRect starRect(int k) const;

signals:
    void ratingChanged(int rating);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_rating;
    int m_pixels;
    bool m_editable;
};

inline const QColor kAmber = QColor::fromRgba(0xFFF59E0B);
inline const QColor kWhatsApp = QColor::fromRgba(0xFF25D366);

// A tab's body: a loading ring, the error text "Erreur : …" in the error
// colour, or a scrolling column with responsive side margins.
class TabStates : public QWidget {
public:
    explicit TabStates(QWidget* parent = nullptr);
    QVBoxLayout* column() const { return m_column; }
    QWidget* content() const { return m_content; }
    QLabel* error() const { return m_error; }
    void showLoading();
    void showError(std::exception_ptr error);
    void showContent();
    // Removes every widget of the column.
    void clearColumn();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QStackedWidget* m_stack;
    QWidget* m_loading;
    QLabel* m_error;
    QWidget* m_content;
    QVBoxLayout* m_column;
};

// Empties `layout`: its widgets leave the tree at once (a click on one may
// still be running) and are deleted later; its nested layouts are deleted.
void clearLayout(QLayout* layout);

// A value large and bold in its colour over a small muted label.
QWidget* statFigure(const QString& value, const QString& label, Tint tint, const QString& objectName);

// "HH:mm" picked in a small dialog opened at the current time; none when dismissed.
QCoro::Task<std::optional<QString>> pickTime(QString title);

// A two-choice confirmation dialog; true when the confirming action was chosen.
QCoro::Task<bool> confirm(QString title, QString text, QString action);

// A reservation's space: its "espaceId", and its "espaceNom" or its nested "espace" → "nom".
std::optional<QString> espaceIdOf(const QJsonObject& reservation);
std::optional<QString> espaceNomOf(const QJsonObject& reservation);

// A typed text, trimmed; none when nothing is left.
std::optional<QString> optionalText(const QString& raw);

// The pieces of the staff's and suppliers' add sheets.
// A line edit named `name`, its caption as placeholder, `icon` at its start.
QLineEdit* iconField(QLineEdit* edit, const QString& name, const QString& caption, char32_t icon);
// An optional phone number in an iconField under the phone rule: what is no
// number (letters, dashes, digits of another script, an invisible mark) is
// refused under it, and validate() says so before the sheet keeps it.
CaptionedField* phoneField(QLineEdit* edit, const QString& name, const QString& caption);
// Chips side by side, wrapping: make(i) builds the i-th of `count`, which joins
// `chips`; a click on it calls choose(i).
QWidget* chipFlow(qsizetype count, const std::function<Chip*(qsizetype)>& make,
                  const std::function<void(qsizetype)>& choose, QList<QAbstractButton*>& chips);
// Checks the chip of `chosen` alone, `chips` standing for `values` in order.
template <class T>
void checkChosen(const QList<QAbstractButton*>& chips, const QList<T>& values, const T& chosen) {
    for (qsizetype i = 0; i < chips.size(); ++i)
        chips[i]->setChecked(values[i] == chosen);
}
// The sheet's button at the foot of `body`, named `name`, enabled while
// `required` shows something: blanks and invisible marks alone are blank.
void addSubmit(QVBoxLayout* body, QPushButton* submit, const QString& name, QLineEdit* required);
// Writes a time picked in a dialog titled `title` into `field` (kept as it is
// when the dialog is dismissed or the field has gone).
void pickTimeInto(QLineEdit* field, QString title);
// A detail sheet's head at the top of `body`: a box filled with `colour`, an
// `icon` (none when 0), `kind` in spaced capitals and `name` large, in white and
// centred, on two lines at most. Returns its column, for lines of the sheet's own below.
QVBoxLayout* detailHeader(QVBoxLayout* body, const QColor& colour, char32_t icon, const QString& kind,
                          const QString& name, const QString& nameObject);
// The column of a tab's empty state in `host`: its big muted icon, the texts
// being the caller's.
QVBoxLayout* emptyColumn(QWidget* host, const QString& name, char32_t icon);

// Runs a change of a reservation's list kept on the device, telling a failure
// (a damaged list) in a snack bar; then reloads `list` either way.
void runChange(const std::function<void()>& change);
template <class Provider> void changeAndReload(const Provider& list, const std::function<void()>& change) {
    runChange(change);
    providers().invalidate(list);
}

} // namespace event_widgets
