/*
 * Supplies the wording and the data of a document before anything is drawn: its label, its number,
 * the discharge texts and the JSON that registers it. The functions keep no state between calls. A
 * discharge text takes two steps: the form picks a template from all() by its position, then
 * fill() puts the form's values into the placeholders. registrationBody() is apart from this path
 * and carries neither the discharge text nor the document's number.
 */
#include "features/documents/document_data.h"

#include "core/format/bidi_text.h"

using namespace Qt::StringLiterals;

namespace {

const QString kBlank = u"……………"_s;

QString orBlank(const QString& text, const QString& blank = kBlank) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? blank : trimmed;
}

// A name typed by someone, isolated so that its own direction marks stay in it.
QString typed(const QString& text, const QString& blank = kBlank) {
    // Trimmed before it is isolated, so that a text of spaces counts as blank; the fallback itself
    // is returned without isolation.
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? blank : isolated(trimmed);
}

} // namespace

QString docTypeLabel(DocType type) {
    return type == DocType::recu ? u"Reçu"_s : u"Décharge"_s;
}

namespace DechargeTemplates {

// The form makes one chip per entry and looks the text up again by the chip's index, so the order
// must be the same at each call. A template may leave placeholders out: the last one has neither
// {montant} nor {responsable}.
QList<DechargeTemplate> all() {
    return {
        {u"Décharge de responsabilité"_s,
         u"Je soussigné(e) {client} reconnais avoir pris possession / la jouissance de ce qui fait l'objet "
         u"de "
         u"la présente ({objet}). Je décharge {responsable} ainsi que Tavik Event de toute responsabilité "
         u"relative à d'éventuels dommages, pertes ou litiges constatés postérieurement. Fait pour servir et "
         u"valoir ce que de droit, le {date}."_s},
        {u"Réception de somme"_s, u"Je soussigné(e) {client} reconnais avoir reçu la somme de {montant} au "
                                  u"titre de : {objet}. La présente "
                                  u"vaut décharge pour le versement effectué. Fait le {date}."_s},
        {u"Restitution de caution"_s,
         u"Je soussigné(e) {client} reconnais avoir reçu la somme de {montant} correspondant à la "
         u"restitution de "
         u"la caution versée pour {objet}. Je déclare n'avoir plus aucune réclamation à ce titre et décharge "
         u"{responsable} de toute obligation s'y rapportant. Fait le {date}."_s},
        {u"Remise de clés / de l'espace"_s, u"Je soussigné(e) {client} reconnais avoir reçu ce jour les clés "
                                            u"et l'accès à l'espace {objet}, en bon "
                                            u"état. Je décharge {responsable} de la garde de l'espace et des "
                                            u"clés à compter de la présente remise. "
                                            u"Fait le {date}."_s},
        {u"État des lieux / fin d'événement"_s,
         u"Je soussigné(e) {client} reconnais avoir restitué l'espace {objet} à l'issue de l'événement. Sous "
         u"réserve du constat contradictoire, je décharge {responsable} de toute réclamation ultérieure. "
         u"Fait le "
         u"{date}."_s},
        {u"Décharge libre"_s,
         u"Je soussigné(e) {client} déclare, au titre de {objet} :\n\n[Rédigez ici les termes de la "
         u"décharge…]\n\nFait le {date}."_s},
    };
}

QString fill(const QString& texte, const QString& client, const QDateTime& date, const QString& montant,
             const QString& objet, const QString& responsable) {
    const QString day = date.toString(u"dd/MM/yyyy"_s);
    QString out = texte;
    out.replace(u"{client}"_s, typed(client));
    // The amount arrives already formatted or empty, so it is trimmed but not isolated as the
    // typed names are.
    out.replace(u"{montant}"_s, orBlank(montant));
    out.replace(u"{objet}"_s, typed(objet));
    out.replace(u"{responsable}"_s, typed(responsable, u"le responsable"_s));
    out.replace(u"{date}"_s, day);
    return out;
}

} // namespace DechargeTemplates

namespace document_model {

QString numero(DocType type, const QDateTime& now) {
    // A receipt numbered on 7 March 2025 at 14:05 reads REC-250307-1405.
    return (type == DocType::recu ? u"REC-"_s : u"DEC-"_s) + now.toString(u"yyMMdd-HHmm"_s);
}

QJsonObject registrationBody(const Registration& r) {
    QJsonObject details{{u"objet"_s, r.objet}};
    if (!r.numeroPiece.isEmpty())
        details.insert(u"numeroPiece"_s, r.numeroPiece);
    if (!r.telephone.isEmpty())
        details.insert(u"telephone"_s, r.telephone);
    // docDate is written as wall-clock time without an offset, for example 2025-03-07T00:00:00.000
    // for a day picked in the form.
    QJsonObject body{
        {u"type"_s, r.type == DocType::recu ? u"RECEIPT"_s : u"DECHARGE"_s},
        {u"orgName"_s, u"Tavik Event"_s},
        {u"guestName"_s, r.guestName},
        {u"docDate"_s, r.docDate.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s)},
        {u"baseUrl"_s, r.baseUrl},
        {u"details"_s, details},
    };
    // Without an amount the key is absent, rather than null or 0.
    if (r.amount)
        body.insert(u"amount"_s, *r.amount);
    return body;
}

} // namespace document_model
