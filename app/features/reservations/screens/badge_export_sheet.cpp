#include "features/reservations/badge_pdf_generator.h"
#include "features/reservations/screens/resa_export_sheet.h"
#include "ui/navigation/navigator.h"

using namespace Qt::StringLiterals;

void BadgePdfGenerator::showExportSheet(QWidget* context, DocumentExport::Generator generator,
                                        const QString& fileName) {
    Q_UNUSED(context); // the one navigator shows it above the current page
    if (!Navigator::instance())
        return;
    _ResaExportSheet::Texts texts;
    // The desktop has no share sheet: sharing saves the file where the user chooses.
    texts.shareSubtitle = u"Enregistrer le PDF"_s;
    texts.printLabel = u"Imprimer"_s;
    texts.printSubtitle = u"Imprimante locale ou aperçu PDF"_s;
    texts.whatsApp = false;
    texts.note =
        u"Pour WhatsApp : « Partager » enregistre le PDF, puis joignez-le à la conversation dans WhatsApp."_s;
    texts.printJob = u"Badges"_s;
    _ResaExportSheet::open(
        new _ResaExportSheet(std::move(generator), u"Exporter les badges"_s, fileName, {}, texts));
}
