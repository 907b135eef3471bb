/*
 * Gives forms an error line that hides when empty and a button that shows work in progress.
 * InlineError switches between its two looks through a style property and its margins. BusyButton
 * stores its label, icon, look and busy flag, and each setter then calls apply(), which redraws
 * the button from them.
 */
#include "ui/kit/form_widgets.h"

#include "ui/kit/plain_text.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
constexpr char32_t kErrorOutline = 0xe001;
}

InlineError::InlineError(bool withIcon, QWidget* parent) : QFrame(parent), m_text(plainLabel({}, this)) {
    setProperty("inlineError", QStringLiteral("box"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    if (withIcon)
        layout->addWidget(new IconLabel(kErrorOutline, 18, &AppColorsData::error, this), 0, Qt::AlignTop);
    m_text->setWordWrap(true);
    layout->addWidget(m_text, 1);
    hide();
}

// The delegated constructor has already made the layout that setLook() needs, and leaves the
// widget hidden until setText() gets a text.
InlineError::InlineError(const QString& objectName, Look look, bool withIcon) : InlineError(withIcon) {
    setObjectName(objectName);
    setLook(look);
}

void InlineError::setLook(Look look) {
    setStyleProperty(this, "inlineError",
                     look == Look::Box ? QStringLiteral("box") : QStringLiteral("plain"));
    // The plain look has no box to pad, so its text lines up with the page's edges.
    layout()->setContentsMargins(look == Look::Box ? QMargins(12, 10, 12, 10) : QMargins(0, 4, 0, 4));
}

QString InlineError::text() const {
    return m_text->text();
}

void InlineError::setText(const QString& text) {
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
    setVisible(!text.isEmpty());
}

BusyButton::BusyButton(const QString& text, int height, QWidget* parent)
    : QPushButton(text, parent), m_label(text), m_ring(new ProgressRing(20, 2, Qt::white, this)) {
    if (height > 0)
        setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(m_ring, 0, Qt::AlignCenter);
    m_ring->hide();
}

BusyButton::BusyButton(const QString& text, const QString& objectName, const QIcon& icon) : BusyButton(text) {
    setObjectName(objectName);
    // Stored before setLook(), whose apply() puts it on the button.
    m_icon = icon;
    setLook(Look::Leading);
}

void BusyButton::setBusy(bool busy) {
    m_busy = busy;
    apply();
}

void BusyButton::setLook(Look look) {
    m_look = look;
    layout()->setAlignment(m_ring, look == Look::Centre ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    apply();
}

void BusyButton::setLabel(const QString& text, const QIcon& icon) {
    m_label = text;
    m_icon = icon;
    apply();
}

// Enabled follows m_busy alone, so a caller's own setEnabled() lasts only until the next apply().
void BusyButton::apply() {
    setEnabled(!m_busy);
    // Read afresh each time, so a variant set after construction colours the ring from the next
    // change on. No variant counts as filled.
    const QString variant = property("variant").toString();
    const bool filled = variant.isEmpty() || variant == QLatin1String("danger");
    m_ring->setColor(filled ? QColor(Qt::white) : QColor());
    // Only the centred ring replaces the text; m_label keeps it for when the work ends.
    setText(m_busy && m_look == Look::Centre ? QString() : m_label);
    setIcon(m_busy ? QIcon() : m_icon);
    m_ring->setVisible(m_busy);
}
