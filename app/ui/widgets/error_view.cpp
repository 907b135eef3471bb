/*
 * Shows a failure in a centred column and passes the button's click on as the retry() signal. The
 * view loads nothing itself: its owner reacts to retry() and may change the text or the icon in
 * place.
 */
#include "ui/widgets/error_view.h"

#include "ui/kit/plain_text.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr char32_t kErrorOutline = 0xe001;
}

ErrorView::ErrorView(const QString& message, QWidget* parent)
    : QWidget(parent), m_icon(new IconLabel(kErrorOutline, 48, &AppColorsData::error, this)),
      m_message(plainLabel(message, this)), m_retry(new QPushButton(QStringLiteral("Réessayer"), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    layout->addStretch();
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_message->setAlignment(Qt::AlignCenter);
    // Long messages wrap within the margins instead of widening the view.
    m_message->setWordWrap(true);
    // Lets the user select the message with the mouse, for instance to copy it.
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextStyle(m_message, TextStyle::BodyLarge);
    layout->addWidget(m_message);
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    layout->addStretch();
    // Signal to signal: a click emits retry() directly, with no state kept here.
    connect(m_retry, &QPushButton::clicked, this, &ErrorView::retry);
}

QString ErrorView::message() const {
    return m_message->text();
}
void ErrorView::setMessage(const QString& message) {
    m_message->setText(message);
}

void ErrorView::setIcon(char32_t codepoint) {
    m_icon->setCodepoint(codepoint);
}
