#include "ui/widgets/snack_bar.h"

#include "core/errors.h"
#include "core/session/session_generation.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_colors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

QPointer<SnackBar> g_current;
quint64 g_currentGeneration = 0; // the session g_current was shown in
QPointer<SnackBar> g_kept;       // kept in sight until it ends (keepInSight)

// The snack bar asked for while one was kept in sight.
struct Deferred {
    QString text;
    QColor background;
    std::chrono::milliseconds duration;
    QPointer<QWidget> host;
    bool hosted = false;
    quint64 generation = session::generation(); // the session it was asked in
};
std::optional<Deferred> g_deferred;

bool keptInSight() {
    return g_kept && g_kept == g_current && g_kept->isVisible();
}

void showDeferred() {
    if (!g_deferred || keptInSight())
        return;
    const Deferred next = *std::exchange(g_deferred, std::nullopt);
    if (!next.hosted || next.host)
        showSnackBar(next.text, next.background, next.duration, next.host);
}

QWidget* hostWindow(QWidget* host) {
    if (host)
        return host->window();
    if (Navigator* nav = Navigator::instance())
        return nav->window();
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return w;
    return nullptr;
}

QColor colorOf(SnackKind kind) {
    const AppColorsData c = AppColors::of();
    switch (kind) {
    case SnackKind::Success:
        return c.success;
    case SnackKind::Error:
        return c.error;
    case SnackKind::Warning:
        return c.warning;
    case SnackKind::Info:
        return c.info;
    case SnackKind::Neutral:
        break;
    }
    return QColor::fromRgba(0xFF323232);
}

// Where a snack may stand over its window.
struct Band {
    int top;
    int bottom;
    bool fromTop = false; // at the band's top, else at its bottom
};

// A snack `w` wide and `h` high centred over `host` stands at the bottom,
// clear of the buttons of the sheet or dialog in front, which it would keep
// from a click for its whole time: below them, or, where less of it fits
// there, at the top, as far from them as it can. Where neither holds a line
// (`least` high), over them: a message nobody can read is no better.
Band bandFor(const QWidget* host, int w, int h, int least, int margin) {
    const Band whole{margin, host->height() - margin};
    const Navigator* nav = Navigator::instance();
    const QWidget* front = nav ? nav->currentOverlay() : nullptr;
    if (!front || !front->isVisible() || front->window() != host->window())
        return whole;
    const int left = (host->width() - w) / 2;
    int highest = whole.bottom;
    int lowest = whole.top;
    for (const QAbstractButton* button : front->findChildren<QAbstractButton*>()) {
        if (!button->isVisible())
            continue;
        const QRect r(button->mapTo(host, QPoint(0, 0)), button->size());
        if (r.right() < left || r.left() >= left + w)
            continue;
        highest = std::min(highest, r.top());
        lowest = std::max(lowest, r.bottom() + 1);
    }
    if (lowest <= whole.top || whole.bottom - std::min(h, whole.bottom - whole.top) >= lowest)
        return whole;
    const Band below{lowest + margin / 2, whole.bottom};
    const Band above{whole.top, highest - margin / 2, true};
    const auto room = [](const Band& band) { return band.bottom - band.top; };
    const Band& best = room(below) >= h || room(below) >= room(above) ? below : above;
    return room(best) >= least ? best : whole;
}

// How much of `shown` (shownPart(text).simplified(), what linesWithin lays
// out) its `lines` give whole: every line but the last, and the last up to
// where its ellipsis cut it.
qsizetype wholeIn(const QString& shown, const QStringList& lines) {
    qsizetype end = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        while (end < shown.size() && shown.at(end).isSpace())
            ++end;
        if (i + 1 < lines.size()) {
            end += line.size();
            continue;
        }
        qsizetype same = 0;
        while (same < line.size() && end + same < shown.size() && line.at(same) == shown.at(end + same))
            ++same;
        end += same;
    }
    return std::min(end, shown.size());
}

// The session's words leave with it: a boundary takes away the snack on
// screen and those held back, never one shown after it (what the sign-out
// itself tells).
void followSessions() {
    static const QMetaObject::Connection boundary = QObject::connect(
        &session::GenerationEvents::instance(), &session::GenerationEvents::moved, qApp,
        [](quint64, session::Boundary) {
            dropHeldSnackBars();
            // What the boundary itself made a screen say (a request it cut) stays.
            if (SnackBar* shown = g_current; shown && g_currentGeneration != session::generation()) {
                shown->hide();
                shown->deleteLater();
                g_current = nullptr;
            }
        });
    (void)boundary;
}

} // namespace

std::chrono::milliseconds snackReadingTime(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const qsizetype words = text.split(blanks, Qt::SkipEmptyParts).size();
    return std::clamp(std::chrono::milliseconds(words * 250), kSnackDuration,
                      std::chrono::milliseconds(45000));
}

