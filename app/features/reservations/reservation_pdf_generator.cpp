/*
 * Turns one reservation's JSON record into an A4 rental contract or invoice, and works out the
 * name of the file to keep it in. contrat and facture first check the fonts, then read the record
 * into a Facts, and hand that to small block builders whose results they stack in page order into
 * a Document; the two generate coroutines render it to PDF bytes. Both documents take what is left
 * to pay, or overpaid, from reservation_record::balance, so their figures agree. No state is kept
 * from one document to the next: what the builders share is constant tables, colours and styles.
 */
#include "features/reservations/reservation_pdf_generator.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/json/json_fields.h"
#include "features/reservations/reservation_record.h"
#include "platform/file_name.h"
#include "ui/documents/document_colors.h"
#include "ui/documents/document_error.h"
#include "ui/kit/shown_part.h"

#include <QDateTime>
#include <QImage>
#include <QJsonValue>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>

using namespace doc;

namespace {

// Colours the contract's balance while something is left to pay, and the invoice's row for what
// was already paid.
const QColor kDue(0xEF, 0x44, 0x44);
const QColor kNetRow(0xFF, 0xF8, 0xDC);

constexpr qreal kMargin = 48;
// Set in Noto Sans, the contract with every row is a little taller than an A4
// page: it is drawn up to 15 % smaller to stay on one page, and only longer
// content (a very long address) continues on a second one.
constexpr qreal kMinScale = 0.85;
using reservation_record::kNone;

// A number written plainly: 150, 12.5.
QString plainNumber(double value) {
    // Whole values go through qint64 so that they print without decimals or an exponent: 150.0
    // gives 150. The finite check comes first, and the 1e15 bound keeps the cast well inside the
    // qint64 range, outside which converting a double is undefined.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    // Six decimals are written, then the trailing zeros go, and the point too when nothing else
    // follows it: 12.5 becomes 12.500000, then 12.5. Whole numbers from 1e15 up land here as well
    // and lose just their .000000, since the pattern is tied to the end of the text.
    return QString::number(value, 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// Taken from the system clock when the document is built, with the month in French whatever the
// system language. The same record built on another day therefore bears another date.
QString today() {
    return QLocale(QLocale::French, QLocale::France)
        .toString(QDate::currentDate(), QStringLiteral("dd MMMM yyyy"));
}

// A text with an offset or a Z is shifted to local time, one without is taken as local already:
// 2025-06-05T18:00:00Z reads 19:00 on a machine set one hour ahead of UTC.
QString formatIso(const QString& iso, const QString& pattern) {
    if (iso.isEmpty())
        return kNone;
    const QDateTime when = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // An unreadable date prints the dash and lets the document go on, unlike a key holding the
    // wrong kind of value, which fails it in kFacts.
    if (!when.isValid())
        return kNone;
    return QLocale(QLocale::French, QLocale::France).toString(when.toLocalTime(), pattern);
}

// Everything both documents read, with its stand-ins. The record is read
// strictly: a value of another kind than expected fails the document.
struct Facts {
    QString reference;
    QJsonObject client; // read first, so that one of another kind is named as such
    // Like client, no block prints this object itself; the names and details that are printed have
    // members of their own below.
    QJsonObject espace;
    QString clientNom;
    QString clientTelephone;
    std::optional<QString> clientEmail;
    std::optional<QString> typeEvenement;
    QString nomEvenement;
    // Both dates stay as the record's text until they are printed; the empty default then turns
    // into a dash in formatIso.
    QString dateDebut;
    QString dateFin;
    std::optional<double> nbInvites;
    double total = 0;
    // May be negative when more was refunded than paid in; balance then raises the amount due, and
    // lignes prints a refund row.
    double acompte = 0;
    std::optional<double> acompteDemande; // a quote's deposit, asked for and not yet paid
    // Printed for information when above zero, and kept out of the balance on both documents.
    double caution = 0;
    QString espaceNom;
    std::optional<QString> espaceAdresse;
    std::optional<QString> espaceCommune;
    std::optional<double> espaceCapacite;

    // An absent type gives the dash, while an unknown one prints as its own key.
    QString typeLabel() const {
        return typeEvenement ? reservation_record::typeLabel(*typeEvenement) : kNone;
    }
};

using json::field;
using namespace Qt::StringLiterals;

// Entries with orDefault fill plain members, so the blocks can print those without a check.
// Entries without it fill optionals, which must be tested before use. A new member of Facts needs
// an entry here or it keeps its initial value.
const json::Table<Facts> kFacts{
    "Réservation",
    {
        field(u"reference"_s, &Facts::reference).orDefault(u"REF-???"_s),
        field(u"client"_s, &Facts::client).orDefault(QJsonObject()),
        field(u"espace"_s, &Facts::espace).orDefault(QJsonObject()),
        field({u"client"_s, u"nom"_s}, &Facts::clientNom).orDefault(kNone),
        field({u"client"_s, u"telephone"_s}, &Facts::clientTelephone).orDefault(kNone),
        field({u"client"_s, u"email"_s}, &Facts::clientEmail),
        TAVIK_FIELDS(Facts, typeEvenement),
        field(u"nomEvenement"_s, &Facts::nomEvenement).orDefault(kNone),
        field(u"dateDebut"_s, &Facts::dateDebut).orDefault(QString()),
        field(u"dateFin"_s, &Facts::dateFin).orDefault(QString()),
        TAVIK_FIELDS(Facts, nbInvites),
        field(u"montantTotal"_s, &Facts::total, json::Amount{}).orDefault(0.0),
        field(u"acompteVerse"_s, &Facts::acompte, json::Amount{}).orDefault(0.0),
        TAVIK_FIELDS(Facts, acompteDemande),
        field(u"cautionVersee"_s, &Facts::caution, json::Amount{}).orDefault(0.0),
        field({u"espace"_s, u"nom"_s}, &Facts::espaceNom).orDefault(kNone),
        field({u"espace"_s, u"adresse"_s}, &Facts::espaceAdresse),
        field({u"espace"_s, u"commune"_s}, &Facts::espaceCommune),
        field({u"espace"_s, u"capaciteMax"_s}, &Facts::espaceCapacite),
    }};

// The record's names as far as the screens show them: a name of millions of
// characters (a broken import) is printed as the detail shows it, not laid
// out page after page. An address, which may be long, prints whole up to a
// document's own bound.
Facts read(const QJsonObject& resa) {
    Facts facts = kFacts.read(resa);
    for (QString* text : {&facts.reference, &facts.clientNom, &facts.clientTelephone, &facts.nomEvenement,
                          &facts.dateDebut, &facts.dateFin, &facts.espaceNom})
        *text = shownPart(*text);
    // The outer test skips absent values, since dereferencing an empty optional is undefined; the
    // second star reaches the text itself and shortens it in place.
    for (std::optional<QString>* text : {&facts.clientEmail, &facts.typeEvenement, &facts.espaceCommune})
        if (*text)
            **text = shownPart(**text);
    return facts;
}

// --- Blocks shared by both documents ----------------------------------------

TextStyle style(DocFace face, qreal size, const QColor& color, qreal letterSpacing = 0) {
    // Fields not set here, such as lineSpacing, keep the defaults of TextStyle; _clause changes
    // that one on its own copy.
    TextStyle s;
    s.face = face;
    s.size = size;
    s.color = color;
    s.letterSpacing = letterSpacing;
    return s;
}

TextStyle bold(qreal size, const QColor& color, qreal letterSpacing = 0) {
    return style(DocFace::NotoBold, size, color, letterSpacing);
}
TextStyle regular(qreal size, const QColor& color) {
    return style(DocFace::NotoRegular, size, color);
}
TextStyle italic(qreal size, const QColor& color) {
    return style(DocFace::NotoItalic, size, color);
}

// Kept apart from infoBox because conditionsGenerales needs the same frame around a column with a
// gap between its clauses, which infoBox has no parameter for.
Box::Style infoBoxStyle(qreal padding) {
    Box::Style s;
    s.padding = QMarginsF(padding, padding, padding, padding);
    s.fill = colors::panel;
    s.border = colors::rule;
    s.borderWidth = 0.5;
    s.radius = 4;
    return s;
}

BlockPtr infoBox(QList<BlockPtr> children, qreal padding = 11) {
    return box(column(std::move(children)), infoBoxStyle(padding));
}

BlockPtr headerBand() {
    Box::Style band;
    band.padding = QMarginsF(20, 13, 20, 13);
    band.fill = colors::accent;
    return box(row({natural(text(QStringLiteral("TAVIK EVENT"), bold(17, Qt::black, 1.5))),
                    natural(text(QStringLiteral("Gestion d'espaces événementiels"), italic(8.5, Qt::black)))},
                   12, Row::Main::SpaceBetween, Row::Cross::Center),
               band);
}

BlockPtr centred(const QString& line, const TextStyle& s) {
    return text(line, s, Qt::AlignHCenter);
}

// The title is marked to stay with what follows it, so that a page break does not leave a heading
// alone at the foot of a page.
BlockPtr _sectionTitle(const QString& title) {
    const BlockPtr bar =
        figure(3, 13, [](QPainter& painter, const QRectF& rect) { painter.fillRect(rect, colors::accent); });
    return keptWithNext(
        std::make_shared<Row>(QList<Row::Item>{fixed(bar, 3), flex(text(title, bold(9.5, colors::ink, 0.3)))},
                              8, Row::Main::Start, Row::Cross::Center));
}

// The label has a fixed width of 92, so the values of stacked rows start at the same place and a
// long value wraps within its own column. The space of 4 belongs to the row: infoBox adds none
// between its children.
BlockPtr _infoRow(const QString& label, const QString& value, const QColor& valueColor = colors::ink) {
    return column(
        {row({fixed(text(label, regular(8.5, colors::muted)), 92), flex(text(value, bold(8.5, valueColor)))}),
         space(4)});
}

// The number sits in its own 16 wide column, so the wrapped lines of a clause align under its text
// and not under the number.
BlockPtr _clause(const QString& number, const QString& clause) {
    TextStyle body = regular(8.5, colors::ink);
    body.lineSpacing = 1.5;
    return row({fixed(text(number, regular(8.5, colors::accent)), 16), flex(text(clause, body))});
}

BlockPtr _payRow(const QString& label, const QString& line) {
    const BlockPtr dot = figure(5, 12, [](QPainter& painter, const QRectF& rect) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors::accent);
        // The figure is taller than the dot so that it can be centred against the line of text: in
        // a 5 by 12 rectangle the circle is 5 across and starts 3.5 below the top.
        const qreal d = rect.width();
        painter.drawEllipse(QRectF(rect.left(), rect.center().y() - d / 2, d, d));
    });
    return row({fixed(dot, 5), flex(spans({{label + QStringLiteral(" : "), bold(9, colors::ink)},
                                           {line, regular(9, colors::muted)}}))},
               8);
}

// Builds one cell, with a smaller muted line under the main one when sub is given. For a header
// cell, textColor and face have no effect on the main line, which is white bold and so needs a
// dark row behind it.
BlockPtr _tableCell(const QString& line, bool isHeader = false, Qt::Alignment align = Qt::AlignLeft,
                    const QString& sub = {}, const std::optional<QColor>& textColor = std::nullopt,
                    DocFace face = DocFace::NotoRegular) {
    const TextStyle main =
        isHeader ? bold(8, Qt::white, 0.5) : style(face, 10, textColor.value_or(colors::ink));
    if (sub.isEmpty())
        return text(line, main, align);
    return column({text(line, main, align), text(sub, style(face, 7.5, colors::muted), align)});
}

// --- The contract -----------------------------------------------------------

BlockPtr parties(const Facts& f, const QString& ownerName) {
    const BlockPtr bailleur =
        infoBox({text(QStringLiteral("BAILLEUR"), bold(8.5, colors::accent, 0.8)), space(5),
                 _infoRow(QStringLiteral("Nom"), ownerName),
                 _infoRow(QStringLiteral("Qualité"), QStringLiteral("Propriétaire / Gérant"))});
    QList<BlockPtr> locataire{text(QStringLiteral("LOCATAIRE"), bold(8.5, colors::ink, 0.8)), space(5),
                              _infoRow(QStringLiteral("Nom"), f.clientNom),
                              _infoRow(QStringLiteral("Téléphone"), f.clientTelephone)};
    // Without an email the row is left out altogether, while a missing name or phone has already
    // become a dash in kFacts.
    if (f.clientEmail)
        locataire.append(_infoRow(QStringLiteral("Email"), *f.clientEmail));
    return row({flex(bailleur), flex(infoBox(locataire))}, 12);
}

BlockPtr espaceLoue(const Facts& f) {
    const QString& nom = f.espaceNom;
    const std::optional<QString>& adresse = f.espaceAdresse;
    const std::optional<QString>& commune = f.espaceCommune;
    const std::optional<double>& capacite = f.espaceCapacite;
    QList<BlockPtr> rows{_infoRow(QStringLiteral("Nom"), nom)};
    // The commune gets a row of its own when there is no address; otherwise both share the address
    // row, joined by a comma. Each part is isolated on its own, so that right-to-left text in one
    // does not reorder the other.
    if (!adresse)
        rows.append(_infoRow(QStringLiteral("Commune"), commune.value_or(kNone)));
    else
        rows.append(_infoRow(QStringLiteral("Adresse"),
                             isolatedEach({*adresse, commune.value_or(QString())}, QStringLiteral(", "))));
    rows.append(_infoRow(QStringLiteral("Capacité maximale"),
                         (capacite ? plainNumber(*capacite) : kNone) + QStringLiteral(" personnes")));
    return infoBox(rows);
}

BlockPtr evenement(const Facts& f) {
    using reservation_pdf_generator::_fmtDatetime;
    // The dates go through _fmtDatetime, so the contract shows the hours agreed, which the clause
    // on overrunning them relies on; the invoice prints the day alone.
    return infoBox(
        {_infoRow(QStringLiteral("Type"), f.typeLabel()),
         _infoRow(QStringLiteral("Nom de l'événement"), f.nomEvenement),
         _infoRow(QStringLiteral("Date de début"), _fmtDatetime(f.dateDebut)),
         _infoRow(QStringLiteral("Date de fin"), _fmtDatetime(f.dateFin)),
         _infoRow(QStringLiteral("Nombre d'invités"),
                  (f.nbInvites ? plainNumber(*f.nbInvites) : kNone) + QStringLiteral(" personnes"))});
}

BlockPtr conditionsFinancieres(const Facts& f) {
    // With a total of 500 000 and 600 000 paid, due is 0 and over is 100 000: the balance prints
    // as 0 in the settled colour and the overpayment gets its own row. The deposit asked for is
    // not passed in, as it is not money received.
    const reservation_record::Balance left = reservation_record::balance(f.total, f.acompte);
    QList<BlockPtr> rows{_infoRow(QStringLiteral("Montant total"), fcfa(f.total))};
    if (f.acompteDemande)
        rows.append(_infoRow(QStringLiteral("Acompte demandé"), fcfa(*f.acompteDemande)));
    rows << _infoRow(QStringLiteral("Acompte versé"), fcfa(f.acompte))
         << _infoRow(QStringLiteral("Solde à régler"), fcfa(left.due), left.due > 0 ? kDue : colors::settled);
    if (left.over > 0)
        rows.append(_infoRow(reservation_record::kTropPercu, fcfa(left.over)));
    if (f.caution > 0)
        rows.append(_infoRow(QStringLiteral("Caution"), fcfa(f.caution)));
    return infoBox(rows);
}

BlockPtr conditionsGenerales() {
    // Built on the first call and reused by later contracts. The wording is the same for every
    // reservation, and nothing of the record is read here.
    static const QStringList clauses{
        QStringLiteral(
            "Le locataire s'engage à respecter le règlement intérieur et la capacité d'accueil maximale "
            "autorisée."),
        QStringLiteral(
            "Tout dommage causé aux équipements ou aux locaux sera à la charge du locataire et déduit de "
            "la caution versée."),
        QStringLiteral(
            "L'annulation doit être notifiée dans les délais prévus. Passé ce délai, l'acompte versé "
            "reste acquis au bailleur."),
        QStringLiteral(
            "L'accès à l'espace est autorisé uniquement pendant les heures convenues. Tout dépassement "
            "fera l'objet d'une facturation supplémentaire."),
        QStringLiteral(
            "Le bailleur décline toute responsabilité pour les dommages causés aux personnes ou aux biens "
            "des invités lors de l'événement."),
    };
    QList<BlockPtr> rows;
    // Numbers come from the position in the list, so a clause added or moved renumbers the ones
    // after it: index 0 prints as 1. and index 4 as 5.
    for (qsizetype i = 0; i < clauses.size(); ++i)
        rows.append(_clause(QString::number(i + 1) + QLatin1Char('.'), clauses[i]));
    return box(column(rows, 4), infoBoxStyle(11));
}

// The caller decides what fills the room above the line, blank space or a picture; the heading,
// the line and the name are the same for both parties.
BlockPtr signatureColumn(const QString& heading, BlockPtr above, const QString& name) {
    return column({centred(heading, bold(8.5, colors::muted)), std::move(above), rule(colors::ink, 0.5),
                   space(4), centred(name, regular(8.5, colors::ink))});
}

BlockPtr signatures(const Facts& f, const QString& ownerName,
                    const std::optional<QByteArray>& signatureBytes) {
    // Both columns keep the same room above their line and hang from the top,
    // so headings, lines and names stay level whatever the length of a name.
    constexpr qreal kPictureHeight = 44;
    constexpr qreal kPicturePad = 3;
    // Height left blank for signing by hand. With a picture it grows to 44 + 2 * 3 = 50, and it
    // has to be changed before the row below is built, because the owner's column reads it too.
    qreal room = 26;
    BlockPtr tenantSpace = space(room);
    if (signatureBytes) {
        const QImage image = QImage::fromData(*signatureBytes, "PNG");
        // Bytes that do not decode to an image stop the contract, so that it is not issued as
        // signed with an empty space in place of the signature.
        if (image.isNull())
            throw DocumentException(QStringLiteral("Signature illisible"));
        room = kPictureHeight + 2 * kPicturePad;
        tenantSpace = column(
            {space(kPicturePad), std::make_shared<Picture>(image, kPictureHeight), space(kPicturePad)});
    }
    // The picture goes to the tenant's side alone; the owner's side stays blank at the same
    // height.
    return row({flex(signatureColumn(QStringLiteral("Signature du Bailleur"), space(room), ownerName)),
                flex(signatureColumn(QStringLiteral("Signature du Locataire"), tenantSpace, f.clientNom))},
               40, Row::Main::Start, Row::Cross::Top);
}

// --- The invoice ------------------------------------------------------------

BlockPtr factureHeader(const Facts& f) {
    QString numero = f.reference;
    // The invoice number is the reservation's reference with its prefix changed: KRV-0012 gives
    // FAC-0012. A reference without KRV- is used as it is, the default one included, and no
    // separate count of invoices is kept.
    numero.replace(QStringLiteral("KRV-"), QStringLiteral("FAC-"));
    // The original reference is printed under the invoice number, so that the reservation can
    // still be found from the invoice. isolated keeps a reference in right-to-left script from
    // disturbing the label before it.
    const BlockPtr left = column(
        {text(QStringLiteral("FACTURE"), bold(24, colors::ink, 1)), space(5),
         text(QStringLiteral("N° ") + isolated(numero), bold(11, colors::accent)), space(2),
         text(QStringLiteral("Date : ") + today(), regular(9.5, colors::muted)),
         text(QStringLiteral("Réf. réservation : ") + isolated(f.reference), regular(9, colors::muted))});
    QList<BlockPtr> billed{
        text(QStringLiteral("FACTURER À"), bold(7.5, colors::accent, 0.8)), space(5),
        text(f.clientNom, bold(11, colors::ink)), space(2),
        text(QStringLiteral("Tél : ") + isolated(f.clientTelephone), regular(9, colors::muted))};
    if (f.clientEmail) {
        billed.append(space(2));
        billed.append(text(*f.clientEmail, regular(8.5, colors::muted)));
    }
    return row({flex(left), fixed(infoBox(billed, 12), 185)}, 16, Row::Main::SpaceBetween, Row::Cross::Top);
}

// Lists the total, then each correction with its sign, then the net. For a total of 500 000 with
// 50 000 refunded beyond the payments, acompte is -50 000 and the rows read 500 000 + 50 000 = 550
// 000, which is what balance gives as due.
BlockPtr lignes(const Facts& f) {
    using reservation_pdf_generator::_fmtDateShort;
    const QString& espaceNom = f.espaceNom;
    QList<Table::Row> rows;
    rows.append({{_tableCell(QStringLiteral("DÉSIGNATION"), true),
                  _tableCell(QStringLiteral("MONTANT"), true, Qt::AlignRight)},
                 colors::ink});
    rows.append(
        {{_tableCell(QStringLiteral("Location d'espace — ") + isolated(espaceNom), false, Qt::AlignLeft,
                     QStringLiteral("Événement : ") + isolated(f.nomEvenement) + QStringLiteral("  ·  ") +
                         _fmtDateShort(f.dateDebut)),
          _tableCell(fcfa(f.total), false, Qt::AlignRight)}});
    if (f.acompte > 0)
        rows.append({{_tableCell(QStringLiteral("Acompte versé (déjà réglé)")),
                      _tableCell(QStringLiteral("- ") + fcfa(f.acompte), false, Qt::AlignRight, {}, kDue)}});
    // Refunded beyond the payments: the client owes it back, so that the column adds up to the net.
    if (std::round(f.acompte) < 0)
        rows.append({{_tableCell(QStringLiteral("Remboursé au-delà des versements")),
                      _tableCell(QStringLiteral("+ ") + fcfa(-f.acompte), false, Qt::AlignRight)}});
    // Paid beyond the total: what is owed back follows the payment, so that the column adds up to it.
    const reservation_record::Balance left = reservation_record::balance(f.total, f.acompte);
    // For a total of 500 000 with 600 000 paid, the rows read 500 000 - 600 000 + 100 000 = 0,
    // matching the net. Without this row the column would come to -100 000 above a net of 0.
    if (left.over > 0)
        rows.append({{_tableCell(reservation_record::kTropPercu + QStringLiteral(" (à rembourser)")),
                      _tableCell(QStringLiteral("+ ") + fcfa(left.over), false, Qt::AlignRight)}});
    // Carries no sign because it does not enter the sum: left.due is worked out from the total and
    // the payments alone.
    if (f.caution > 0)
        rows.append({{_tableCell(QStringLiteral("Caution versée")),
                      _tableCell(fcfa(f.caution), false, Qt::AlignRight)}});
    // Uses left.due, which is rounded and never below zero, and not a sum of the rows above. A new
    // row that changes what is owed must therefore change the balance too, or the column and the
    // net would part.
    rows.append({{_tableCell(QStringLiteral("NET À PAYER"), false, Qt::AlignLeft, {}, std::nullopt,
                             DocFace::NotoBold),
                  _tableCell(fcfa(left.due), false, Qt::AlignRight, {}, colors::accent, DocFace::NotoBold)},
                 kNetRow});
    Table::Style tableStyle;
    // Shares of the width, not sizes: the description takes 3 / 4.6, about 65 %, and the amount
    // the remaining 35 %. There must be one for each of the two cells in a row.
    tableStyle.ratios = {3, 1.6};
    tableStyle.cellPadding = QMarginsF(10, 9, 10, 9);
    tableStyle.rule = colors::rule;
    return std::make_shared<Table>(rows, tableStyle);
}

// Fixed text, the same on each invoice; it does not say how this reservation was in fact paid.
BlockPtr modesPaiement() {
    return infoBox(
        {text(QStringLiteral("MODES DE PAIEMENT ACCEPTÉS"), bold(8.5, colors::ink, 0.4)), space(9),
         column({_payRow(QStringLiteral("Wave"), QStringLiteral("Transfert via l'application Wave")),
                 _payRow(QStringLiteral("Orange Money"), QStringLiteral("Transfert Orange Money (*144#)")),
                 _payRow(QStringLiteral("MTN Mobile Money"), QStringLiteral("Transfert MTN Money (*126#)")),
                 _payRow(QStringLiteral("Espèces / Virement"),
                         QStringLiteral("Paiement en liquide ou virement bancaire"))},
                4)},
        14);
}

// Names the three faces that the style helpers and table cells use. A face added to a block
// belongs here as well, so that its absence is found before any layout starts.
void requireFonts() {
    document_fonts::require({DocFace::NotoBold, DocFace::NotoRegular, DocFace::NotoItalic});
}

} // namespace

