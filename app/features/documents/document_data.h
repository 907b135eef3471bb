#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// A receipt (a sum received) or a discharge (a person takes charge of
// something or releases the organisation from it).
enum class DocType { recu, decharge };

// "Reçu", "Décharge" (docTypeLabels).
QString docTypeLabel(DocType type);

// Everything printed on one document; built once by the form, then read only.
struct DocumentData {
    DocType type = DocType::recu;
    QString numero;
    QDateTime date; // only the day is printed
    QString lieu;
    QString nom;
    std::optional<QString> telephone;
    std::optional<double> montant; // FCFA
    QString objet;
    std::optional<QString> modePaiement; // receipts only
    std::optional<QString> responsable;
    std::optional<QString> numeroPiece;
    std::optional<QString> texte;                    // discharges only
    std::optional<QByteArray> signatureClient;       // PNG
    std::optional<QByteArray> signatureOrganisation; // PNG
    std::optional<QByteArray> pieceRecto;
    std::optional<QByteArray> pieceVerso;
    std::optional<QString> code; // the backend's verification code
    std::optional<QString> url;  // the public verification address
};

// A discharge template: its chip's title and its text with the placeholders
// "{client}", "{montant}", "{objet}", "{responsable}" and "{date}".
struct DechargeTemplate {
    QString titre;
    QString texte;
};

namespace DechargeTemplates {

// The six templates, in the order of their chips.
QList<DechargeTemplate> all();
// The text with every placeholder filled: blank values read "……………" ("le
// responsable" for the responsible person), the date as dd/MM/yyyy.
QString fill(const QString& texte, const QString& client, const QDateTime& date, const QString& montant,
             const QString& objet, const QString& responsable);

} // namespace DechargeTemplates

namespace document_model {

// "REC" or "DEC", "-", then `now` as yyMMdd-HHmm.
QString numero(DocType type, const QDateTime& now);

// What registers a document with the backend; the photos and signatures are never sent.
struct Registration {
    DocType type = DocType::recu;
    QString guestName;
    std::optional<double> amount;
    QDateTime docDate;
    QString baseUrl; // the public site the document is verified on, scheme and host
    QString objet;
    QString numeroPiece; // left out when empty
    QString telephone;   // left out when empty
};
QJsonObject registrationBody(const Registration& registration);

} // namespace document_model
