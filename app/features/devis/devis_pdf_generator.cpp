/*
 * Lays out a quote as an A4 document and renders it to PDF bytes. generateDevis calls devis, which
 * stacks the blocks made by the helpers above it, from the header band down to the closing line.
 * The helpers hold no state: each takes what it needs from the quote and returns a block. Amounts
 * come from the quote's own methods, so the lines, the total, the deposit and the balance agree on
 * paper as they do in the data.
 */
#include "features/devis/devis_pdf_generator.h"

#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/devis/devis_display.h"
#include "ui/documents/document_colors.h"
#include "ui/documents/document_fonts.h"

#include <QLocale>

using namespace doc;
using namespace Qt::StringLiterals;

namespace {

constexpr qreal kMargin = 48;

// The locale is fixed to French, so month names do not follow the device's language. "dd" pads the
// day to two digits.
QString longDate(const QDateTime& when) {
    return QLocale(QLocale::French, QLocale::France).toString(when, u"dd MMMM yyyy"_s);
}

// Tied to the block after it, so that a page does not end on a heading whose content starts on the
// next one.
BlockPtr sectionTitle(const QString& title) {
    auto block = std::make_shared<Text>(QList<Span>{{title, notoBold(10, colors::accent, 0.5)}});
    return keptWithNext(block);
}

// The caption has a fixed width of 92, which lines up the values of all rows in a panel; the value
// takes the remaining width. Each row brings its own gap of 3 below.
BlockPtr panelRow(const QString& caption, const QString& value) {
    return column({row({fixed(text(caption + u" :"_s, notoRegular(9, colors::muted)), 92),
                        flex(text(value, notoBold(9, colors::ink)))}),
                   space(3)});
}

Box::Style panelStyle() {
    Box::Style s;
    s.padding = QMarginsF(11, 11, 11, 11);
    s.fill = colors::panel;
    s.border = colors::rule;
    s.borderWidth = 0.5;
    s.radius = 4;
    return s;
}

// The title goes in by two prepends, so they run in reverse: the gap first, then the title, which
// ends up on top. rows is taken by value, which leaves the caller's list unchanged.
BlockPtr panel(QList<BlockPtr> rows, const QString& title = {}, const QColor& titleColour = colors::ink) {
    if (!title.isEmpty()) {
        rows.prepend(space(5));
        rows.prepend(text(title, notoBold(8.5, titleColour, 0.8)));
    }
    return box(column(std::move(rows)), panelStyle());
}

BlockPtr headerBand() {
    Box::Style band;
    band.padding = QMarginsF(20, 13, 20, 13);
    band.fill = colors::accent;
    return box(row({natural(text(u"TAVIK EVENT"_s, notoBold(17, Qt::black, 1.5))),
                    natural(text(u"Gestion d'espaces événementiels"_s, notoItalic(8.5, Qt::black)))},
                   12, Row::Main::SpaceBetween, Row::Cross::Center),
               band);
}

// The reference passes through isolated so that its characters are not reordered together with the
// text around it when directions mix.
BlockPtr numberAndDates(const Devis& d) {
    Box::Style validity;
    validity.padding = QMarginsF(8, 3, 8, 3);
    validity.fill = colors::accent;
    validity.radius = 3;
    const BlockPtr left = column({text(u"DEVIS"_s, notoBold(22, colors::ink, 1)), space(3),
                                  text(u"N° "_s + isolated(d.reference), notoRegular(10, colors::muted))});
    // In the last row, the empty flex cell takes up the spare width and pushes the validity box to
    // the right edge, under the right-aligned date.
    const BlockPtr right = column(
        {text(u"Fait à Abidjan le "_s + longDate(d.createdAt), notoItalic(9, colors::muted), Qt::AlignRight),
         space(3),
         row({flex(space(0)),
              natural(box(text(u"Valable jusqu'au "_s + longDate(d.dateValidite()), notoBold(9, Qt::black)),
                          validity))})});
    return row({flex(left), natural(right)}, 12, Row::Main::SpaceBetween, Row::Cross::Top);
}

BlockPtr parties(const Devis& d, const QString& nomPrestataire) {
    const BlockPtr prestataire =
        panel({panelRow(u"Nom"_s, nomPrestataire), panelRow(u"Qualité"_s, u"Propriétaire / Gérant"_s)},
              u"PRESTATAIRE"_s, colors::accent);
    // Name and telephone keep their rows and show a dash when empty, while an empty email drops
    // its row.
    QList<BlockPtr> client{panelRow(u"Nom"_s, d.clientNom.isEmpty() ? u"—"_s : d.clientNom),
                           panelRow(u"Téléphone"_s, d.clientTel.isEmpty() ? u"—"_s : d.clientTel)};
    if (!d.clientEmail.isEmpty())
        client.append(panelRow(u"Email"_s, d.clientEmail));
    return row({flex(prestataire), flex(panel(client, u"CLIENT"_s, colors::ink))}, 12);
}

BlockPtr evenement(const Devis& d) {
    QList<BlockPtr> rows{panelRow(u"Intitulé"_s, d.nomEvenement.isEmpty() ? u"—"_s : d.nomEvenement),
                         panelRow(u"Type"_s, devis_display::typeLabel(d.typeEvenement))};
    // An unset space or start date leaves out its row instead of showing a dash. The start is
    // converted to local time first, so the printed hour follows the device's time zone.
    if (d.espaceNom)
        rows.append(panelRow(u"Espace"_s, *d.espaceNom));
    if (d.dateDebut)
        rows.append(panelRow(u"Date"_s, QLocale(QLocale::French, QLocale::France)
                                            .toString(d.dateDebut->toLocalTime(), u"dd/MM/yyyy à HH:mm"_s)));
    rows.append(panelRow(u"Nombre d'invités"_s, QString::number(d.nbInvites) + u" personnes"_s));
    return panel(rows);
}

BlockPtr lignes(const Devis& d) {
    auto cell = [](const QString& value, DocFace face, const QColor& colour, Qt::Alignment align) {
        return text(value, TextStyle{face, 9, colour}, align);
    };
    // The first row is the header: its white text relies on the ink fill given with it. The rows
    // of the quote's lines pass no fill and use dark text. A quote without lines still yields the
    // header.
    QList<Table::Row> rows;
    rows.append({{cell(u"Désignation"_s, DocFace::NotoBold, Qt::white, Qt::AlignLeft),
                  cell(u"Qté"_s, DocFace::NotoBold, Qt::white, Qt::AlignHCenter),
                  cell(u"Prix unit."_s, DocFace::NotoBold, Qt::white, Qt::AlignRight),
                  cell(u"Total"_s, DocFace::NotoBold, Qt::white, Qt::AlignRight)},
                 colors::ink});
    for (const LigneDevis& l : d.lignes)
        rows.append(
            {{cell(l.designation, DocFace::NotoRegular, colors::ink, Qt::AlignLeft),
              cell(devis_display::quantite(l.quantite), DocFace::NotoRegular, colors::ink, Qt::AlignHCenter),
              cell(fcfa(l.prixUnitaire), DocFace::NotoRegular, colors::ink, Qt::AlignRight),
              cell(fcfa(l.montant()), DocFace::NotoBold, colors::ink, Qt::AlignRight)}});
    Table::Style s;
    // One share per column, in the order of the cells above: of nine shares the designation gets
    // four, the quantity one and each amount two. A new column needs a new entry here.
    s.ratios = {4, 1, 2, 2};
    s.cellPadding = QMarginsF(8, 6, 8, 6);
    s.rule = colors::rule;
    s.ruleWidth = 0.5;
    return std::make_shared<Table>(rows, s);
}

BlockPtr totalRow(const QString& caption, double amount, bool highlighted) {
    const TextStyle captionStyle = highlighted ? notoBold(10, colors::accent) : notoRegular(9, colors::muted);
    const TextStyle amountStyle = highlighted ? notoBold(11, colors::accent) : notoBold(9, colors::ink);
    return row({flex(text(caption, captionStyle)), natural(text(fcfa(amount), amountStyle))}, 8,
               Row::Main::SpaceBetween, Row::Cross::Center);
}

// Starts from the common panel look and widens only the padding; panelStyle returns a fresh copy,
// so other panels are unaffected.
BlockPtr totaux(const Devis& d) {
    Box::Style s = panelStyle();
    s.padding = QMarginsF(12, 12, 12, 12);
    // The percentage is written with quantite, not entier, so a deposit of 12.5 % reads "12,5" and
    // agrees with the amount beside it. The two gaps of 5.75 and the 0.5 rule between them add up
    // to 12.
    const BlockPtr inner = column({
        totalRow(u"Montant total"_s, d.montantTotal(), false),
        space(4),
        totalRow(u"Acompte ("_s + devis_display::quantite(d.acomptePct) + u"%)"_s, d.acompteMontant(), false),
        space(5.75),
        rule(colors::rule, 0.5),
        space(5.75),
        totalRow(u"Solde à régler"_s, d.solde(), true),
    });
    // The empty flex cell fills the left side and holds the box of 240 against the right margin.
    return row({flex(space(0)), fixed(box(inner, s), 240)});
}

} // namespace

