#include "ui/banners/pending_sync_bar.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/offline/connectivity_providers.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "ui/widgets/snack_bar.h"

#include <QCoroTask>
#include <QPointer>

namespace {

constexpr char32_t kSync = 0xe627;

// The refused writes, which have left the queue for good, with the last
// refusal's words in their own direction, the closing bracket after them.
QString refusedText(const pending_queue::Refusals& refused) {
    return QString::number(refused.count) + QStringLiteral(" action(s) refusée(s) par le serveur (") +
           isolated(refused.lastWords) + QLatin1Char(')');
}

// What the user reads after a replay: the writes sent, the refused ones
// and why the rest waits.
QString replayText(const ReplayReport& report, const pending_queue::Refusals& refused) {
    const FailureTexts texts{
        .network = QStringLiteral("serveur injoignable, nouvel essai au retour du réseau"),
        .timedOut = QStringLiteral("le serveur ne répond pas, nouvel essai au retour du réseau"),
    };
    // Nothing was tried: another replay took them.
    if (report.sent == 0 && !refused.count && !report.stoppedBy)
        return QStringLiteral("Synchronisation en cours…");
    QStringList told;
    if (refused.count > 0)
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

// Shows `text` over `host`'s window; whether the user can see it (a hidden
// window shows nothing, and what it was to tell stays to be told).
bool told(QWidget* host, const QString& text) {
    const SnackBar* shown = showSnackBar(text, SnackKind::Neutral, kSnackDuration, host);
    return shown && shown->isVisible();
}

} // namespace

PendingSyncBar::PendingSyncBar(QWidget* parent) : TapBar(kSync, &AppColorsData::info, parent) {
    setObjectName(QStringLiteral("PendingSyncBar"));
    m_count.bind(this, pendingCountProvider, [this] { refresh(); });
    m_offline.bind(this, isOfflineProvider, [this] { refresh(); });
    // Another bar may have told them already.
    connect(&BackgroundReplays::instance(), &BackgroundReplays::refused, this,
            [this](const ReplayReport& report) {
                BackgroundReplays::tellUntold([this, &report](const pending_queue::Refusals& refused) {
                    return told(this, replayText(report, refused));
                });
            });
    // Kept from before this screen was there: a replay run as the session
    // started, one of an earlier session of the account, a program stopped.
    QMetaObject::invokeMethod(
        this,
        [this] {
            BackgroundReplays::tellUntold(
                [this](const pending_queue::Refusals& refused) { return told(this, refusedText(refused)); });
        },
        Qt::QueuedConnection);
}

void PendingSyncBar::refresh() {
    setVisible(m_count.value() > 0);
    setText(QString::number(m_count.value()) +
            (m_offline.value() ? QStringLiteral(" action(s) en attente de réseau")
                               : QStringLiteral(" action(s) à synchroniser — appuyez pour envoyer")));
}

void PendingSyncBar::onTap() {
    if (m_offline.value()) {
        showSnackBar(QStringLiteral("Hors-ligne : synchronisation au retour du réseau."), SnackKind::Neutral,
                     std::chrono::seconds(4), this);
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
            refusalsTold = told(self, replayText(report, refused));
            return refusalsTold;
        });
        // Once every write has gone the bar has left, and says it by leaving;
        // a failure is still told.
        if (refusalsTold || (!self->isVisible() && !report.stoppedBy))
            co_return;
        showSnackBar(replayText(report, {}), SnackKind::Neutral, kSnackDuration, self);
    };
    run(this);
}
