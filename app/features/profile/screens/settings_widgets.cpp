/*
 * Draws and wires the rows, cards, sections and avatar that a settings-style page is stacked from.
 * A section owns a card, the card stacks rows with a divider before each row after the first, and
 * a row runs a stored callback when clicked. Visibility flows upwards on request: after rows are
 * shown or hidden, refresh() on the section recomputes the dividers and then shows or hides the
 * section itself. Nothing here watches the rows, so that call must follow every such change.
 * Custom painting looks the palette up on each paint instead of keeping colours.
 */
#include "features/profile/screens/settings_widgets.h"

#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/cover_image.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr char32_t kChevronRight = 0xe5cc;
constexpr char32_t kCamera = 0xe3b0;
// Used both for the row icon and for the divider indent, so the two stay aligned when it changes.
constexpr int kTileIconSize = 36;
} // namespace

_TileIcon::_TileIcon(char32_t icon, PaletteField color, int size, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_color(color), m_size(size) {
    setFixedSize(size, size);
}

void _TileIcon::setIcon(char32_t icon) {
    m_icon = icon;
    update();
}

void _TileIcon::paintEvent(QPaintEvent*) {
    // The colour is held as a pointer to a palette member and resolved here, so the icon follows
    // the palette in force at paint time.
    const QColor accent = AppColors::of(this).*m_color;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = accent;
    tint.setAlphaF(0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), m_size * 0.28, m_size * 0.28);
    // The glyph scales with the square: a size of 36 gives 36 / 2 + 2 = 20.
    p.setFont(materialIconFont(m_size / 2 + 2));
    p.setPen(accent);
    p.drawText(rect(), Qt::AlignCenter, materialIcon(m_icon));
}

_SettingsTile::_SettingsTile(char32_t icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), m_icon(new _TileIcon(icon, &AppColorsData::gold, kTileIconSize, this)),
      m_title(textLabel(title, TextStyle::TitleMedium, this)),
      m_subtitle(textLabel(subtitle, TextStyle::BodySmall, this)),
      m_chevron(new IconLabel(kChevronRight, 20, &AppColorsData::textMuted, this)) {
    setText(title);
    setAccessibleName(title);
    // A row starts inert and stays out of the tab order until setAction() gives it something to
    // do.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_title->setWordWrap(false);
    m_subtitle->setVisible(!subtitle.isEmpty());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    m_chevron->hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

QString _SettingsTile::title() const {
    return m_title->text();
}

QString _SettingsTile::subtitle() const {
    return m_subtitle->text();
}

// The title lives in the visible label, the button text and the accessible name; all three change
// together so that they cannot disagree.
void _SettingsTile::setTitle(const QString& title) {
    m_title->setText(title);
    setText(title);
    setAccessibleName(title);
}

void _SettingsTile::setSubtitle(const QString& subtitle) {
    // Two lines at most: a long name or email never stretches the row past what it shows.
    showInLines(m_subtitle, subtitle, 2);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void _SettingsTile::setIcon(char32_t icon) {
    m_icon->setIcon(icon);
}

// An empty function makes the row inert again: arrow cursor, no focus, no chevron. A trailing
// widget keeps the chevron hidden whichever of setAction() and setTrailing() is called first.
void _SettingsTile::setAction(std::function<void()> action) {
    m_action = std::move(action);
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_action ? Qt::StrongFocus : Qt::NoFocus);
    m_chevron->setVisible(m_action && !m_trailing);
}

void _SettingsTile::setTrailing(QWidget* trailing) {
    m_trailing = trailing;
    trailing->setParent(this);
    // The cast relies on the constructor having installed a QHBoxLayout; changing the row's layout
    // type means changing this too.
    static_cast<QHBoxLayout*>(layout())->addWidget(trailing, 0, Qt::AlignVCenter);
    m_chevron->hide();
}

void _SettingsTile::paintEvent(QPaintEvent*) {
    if (!m_action)
        return;
    const AppColorsData c = AppColors::of(this);
    // A pressed row gets the stronger tint, a hovered or focused one the weaker. Hover shows
    // promptly because entering and leaving the row request a repaint.
    if (!(underMouse() || isDown() || hasFocus()))
        return;
    QPainter p(this);
    QColor tint = c.textPrimary;
    tint.setAlphaF(isDown() ? 0.08f : 0.04f);
    p.fillRect(rect(), tint);
}

_SettingsTileSwitch::_SettingsTileSwitch(char32_t icon, const QString& title, QWidget* parent)
    : _SettingsTile(icon, title, {}, parent), m_switch(new ToggleSwitch) {
    m_switch->setAccessibleName(title);
    // The switch is created without a parent; this call gives it to the row, which then owns it.
    setTrailing(m_switch);
    // A tap on the row is passed on as a click of the switch, so both ways of flipping it end in
    // the same forwarded toggled() signal.
    setAction([this] { m_switch->click(); });
    connect(m_switch, &QAbstractButton::toggled, this, &_SettingsTileSwitch::toggled);
}

bool _SettingsTileSwitch::isOn() const {
    return m_switch->isChecked();
}

void _SettingsTileSwitch::setOn(bool on) {
    // Blocking the switch's signals also silences the row's toggled(), which is only forwarded
    // from it; a value set by code is then not mistaken for a user's choice.
    const QSignalBlocker quiet(m_switch);
    m_switch->setChecked(on);
    m_switch->update();
}

_SettingsCard::_SettingsCard(QWidget* parent) : QFrame(parent), m_layout(new QVBoxLayout(this)) {
    setProperty("card", true);
    m_layout->setContentsMargins(0, 4, 0, 4);
    m_layout->setSpacing(0);
}

void _SettingsCard::addRow(QWidget* row) {
    if (!m_rows.isEmpty()) {
        auto* holder = new QWidget(this);
        auto* line = new QHBoxLayout(holder);
        // Indented past the row icons.
        line->setContentsMargins(14 + kTileIconSize + 12, 0, 0, 0);
        auto* divider = new QFrame(holder);
        divider->setProperty("divider", true);
        divider->setFixedHeight(1);
        line->addWidget(divider);
        m_layout->addWidget(holder);
        // The holder is stored, not the line inside it, so hiding it removes the whole strip.
        // There is one fewer divider than rows: entry i - 1 sits above row i.
        m_dividers.append(holder);
    }
    row->setParent(this);
    m_layout->addWidget(row);
    m_rows.append(row);
}

bool _SettingsCard::refreshDividers() {
    // A divider shows between two visible rows.
    bool before = false;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // isHidden() reads the row's own state, whereas isVisible() would be false for every row
        // while the section is hidden, and the section could never come back.
        const bool shown = !m_rows[i]->isHidden();
        // With rows shown, hidden, shown, the divider above the second is hidden and the one above
        // the third is visible. A hidden first row leaves no line above the second.
        if (i > 0)
            m_dividers[i - 1]->setVisible(shown && before);
        before = before || shown;
    }
    return before;
}

