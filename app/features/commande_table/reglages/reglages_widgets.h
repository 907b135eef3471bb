#pragma once

#include "core/providers/async_value.h"

#include <QCoroTask>
#include <QFrame>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

class AsyncStateView;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ToggleSwitch;

// What the menu's settings and figures screens share: their palette-following
// style sheet, how they read numbers from answers and fields, and the pieces
// several of them show (switch cards, choice chips, section labels).
namespace reglages {

// A JSON number cut to a whole number (the fraction dropped, toward zero);
// none when missing, not a number, or too large for a whole number.
std::optional<qint64> whole(const QJsonValue& value);
inline qint64 wholeOr(const QJsonValue& value, qint64 fallback) {
    return whole(value).value_or(fallback);
}
// A field's trimmed text as a whole number; none when blank or not one.
std::optional<qint64> wholeText(const QString& text);

// A failure as these screens show it after "Erreur : " or "Échec : ": a
// backend refusal in its text form "ApiException(<status>): <message>".
QString failureText(std::exception_ptr error);

// The load error of a page: "Erreur : <failure>".
void showLoadError(AsyncStateView* states, std::exception_ptr error);
// "Réessayer" only for a failure without an answer (offline), which `reload`
// may mend; leaving the page and opening it again loads again too.
void retryWhenOffline(AsyncStateView* states, std::function<void()> reload);

// The app bar of a page read from a provider, added to `layout`: the title and
// a refresh button (also F5) that calls `refresh`; followLoad() shows the
// button only while the page has data.
QToolButton* addRefreshBar(QWidget* page, QVBoxLayout* layout, const QString& title,
                           std::function<void()> refresh);

// Shows a provider's state on `states`: loading, or "Erreur : <failure>";
// true when it holds data, which the page then shows.
bool followLoad(AsyncStateView* states, QToolButton* refresh, AsyncDisplay display, std::exception_ptr error);
template <class T> bool followLoad(AsyncStateView* states, QToolButton* refresh, const AsyncValue<T>& value) {
    return followLoad(states, refresh, value.display(), value.error());
}

// A title (given in capitals), 12 pixels bold, muted, letter-spaced.
QLabel* capsLabel(const QString& text, QWidget* parent = nullptr);

// A plain one-line label cut with an ellipsis to its width; styled by the
// style sheet like any label.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// Chips offering whole-number values, at most one selected; a click selects
// its chip (a click on the selected one keeps it) and emits chosen(). The
// `tone` is the selected chips' fill: "accent", "info" or "period" (accent
// fill, label in the background colour).
class ChoiceChips : public QWidget {
    Q_OBJECT
public:
    ChoiceChips(const QList<std::pair<qint64, QString>>& choices, const QString& tone,
                QWidget* parent = nullptr);

    qint64 value() const { return m_value; }
    // Selects the chip of `value`; none when no chip has it.
    void setValue(qint64 value);
    // Holds a stored value (decimals, a text) until a chip is chosen; its chip
    // is selected when one has it.
    void setStored(const QJsonValue& value);
    // The stored value while no chip was chosen since, else the chosen one.
    QJsonValue held() const;
    QList<QPushButton*> chips() const { return m_chips; }
    // The selected chip, or null.
    QPushButton* selected() const;

signals:
    void chosen(qint64 value);

private:
    QList<qint64> m_values;
    QList<QPushButton*> m_chips;
    qint64 m_value = 0;
    QJsonValue m_stored = QJsonValue::Undefined;
};

} // namespace reglages

// A switch row in a rounded card: the icon in a 42 × 42 square tinted with
// its tone ("accent" or "info"), the bold title, the small muted subtitle and
// the switch. It holds no value of its own: the screen sets it and hears
// `changed` with the new value.
class _ModeSwitch : public QFrame {
    Q_OBJECT
public:
    _ModeSwitch(char32_t icon, const QString& title, const QString& subtitle, const QString& tone,
                QWidget* parent = nullptr);

    bool value() const;
    void setValue(bool on);
    ToggleSwitch* toggle() const { return m_switch; }

signals:
    void changed(bool on);

private:
    ToggleSwitch* m_switch;
};

class BusyButton;
class PageScaffold;
class Submitter;

// A settings page of one space: the app bar, a spinner while its record
// loads, then the form, or "Erreur : <failure>" with "Réessayer" when offline
// (leaving the page and opening it again loads again), and the full-width "Enregistrer" whose
// failure shows in a snack bar as "Erreur : <failure>"; one save at a time.
class ReglagesPage : public QWidget {
    Q_OBJECT
public:
    ReglagesPage(QString espaceId, const QString& title, QWidget* parent = nullptr);

    const QString& espaceId() const { return m_espaceId; }
    PageScaffold* page() const { return m_page; }
    AsyncStateView* states() const;
    BusyButton* saveButton() const { return m_saveButton; }
    Submitter* submitter() const { return m_submit; }

protected:
    // Reads the record once (call it at the end of the derived constructor);
    // `fill` puts it on the form, which then shows. Dropped when the page is gone.
    QCoro::Task<> loadRecord(std::function<QCoro::Task<QJsonObject>()> read,
                             std::function<void(const QJsonObject&)> fill);
    // Adds the save button at the end of the form's column.
    void addSaveButton();
    // Runs a save unless one runs: `send`, then the snack bar `done` and the
    // page closes; a failure leaves the page as it is.
    QCoro::Task<bool> runSave(std::function<QCoro::Task<>()> send, QString done);

private:
    QString m_espaceId;
    PageScaffold* m_page;
    BusyButton* m_saveButton;
    Submitter* m_submit;
    // The last read and its filling, for "Réessayer".
    std::function<QCoro::Task<QJsonObject>()> m_read;
    std::function<void(const QJsonObject&)> m_fill;
};
