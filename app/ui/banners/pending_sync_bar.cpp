#include "ui/banners/pending_sync_bar.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/offline/connectivity_providers.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_generation.h"
#include "platform/visible_text.h"
#include "ui/kit/shown_part.h"
#include "ui/widgets/snack_bar.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QPointer>
#include <algorithm>

namespace {

constexpr char32_t kSync = 0xe627;
// A snack stays a few lines: a write's label and the backend's words are
// shown up to this many characters, and this many refusals by name.
constexpr qsizetype kShownWords = 160;
constexpr qsizetype kNamedRefusals = 3;
// However many invisible marks come with them.
constexpr qsizetype kShownUnits = 4 * kShownWords;

// Marks that show nothing and change nothing around them: dropped. The
// joiners and selectors that build an emoji or shape a letter, and the
// direction controls (balanced by isolated()), stay.
bool emptyMark(char32_t c) {
    return c == 0x00AD || c == 0x180E || c == 0x200B || (c >= 0x2060 && c <= 0x2064) ||
           (c >= 0x206A && c <= 0x206F) || c == 0xFEFF;
}

bool directionMark(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F;
}

// `text` as the snack's words: a control character (a line break, an
// escape, a bell) is a space rather than a box, empty marks go, and a run
// of direction marks keeps its first and last (the same look).
QString plainWords(const QString& text) {
    QString out;
    out.reserve(std::min(text.size(), kShownLength));
    qsizetype run = 0; // direction marks in a row so far
    for (qsizetype i = 0; i < text.size() && out.size() < kShownLength; ++i) {
        const char32_t c = text.at(i).unicode();
        if (QChar::category(c) == QChar::Other_Control) {
            out += QLatin1Char(' ');
        } else if (emptyMark(c)) {
            continue;
        } else if (directionMark(c)) {
            if (++run > 2)
                out.chop(1);
            out += text.at(i);
            continue;
        } else {
            out += text.at(i);
        }
        run = 0;
    }
    return out.simplified();
}

// `text` cut after kShownWords characters the user sees: marks take none of them.
QString shortened(const QString& text) {
    const QString words = plainWords(text);
    qsizetype seen = 0;
    qsizetype end = 0;
    for (; end < words.size() && end < kShownUnits; ++end) {
        const QChar c = words.at(end);
        const char32_t code = c.isHighSurrogate() && end + 1 < words.size()
                                  ? QChar::surrogateToUcs4(c, words.at(end + 1))
                                  : c.unicode();
        if (!isInvisible(code) && ++seen > kShownWords)
            break;
    }
    return shownPart(words, end);
}

// The refusals the sync bars' snack on screen tells, while it is there: a
// later snack of a bar takes its place, and must not take them out of sight.
struct ShownRefusals {
    QPointer<SnackBar> snack;
    pending_queue::Refusals refused;
    WriteOwner owner; // whose refusals: never kept in sight for another session
};
ShownRefusals& shownRefusals() {
    static ShownRefusals shown;
    static const QMetaObject::Connection boundary =
        QObject::connect(&session::GenerationEvents::instance(), &session::GenerationEvents::moved, qApp,
                         [](quint64, session::Boundary) {
                             // The writes' names and the backend's words leave with their
                             // session, and so does what its screens asked to show after them.
                             dropHeldSnackBars();
                             if (SnackBar* snack = shown.snack) {
                                 snack->hide();
                                 snack->deleteLater();
                             }
                             shown = {};
                         });
    (void)boundary;
    return shown;
}

// `refused`, after those the snack on screen still tells.
pending_queue::Refusals withThoseOnScreen(const pending_queue::Refusals& refused) {
    const ShownRefusals& shown = shownRefusals();
    if (!shown.snack || shown.snack != SnackBar::current() || !shown.snack->isVisible() ||
        shown.owner != BackgroundReplays::owner())
        return refused;
    pending_queue::Refusals all = shown.refused;
    all.refusals.append(refused.refusals);
    return all;
}

// Of `read` refusals of `all` (those on screen first, then `refused`), how
// many of `refused` were read: those leave the device.
qsizetype newlyRead(qsizetype read, const pending_queue::Refusals& all,
                    const pending_queue::Refusals& refused) {
    return std::max<qsizetype>(0, read - (all.count() - refused.count()));
}

// What the user reads after a replay: the writes sent, the refused ones
// and why the rest waits.
QString replayText(const ReplayReport& report, const pending_queue::Refusals& refused) {
    const FailureTexts texts{
        .network = QStringLiteral("serveur injoignable, nouvel essai au retour du réseau"),
        .timedOut = QStringLiteral("le serveur ne répond pas, nouvel essai au retour du réseau"),
    };
    // Nothing was tried: another replay took them.
    if (report.sent == 0 && !refused.count() && !report.stoppedBy)
        return QStringLiteral("Synchronisation en cours…");
    QStringList told;
    if (refused.count() > 0)
        told << refusedText(refused);
    // Why the rest still waits.
    if (report.stoppedBy)
        told << userMessage(report.stoppedBy, texts);
    if (report.sent > 0) {
        told.prepend(QString::number(report.sent) + QStringLiteral(" action(s) synchronisée(s) ✓"));
        return told.join(QStringLiteral(" ; "));
    }
    return QStringLiteral("Aucune action envoyée : ") + told.join(QStringLiteral(" ; "));
}

// The words telling refused writes, and where each write's name and the
// backend's words end in them (past the end for one told by the count alone).
struct RefusedWords {
    QString text;
    QList<qsizetype> ends; // one per refusal, in order
};

RefusedWords refusedWords(const pending_queue::Refusals& refused) {
    QList<pending_queue::Refusal> distinct;
    for (const pending_queue::Refusal& refusal : refused.refusals)
        if (!distinct.contains(refusal))
            distinct.append(refusal);
    const bool named = std::any_of(distinct.cbegin(), distinct.cend(),
                                   [](const pending_queue::Refusal& r) { return !r.label.isEmpty(); });
    QStringList items;
    for (const pending_queue::Refusal& refusal : distinct.first(std::min(distinct.size(), kNamedRefusals))) {
        QStringList item;
        if (!refusal.label.isEmpty())
            item << isolated(shortened(refusal.label));
        if (!refusal.words.isEmpty())
            item << QLatin1Char('(') + isolated(shortened(refusal.words)) + QLatin1Char(')');
        items << item.join(QLatin1Char(' '));
    }
    const qsizetype namedCount = items.size();
    items.removeAll(QString());
    if (distinct.size() > kNamedRefusals)
        items << QStringLiteral("…");
    RefusedWords words;
    words.text = QString::number(refused.count()) + QStringLiteral(" action(s) refusée(s) par le serveur") +
                 (items.isEmpty() ? QString() : (named ? QStringLiteral(" : ") : QStringLiteral(" ")));
    QList<qsizetype> itemEnds;
    for (qsizetype i = 0; i < items.size(); ++i) {
        words.text += (i > 0 ? QStringLiteral(", ") : QString()) + items.at(i);
        itemEnds << words.text.size();
    }
    // Where each distinct refusal named ends; one without a label or words ends where it stands.
    QList<qsizetype> distinctEnds;
    qsizetype shownItem = 0;
    qsizetype end = items.isEmpty() ? words.text.size() : 0;
    for (qsizetype i = 0; i < namedCount; ++i) {
        const pending_queue::Refusal& refusal = distinct.at(i);
        if (!refusal.label.isEmpty() || !refusal.words.isEmpty())
            end = itemEnds.at(shownItem++);
        distinctEnds << end;
    }
    for (const pending_queue::Refusal& refusal : refused.refusals) {
        const qsizetype which = distinct.indexOf(refusal);
        words.ends << (which < namedCount ? distinctEnds.at(which) : words.text.size() + 1);
    }
    return words;
}

// How many of `refused`, from the first, `snack` showing `text` lets the
// user read whole: a name cut away by a short window is not read.
qsizetype readWhole(const SnackBar* snack, const QString& text, const pending_queue::Refusals& refused) {
    const QString flat = text.simplified();
    if (snack->shownWhole() >= flat.size())
        return refused.count();
    const RefusedWords words = refusedWords(refused);
    const qsizetype at = flat.indexOf(words.text);
    qsizetype whole = 0;
    while (at >= 0 && whole < refused.count() && at + words.ends.at(whole) <= snack->shownWhole())
        ++whole;
    return whole;
}

} // namespace

