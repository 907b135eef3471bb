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

// What the user reads after a replay: the writes sent, the refused ones,
// which have left the queue for good, and why the rest waits. The backend's
// words stand in their own direction, the closing bracket after them.
QString replayText(const ReplayReport& report) {
    const FailureTexts texts{
        .network = QStringLiteral("serveur injoignable, nouvel essai au retour du réseau"),
        .timedOut = QStringLiteral("le serveur ne répond pas, nouvel essai au retour du réseau"),
    };
    const QString refused = report.refused > 0
                                ? QString::number(report.refused) +
                                      QStringLiteral(" action(s) refusée(s) par le serveur (") +
                                      isolated(userMessage(report.refusal, texts)) + QLatin1Char(')')
                                : QString();
    // Nothing was tried: another replay took them.
    if (report.sent == 0 && !report.refused && !report.stoppedBy)
        return QStringLiteral("Synchronisation en cours…");
    QStringList told;
    if (!refused.isEmpty())
        told << refused;
    // Why the rest still waits.
    if (report.stoppedBy)
        told << userMessage(report.stoppedBy, texts);
    if (report.sent > 0) {
        told.prepend(QString::number(report.sent) + QStringLiteral(" action(s) synchronisée(s) ✓"));
        return told.join(QStringLiteral(" ; "));
    }
    return QStringLiteral("Aucune action envoyée : ") + told.join(QStringLiteral(" ; "));
}

} // namespace

PendingSyncBar::PendingSyncBar(QWidget* parent) : TapBar(kSync, &AppColorsData::info, parent) {
    setObjectName(QStringLiteral("PendingSyncBar"));
    m_count.bind(this, pendingCountProvider, [this] { refresh(); });
    m_offline.bind(this, isOfflineProvider, [this] { refresh(); });
    connect(&BackgroundReplays::instance(), &BackgroundReplays::refused, this,
            [this](const ReplayReport& report) {
                showSnackBar(replayText(report), SnackKind::Neutral, kSnackDuration, this);
            });
    // A replay run before this screen was there.
    if (const std::optional<ReplayReport> untold = BackgroundReplays::instance().takeUntold())
        QMetaObject::invokeMethod(
            this,
            [this, report = *untold] {
                showSnackBar(replayText(report), SnackKind::Neutral, kSnackDuration, this);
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
        // Once every write has gone the bar has left, and says it by leaving;
        // a refusal or a failure is still told.
        if (!self->isVisible() && !report.refused && !report.stoppedBy)
            co_return;
        showSnackBar(replayText(report), SnackKind::Neutral, kSnackDuration, self);
    };
    run(this);
}
