/*
 * Turns the offline state into the height of a fixed-height strip. The binding on
 * isOfflineProvider calls setOpen, which retargets the single animation; each value it emits
 * becomes the widget's height, so the surrounding layout moves with it. The strip paints its own
 * background in the theme's warning colour.
 */
#include "ui/banners/offline_banner.h"

#include "core/offline/connectivity_providers.h"
#include "core/providers/provider_container.h"
#include "ui/theme/app_colors.h"
#include "ui/widgets/icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr char32_t kCloudOff = 0xe2c1;
}

OfflineBanner::OfflineBanner(QWidget* parent) : QWidget(parent), m_animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("OfflineBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Starts closed, matching m_open's initial false.
    setFixedHeight(0);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    row->addStretch();
    row->addWidget(new IconLabel(kCloudOff, 14, QColor(Qt::white), this));
    m_text = new QLabel(QStringLiteral("Mode hors-ligne — données en cache"), this);
    m_text->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 12px;"));
    row->addWidget(m_text);
    row->addStretch();

    m_animation->setDuration(250);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setFixedHeight(v.toInt()); });
    Binding<bool>().bind(this, isOfflineProvider, [this](bool offline) { setOpen(offline); });
}

void OfflineBanner::setOpen(bool open) {
    // A repeated state must not restart the animation.
    if (open == m_open)
        return;
    m_open = open;
    m_animation->stop();
    // Starting from the current height keeps a reversal midway free of jumps: closing at 13 pixels
    // runs from 13 to 0, not from 26.
    m_animation->setStartValue(height());
    m_animation->setEndValue(open ? kOpenHeight : 0);
    m_animation->start();
}

void OfflineBanner::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), AppColors::of(this).warning);
}