Document ReservationPdfGenerator::contrat(const QJsonObject& resa, const QString& ownerName,
                                          const std::optional<QByteArray>& signatureBytes) {
    // Checked ahead of the record, so when a font is missing that is the error reported, even if
    // the record is malformed too.
    requireFonts();
    const Facts f = read(resa);
    // Blocks are stacked in reading order with the gaps written out as space blocks. The article
    // numbers are part of the titles, so adding or moving a section means renumbering the others
    // by hand, unlike the clauses of conditionsGenerales.
    const BlockPtr body = column({
        headerBand(),
        space(18),
        centred(QStringLiteral("CONTRAT DE LOCATION D'ESPACE ÉVÉNEMENTIEL"), bold(12.5, colors::ink, 0.4)),
        space(5),
        centred(QStringLiteral("Référence : ") + isolated(f.reference), regular(9.5, colors::muted)),
        centred(QStringLiteral("Fait à Abidjan le ") + today(), italic(9, colors::muted)),
        space(14),
        rule(colors::rule),
        space(12),
        _sectionTitle(QStringLiteral("ARTICLE 1 – PARTIES CONTRACTANTES")),
        space(8),
        parties(f, ownerName),
        space(12),
        _sectionTitle(QStringLiteral("ARTICLE 2 – ESPACE LOUÉ")),
        space(8),
        espaceLoue(f),
        space(12),
        _sectionTitle(QStringLiteral("ARTICLE 3 – ÉVÉNEMENT")),
        space(8),
        evenement(f),
        space(12),
        _sectionTitle(QStringLiteral("ARTICLE 4 – CONDITIONS FINANCIÈRES")),
        space(8),
        conditionsFinancieres(f),
        space(12),
        _sectionTitle(QStringLiteral("ARTICLE 5 – CONDITIONS GÉNÉRALES")),
        space(8),
        conditionsGenerales(),
        flexible(),
        keptWithNext(std::make_shared<Rule>(colors::rule)),
        space(10),
        signatures(f, ownerName, signatureBytes),
    });
    return Document(PageSpec::a4(kMargin).shrinkingTo(kMinScale),
                    QStringLiteral("Contrat — ") + isolated(f.reference), body);
}

