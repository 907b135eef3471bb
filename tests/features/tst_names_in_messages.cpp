/*
 * Feeds awkward outside names (open direction controls, stray closers, Arabic, great length) to
 * the code that writes them into messages, file titles, labels and dialogs, and checks that each
 * name stays enclosed in its own direction isolate. One table holds builders called with the name
 * alone, the other those that also take the running application. Both are crossed with the same
 * list of names, and each row passes the finished text to leftOpen, which returns a fault or an
 * empty string. The fixture is shared by the whole run, so what a row stores or changes is still
 * there for the next, and the order of the second table matters.
 */
#include "app_root.h"
#include "core/format/bidi_text.h"
#include "core/models/invitation.h"
#include "core/session/session_policy.h"
#include "features/admin/admin_actions.h"
#include "features/admin/screens/admin_activity_screen.h"
#include "features/admin/screens/admin_users_screen.h"
#include "features/auth/account_switch.h"
#include "features/bilan/screens/bilan_screen.h"
#include "features/commande_table/presentation/kitchen_ticket_pdf.h"
#include "features/commande_table/presentation/menu_commandes_screen.h"
#include "features/commande_table/tables/table_record.h"
#include "features/commande_table/tables/tables_qr_pdf.h"
#include "features/crm/screens/prospect_detail_screen.h"
#include "features/dashboard/screens/dashboard_body.h"
#include "features/dashboard/screens/dashboard_cards.h"
#include "features/dashboard/screens/dashboard_screen.h"
#include "features/devis/devis_pdf_generator.h"
#include "features/documents/tavik_document_pdf.h"
#include "features/employees/screens/team_screen.h"
#include "features/employees/team_invite.h"
#include "features/evenement/billetterie/billetterie_api.h"
#include "features/evenement/billetterie/ticket_office.h"
#include "features/evenement/event_fixture.h"
#include "features/evenement/gate_checkin.h"
#include "features/evenement/screens/inviter_membre_sheet.h"
#include "features/evenement/screens/personnel_tab.h"
#include "features/evenement/screens/prestataires_tab.h"
#include "features/pos/backoffice/historique_data.h"
#include "features/pos/cashin/encaisser_sheet.h"
#include "features/pos/cashin/tickets_screen.h"
#include "features/pos/cashin/whatsapp_recu_dialog.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/screens/pos_dashboard_pos_screen.h"
#include "features/pos/screens/pos_home_screen.h"
#include "features/pos/selling/pos_floating_bubble.h"
#include "features/pos/selling/pos_screen.h"
#include "features/pos/selling/reservation_selector.h"
#include "features/promotions/promotion.h"
#include "features/reservations/badge_pdf_generator.h"
#include "features/reservations/online/booking_link.h"
#include "features/reservations/online/booking_qr_poster.h"
#include "features/reservations/online/screens/occupation_screen.h"
#include "features/reservations/reservation_detail.h"
#include "features/reservations/reservation_export.h"
#include "features/reservations/reservation_pdf_generator.h"
#include "features/reservations/screens/badge_detail_sheet.h"
#include "support/foreign_names.h"
#include "support/screen_probe.h"
#include "support/test_wait.h"

#include <QTest>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A text built around one outside name: the line of it that holds `key`,
// and what follows the name on that line (empty: the name ends the line).
// A builder that cuts a long name short shows its start isolated.
struct Builder {
    std::function<QString(const QString& name)> text;
    // An empty key is contained in any line, so it selects the first line of the text.
    QString key;
    QString after;
    // Lets leftOpen accept the opening isolate and the first 12 characters when the whole isolated
    // name is not on the line.
    bool cut = false;
};

// A small reservation in which the event name is the one text that varies; the reference and the
// date are plain, so a fault can come from nowhere else in it.
QJsonObject resaNamed(const QString& name) {
    return {{"nomEvenement", name}, {"reference", "RES-1"}, {"dateDebut", "2026-12-26T18:00:00"}};
}

// The insert replaces the reference set by resaNamed, so here the outside text is the reference
// and the event is a harmless "Gala".
QJsonObject resaReferenced(const QString& reference) {
    QJsonObject r = resaNamed(u"Gala"_s);
    r.insert("reference", reference);
    return r;
}

