#pragma once

#include "features/devis/devis.h"
#include "ui/documents/document.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// The quote as an A4 document set in the bundled Noto Sans: header band,
// number and dates, the two parties, the event, the lines, the totals with the
// deposit and the balance, the conditions and a closing line at the bottom of
// the page. Content taller than the page continues on the next one. A missing
// font file fails it with DocumentException.
class DevisPdfGenerator {
public:
    static Document devis(const Devis& devis, const QString& nomPrestataire);
    static QCoro::Task<QByteArray> generateDevis(Devis devis, QString nomPrestataire);
};