QString refusedText(const pending_queue::Refusals& refused) {
    return refusedWords(refused).text;
}

qsizetype PendingSyncBar::told(const QString& text, const pending_queue::Refusals& refused) {
    SnackBar* shown = showSnackBarOverKept(text, SnackKind::Neutral, kSnackDuration, this);
    if (!shown || !shown->readable()) {
        // A window put away shows nothing: what it was to tell waits for its return.
        QWidget* away = window();
        if ((away->isMinimized() || !away->isVisible()) && m_awaitedWindow != away) {
            if (m_awaitedWindow)
                m_awaitedWindow->removeEventFilter(this);
            m_awaitedWindow = away;
            away->installEventFilter(this);
        }
        return -1;
    }
    const qsizetype whole = readWhole(shown, text, refused);
    pending_queue::Refusals read;
    read.refusals = refused.refusals.first(whole);
    shownRefusals() = {shown, read, BackgroundReplays::owner()};
    // The rest, cut away by a short window, are told once these have been read
    // (before any snack held back behind this one).
    if (whole > 0 && whole < refused.count())
        connect(shown, &QObject::destroyed, this,
                [this] { QMetaObject::invokeMethod(this, &PendingSyncBar::tellKept, Qt::QueuedConnection); });
    // Another screen's snack waits for it: the refusals it tells leave the device now.
    if (whole > 0)
        keepInSight(shown);
    return whole;
}