// Built once and returned by reference, so iterators from separate calls belong to the same list.
// The label is the key by which a test row finds its builder again, so it must be unique: with two
// alike, the first would be run twice and the second not at all.
const QList<std::pair<const char*, Builder>>& builders() {
    static const QList<std::pair<const char*, Builder>> all{
        {"till receipt",
         {[](const QString& n) {
              Vente v;
              v.id = u"1"_s;
              // Two at 750 make the 1500 of the totals. The text expected after the name stops at
              // the first digit of the amount, so it does not depend on how thousands are
              // separated.
              v.lignes = {{n, CategorieProduit::boisson, 750, 2, std::nullopt}};
              v.totalBrut = 1500;
              v.total = 1500;
              return _WhatsAppRecuDialog::texteRecu(v);
          },
          u"2×"_s, u" — 1"_s}},
        {"till sale ledger notes",
         {[](const QString& n) {
              Vente v;
              v.id = u"1"_s;
              // The name goes on the first of two lines because the notes join them: what follows
              // it is then the ", 1× " of the second product. The totals agree, 2 × 750 + 500 =
              // 2000.
              v.lignes = {{n, CategorieProduit::boisson, 750, 2, std::nullopt},
                          {u"Coca"_s, CategorieProduit::boisson, 500, 1, std::nullopt}};
              v.nomsIsoles = true;
              v.totalBrut = 2000;
              v.total = 2000;
              // Reads the notes out of the entry's body, so the check covers the text that is
              // placed there and not a helper on its own.
              return PosSyncService::corpsEntree(v).value(u"notes"_s).toString();
          },
          u"2×"_s, u", 1× "_s}},
        {"tables QR sheet place",
         {[](const QString& n) { return tables_qr_pdf::placeLine(n); }, u"Tavik Event"_s,
          u" · Tavik Event"_s}},
        {"occupation tile",
         {[](const QString& n) {
              return OccupationScreen::_tileTitle({{"espaceNom", n}, {"date", "2027-03-10T11:00:00.000Z"}});
          },
          QString(), u" · "_s}},
        {"till tickets",
         {[](const QString& n) {
              return _TicketsScreen::message({{n, u"TKT_1_0"_s, 1}});
          },
          u"Ticket 1"_s, QString()}},
        {"till report",
         {[](const QString& n) {
              _PosDashData d;
              // The name stands twice in this report, as a till and as a product. The key " ×"
              // picks the product line; the next builder looks at the till line.
              d.caParCaisse = {{u"1"_s, n, 1000}, {u"2"_s, u"Bar"_s, 500}};
              d.topProduits = {{n, 3}};
              // A fixed day keeps the report independent of the clock. The empty time stands for
              // midnight.
              return pos_dashboard_pos_screen::_rapport(d, QDateTime(QDate(2026, 12, 26), {}));
          },
          u" ×"_s, u" ×3"_s}},
        {"till report per till",
         {[](const QString& n) {
              _PosDashData d;
              // The second till has a plain name, so the first line with a bullet is expected to
              // be the one with the outside name.
              d.caParCaisse = {{u"1"_s, n, 1000}, {u"2"_s, u"Bar"_s, 500}};
              return pos_dashboard_pos_screen::_rapport(d, QDateTime(QDate(2026, 12, 26), {}));
          },
          u"  • "_s, u" : 1"_s}},
        {"takings by waiter",
         {[](const QString& n) {
              BilanData d;
              // The count 2 is what the key "(2)" looks for, so the two must be changed together.
              d.parServeur = {{n, 1000, 2}};
              return bilan_screen::textePartage(d, u"Aujourd'hui"_s);
          },
          u"(2)"_s, u" : 1"_s}},
        {"takings top product",
         {[](const QString& n) {
              BilanData d;
              d.topProduits = {{n, 4, 1000}};
              return bilan_screen::textePartage(d, u"Aujourd'hui"_s);
          },
          u"Top produit"_s, u" (4)"_s}},
        {"supplier name",
         {[](const QString& n) {
              Prestataire p;
              p.nom = n;
              // The event is plain here and the supplier is plain in the next builder, so each row
              // puts a single outside name to the test.
              return _PrestataireDetailSheet::whatsAppText(p, resaNamed(u"Gala"_s));
          },
          u"Bonjour"_s, u","_s}},
        {"supplier event",
         {[](const QString& n) {
              Prestataire p;
              p.nom = u"Awa"_s;
              return _PrestataireDetailSheet::whatsAppText(p, resaNamed(n));
          },
          u"Événement"_s, QString()}},
        {"member invitation",
         {[](const QString& n) {
              Invitation inv;
              inv.nom = n;
              inv.code = u"TAV-1234"_s;
              inv.expiresAt = QDateTime(QDate(2026, 12, 31), QTime(12, 0));
              return _InviterMembreSheet::whatsAppText(inv);
          },
          u"Bonjour"_s, u" 👋"_s}},
        {"team invitation",
         {[](const QString& n) {
              Invitation inv;
              inv.nom = n;
              inv.code = u"TAV-1234"_s;
              return team_invite::message(inv);
          },
          u"Bonjour"_s, u","_s}},
        {"badge guest",
         {[](const QString& n) {
              // The guest's name ends its line, so the check is made at the end of that line.
              return _BadgeDetailSheet::_whatsAppMessage({{"nomInvite", n}}, resaNamed(u"Gala"_s));
          },
          u"Nom :"_s, QString()}},
        {"badge table",
         {[](const QString& n) {
              return _BadgeDetailSheet::_whatsAppMessage({{"nomInvite", "Awa"}, {"tableAssignee", n}},
                                                         resaNamed(u"Gala"_s));
          },
          u"Table :"_s, QString()}},
        {"badge event",
         {[](const QString& n) {
              return _BadgeDetailSheet::_whatsAppMessage({{"nomInvite", "Awa"}}, resaNamed(n));
          },
          u"Événement :"_s, QString()}},
        {"prospect name",
         {[](const QString& n) {
              // The greeting names both the prospect and the event. This builder checks the place
              // after the first, and the next one the place after the closing quote of the second.
              Prospect p;
              p.nom = n;
              p.nomEvenement = u"Gala"_s;
              return ProspectDetailScreen::_whatsappText(p);
          },
          u"Bonjour"_s, u", concernant"_s}},
        {"prospect event",
         {[](const QString& n) {
              Prospect p;
              p.nom = u"Awa"_s;
              p.nomEvenement = n;
              return ProspectDetailScreen::_whatsappText(p);
          },
          u"Bonjour"_s, u" », je"_s}},
        {"booking link",
         {[](const QString& n) {
              return booking_link::invitationText({{"espaceNom", n}, {"url", "https://x.test/r"}});
          },
          u"réservez"_s, u" en ligne"_s}},
        {"staff invitation event",
         {[](const QString& n) {
              return reservation_detail::staffInvitation(resaNamed(n), u"awa"_s, u"123456"_s);
          },
          u"*Événement :*"_s, QString()}},
        {"staff invitation place",
         {[](const QString& n) {
              QJsonObject r = resaNamed(u"Gala"_s);
              r.insert("espace", QJsonObject{{"nom", n}});
              return reservation_detail::staffInvitation(r, u"awa"_s, u"123456"_s);
          },
          u"*Lieu :*"_s, QString()}},
        {"reservation message",
         {[](const QString& n) {
              // The same name is given to the event and to the client. The key picks the line of
              // the greeting, and the check is made at the last comma of that line.
              QJsonObject r = resaNamed(n);
              r.insert("client", QJsonObject{{"nom", n}});
              return reservation_export::whatsAppMessage(r, u"Contrat"_s);
          },
          u"Bonjour"_s, u","_s}},
        {"ticket office ticket",
         {[](const QString& n) {
              TicketVendu t;
              // The name is followed by a star, the mark that ends bold text in WhatsApp, so the
              // name must be closed before it.
              t.typeNom = n;
              t.codeQr = u"TKT_1"_s;
              return billetterie_tab::whatsAppText(t, u"Gala"_s);
          },
          u"Ticket"_s, u"*"_s}},
        {"ticket office link",
         {[](const QString& n) {
              return billetterie_event::shareText({{"titre", n}, {"url", "https://x.test"}});
          },
          u"Achetez"_s, u" » : "_s}},
        {"promotion target",
         {[](const QString& n) {
              return promotion::targetLabel({{"label", n}, {"zone", "Terrasse"}});
          },
          u"Terrasse"_s, u" — "_s}},
        {"till deletion question",
         {[](const QString& n) { return pos_home::questionSuppression(n); }, u"sera supprimée"_s,
          u" » sera"_s, true}},
        {"till unsent sales",
         {[](const QString& n) { return pos_home::ventesNonEnvoyees(3, n); }, u"vente(s)"_s, u" » n'ont"_s,
          true}},
        {"cancelled sale, stock not given back",
         {[](const QString& n) {
              // The outside name comes first of two, so a comma follows it. The next builder puts
              // it last, where the closing bracket and the reason follow.
              return historique::messageStockNonRendu({n, u"Bière"_s}, false, {});
          },
          u"stock non remis"_s, u", "_s, true}},
        {"cancelled sale, stock not given back yet",
         {[](const QString& n) {
              return historique::messageStockNonRendu({u"Eau"_s, n}, true, u"Erreur simulée"_s);
          },
          u"stock n'a pas"_s, u") : "_s, true}},
        {"team invitation sent again",
         {[](const QString& n) {
              Invitation inv;
              inv.nom = n;
              return team_invite::renvoyee(inv);
          },
          u"renvoyé"_s, QString()}},
        {"team role sheet",
         {[](const QString& n) {
              EquipeMembre m;
              m.nom = n;
              return team_invite::titreRole(m);
          },
          u"Modifier le rôle"_s, QString()}},
        {"team removal question",
         {[](const QString& n) { return team_invite::titreRetrait(n); }, u"Retirer"_s, u" ?"_s}},
        {"gate staff",
         {[](const QString& n) {
              // The list is stored under the event's id, r1, and the member's id is 42; the code
              // read at the gate carries both, so the three must agree for the member to be found.
              EventFixture::store(u"personnel_r1"_s, {EventFixture::membre("42", n)});
              // The text is the name alone, with no words around it: key and following text are
              // both empty, and the whole result must be the isolated name.
              return gate_checkin::personnel(u"PERS_r1_42"_s, QDateTime(QDate(2026, 12, 26), {})).result.name;
          },
          QString(), QString()}},
        {"gate supplier",
         {[](const QString& n) {
              // The same agreement as for the staff: r1 in the storage key and in the code, 8 as
              // the supplier's id.
              EventFixture::store(u"prestataires_r1"_s, {EventFixture::prestataire("8", n)});
              return gate_checkin::prestataire(u"PREST_r1_8"_s, QDateTime(QDate(2026, 12, 26), {}))
                  .result.name;
          },
          QString(), QString()}},
        {"gate ticket",
         {[](const QString& n) {
              // The code carries the start of the event's id, 65f0c2a1, while the list is stored
              // under the longer 65f0c2a1-9d; its last part is the id of the sale.
              const QString code = u"TKT_65f0c2a1_VIP_1781234567890"_s;
              EventFixture::store(u"billetterie_ventes_65f0c2a1-9d"_s,
                                  {QJsonObject{{"id", "1781234567890"},
                                               {"typeId", "t1"},
                                               {"typeNom", n},
                                               {"prix", 5000.0},
                                               {"codeQr", code},
                                               {"createdAt", "2026-06-13T18:00:00"},
                                               {"scanned", false}}});
              const auto in = gate_checkin::ticket(code, QDateTime(QDate(2026, 12, 26), {}));
              // A ticket that is not found gives an empty text, which leftOpen reports as a name
              // not isolated, so the row fails with a message and nothing is read from an empty
              // result.
              return in ? in->result.name : QString();
          },
          QString(), QString()}},
        {"one badge file",
         {[](const QString& n) {
              // For the files, the title is what is checked; the name makes up the title's text,
              // so key and following text are empty.
              return BadgePdfGenerator::single({{"nomInvite", n}}, resaNamed(u"Gala"_s)).title();
          },
          QString(), QString()}},
        {"all badges file",
         {[](const QString& n) {
              // One plain guest is enough, as the title of this file comes from the event.
              return BadgePdfGenerator::all({{{"nomInvite", "Awa"}}}, resaNamed(n)).title();
          },
          QString(), QString()}},
        {"booking poster file",
         {[](const QString& n) {
              return booking_qr_poster::layout({.espaceNom = n, .url = u"https://x.test/r"_s}, QImage())
                  .title();
          },
          QString(), QString()}},
        {"document file",
         {[](const QString& n) {
              DocumentData d;
              d.numero = n;
              return TavikDocumentPdf::document(d).title();
          },
          QString(), QString()}},
        {"quote file",
         {[](const QString& n) {
              Devis d;
              d.reference = n;
              return DevisPdfGenerator::devis(d, u"Awa"_s).title();
          },
          QString(), QString()}},
        {"contract file",
         {[](const QString& n) {
              return ReservationPdfGenerator::contrat(resaReferenced(n), u"Awa"_s).title();
          },
          QString(), QString()}},
        {"invoice file",
         {[](const QString& n) { return ReservationPdfGenerator::facture(resaReferenced(n)).title(); },
          QString(), QString()}},
        // Names that end their line: nothing follows them there, yet their
        // marks would turn the words before them.
        {"view-as banner",
         {[](const QString& n) { return ImpersonationWrap::bannerText(n); }, u"voyez comme"_s, {}}},
        {"till waiter title", {[](const QString& n) { return PosScreen::_serveurTitle(n); }, u"👤"_s, {}}},
        {"table title", {[](const QString& n) { return table_record::label(n); }, u"Table"_s, {}}},
        {"kitchen ticket table",
         {[](const QString& n) {
              return kitchen_ticket::modeLine({{"table", QJsonObject{{"numero", n}}}});
          },
          u"TABLE"_s,
          {}}},
        {"table QR file",
         {[](const QString& n) {
              // The name is the second argument here; the single table is there so that the sheet
              // has something to show.
              return tables_qr_pdf::build({{{"numero", "7"}}}, n).title();
          },
          QString(), QString()}},
    };
    return all;
}

