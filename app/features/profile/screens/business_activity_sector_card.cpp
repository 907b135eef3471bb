/*
 * Builds a sector's card and switches it between its selected and unselected looks. Both marks are
 * created at once and sit side by side in the row, with one of them hidden, so selecting only
 * swaps their visibility. The "selected" property carries the same state to the style sheet.
 */
#include "features/profile/screens/business_activity_sector_card.h"

#include "ui/kit/plain_text.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr char32_t kRadioOn = 0xe837;
constexpr char32_t kRadioOff = 0xe836;
constexpr char32_t kCheckOn = 0xe834;
constexpr char32_t kCheckOff = 0xe835;
} // namespace

SectorCard::SectorCard(const SectorInfo& sector, Mark mark, QWidget* parent)
    : TapFrame(parent), m_key(sector.key),
      m_markOn(new IconLabel(mark == Mark::Radio ? kRadioOn : kCheckOn, 22, &AppColorsData::gold, this)),
      m_markOff(
          new IconLabel(mark == Mark::Radio ? kRadioOff : kCheckOff, 22, &AppColorsData::textMuted, this)) {
    setObjectName(QStringLiteral("sectorCard"));
    setProperty("selected", false);
    setCursor(Qt::PointingHandCursor);
    // Lets the card take the focus by Tab as well as by a click, which a plain widget does not do
    // by default.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(sector.label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new IconLabel(sector.icon, 26, &AppColorsData::gold, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* label = plainLabel(sector.label, this);
    label->setObjectName(QStringLiteral("sectorLabel"));
    QLabel* description = plainLabel(sector.description, this);
    description->setObjectName(QStringLiteral("sectorDescription"));
    description->setWordWrap(true);
    texts->addWidget(label);
    texts->addWidget(description);
    row->addLayout(texts, 1);
    row->addWidget(m_markOn, 0, Qt::AlignVCenter);
    row->addWidget(m_markOff, 0, Qt::AlignVCenter);
    // The starting look must match m_selected, which is false: setSelected(false) on a new card
    // returns at once and would not correct it.
    m_markOn->hide();
}

void SectorCard::setSelected(bool selected) {
    // The selection page calls this on every card after each tap; those that did not change are
    // spared a restyling.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_markOn->setVisible(selected);
    m_markOff->setVisible(!selected);
    setStyleProperty(this, "selected", selected);
}