Document DevisPdfGenerator::devis(const Devis& d, const QString& nomPrestataire) {
    // Lists the faces that the blocks below draw with, before any of them is built. A helper that
    // starts using another face needs it added here.
    document_fonts::require({DocFace::NotoBold, DocFace::NotoRegular, DocFace::NotoItalic});
    QList<BlockPtr> blocks{
        headerBand(),
        space(18),
        numberAndDates(d),
        space(16),
        rule(colors::rule, 0.5),
        space(12),
        parties(d, nomPrestataire),
        space(12),
        sectionTitle(u"ÉVÉNEMENT"_s),
        space(8),
        evenement(d),
        space(14),
        sectionTitle(u"DÉTAIL DE LA PRESTATION"_s),
        space(8),
        lignes(d),
        space(12),
        totaux(d),
        space(16),
    };
    // A quote with empty conditions gets neither the heading nor its gap, so no title stands over
    // nothing.
    if (!d.conditions.isEmpty()) {
        TextStyle body = notoRegular(8.5, colors::muted);
        body.lineSpacing = 2;
        blocks << sectionTitle(u"CONDITIONS"_s) << space(6) << text(d.conditions, body);
    }
    // The flexible block takes the height left over and pushes the closing line to the foot of the
    // page; the rule is tied to what follows so that the two are not split by a page break.
    blocks << flexible() << keptWithNext(std::make_shared<Rule>(colors::rule, 0.5)) << space(4)
           << text(u"Merci de votre confiance — TAVIK EVENT"_s, notoItalic(8, colors::muted),
                   Qt::AlignHCenter);
    return Document(PageSpec::a4(kMargin), u"Devis — "_s + isolated(d.reference), column(blocks));
}

// The quote and the name are taken by value, so the coroutine owns them whatever the caller does
// next. A QCoro task starts at once and nothing is awaited here, so layout and rendering run on
// the calling thread before the task is returned.
QCoro::Task<QByteArray> DevisPdfGenerator::generateDevis(Devis d, QString nomPrestataire) {
    co_return devis(d, nomPrestataire).toPdf();
}