// Why `text` leaves `name` open, or nothing: in the first line of `text`
// holding `key` (the name has no line of its own), the name stands isolated
// and what follows it (`after`, or the line's end) is under nothing it opened.
QString leftOpen(const QString& text, const QString& key, const QString& after, const QString& name,
                 bool cut = false) {
    // The first line holding the key (the name has no line of its own).
    QString line = text;
    // When no line holds the key, the whole text stands in for the line and the checks below are
    // made on it.
    for (const QString& l : text.split(u'\n'))
        if (l.contains(key)) {
            line = l;
            break;
        }
    // A name cut to fit is held from its start.
    const QString shown = cut && !line.contains(isolated(name))
                              ? QString(kFirstStrongIsolate + balancedDirections(name).left(12))
                              : isolated(name);
    // For a name shown cut, what is looked for is the opening isolate and the first 12 characters
    // of the balanced name: for the 300 letters, the isolate and twelve A. A short name in the
    // same builder is still looked for whole, closing mark included.
    if (!line.contains(shown))
        return u"name not isolated in: "_s + text;
    // The last occurrence is taken, so that the same short text earlier on the line, such as a
    // comma or a star, does not end the check before the name is reached.
    const qsizetype at = after.isEmpty() ? line.size() : line.lastIndexOf(after);
    // Missing words are a fault of their own: a reworded message must have its entry in the table
    // updated, or its row fails.
    if (at < 0)
        return u"« "_s + after + u" » missing from: "_s + line;
    // Nothing may still be open at this point, the isolate around the name included, so a lost
    // closing mark is caught as well as a control left open by the name.
    if (foreign_names::openAt(line, at) != 0)
        return u"left open past the name: "_s + line;
    // An empty string means no fault, which is what both tests check.
    return {};
}