// Needs no owner name and no signature: the invoice names the client alone. It reads the record
// with the same table as the contract, so a record that fails one for a key of the wrong kind
// fails the other.
Document ReservationPdfGenerator::facture(const QJsonObject& resa) {
    requireFonts();
    const Facts f = read(resa);
    const BlockPtr body = column({
        headerBand(),
        space(24),
        factureHeader(f),
        space(28),
        lignes(f),
        space(28),
        modesPaiement(),
        flexible(),
        keptWithNext(std::make_shared<Rule>(colors::rule)),
        space(8),
        centred(QStringLiteral("Merci pour votre confiance !"), bold(11.5, colors::accent)),
        space(4),
        centred(QStringLiteral("TAVIK EVENT — Gestion d'espaces événementiels en Côte d'Ivoire"),
                italic(8, colors::muted)),
    });
    return Document(PageSpec::a4(kMargin).shrinkingTo(kMinScale),
                    QStringLiteral("Facture — ") + isolated(f.reference), body);
}

// Parameters are taken by value so that the coroutine owns them for as long as it lives. There is
// no co_await inside: building and rendering run in one go on the calling thread, and an exception
// reaches the caller when the task is awaited.
QCoro::Task<QByteArray> ReservationPdfGenerator::generateContrat(QJsonObject resa, QString ownerName,
                                                                 std::optional<QByteArray> signatureBytes) {
    co_return contrat(resa, ownerName, signatureBytes).toPdf();
}

