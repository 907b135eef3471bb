#include "ui/kit/form_widgets.h"

#include "ui/kit/palette_style.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"

#include "ui/widgets/app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr char32_t kErrorOutline = 0xe001;
}

QVBoxLayout* scrollingPage(QWidget* page, const QString& title) {
    page->setWindowTitle(title);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(title, page));
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    return column;
}

ErrorBox::ErrorBox(bool withIcon, QWidget* parent) : QFrame(parent), m_text(new QLabel(this)) {
    setObjectName(QStringLiteral("errorBox"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    if (withIcon)
        layout->addWidget(new IconLabel(kErrorOutline, 18, &AppColorsData::error, this), 0, Qt::AlignTop);
    m_text->setWordWrap(true);
    layout->addWidget(m_text, 1);
    followPalette(this, [](const AppColorsData& c) {
        return QStringLiteral("QFrame#errorBox { background: %1; border: 1px solid %2; border-radius: 10px; }"
                              "QFrame#errorBox QLabel { color: %3; font-size: 13px; }")
            .arg(cssColor(withAlpha(c.error, 0.10)), cssColor(withAlpha(c.error, 0.35)), cssColor(c.error));
    });
    hide();
}

QString ErrorBox::text() const {
    return m_text->text();
}

void ErrorBox::setText(const QString& text) {
    m_text->setText(text);
    setVisible(!text.isEmpty());
}

BusyButton::BusyButton(const QString& text, int height, QWidget* parent)
    : QPushButton(text, parent), m_label(text), m_ring(new ProgressRing(20, 2, Qt::white, this)) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_ring, 0, Qt::AlignCenter);
    m_ring->hide();
}

void BusyButton::setBusy(bool busy) {
    m_busy = busy;
    setEnabled(!busy);
    setText(busy ? QString() : m_label);
    m_ring->setVisible(busy);
}

QLabel* fieldErrorLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("fieldError"));
    followPalette(label, [](const AppColorsData& c) {
        return QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(c.error));
    });
    label->hide();
    return label;
}

void setFieldError(QLabel* label, const QString& message) {
    label->setText(message);
    label->setVisible(!message.isEmpty());
}