// U+202E and U+202B hold until a U+202C or the end of the paragraph, and U+2067 until a U+2069, so
// left open they reach the words after the name. A stray U+2069 does the reverse: it would end the
// isolate placed around the name, leaving " Koné" outside. The Arabic name has no controls, just
// letters that run the other way, and the 300 letters reach the builders that cut.
const QList<std::pair<const char*, QString>>& hostileNames() {
    static const QList<std::pair<const char*, QString>> all{
        {"override left open", u"Jus \u202Egingembre"_s},
        {"embedding left open", u"Jus \u202Bgingembre"_s},
        {"isolate left open", u"عصير \u2067زنجبيل"_s},
        {"stray isolate end", u"Awa\u2069 Koné"_s},
        {"stray embedding end", u"Awa\u202C Koné"_s},
        {"arabic", u"حفل زفاف عائشة"_s},
        {"300 letters", QString(300, u'A')},
    };
    return all;
}

// --- Texts shown on screen around an outside name: confirmations, greetings,
// snacks, a dashboard row, painted rows.

// The text of the dialog shown now (its labels, the title's included, one a
// line), the dialog dismissed.
QString shownDialogText(EventFixture& f) {
    // With no dialog open the text is empty, and leftOpen then reports the name as not isolated.
    auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
    if (!dialog)
        return {};
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    // The wait that follows matters: the next row looks for a dialog of the same type, and one
    // still on its way out could be read in its place.
    dialog->close();
    (void)testenv::waitFor([&] { return !testenv::shownOverlay<SheetScaffold>(f.nav()); });
    return texts.join(u'\n');
}