QCoro::Task<QByteArray> ReservationPdfGenerator::generateFacture(QJsonObject resa) {
    co_return facture(resa).toPdf();
}

namespace reservation_pdf_generator {

// The middle dot and colon are not pattern letters, so QLocale prints them as they stand.
QString _fmtDatetime(const QString& iso) {
    return formatIso(iso, QStringLiteral("dd MMM yyyy · HH:mm"));
}

QString _fmtDateShort(const QString& iso) {
    return formatIso(iso, QStringLiteral("dd MMM yyyy"));
}

QString fileName(const QString& prefix, const QJsonObject& resa) {
    // Read straight from the record and not through kFacts, so naming a file does not throw on a
    // malformed record. A reference that is a number, for example, counts as missing and gives
    // resa.
    const QJsonValue reference = resa.value(QStringLiteral("reference"));
    const QString stem = reference.isString() ? reference.toString() : QStringLiteral("resa");
    // "contrat_signe_<reference>" is a signed contract's file: a contract whose
    // reference starts with "signe_" is fingerprinted, not taken for it.
    const QString another =
        prefix == QStringLiteral("contrat") ? QStringLiteral("contrat_signe_") : QString();
    // For the prefix facture and the reference KRV-0012 the parts are facture_, krv-0012 and .pdf.
    // The clash that another guards against: a plain contract for signe_12 and a signed one for 12
    // would both be called contrat_signe_12.pdf.
    return readableFileName(prefix + QLatin1Char('_'), stem.toLower(), QStringLiteral(".pdf"), stem, another);
}

} // namespace reservation_pdf_generator
