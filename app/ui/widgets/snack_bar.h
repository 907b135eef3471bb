#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <exception>

class QLabel;
class QTimer;

enum class SnackKind { Neutral, Success, Error, Warning, Info };

// A short message floating at the bottom of the window. One at a time: a new
// one replaces the one shown. It hides itself after its duration.
//
//   showSnackBar(QStringLiteral("Photo mise à jour"), SnackKind::Success);
//   showSnackBar(erreurMessage(error), SnackKind::Error);
class SnackBar : public QWidget {
    Q_OBJECT
public:
    // The snack bar shown now, or null.
    static SnackBar* current();

    QString text() const;
    // How much of its text, on one paragraph (text().simplified()), it shows
    // whole from the start: all of it unless its window is too short for it.
    qsizetype shownWhole() const { return m_shownWhole; }
    // Whether it is on screen with room for at least a line of its text: its
    // window shown and not minimised.
    bool readable() const;
    // Its kind's colour; drawn darkened until its white words read on it.
    QColor background() const { return m_background; }
    // How long it stays shown.
    std::chrono::milliseconds duration() const { return m_duration; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend SnackBar* showSnackBar(const QString&, const QColor&, std::chrono::milliseconds, QWidget*);
    friend SnackBar* showSnackBarOverKept(const QString&, SnackKind, std::chrono::milliseconds, QWidget*);
    // A new snack bar over `window`, taking the place of the one shown.
    static SnackBar* showIn(QWidget* window, const QString& text, const QColor& background,
                            std::chrono::milliseconds duration);
    SnackBar(const QString& text, const QColor& background, QWidget* host);
    void place();

    QString m_text;
    QLabel* m_label;
    QColor m_background;
    std::chrono::milliseconds m_duration{0};
    qsizetype m_shownWhole = 0;
};

// The usual time a snack stays: a text too long to read in it is given its
// reading time instead (snackReadingTime).
inline constexpr std::chrono::milliseconds kSnackDuration{4000};
// How long `text` takes to read: kSnackDuration at least, then a quarter of a
// second a word, at most 45 seconds.
std::chrono::milliseconds snackReadingTime(const QString& text);

// The kind of a failure's snack bar: an error, or a warning for what did not
// fail (a write whose outcome is unknown, a request given up at a session's
// boundary: failedOutright()).
SnackKind failureKind(const std::exception_ptr& failure);

// Shows the message over `host`'s window; without a host, over the navigator's
// window, else the active window. Returns null when there is no window, and
// shows nothing for an empty text.
SnackBar* showSnackBar(const QString& text, SnackKind kind = SnackKind::Neutral,
                       std::chrono::milliseconds duration = kSnackDuration, QWidget* host = nullptr);
SnackBar* showSnackBar(const QString& text, const QColor& background,
                       std::chrono::milliseconds duration = kSnackDuration, QWidget* host = nullptr);

// Keeps `bar` in sight for its whole duration: a snack bar shown meanwhile
// waits for it to end, then shows (what `bar` tells must not go unseen: a
// refused write told once). Null: nothing is kept.
void keepInSight(SnackBar* bar);
// Forgets the snack bars held back behind a kept one, asked before the
// session in use: they belonged to a session that has ended. A session's
// boundary does it, and takes the snack bar shown before it away too.
void dropHeldSnackBars();
// The same as showSnackBar, taking the place of a snack bar kept in sight:
// for the one that kept it, whose new text keeps in sight what it told.
SnackBar* showSnackBarOverKept(const QString& text, SnackKind kind = SnackKind::Neutral,
                               std::chrono::milliseconds duration = kSnackDuration, QWidget* host = nullptr);
