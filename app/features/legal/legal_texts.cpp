/*
 * Holds the French wording of the privacy policy and the terms of use as lists of titled sections.
 * publisher() supplies the name and the address, which both lists insert into their sentences when
 * they are first asked for. Each list is then kept for the life of the program and handed out by
 * constant reference, so its callers share one copy. The legal pages walk a list in order and
 * number it as they go.
 */
#include "features/legal/legal_texts.h"

namespace legal {

const Publisher& publisher() {
    // Built on the first call, so it is ready whenever a section list needs it, even during static
    // initialisation. C++ runs the initialisation of a local static once, also with several
    // threads. The application's own name is written out in the texts, so changing the publisher's
    // name here does not reach it.
    static const Publisher p{QStringLiteral("Tavik"), QStringLiteral("contact@tavikplace.com")};
    return p;
}

const QList<Section>& privacySections() {
    const Publisher& p = publisher();
    // Titles carry no number, since the page counts them: inserting a section renumbers those
    // after it. Adjacent literals are joined with nothing between them, so a piece that ends on a
    // whole word must keep its trailing space. Place markers count within each text: in the first
    // section %1 is the name and %2 the address, while in the later ones that have a marker %1 is
    // the address. Passing both values in a single arg call keeps a marker inside one of them from
    // being replaced.
    static const QList<Section> sections{
        {QStringLiteral("Responsable du traitement"),
         QStringLiteral("L'application Tavik Event est éditée par %1, responsable du traitement des données "
                        "personnelles qui y sont collectées. Vous pouvez nous joindre à l'adresse %2.")
             .arg(p.name, p.email)},
        {QStringLiteral("Données que nous collectons"),
         QStringLiteral(
             "Nous collectons les données de votre compte (nom, adresse e-mail, numéro de téléphone) ; les "
             "données de votre activité que vous saisissez (espaces, réservations, clients, devis, ventes, "
             "commandes à table) ; les photos que vous ajoutez à votre menu ; les jetons de notification de "
             "vos "
             "appareils ; des données techniques (modèle de l'appareil, journaux d'erreurs). Nous ne "
             "collectons "
             "aucune donnée bancaire : les paiements passent par des prestataires extérieurs.")},
        {QStringLiteral("Finalités"),
         QStringLiteral(
             "Ces données servent à fournir et faire fonctionner le service, à gérer votre compte, à "
             "vous envoyer les notifications liées à votre activité (nouvelle commande, réservation), "
             "à améliorer et sécuriser l'application, et à répondre à vos demandes d'assistance.")},
        {QStringLiteral("Partage des données"),
         QStringLiteral(
             "Vos données ne sont traitées que par des sous-traitants techniques, pour faire "
             "fonctionner le service : l'hébergeur de nos serveurs, les notifications push (Google "
             "Firebase), l'hébergement des photos (Cloudinary) et le paiement par mobile money "
             "(Wave, Orange, MTN). Vos données ne sont jamais vendues.")},
        {QStringLiteral("Notifications push"),
         QStringLiteral(
             "Les notifications push ne vous sont envoyées qu'avec votre consentement. Vous pouvez "
             "les désactiver à tout moment dans les réglages de votre téléphone.")},
        {QStringLiteral("Conservation"),
         QStringLiteral(
             "Vos données sont conservées tant que votre compte est actif. À la suppression du "
             "compte, vos données personnelles sont supprimées ou rendues anonymes, sauf lorsque la "
             "loi nous impose de les conserver.")},
        {QStringLiteral("Vos droits"),
         QStringLiteral(
             "Vous disposez d'un droit d'accès, de rectification, de suppression et d'opposition sur "
             "vos données. Pour l'exercer, écrivez-nous à %1.")
             .arg(p.email)},
        {QStringLiteral("Suppression de votre compte"),
         QStringLiteral(
             "Vous pouvez demander à tout moment la suppression de votre compte et de ses données, "
             "depuis l'écran Profil ou en écrivant à %1. La suppression est définitive.")
             .arg(p.email)},
        {QStringLiteral("Sécurité"),
         QStringLiteral("Nous protégeons vos données par des mesures techniques et organisationnelles (accès "
                        "chiffrés, jetons sécurisés). Aucun système n'est toutefois infaillible.")},
        {QStringLiteral("Contact"),
         QStringLiteral("Pour toute question sur cette politique, écrivez-nous à %1.").arg(p.email)},
    };
    // The reference stays valid until the program's static objects are destroyed, so a page can
    // loop over it without a copy.
    return sections;
}

const QList<Section>& termsSections() {
    const Publisher& p = publisher();
    // Here %1 is the publisher's name, except in the last section, where it is the address. One
    // arg call fills both %1 of the section on intellectual property. A text without an arg call
    // is shown as written, so a marker added to it needs that call too. The bodies are plain text:
    // the page escapes them, so a tag put here would appear as typed, and a line break would read
    // as a space.
    static const QList<Section> sections{
        {QStringLiteral("Objet"),
         QStringLiteral(
             "Les présentes conditions régissent l'utilisation de Tavik Event, un outil de gestion "
             "d'espaces événementiels, de réservations, de caisse et de commande à table.")},
        {QStringLiteral("Compte"),
         QStringLiteral("L'accès au service nécessite un compte Tavikplace. Vous gardez vos identifiants "
                        "confidentiels et vous répondez de tout ce qui est fait au moyen de votre compte.")},
        {QStringLiteral("Utilisation acceptable"),
         QStringLiteral(
             "Vous vous engagez à un usage licite du service, à ne pas porter atteinte à la sécurité "
             "de l'application et à ne publier aucun contenu illicite. Vous répondez des données que "
             "vous saisissez (clients, produits, photos).")},
        {QStringLiteral("Disponibilité"),
         QStringLiteral(
             "%1 s'efforce de maintenir le service disponible, sans garantir l'absence "
             "d'interruption. Des fonctions peuvent évoluer ou être suspendues pour maintenance ou "
             "amélioration.")
             .arg(p.name)},
        {QStringLiteral("Propriété intellectuelle"),
         QStringLiteral("L'application, sa marque et ses contenus restent la propriété de %1. Vos données "
                        "restent les vôtres ; vous autorisez %1 à les traiter pour vous fournir le service.")
             .arg(p.name)},
        {QStringLiteral("Responsabilité"),
         QStringLiteral(
             "%1 ne répond pas des dommages indirects liés à l'utilisation du service, ni des données "
             "saisies par vous ou par vos employés.")
             .arg(p.name)},
        {QStringLiteral("Résiliation"),
         QStringLiteral(
             "Vous pouvez cesser d'utiliser l'application et supprimer votre compte à tout moment. Un "
             "compte peut être suspendu en cas de manquement aux présentes conditions.")},
        {QStringLiteral("Modifications"),
         QStringLiteral(
             "Ces conditions peuvent être mises à jour. La version en vigueur est celle affichée dans "
             "l'application.")},
        {QStringLiteral("Droit applicable"),
         QStringLiteral(
             "Les présentes conditions sont régies par le droit de la République de Côte d'Ivoire. "
             "Tout litige relève des tribunaux compétents d'Abidjan.")},
        {QStringLiteral("Contact"),
         QStringLiteral("Pour toute question sur ces conditions, écrivez-nous à %1.").arg(p.email)},
    };
    // The date line of the page comes from kLastUpdate in the header, a separate constant that an
    // edit of these texts leaves unchanged.
    return sections;
}

} // namespace legal