SnackBar::SnackBar(const QString& text, const QColor& background, QWidget* host)
    : QWidget(host), m_text(text), m_label(plainLabel(text, this)), m_background(background) {
    // The kit's label: a run without spaces (a pasted name) wraps anywhere
    // rather than running past the snack's edge.
    m_label->setWordWrap(true);
    m_label->setStyleSheet(QStringLiteral("color: #ffffff; font-size: 14px; background: transparent;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(m_label);
    host->installEventFilter(this);
    // A sheet or dialog opened, closed or grown under it may put its buttons where it stands.
    if (Navigator* nav = Navigator::instance())
        connect(nav, &Navigator::stackChanged, this,
                [this] { QTimer::singleShot(0, this, &SnackBar::place); });
}

SnackBar* SnackBar::current() {
    return g_current;
}

QString SnackBar::text() const {
    return m_text;
}

bool SnackBar::readable() const {
    layout()->activate();
    // Over a window put away in the taskbar, nobody reads it.
    return isVisible() && !window()->isMinimized() &&
           m_label->contentsRect().height() >= m_label->fontMetrics().height();
}

void SnackBar::place() {
    QWidget* host = parentWidget();
    const int margin = 16;
    const int w = std::min(host->width() - 2 * margin, 600);
    // Measured in the font the style sheet gives the label, at the width the
    // layout gives it: lines cut for another font or width wrap again.
    m_label->ensurePolished();
    const QMargins padding = layout()->contentsMargins();
    const int inside = std::max(1, w - padding.left() - padding.right());
    m_label->setText(m_text);
    const QString shown = shownPart(m_text).simplified();
    m_shownWhole = shown.size();
    int h = m_label->heightForWidth(inside) + padding.top() + padding.bottom();
    const int lineHeight = std::max(1, m_label->fontMetrics().lineSpacing());
    const Band band = bandFor(host, w, h, padding.top() + padding.bottom() + lineHeight, margin);
    const int room = std::max(0, band.bottom - band.top);
    if (Navigator* nav = Navigator::instance(); nav && nav->currentOverlay())
        nav->currentOverlay()->installEventFilter(this);
    // Never taller than its room: the lines that fit, the last cut with an ellipsis.
    if (h > room) {
        const int textRoom = room - padding.top() - padding.bottom();
        int most = std::max(1, textRoom / lineHeight);
        QStringList lines;
        // The label's own layout has the last word: fewer lines until they fit.
        for (;;) {
            lines = linesWithin(m_text, m_label->font(), inside, most);
            m_label->setText(lines.join(QLatin1Char('\n')));
            if (most == 1 || m_label->heightForWidth(inside) <= textRoom)
                break;
            most = std::min(most - 1, int(lines.size()) - 1);
            most = std::max(most, 1);
        }
        m_shownWhole = wholeIn(shown, lines);
        h = std::min(m_label->heightForWidth(inside) + padding.top() + padding.bottom(), room);
    }
    setGeometry((host->width() - w) / 2, band.fromTop ? band.top : band.bottom - h, w, h);
    raise();
}

void SnackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The kinds' colours are the theme's; a pale one would leave the words faint.
    p.setBrush(underWhiteText(m_background));
    p.drawRoundedRect(rect(), 8, 8);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    const Navigator* nav = Navigator::instance();
    if ((watched == parentWidget() &&
         (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) ||
        (nav && watched == nav->currentOverlay() && event->type() == QEvent::Resize))
        QTimer::singleShot(0, this, &SnackBar::place);
    return QWidget::eventFilter(watched, event);
}

SnackBar* SnackBar::showIn(QWidget* window, const QString& text, const QColor& background,
                           std::chrono::milliseconds duration) {
    if (g_current) {
        g_current->hide();
        g_current->deleteLater();
    }
    followSessions();
    auto* bar = new SnackBar(text, background, window);
    // The usual time, unless its text takes longer to read.
    bar->m_duration = duration == kSnackDuration ? snackReadingTime(text) : duration;
    g_current = bar;
    g_currentGeneration = session::generation();
    bar->place();
    bar->show();
    // Precise: a coarse timer may hide the message up to a twentieth early.
    QTimer::singleShot(bar->m_duration, Qt::PreciseTimer, bar, [bar] {
        bar->hide();
        bar->deleteLater();
        if (g_current == bar)
            g_current = nullptr;
    });
    return bar;
}

SnackBar* showSnackBar(const QString& text, const QColor& background, std::chrono::milliseconds duration,
                       QWidget* host) {
    QWidget* window = hostWindow(host);
    // An empty text is a failure with nothing to say (a request of an ended session).
    if (!window || text.isEmpty())
        return nullptr;
    if (keptInSight()) {
        // The latest asked for is shown once the kept one has gone, over its
        // window: a page closed meanwhile does not take it away.
        g_deferred =
            Deferred{text, background, duration, QPointer<QWidget>(host ? window : nullptr), host != nullptr};
        return nullptr;
    }
    // Shown now, it is newer than any held back.
    g_deferred.reset();
    return SnackBar::showIn(window, text, background, duration);
}

SnackKind failureKind(const std::exception_ptr& failure) {
    return failedOutright(failure) ? SnackKind::Error : SnackKind::Warning;
}

SnackBar* showSnackBar(const QString& text, SnackKind kind, std::chrono::milliseconds duration,
                       QWidget* host) {
    return showSnackBar(text, colorOf(kind), duration, host);
}

void dropHeldSnackBars() {
    if (g_deferred && g_deferred->generation != session::generation())
        g_deferred.reset();
}

void keepInSight(SnackBar* bar) {
    g_kept = bar;
    // Gone (its time over, replaced, its window closed): what waited shows.
    if (bar)
        QObject::connect(bar, &QObject::destroyed, qApp, [] { QTimer::singleShot(0, qApp, showDeferred); });
}

SnackBar* showSnackBarOverKept(const QString& text, SnackKind kind, std::chrono::milliseconds duration,
                               QWidget* host) {
    QWidget* window = hostWindow(host);
    if (!window || text.isEmpty())
        return nullptr;
    // Those held back stay held, behind this one.
    return SnackBar::showIn(window, text, colorOf(kind), duration);
}
