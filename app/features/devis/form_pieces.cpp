/*
 * Builds widgets for the form pages: a button holding an optional date-time, a heading and a
 * bottom bar. The tile's constructor lays out its labels once, then calls setValue, the one place
 * that changes the value, its text, its style and the close button together. The tile opens no
 * date picker itself; that is left to whoever handles its click.
 */
#include "features/devis/form_pieces.h"

#include "features/devis/devis_icons.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// look is moved from in the initialiser list, so the body reads m_look only.
DateTile::DateTile(const QString& objectName, Look look, QWidget* parent)
    : QPushButton(parent), m_look(std::move(look)) {
    if (m_look.clearable)
        m_clear = iconToolButton(devis_icons::close, u"Retirer la date"_s, u"effacerDate"_s, this);
    m_valueLabel = plainLabel();
    setObjectName(objectName);
    setProperty("variant", u"outlined"_s);
    const bool captioned = !m_look.caption.isEmpty();
    setMinimumHeight(captioned ? 58 : 48);
    auto* row = new QHBoxLayout(this);
    // The close button brings its own room on the right.
    const int vertical = captioned ? 6 : 4;
    row->setContentsMargins(12, vertical, m_clear ? 4 : 12, vertical);
    row->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(materialQIcon(devis_icons::calendarToday, AppColors::gold(), 18).pixmap(18, 18));
    row->addWidget(icon);
    QList<QLabel*> labels{icon, m_valueLabel};
    if (captioned) {
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel* captionLabel = textLabel(m_look.caption, TextStyle::BodySmall, this);
        labels.append(captionLabel);
        texts->addWidget(captionLabel);
        m_valueLabel->setParent(this);
        texts->addWidget(m_valueLabel);
        row->addLayout(texts, 1);
    } else {
        m_valueLabel->setParent(this);
        row->addWidget(m_valueLabel, 1);
    }
    // Mouse events pass through the labels to the button, so the tile reacts as one surface; the
    // close button is left out and keeps its own clicks.
    for (QLabel* label : std::as_const(labels))
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_clear) {
        row->addWidget(m_clear);
        connect(m_clear, &QToolButton::clicked, this, [this] { setValue(std::nullopt); });
    }
    // Gives the tile its empty text and style, so both m_valueLabel and m_clear must be set up by
    // now.
    setValue(std::nullopt);
}

void DateTile::setValue(std::optional<QDateTime> value) {
    m_value = std::move(value);
    m_valueLabel->setText(
        m_value ? QLocale(QLocale::French, QLocale::France).toString(*m_value, m_look.format) : m_look.none);
    setTextStyle(m_valueLabel, m_value ? m_look.chosenStyle : TextStyle::BodyMuted);
    if (m_clear)
        m_clear->setVisible(m_value.has_value());
}

QString DateTile::valueText() const {
    return m_valueLabel->text();
}

QLabel* sectionHeading(const QString& title) {
    return spacedHeading(title.toUpper(), TextStyle::BodyMuted);
}

void addSaveBar(QWidget* screen, QPushButton* button) {
    auto* bottom = new QWidget(screen);
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(20, 10, 20, 14);
    button->setMinimumHeight(48);
    row->addWidget(button);
    // The screen must already have a QVBoxLayout, as the cast is unchecked; the bar stays at the
    // bottom only if nothing is added after it.
    static_cast<QVBoxLayout*>(screen->layout())->addWidget(bottom);
}
