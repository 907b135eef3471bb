/*
 * Assembles the card once in the constructor, then changes it only through setBusy() and palette
 * updates. A tap reaches trigger() through TapFrame::tapped, and trigger() emits activated()
 * unless m_busy is set. One palette callback recolours the square, the icon and the ring together,
 * so the three cannot drift apart.
 */
#include "ui/widgets/action_tile.h"

#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ActionTile::ActionTile(char32_t icon, const QString& title, const QString& subtitle, Accent accent,
                       char32_t trailing, Look look, QWidget* parent)
    : TapFrame(parent), m_accent(accent), m_icon(new IconLabel(icon, look.iconSize, accent.fixed)),
      m_ring(new ProgressRing(look.iconSize - 4, 2.5, QColor())),
      m_title(textLabel(title, TextStyle::TitleSmall)),
      m_subtitle(textLabel(subtitle, TextStyle::BodySmall)) {
    setProperty("card", u"true"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    connect(this, &TapFrame::tapped, this, &ActionTile::trigger);

    auto* square = new QFrame(this);
    square->setObjectName(u"tileSquare"_s);
    square->setFixedSize(look.square, look.square);
    auto* squareLayout = new QHBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    // The icon and the ring share this layout. Hidden widgets take no room in it, so whichever one
    // is visible sits in the centre.
    squareLayout->addWidget(m_icon, 0, Qt::AlignCenter);
    squareLayout->addWidget(m_ring, 0, Qt::AlignCenter);
    m_ring->hide();
    // The tint, the icon and the ring follow a palette accent through theme changes.
    followPalette(square, [this, look](const AppColorsData& colors) {
        // The callback outlives the constructor, so `look` is captured by value.
        const QColor colour = m_accent.of(colors);
        m_icon->setColor(colour);
        m_ring->setColor(colour);
        // The selector names the square, so the background and radius do not spread to the widgets
        // inside it.
        return u"QFrame#tileSquare { background: %1; border: none; border-radius: %2px; }"_s.arg(
            cssColor(withAlpha(colour, look.tint)), QString::number(look.radius));
    });

    setTextStyle(m_subtitle, TextStyle::BodyMuted);
    m_title->setObjectName(u"tileTitle"_s);
    m_subtitle->setObjectName(u"tileSubtitle"_s);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    row->addWidget(square);
    row->addLayout(texts, 1);
    // A zero codepoint means no trailing icon, and the texts then take the rest of the row.
    if (trailing)
        row->addWidget(new IconLabel(trailing, 20, &AppColorsData::textMuted, this));
}

QString ActionTile::title() const {
    return m_title->text();
}

QString ActionTile::subtitle() const {
    return m_subtitle->text();
}

QColor ActionTile::accent() const {
    return m_accent.of(AppColors::of(this));
}

void ActionTile::setBusy(bool busy) {
    m_busy = busy;
    m_icon->setVisible(!busy);
    m_ring->setVisible(busy);
    // Only the cursor changes: the tile stays enabled while busy, so the refusal rests on the
    // check in trigger().
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void ActionTile::trigger() {
    // Checked here rather than in the tap connection, so direct callers of trigger() are held back
    // too.
    if (!m_busy)
        emit activated();
}
