/*
 * Shows the two legal texts as pages of the same shape. Each constructor passes its title and its
 * section list to buildLegalPage, which creates the labels once from top to bottom; nothing here
 * refreshes them later.
 */
#include "features/legal/screens/legal_screens.h"

#include "features/legal/legal_texts.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Both legal pages: the title in the app bar, the date line, then the
// numbered sections.
void buildLegalPage(QWidget* page, const QString& title, const QList<legal::Section>& sections) {
    auto* scaffold =
        new PageScaffold(page, title, {.padding = PageScaffold::Padding::fixed(20), .spacing = 0});
    QVBoxLayout* column = scaffold->column();
    QWidget* body = scaffold->body();
    QLabel* date = textLabel(QString::fromUtf8(legal::kLastUpdate), TextStyle::BodySmall, body);
    date->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(date);
    int number = 0;
    for (const legal::Section& section : sections) {
        column->addSpacing(20);
        // The number goes in before the title, so a percent sign in a title is not taken for a
        // marker. The first heading of the policy reads "1. Responsable du traitement".
        QLabel* heading =
            textLabel(QStringLiteral("%1. %2").arg(++number).arg(section.title), TextStyle::TitleSmall, body);
        heading->setObjectName(QStringLiteral("legalSectionTitle"));
        column->addWidget(heading);
        column->addSpacing(6);
        QLabel* text = textLabel({}, TextStyle::BodyMuted, body);
        text->setObjectName(QStringLiteral("legalSectionBody"));
        text->setProperty("reading", true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Line height 1.5 needs rich text: the text is escaped, so it reads as written.
        text->setTextFormat(Qt::RichText);
        // Only %1 is a marker here: the percent sign of 150% has no digit after it.
        text->setText(
            QStringLiteral("<p style=\"line-height:150%\">%1</p>").arg(section.body.toHtmlEscaped()));
        column->addWidget(text);
    }
    // The stretch takes the spare height, so the sections stay together at the top of a tall page.
    column->addStretch();
}

} // namespace

PrivacyPolicyScreen::PrivacyPolicyScreen(QWidget* parent) : QWidget(parent) {
    buildLegalPage(this, QStringLiteral("Politique de confidentialité"), legal::privacySections());
}

TermsScreen::TermsScreen(QWidget* parent) : QWidget(parent) {
    buildLegalPage(this, QStringLiteral("Conditions d'utilisation"), legal::termsSections());
}
