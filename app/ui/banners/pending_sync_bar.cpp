#include "ui/banners/pending_sync_bar.h"

#include "core/errors.h"
#include "core/offline/connectivity_providers.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "ui/theme/app_colors.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

constexpr char32_t kSync = 0xe627;

// What the user reads after a replay: the writes sent, else why none was.
QString replayText(const ReplayReport& report) {
    if (report.sent > 0)
        return QString::number(report.sent) + QStringLiteral(" action(s) synchronisée(s) ✓");
    if (!report.refused && !report.stoppedBy) // nothing was tried: another replay took them
        return QStringLiteral("Synchronisation en cours…");
    const FailureTexts texts{
        .network = QStringLiteral("serveur injoignable, nouvel essai au retour du réseau"),
        .timedOut = QStringLiteral("le serveur ne répond pas, nouvel essai au retour du réseau"),
    };
    QStringList reasons;
    if (report.refused > 0)
        reasons << QString::number(report.refused) +
                       QStringLiteral(" action(s) refusée(s) par le serveur (") +
                       userMessage(report.refusal, texts) + QLatin1Char(')');
    if (report.stoppedBy)
        reasons << userMessage(report.stoppedBy, texts);
    return QStringLiteral("Aucune action envoyée : ") + reasons.join(QStringLiteral(" ; "));
}

} // namespace

PendingSyncBar::PendingSyncBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PendingSyncBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(28);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(new IconLabel(kSync, 16, QColor(Qt::white), this));
    m_text = new QLabel(this);
    m_text->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 12px;"));
    row->addWidget(m_text, 1);

    m_count.bind(this, pendingCountProvider, [this] { refresh(); });
    m_offline.bind(this, isOfflineProvider, [this] { refresh(); });
}

QString PendingSyncBar::text() const {
    return m_text->text();
}

void PendingSyncBar::refresh() {
    setVisible(m_count.value() > 0);
    m_text->setText(QString::number(m_count.value()) +
                    (m_offline.value() ? QStringLiteral(" action(s) en attente de réseau")
                                       : QStringLiteral(" action(s) à synchroniser — appuyez pour envoyer")));
}

void PendingSyncBar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), AppColors::of(this).info);
}

void PendingSyncBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onTap();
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