_Section::_Section(const QString& title, QWidget* parent)
    : QWidget(parent), m_title(textLabel(title, TextStyle::BodySmall, this)),
      m_card(new _SettingsCard(this)) {
    setObjectName(QStringLiteral("section"));
    setAccessibleName(title);
    m_title->setProperty("settingsHeading", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_title);
    column->addWidget(m_card);
}

QString _Section::title() const {
    return m_title->text();
}

void _Section::refresh(bool allowed) {
    // Dividers are brought up to date even when the section is not allowed to show.
    const bool rows = m_card->refreshDividers();
    setVisible(allowed && rows);
}

_Avatar::_Avatar(int diameter, QWidget* parent) : QAbstractButton(parent), m_diameter(diameter) {
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("avatar"));
    setAccessibleName(QStringLiteral("Changer la photo"));
}

void _Avatar::setInitials(const QString& initials) {
    m_initials = initials;
    update();
}

// A null image brings the initials back.
void _Avatar::setPhoto(const QImage& photo) {
    m_photo = photo;
    update();
}

void _Avatar::paintEvent(QPaintEvent*) {
    const AppColorsData c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, m_diameter, m_diameter);
    if (!m_photo.isNull()) {
        // The device pixel ratio is passed along so the disc can be rendered for high-density
        // screens.
        p.drawPixmap(0, 0, discPixmap(m_photo, m_diameter, devicePixelRatioF()));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(c.gold);
        p.drawEllipse(circle);
        QFont f = font();
        f.setPixelSize(m_diameter * 3 / 8);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(circle, Qt::AlignCenter, m_initials);
    }
    // For a diameter of 80 the badge is 24 wide with its corner at (56, 56), flush with the lower
    // right edge.
    const double badge = m_diameter * 0.3;
    const QRectF badgeBox(m_diameter - badge, m_diameter - badge, badge, badge);
    p.setPen(QPen(c.background, 2));
    p.setBrush(c.gold);
    // Inset by half the 2-pixel outline, which would otherwise be cut off at the widget's edge.
    p.drawEllipse(badgeBox.adjusted(1, 1, -1, -1));
    p.setFont(materialIconFont(static_cast<int>(badge * 0.55)));
    p.setPen(Qt::white);
    p.drawText(badgeBox, Qt::AlignCenter, materialIcon(kCamera));
}
