/*
 * Lays an order out as a narrow ticket, from top to bottom: header, mode, delivery place, lines to
 * cook, then notes and client. Each part is appended to one list of blocks that becomes the single
 * column of the Document, so the order of the appends is the order on paper. Optional fields are
 * tested with hasText first and add no block when they have no text. kitchenTicketDocument is
 * given its time, while buildKitchenTicket takes it from the application's clock and returns PDF
 * bytes.
 */
#include "features/commande_table/presentation/kitchen_ticket_pdf.h"

#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "features/commande_table/commande.h"
#include "ui/documents/document_blocks.h"

#include <QLocale>

using namespace doc;
using namespace Qt::StringLiterals;

namespace {

TextStyle regular(qreal size, QColor color = Qt::black) {
    return {.face = DocFace::Helvetica, .size = size, .color = std::move(color)};
}

TextStyle bold(qreal size) {
    return {.face = DocFace::HelveticaBold, .size = size};
}

// The ticket's separator: a black 1-point rule with 4 points above and below.
BlockPtr divider() {
    return column({space(4), rule(Qt::black, 1), space(4)});
}

// The empty 12-point cell makes the indent and the block takes the remaining width beside it.
BlockPtr indented(BlockPtr block) {
    return row({fixed(space(0), 12), flex(std::move(block))});
}

} // namespace

namespace kitchen_ticket {

// Delivery and takeaway are tested first, so a table number on such an order is not printed. Any
// other mode prints the table when there is one: number 7 gives "TABLE 7", none gives "SUR PLACE".
QString modeLine(const QJsonObject& order) {
    const QString mode = commande::modeRetrait(order);
    if (mode == "LIVRAISON"_L1)
        return u"LIVRAISON"_s;
    if (mode == "A_EMPORTER"_L1)
        return u"À EMPORTER"_s;
    const std::optional<QString> table = commande::tableNumero(order);
    return table ? u"TABLE "_s + isolated(*table) : u"SUR PLACE"_s;
}

} // namespace kitchen_ticket

Document kitchenTicketDocument(const QJsonObject& order, const QString& nom, const QDateTime& printedAt) {
    // These are the two faces that regular() and bold() use; a style with another face needs it
    // added here.
    document_fonts::require({DocFace::Helvetica, DocFace::HelveticaBold});
    // The locale is fixed, so the machine's settings do not change the ticket: 5 March at 19:07
    // prints as "05/03 19:07".
    const QString when =
        QLocale(QLocale::French, QLocale::France).toString(printedAt.toLocalTime(), u"dd/MM HH:mm"_s);

    QList<BlockPtr> blocks{
        text(nom, bold(13), Qt::AlignHCenter),
        text(u"TICKET CUISINE"_s, regular(9), Qt::AlignHCenter),
        space(4),
        row({flex(text(commande::text(order, u"reference"_s), regular(9))),
             natural(text(when, regular(9), Qt::AlignRight))},
            6),
        divider(),
        text(kitchen_ticket::modeLine(order), bold(15)),
    };
    if (commande::isDelivery(order)) {
        if (commande::hasText(order, u"zoneLivraison"_s))
            blocks << text(u"Zone : "_s + isolated(commande::text(order, u"zoneLivraison"_s)), regular(10));
        if (commande::hasText(order, u"adresseLivraison"_s))
            blocks << text(commande::text(order, u"adresseLivraison"_s), regular(10));
    }
    blocks << divider();
    // Free text that follows a label or a quantity goes through isolated(), so that a
    // right-to-left name does not reorder what stands beside it; text alone in its block goes in
    // as it is.
    for (const QJsonObject& line : commande::lignes(order)) {
        blocks << text(commande::quantiteText(line) + u" x  "_s +
                           isolated(commande::text(line, u"nomProduit"_s)),
                       bold(12));
        if (commande::hasText(line, u"optionsTexte"_s))
            blocks << indented(text(commande::text(line, u"optionsTexte"_s), regular(9.5)));
        if (commande::hasText(line, u"note"_s))
            blocks << indented(text(u"Note : "_s + isolated(commande::text(line, u"note"_s)), regular(9.5)));
        blocks << space(5);
    }
    blocks << divider();
    if (commande::hasText(order, u"note"_s))
        blocks << text(u"Note commande : "_s + isolated(commande::text(order, u"note"_s)), regular(9.5));
    if (commande::hasText(order, u"clientNom"_s))
        blocks << text(u"Client : "_s + isolated(commande::text(order, u"clientNom"_s)), regular(9.5));
    if (commande::hasText(order, u"clientTel"_s))
        blocks << text(u"Tel : "_s + isolated(commande::text(order, u"clientTel"_s)), regular(9.5));
    blocks << space(6) << text(u"Tavik Event"_s, regular(8, QColor(0x9E, 0x9E, 0x9E)), Qt::AlignHCenter);
    return Document(PageSpec::roll80(8), QString(), column(blocks));
}

QCoro::Task<QByteArray> buildKitchenTicket(QJsonObject order, QString nom) {
    co_return kitchenTicketDocument(order, nom, app_clock::now()).toPdf();
}