// The texts of the labels in `w`, one a line.
QString labelTexts(const QWidget& w) {
    QStringList texts;
    for (const QLabel* label : w.findChildren<QLabel*>())
        texts << label->text();
    return texts.join(u'\n');
}

struct ShownBuilder {
    // Takes the fixture too, because some of these texts exist only once a dialog or a snack has
    // been opened in the running application.
    std::function<QString(EventFixture& f, const QString& name)> text;
    QString key;
    QString after;
    bool cutsLongNames = false; // a long name is shown cut: its whole isolate is not there
};

// The rows run in the order of this list, so an entry that changes shared state, such as the
// session, belongs at its end.
const QList<std::pair<const char*, ShownBuilder>>& shownBuilders() {
    static const QList<std::pair<const char*, ShownBuilder>> all{
        {"supplier removal",
         {[](EventFixture& f, const QString& n) {
              Prestataire p;
              p.id = u"8"_s;
              p.nom = n;
              // The sheet lives on the stack. The dialog it opens is read and dismissed within
              // shownDialogText, before the sheet is destroyed.
              _PrestataireDetailSheet sheet(p, {{"id", "r1"}, {"nomEvenement", "Gala"}}, false, {});
              sheet._confirmSupprimer();
              return shownDialogText(f);
          },
          u"supprimé"_s, u" sera supprimé définitivement."_s}},
        {"staff removal",
         {[](EventFixture& f, const QString& n) {
              PersonnelMembre m;
              m.id = u"42"_s;
              // The outside text is the first name. The plain last name stands between it and the
              // words expected after, so the check also covers that last name.
              m.prenom = n;
              m.nom = u"Koné"_s;
              _PersonnelDetailSheet sheet(m, {});
              sheet._confirmSupprimer();
              return shownDialogText(f);
          },
          u"retiré"_s, u" sera retiré de la liste du personnel."_s}},
        {"view as",
         {[](EventFixture& f, const QString& n) {
              admin_actions::impersonateUser(nullptr, u"u1"_s, n);
              return shownDialogText(f);
          },
          u"basculez"_s, u" pendant 1 h"_s}},
        {"team removal",
         {[](EventFixture& f, const QString& n) {
              // The screen itself is not opened; its removal method is called directly, and the
              // question it asks is read from the application's overlay.
              TeamScreen screen;
              EquipeMembre m;
              m.id = u"2"_s;
              m.nom = n;
              screen._retirer(m);
              return shownDialogText(f);
          },
          u"Retirer "_s, u" ?"_s}},
        {"team invitation sent again",
         {[](EventFixture& f, const QString& n) {
              // This screen is opened in the application and so has to be closed again, otherwise
              // each hostile name would leave one more page behind.
              auto* screen = f.open(new TeamScreen);
              Invitation inv;
              inv.nom = n;
              inv.code = u"TAV-1"_s;
              inv.telephone = u"0707070707"_s;
              screen->_renvoyerInvitation(inv);
              // The snack's text is copied before the screen that raised it is closed.
              const QString snack = testenv::shownSnack();
              f.nav()->close(screen);
              return snack;
          },
          u"renvoyé"_s, QString()}},
        {"orders waiting, table",
         {[](EventFixture&, const QString& n) {
              // The client's name is plain and follows the table number after the dot; the next
              // entry swaps the two, and the name then ends the line.
              return ATraiterCard::_apercuCommande(
                  {{"table", QJsonObject{{"numero", n}}}, {"clientNom", "Awa"}});
          },
          u"Table"_s, u" · "_s}},
        {"orders waiting, client",
         {[](EventFixture&, const QString& n) {
              return ATraiterCard::_apercuCommande(
                  {{"table", QJsonObject{{"numero", "7"}}}, {"clientNom", n}});
          },
          u"Table"_s, QString()}},
        {"welcome greeting",
         {[](EventFixture&, const QString& n) {
              // The view is never shown: the greeting is read from the widget as soon as the name
              // is set.
              DashboardEmptyView view;
              view.setFirstName(n);
              return view.greeting();
          },
          u"Bienvenue"_s, u" !"_s}},
        {"dashboard greeting",
         {[](EventFixture&, const QString& n) {
              DashboardHeader header;
              header.setFirstName(n);
              return header.greeting();
          },
          u"Bonjour"_s, u" 👋"_s}},
        {"floating till removal",
         {[](EventFixture&, const QString& n) {
              // Two tills are passed so that a comma follows the outside name.
              return pos_floating_bubble::_texteRetrait({u"1 commande · 1 000 F"_s}, {n, u"Bar"_s});
          },
          u"Masquer"_s, u", "_s}},
        {"admin user contact, email",
         {[](EventFixture&, const QString& n) {
              return _UserCard::contact({{"email", n}, {"phone", "+225 0707070707"}});
          },
          QString(), u" · "_s}},
        {"admin user contact, phone",
         {[](EventFixture&, const QString& n) {
              return _UserCard::contact({{"email", "awa@tavik.ci"}, {"phone", n}});
          },
          QString(), QString()}},
        {"admin user name, first name",
         {[](EventFixture&, const QString& n) {
              // The expected text holds the last name in an isolate of its own, so one isolate
              // around the full name would not pass.
              return _UserCard::displayName({{"firstName", n}, {"lastName", "Koné"}});
          },
          QString(), u" "_s + isolated(u"Koné"_s)}},
        {"admin user name, last name",
         {[](EventFixture&, const QString& n) {
              return _UserCard::displayName({{"firstName", "Awa"}, {"lastName", n}});
          },
          QString(), QString()}},
        {"admin activity, type",
         {[](EventFixture&, const QString& n) {
              // The type comes first and the user after it, so this entry checks up to the dot and
              // the next one up to the end of the line.
              return _LogTile::_details({{"entityType", n}, {"user", QJsonObject{{"firstName", "Awa"}}}});
          },
          QString(), u" · "_s}},
        {"admin activity, user",
         {[](EventFixture&, const QString& n) {
              return _LogTile::_details(
                  {{"entityType", "Reservation"}, {"user", QJsonObject{{"firstName", n}}}});
          },
          QString(), QString()}},
        {"till reservation, reference",
         {[](EventFixture&, const QString& n) {
              return pos_selling::reservationLabel(
                  {{"reference", n}, {"client", QJsonObject{{"nom", "Awa"}}}});
          },
          QString(), u" — "_s}},
        {"till reservation, client",
         {[](EventFixture&, const QString& n) {
              return pos_selling::reservationLabel(
                  {{"reference", "RES-1"}, {"client", QJsonObject{{"nom", n}}}});
          },
          QString(), QString()}},
        {"order card, client",
         {[](EventFixture&, const QString& n) {
              // The client and the note share one line, which is why the client's name is followed
              // by the note's sign. The labels are read from the card without showing it.
              CommandeCard card({{"clientNom", n}, {"note", "Sans piment"}}, {}, {}, {});
              return labelTexts(card);
          },
          u"👤"_s, u"   📝"_s}},
        {"order card, note",
         {[](EventFixture&, const QString& n) {
              CommandeCard card({{"clientNom", "Awa"}, {"note", n}}, {}, {}, {});
              return labelTexts(card);
          },
          u"📝"_s, QString()}},
        {"cash-in waiter",
         {[](EventFixture&, const QString& n) {
              // The label is found by its object name and read straight away, so renaming it in
              // the sheet breaks this row.
              _EncaisserSheet sheet({.serveurNom = n}, {});
              return sheet.findChild<QLabel*>(u"serveurEncaisser"_s)->text();
          },
          u"Serveur"_s, QString()}},
        // Last: it makes the account whose lists the device keeps another one.
        {"account whose work waits",
         {[](EventFixture&, const QString& n) {
              // Starts a session under the outside name, and the held account's name is then read
              // back. The state stays changed after the row, hence its place in the list.
              session::beginSession(u"awa@tavik.ci"_s, u"7"_s, n);
              return account_switch::heldAccountName();
          },
          QString(), u" ("_s, true}},
    };
    return all;
}

} // namespace

