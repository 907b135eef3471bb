#include "features/legal/screens/legal_screens.h"

#include "features/legal/legal_texts.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/palette_style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* mutedLabel(const QString& text, double pixelSize, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    followPalette(label, [pixelSize](const AppColorsData& c) {
        return QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(c.textMuted)).arg(pixelSize);
    });
    return label;
}

// Both legal pages: the title in the app bar, the date line, then the
// numbered sections.
void buildLegalPage(QWidget* page, const QString& title, const QList<legal::Section>& sections) {
    QVBoxLayout* column = scrollingPage(page, title);
    QWidget* body = column->parentWidget();
    column->setContentsMargins(20, 20, 20, 32);
    column->setSpacing(0);
    column->addWidget(mutedLabel(QString::fromUtf8(legal::kLastUpdate), 12, body));
    int number = 0;
    for (const legal::Section& section : sections) {
        column->addSpacing(20);
        auto* heading = new QLabel(QStringLiteral("%1. %2").arg(++number).arg(section.title), body);
        heading->setObjectName(QStringLiteral("legalSectionTitle"));
        heading->setWordWrap(true);
        followPalette(heading, [](const AppColorsData& c) {
            return QStringLiteral("color: %1; font-size: 15px; font-weight: 700;")
                .arg(cssColor(c.textPrimary));
        });
        column->addWidget(heading);
        column->addSpacing(6);
        QLabel* text = mutedLabel(section.body, 13.5, body);
        text->setObjectName(QStringLiteral("legalSectionBody"));
        // Line height 1.5.
        text->setTextFormat(Qt::RichText);
        text->setText(
            QStringLiteral("<p style=\"line-height:150%\">%1</p>").arg(section.body.toHtmlEscaped()));
        column->addWidget(text);
    }
    column->addStretch();
}

} // namespace

PrivacyPolicyScreen::PrivacyPolicyScreen(QWidget* parent) : QWidget(parent) {
    buildLegalPage(this, QStringLiteral("Politique de confidentialité"), legal::privacySections());
}

TermsScreen::TermsScreen(QWidget* parent) : QWidget(parent) {
    buildLegalPage(this, QStringLiteral("Conditions d'utilisation"), legal::termsSections());
}
