#include "ui/banners/pending_sync_bar.h"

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
}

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
        int sent = 0;
        try {
            sent = co_await providers().read(pendingWritesProvider.notifier())->synchroniser();
        } catch (...) {
            // The queue could not be read: nothing was sent.
        }
        // Once every write has gone the bar has left, and says it by leaving.
        if (!self || !self->isVisible())
            co_return;
        showSnackBar(sent == 0 ? QStringLiteral("Synchronisation en cours…")
                               : QString::number(sent) + QStringLiteral(" action(s) synchronisée(s) ✓"),
                     SnackKind::Neutral, kSnackDuration, self);
    };
    run(this);
}