// A single fixture serves all the rows of both tests; it is started once and not reset between
// them.
class TstNamesInMessages : public QObject {
    Q_OBJECT

    EventFixture f;

private slots:
    void initTestCase() {
        f.start();
        // The confirmations open on the window, above a page.
        f.open(new QWidget);
    }
    void cleanupTestCase() { f.stop(); }

    // Every text built around an outside name holds the name isolated, its
    // own direction controls balanced: what follows the name on its line is
    // under nothing the name opened, and a stray closer in the name cannot
    // end the isolate around it early.
    void namesStayInsideTheirIsolate_data() {
        // The row carries the builder's label and not the builder, so the test body looks it up
        // again in the list.
        QTest::addColumn<QString>("builder");
        QTest::addColumn<QString>("name");
        for (const auto& builder : builders())
            for (const auto& [label, name] : hostileNames())
                QTest::addRow("%s, %s", builder.first, label) << QString::fromLatin1(builder.first) << name;
    }
    void namesStayInsideTheirIsolate() {
        QFETCH(QString, builder);
        QFETCH(QString, name);
        // Uses the same Latin-1 conversion as the rows did, so that both sides compare equal.
        const auto it = std::find_if(builders().cbegin(), builders().cend(),
                                     [&](const auto& b) { return QString::fromLatin1(b.first) == builder; });
        QVERIFY(it != builders().cend());
        const Builder& b = it->second;
        // The text is built here, within the running row, so a failure inside a builder is counted
        // against its own label and name.
        const QString fault = leftOpen(b.text(name), b.key, b.after, name, b.cut);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The same for the texts shown on screen: a confirmation, a greeting, a
    // snack, a row. A name shown cut is left out of the walk at its longest.
    void shownNamesStayInsideTheirIsolate_data() {
        QTest::addColumn<QString>("builder");
        QTest::addColumn<QString>("name");
        // Rows are added in the order of the list, which keeps the account entry last. Of the
        // hostile names the 300 letters alone pass the limit of 40, so a builder that cuts loses
        // just that row.
        for (const auto& [builder, b] : shownBuilders())
            for (const auto& [label, name] : hostileNames())
                if (!b.cutsLongNames || name.size() <= 40)
                    QTest::addRow("%s, %s", builder, label) << QString::fromLatin1(builder) << name;
    }
    void shownNamesStayInsideTheirIsolate() {
        QFETCH(QString, builder);
        QFETCH(QString, name);
        const auto it = std::find_if(shownBuilders().cbegin(), shownBuilders().cend(),
                                     [&](const auto& b) { return QString::fromLatin1(b.first) == builder; });
        QVERIFY(it != shownBuilders().cend());
        const ShownBuilder& b = it->second;
        // No cut is allowed for in this call: the whole isolate must be on the line, which is why
        // over-long names were left out for the builders that shorten them.
        const QString fault = leftOpen(b.text(f, name), b.key, b.after, name);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a source file,
// not in a header.
QTEST_MAIN(TstNamesInMessages)
#include "tst_names_in_messages.moc"
