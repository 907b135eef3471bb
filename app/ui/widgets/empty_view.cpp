/*
 * Builds a centred placeholder column whose contents are fixed at construction. The accessors read
 * the texts back from the labels, which hold the only copy.
 */
#include "ui/widgets/empty_view.h"

#include "ui/kit/plain_text.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyView::EmptyView(char32_t icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent), m_title(plainLabel(title, this)), m_subtitle(plainLabel(subtitle, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(8);
    // This stretch and the matching one at the end share the spare height, which keeps the group
    // vertically centred.
    layout->addStretch();
    layout->addWidget(new IconLabel(icon, 56, &AppColorsData::textMuted, this), 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    for (QLabel* label : {m_title, m_subtitle}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    setTextStyle(m_title, TextStyle::TitleMedium);
    setTextStyle(m_subtitle, TextStyle::BodySmall);
    // An empty subtitle is hidden so that it leaves no blank line or extra spacing.
    m_subtitle->setVisible(!subtitle.isEmpty());
    layout->addStretch();
}

QString EmptyView::title() const {
    return m_title->text();
}
QString EmptyView::subtitle() const {
    return m_subtitle->text();
}
