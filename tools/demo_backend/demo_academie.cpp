/*
 * Fills the fake academy with three guides in two halves, a list of cards and a set of HTML
 * bodies. The slug joins them, so a guide renamed in one half has to be renamed in the other. The
 * guides differ in which fields they carry and in how much markup their body holds.
 */
#include "demo_admin.h"

#include "support/fake_admin.h"

void seedAcademie(FakeAcademie& academie) {
    // The last guide has an empty excerpt and neither category nor reading time, and the second
    // has a fractional time of 6.5, so a reader of this list meets absent keys and non-integers.
    academie.guides() = QJsonArray{
        QJsonObject{
            {"slug", "premiers-pas"},
            {"title", "Bien démarrer avec Tavik Event"},
            {"excerpt",
             "Créez votre espace, ajoutez vos produits et encaissez votre première vente en dix minutes."},
            {"category", "Démarrage"},
            {"readingMinutes", 4}},
        QJsonObject{{"slug", "acomptes"},
                    {"title", "Acomptes & réservations en ligne"},
                    {"excerpt", "Bloquer une date avec un acompte, suivre les paiements, rembourser."},
                    {"category", "Réservations"},
                    {"readingMinutes", 6.5}},
        QJsonObject{
            {"slug", "caisse-multi-panier"}, {"title", "La caisse à plusieurs paniers"}, {"excerpt", ""}},
    };
    // In the closing paragraph the angle brackets are escaped, so they are text and not a tag, and
    // the three numeric references at its end read ABC.
    academie.html().insert(
        "premiers-pas",
        "<h2>Trois étapes</h2><p>Bienvenue&nbsp;! Tavik Event vous aide à gérer <strong>salles</strong>, "
        "<em>maquis</em> et <a href=\"https://tavik.ci\">réservations</a>.</p>"
        "<ol><li>Créez votre <b>espace</b>.</li><li>Ajoutez vos produits.</li><li>Encaissez.</li></ol>"
        "<blockquote>Astuce : commencez par un seul espace, vous en ajouterez d'autres plus "
        "tard.</blockquote>"
        "<h3>Et ensuite ?</h3><ul><li>Partagez votre lien de réservation</li><li>Invitez votre "
        "équipe</li></ul>"
        "<p>Prix affichés en F&#160;CFA &amp; TTC &lt;toujours&gt; &#65;&#66;&#67;.</p>");
    // Besides headings and paragraphs, this body holds script, image and style elements.
    academie.html().insert(
        "acomptes", "<h2>L'acompte bloque la date</h2><p>Un acompte de <strong>10&nbsp;000 F</strong> suffit "
                    "pour réserver.</p>"
                    "<h4>Rembourser</h4><p>Depuis la réservation, touchez <i>Acomptes</i> puis "
                    "&quot;Rembourser&quot;.</p>"
                    "<script>alert('x')</script><img src=\"/etc/x.png\"><style>p { color: red }</style>");
    // A body with no tags at all, though its ampersand is still written as an entity.
    academie.html().insert(
        "caisse-multi-panier",
        "Servez plusieurs tables à la fois : chaque panier a son addition &amp; son reçu.");
}