bool PendingSyncBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_awaitedWindow &&
        ((event->type() == QEvent::WindowStateChange && !m_awaitedWindow->isMinimized()) ||
         event->type() == QEvent::Show)) {
        m_awaitedWindow->removeEventFilter(this);
        m_awaitedWindow = nullptr;
        // Once the window is back on screen.
        QMetaObject::invokeMethod(this, &PendingSyncBar::tellKept, Qt::QueuedConnection);
    }
    return TapBar::eventFilter(watched, event);
}

void PendingSyncBar::tellKept() {
    BackgroundReplays::tellUntoldSome([this](const pending_queue::Refusals& refused) {
        const pending_queue::Refusals all = withThoseOnScreen(refused);
        return newlyRead(told(refusedText(all), all), all, refused);
    });
}

PendingSyncBar::PendingSyncBar(QWidget* parent) : TapBar(kSync, &AppColorsData::info, parent) {
    setObjectName(QStringLiteral("PendingSyncBar"));
    m_count.bind(this, pendingCountProvider, [this] { refresh(); });
    m_offline.bind(this, isOfflineProvider, [this] { refresh(); });
    // Another bar may have told them already.
    connect(&BackgroundReplays::instance(), &BackgroundReplays::refused, this,
            [this](const ReplayReport& report) {
                BackgroundReplays::tellUntoldSome([this, &report](const pending_queue::Refusals& refused) {
                    const pending_queue::Refusals all = withThoseOnScreen(refused);
                    return newlyRead(told(replayText(report, all), all), all, refused);
                });
            });
    connect(&BackgroundReplays::instance(), &BackgroundReplays::kept, this, &PendingSyncBar::tellKept);
    // Kept from before this screen was there: a replay run as the session
    // started, one of an earlier session of the account, a program stopped.
    QMetaObject::invokeMethod(this, &PendingSyncBar::tellKept, Qt::QueuedConnection);
}

void PendingSyncBar::refresh() {
    setVisible(m_count.value() > 0);
    setText(QString::number(m_count.value()) +
            (m_offline.value() ? QStringLiteral(" action(s) en attente de réseau")
                               : QStringLiteral(" action(s) à synchroniser — appuyez pour envoyer")));
}

void PendingSyncBar::onTap() {
    if (m_offline.value()) {
        const pending_queue::Refusals onScreen = withThoseOnScreen({});
        const QString offline = QStringLiteral("Hors-ligne : synchronisation au retour du réseau.");
        told(onScreen.count() > 0 ? refusedText(onScreen) + QStringLiteral(" ; ") + offline : offline,
             onScreen);
        return;
    }
    auto run = [](QPointer<PendingSyncBar> self) -> QCoro::Task<> {
        ReplayReport report;
        try {
            report = co_await providers().read(pendingWritesProvider.notifier())->replay();
        } catch (...) {
            report.stoppedBy = std::current_exception(); // the queue could not be read
        }
        if (!self)
            co_return;
        // This replay's refusals, with any kept from before.
        bool replayTold = false;
        BackgroundReplays::tellUntoldSome([&](const pending_queue::Refusals& refused) {
            const pending_queue::Refusals all = withThoseOnScreen(refused);
            const qsizetype read = self->told(replayText(report, all), all);
            replayTold = read >= 0;
            return newlyRead(read, all, refused);
        });
        // Once every write has gone the bar has left, and says it by leaving;
        // a failure is still told.
        if (replayTold || (!self->isVisible() && !report.stoppedBy))
            co_return;
        const pending_queue::Refusals onScreen = withThoseOnScreen({});
        self->told(replayText(report, onScreen), onScreen);
    };
    run(this);
}
