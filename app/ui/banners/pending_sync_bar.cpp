#include "ui/banners/pending_sync_bar.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/offline/connectivity_providers.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_generation.h"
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

QString shortened(const QString& text) {
    return shownPart(text.simplified(), kShownWords);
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

// Shows `text`, which tells `refused`, over `host`'s window; whether the
// user can see it (a hidden window shows nothing, and what it was to tell
// stays to be told).
bool told(QWidget* host, const QString& text, const pending_queue::Refusals& refused) {
    SnackBar* shown = showSnackBarOverKept(text, SnackKind::Neutral, kSnackDuration, host);
    if (!shown || !shown->readable())
        return false;
    shownRefusals() = {shown, refused, BackgroundReplays::owner()};
    // Another screen's snack waits for it: the refusals it tells leave the device now.
    if (refused.count() > 0)
        keepInSight(shown);
    return true;
}

} // namespace

QString refusedText(const pending_queue::Refusals& refused) {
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
        if (!item.isEmpty())
            items << item.join(QLatin1Char(' '));
    }
    if (distinct.size() > kNamedRefusals)
        items << QStringLiteral("…");
    return QString::number(refused.count()) + QStringLiteral(" action(s) refusée(s) par le serveur") +
           (items.isEmpty() ? QString() : (named ? QStringLiteral(" : ") : QStringLiteral(" "))) +
           items.join(QStringLiteral(", "));
}

PendingSyncBar::PendingSyncBar(QWidget* parent) : TapBar(kSync, &AppColorsData::info, parent) {
    setObjectName(QStringLiteral("PendingSyncBar"));
    m_count.bind(this, pendingCountProvider, [this] { refresh(); });
    m_offline.bind(this, isOfflineProvider, [this] { refresh(); });
    // Another bar may have told them already.
    connect(&BackgroundReplays::instance(), &BackgroundReplays::refused, this,
            [this](const ReplayReport& report) {
                BackgroundReplays::tellUntold([this, &report](const pending_queue::Refusals& refused) {
                    const pending_queue::Refusals all = withThoseOnScreen(refused);
                    return told(this, replayText(report, all), all);
                });
            });
    const auto tellKept = [this] {
        BackgroundReplays::tellUntold([this](const pending_queue::Refusals& refused) {
            const pending_queue::Refusals all = withThoseOnScreen(refused);
            return told(this, refusedText(all), all);
        });
    };
    connect(&BackgroundReplays::instance(), &BackgroundReplays::kept, this, tellKept);
    // Kept from before this screen was there: a replay run as the session
    // started, one of an earlier session of the account, a program stopped.
    QMetaObject::invokeMethod(this, tellKept, Qt::QueuedConnection);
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
        told(this, onScreen.count() > 0 ? refusedText(onScreen) + QStringLiteral(" ; ") + offline : offline,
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
        bool refusalsTold = false;
        BackgroundReplays::tellUntold([&](const pending_queue::Refusals& refused) {
            const pending_queue::Refusals all = withThoseOnScreen(refused);
            refusalsTold = told(self, replayText(report, all), all);
            return refusalsTold;
        });
        // Once every write has gone the bar has left, and says it by leaving;
        // a failure is still told.
        if (refusalsTold || (!self->isVisible() && !report.stoppedBy))
            co_return;
        const pending_queue::Refusals onScreen = withThoseOnScreen({});
        told(self, replayText(report, onScreen), onScreen);
    };
    run(this);
}
