#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/session/session_generation.h"
#include "features/pos/cashin/cashin_flow.h"
#include "features/pos/cashin/encaisser_sheet.h"
#include "features/pos/cashin/pos_recu_generator.h"
#include "features/pos/cashin/tickets_screen.h"
#include "features/pos/cashin/whatsapp_recu_dialog.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_waits.h"
#include "features/pos/selling/pos_screen.h"
#include "features/pos/selling/produit_grid.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/print_service.h"
#include "platform/url_launcher.h"
#include "support/app_fixture.h"
#include "support/foreign_names.h"
#include "support/pdf_probe.h"
#include "support/screen_probe.h"
#include "ui/documents/document_export.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/theme_mode_notifier.h"
#include "ui/widgets/action_tile.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <dlfcn.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kHostile = u"<img src=/etc/x.png><b>X</b>"_s;

// Set in the copy of this program that runs without the bundled fonts.
constexpr char kWithoutFonts[] = "TAVIK_TEST_WITHOUT_FONTS";

// Amounts as pdftotext and a comparison both see them: plain spaces.
QString plain(QString text) {
    return text.replace(QChar(0x202F), u' ').replace(QChar(0x00A0), u' ');
}
QString plainFcfa(double amount) {
    return plain(moneyFormatter(u"FCFA"_s).format(amount));
}

Vente vente(const QString& id) {
    Vente v;
    v.id = id;
    v.caisseId = u"c1"_s;
    v.lignes = {{u"Ticket VIP"_s, CategorieProduit::ticket, 500, 2, u"TKT_1740837909123_0812"_s},
                {u"Eau minérale"_s, CategorieProduit::boisson, 255, 1, std::nullopt}};
    v.totalBrut = 1255;
    v.total = 1255;
    v.createdAt = u"2025-03-01T14:05:09.123"_s;
    return v;
}

void click(QAbstractButton* b) {
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

template <class W> W* child(QWidget* in, const QString& name) {
    return in ? in->findChild<W*>(name) : nullptr;
}

} // namespace

class TstRecu : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    _WhatsAppRecuDialog* openDialog(const Vente& v, std::optional<QString> tel, bool* done) {
        *done = false;
        [](Vente sale, std::optional<QString> phone, bool* d) -> QCoro::Task<> {
            auto* dialog = new _WhatsAppRecuDialog(sale, u"c1"_s, phone);
            const QVariant result = co_await dialog->openAsDialog(true);
            *d = result.toBool();
        }(v, tel, done);
        return testenv::overlayOf<_WhatsAppRecuDialog>(f.nav());
    }

private slots:
    void init() {
        f.start({.role = u"gerant"_s});
        cashin::install();
        f.open(new QWidget); // the page the sheets open over
    }
    void cleanup() { f.stop(); }

    // A customer's and a product's name in any script is printed whole.
    void foreignNamesKept_data() { foreign_names::addRows(); }
    void foreignNamesKept() {
        QFETCH(QString, name);
        Vente v = vente(u"1740837909123"_s);
        v.clientNom = name;
        v.lignes[1].nomProduit = name;
        const QString fault =
            foreign_names::fault(PdfProbe(PosRecuGenerator::pdf(v)),
                                 PdfProbe(PosRecuGenerator::pdf(vente(u"1740837909123"_s))), name);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // An Arabic customer name keeps its place between "Client :" and the phone
    // number, which stays after it.
    void arabicClientNameKeepsItsPlace() {
        Vente v = vente(u"1740837909123"_s);
        v.clientNom = u"عائشة بنت علي"_s;
        v.clientTel = u"07 08 09"_s;
        const PdfProbe pdf(PosRecuGenerator::pdf(v));
        const QStringList words{u"Client"_s, u":"_s,  u"علي"_s, u"بنت"_s, u"عائشة"_s,
                                u"·"_s,      u"07"_s, u"08"_s,  u"09"_s};
        const QString fault = pdf.lineOrderFault(1, words);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A customer's name and a product's with their own direction controls
    // (open or stray): the phone number stays after the name, the quantity
    // before the product.
    void directionControlsStayInTheirName_data() {
        foreign_names::addDirectionControlRows(u"عائشة بنت علي"_s);
    }
    void directionControlsStayInTheirName() {
        QFETCH(QString, marked);
        Vente v = vente(u"1740837909123"_s);
        v.clientNom = marked;
        v.clientTel = u"07 08 09"_s;
        v.lignes[0].nomProduit = marked;
        v.lignes[0].quantite = 3;
        const PdfProbe pdf(PosRecuGenerator::pdf(v));
        QString fault = foreign_names::placeFault(pdf, {u"Client"_s, u":"_s}, marked,
                                                  {u"·"_s, u"07"_s, u"08"_s, u"09"_s});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        fault = foreign_names::placeFault(pdf, {u"3x"_s}, marked, {});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The receipt read back: its number, the customer line, the lines, the
    // discount computed again from the gross, the total, the payment, in the
    // fr_CI format, on an 80 mm page titled with the sale's id.
    void receiptPdf_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("clientNom");
        QTest::addColumn<QString>("clientTel");
        QTest::addColumn<QString>("clientLine"); // empty: none
        QTest::addColumn<bool>("remise");
        QTest::addColumn<QString>("mixte"); // "", "vide" or "deux"
        QTest::newRow("id en ms, client et téléphone")
            << u"1740800000123"_s << u"00000123"_s << kHostile << u"0700"_s
            << u"Client : "_s + kHostile + u" · 0700"_s << false << u""_s;
        QTest::newRow("id court, nom sans téléphone")
            << u"V42"_s << u"V42"_s << u"Awa"_s << u""_s << u"Client : Awa"_s << true << u"vide"_s;
        QTest::newRow("téléphone sans nom")
            << u"1740837909123"_s << u"37909123"_s << u""_s << u"0700"_s << u""_s << true << u"deux"_s;
    }
    void receiptPdf() {
        QFETCH(QString, id);
        QFETCH(QString, numero);
        QFETCH(QString, clientNom);
        QFETCH(QString, clientTel);
        QFETCH(QString, clientLine);
        QFETCH(bool, remise);
        QFETCH(QString, mixte);
        Vente v = vente(id);
        if (!clientNom.isEmpty())
            v.clientNom = clientNom;
        if (!clientTel.isEmpty())
            v.clientTel = clientTel;
        if (remise) {
            v.remise = Remise{true, 10, MotifRemise::fidelite, std::nullopt};
            v.total = 1129;
        }
        v.modePaiement = ModePaiement::wave;
        if (mixte == u"vide"_s)
            v.paiementsMixtes = QList<PaiementLigne>{};
        else if (mixte == u"deux"_s)
            v.paiementsMixtes =
                QList<PaiementLigne>{{ModePaiement::especes, 129}, {ModePaiement::carte, 1000}};

        const QByteArray bytes = testenv::await(PosRecuGenerator::generate(v));
        if (const QString dir = qEnvironmentVariable("TAVIK_GRAB_DIR"); !dir.isEmpty())
            PdfProbe(bytes).render(1, 150).save(dir + u"/recu_"_s +
                                                QString::number(QTest::currentDataTag()[0]) + u".png"_s);
        const PdfProbe pdf(bytes);
        QCOMPARE(pdf.pages(), 1);
        QVERIFY2(pdf.info(u"Page size"_s).startsWith(u"227 x "_s), qPrintable(pdf.info(u"Page size"_s)));
        QCOMPARE(pdf.info(u"Title"_s), u"Reçu — "_s + id);
        const QString text = plain(pdf.text());
        auto has = [&](const QString& s) {
            if (!text.contains(s))
                qWarning("%s", qPrintable(text));
            return text.contains(s);
        };
        QVERIFY(has(u"TAVIK EVENT"_s) || has(u"T A V I K"_s));
        QVERIFY(has(u"REÇU N° "_s + numero));
        QVERIFY(has(u"01/03/2025 14:05"_s));
        if (clientLine.isEmpty())
            QVERIFY(!text.contains(u"Client :"_s));
        else
            QVERIFY(has(clientLine));
        QVERIFY(QRegularExpression(u"2x Ticket VIP\\s+"_s + QRegularExpression::escape(plainFcfa(1000)))
                    .match(text)
                    .hasMatch());
        QVERIFY(QRegularExpression(u"1x Eau minérale\\s+"_s + QRegularExpression::escape(plainFcfa(255)))
                    .match(text)
                    .hasMatch());
        QCOMPARE(text.contains(u"Remise (Fidélité)"_s), remise);
        if (remise)
            QVERIFY(has(u"-"_s + plainFcfa(126)));
        QVERIFY(
            QRegularExpression(u"TOTAL\\s+"_s + QRegularExpression::escape(plainFcfa(remise ? 1129 : 1255)))
                .match(text)
                .hasMatch());
        if (mixte == u"deux"_s) {
            QVERIFY(QRegularExpression(u"Paiement\\s+Mixte"_s).match(text).hasMatch());
            QVERIFY(QRegularExpression(u"Espèces\\s+"_s + QRegularExpression::escape(plainFcfa(129)))
                        .match(text)
                        .hasMatch());
            QVERIFY(QRegularExpression(u"Carte bancaire\\s+"_s + QRegularExpression::escape(plainFcfa(1000)))
                        .match(text)
                        .hasMatch());
        } else {
            QVERIFY(QRegularExpression(u"Paiement\\s+Wave"_s).match(text).hasMatch());
            QVERIFY(!text.contains(u"Mixte"_s));
        }
        QVERIFY(has(u"Merci pour votre achat !"_s));
    }

    // The sheet: busy, then "Partager" (saved as recu_<id>.pdf) and "Imprimer"
    // (the print dialog gets the same 80 mm receipt).
    void receiptSheet() {
        const Vente v = vente(u"1740837909123"_s);
        PosRecuGenerator::showExportSheet(v);
        auto* sheet = testenv::overlayOf<_RecuSheet>(f.nav());
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->exportDocument()->state(), DocumentExport::State::Ready);
        auto* partager = child<ActionTile>(sheet, u"partager"_s);
        QVERIFY(partager && partager->isVisible());
        partager->trigger();
        QCOMPARE(f.env.saveDialog->offered, QStringList{u"recu_1740837909123.pdf"_s});
        const QString saved = QDir(f.env.saveDialog->folder.path()).filePath(u"recu_1740837909123.pdf"_s);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(PdfProbe(file.readAll()).text().contains(u"REÇU N° 37909123"_s));
        QTRY_VERIFY(!f.nav()->currentOverlay());

        PosRecuGenerator::showExportSheet(v);
        sheet = testenv::overlayOf<_RecuSheet>(f.nav());
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->exportDocument()->state(), DocumentExport::State::Ready);
        child<ActionTile>(sheet, u"imprimer"_s)->trigger();
        QCOMPARE(f.env.printer->jobs.size(), 1);
        QVERIFY(PdfProbe(f.env.printer->jobs.first().pdf).text().contains(u"Merci pour votre achat !"_s));
    }

    // Without its fonts the receipt cannot be built: the sheet says why and
    // offers neither sharing nor printing. The fonts are looked for beside the
    // program and its library, so this runs in a copy of both placed where
    // there are none.
    void receiptSheetWithoutItsFonts() {
        if (qEnvironmentVariableIsSet(kWithoutFonts)) {
            PosRecuGenerator::showExportSheet(vente(u"1"_s));
            auto* sheet = testenv::overlayOf<_RecuSheet>(f.nav());
            QVERIFY(sheet);
            QTRY_COMPARE(sheet->exportDocument()->state(), DocumentExport::State::Failed);
            auto* error = child<QLabel>(sheet, u"erreurRecu"_s);
            QVERIFY(error && error->isVisible());
            QCOMPARE(error->text(), u"Erreur : Police introuvable : NotoSans-Bold.ttf"_s);
            QVERIFY(!child<ActionTile>(sheet, u"partager"_s)->isVisible());
            QVERIFY(!child<ActionTile>(sheet, u"imprimer"_s)->isVisible());
            return;
        }
        QTemporaryDir copy;
        QVERIFY(copy.isValid() && QDir(copy.path()).mkdir(u"lib"_s));
        const QString program = copy.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        // The library this program is linked with (not data/app.so, which exports only its entry).
        Dl_info linked{};
        QVERIFY(dladdr(reinterpret_cast<void*>(&AppFonts::assetsDir), &linked) != 0 && linked.dli_fname);
        const QString library = QFile::decodeName(linked.dli_fname);
        QVERIFY(QFileInfo::exists(library));
        // Hard links: the copy must be found at its own path, not followed back here.
        QCOMPARE(::link(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(),
                        QFile::encodeName(program).constData()),
                 0);
        QCOMPARE(::link(QFile::encodeName(library).constData(),
                        QFile::encodeName(copy.filePath(u"lib/app.so"_s)).constData()),
                 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"TAVIK_DATA_DIR"_s);
        env.insert(u"LD_LIBRARY_PATH"_s, copy.filePath(u"lib"_s));
        env.insert(QString::fromLatin1(kWithoutFonts), u"1"_s);
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(program, {u"receiptSheetWithoutItsFonts"_s});
        QVERIFY(run.waitForFinished(120000));
        const QByteArray output = run.readAll();
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TstRecu::receiptSheetWithoutItsFonts()"), output.constData());
    }

    // The WhatsApp text: two waters at 300 with a 10 % loyalty discount, paid
    // cash; a split payment says "Mixte" and gives its parts, as the PDF does,
    // while the stored mode stays its first part's.
    void receiptText_data() {
        const MoneyFormatter m = moneyFormatter(u"FCFA"_s);
        QTest::addColumn<std::optional<QList<PaiementLigne>>>("mixtes");
        QTest::addColumn<QStringList>("paiement");
        QTest::newRow("espèces") << std::optional<QList<PaiementLigne>>()
                                 << QStringList{u"Paiement : Espèces"_s};
        QTest::newRow("partage vide")
            << std::optional(QList<PaiementLigne>{}) << QStringList{u"Paiement : Espèces"_s};
        QTest::newRow("mixte") << std::optional(QList<PaiementLigne>{{ModePaiement::especes, 340},
                                                                     {ModePaiement::wave, 200}})
                               << QStringList{u"Paiement : Mixte"_s, u"  Espèces : "_s + m.format(340),
                                              u"  Wave : "_s + m.format(200)};
    }
    void receiptText() {
        QFETCH(std::optional<QList<PaiementLigne>>, mixtes);
        QFETCH(QStringList, paiement);
        Vente v;
        v.id = u"1"_s;
        v.lignes = {{u"Eau"_s, CategorieProduit::boisson, 300, 2, std::nullopt}};
        v.totalBrut = 600;
        v.total = 540;
        v.remise = Remise{true, 10, MotifRemise::fidelite, std::nullopt};
        v.paiementsMixtes = mixtes;
        const MoneyFormatter m = moneyFormatter(u"FCFA"_s);
        QCOMPARE(_WhatsAppRecuDialog::texteRecu(v),
                 (QStringList{u"*🧾 Reçu Tavik Event*"_s, u""_s,
                              u"2× "_s + isolated(u"Eau"_s) + u" — "_s + m.format(600),
                              u"Remise (Fidélité) : -"_s + m.format(60), u""_s,
                              u"*Total : "_s + m.format(540) + u"*"_s} +
                  paiement + QStringList{u""_s, u"_Tavik Event_"_s})
                     .join(u'\n'));
    }

    // "Envoyer": the number cleaned into the link, the text in it, the sale
    // marked sent once the link opened, the PDF saved, the dialog closed and
    // the next step run.
    void sendsTheReceipt_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("path");
        QTest::newRow("espaces et plus") << u"+225 07 00 00 00 00"_s << u"/+2250700000000"_s;
        QTest::newRow("tirets et parenthèses") << u"(07) 01-02-03"_s << u"/07010203"_s;
        QTest::newRow("lettres seules") << u"abc"_s << u"/"_s;
    }
    void sendsTheReceipt() {
        QFETCH(QString, typed);
        QFETCH(QString, path);
        const Vente v = vente(u"1740837909123"_s);
        pos_models::ajouterVente(u"c1"_s, v);
        bool done = false;
        auto* dialog = openDialog(v, std::nullopt, &done);
        QVERIFY(dialog);
        QVERIFY(dialog->_telCtrl()->text().isEmpty());
        QTest::keyClicks(dialog->_telCtrl(), typed);
        click(child<QPushButton>(dialog, u"envoyer"_s));
        QTRY_VERIFY(done);
        QCOMPARE(f.env.urls->opened.size(), 1);
        const QUrl link = f.env.urls->opened.first();
        QCOMPARE(link.path(), path);
        QCOMPARE(QUrlQuery(link).queryItemValue(u"text"_s, QUrl::FullyDecoded),
                 _WhatsAppRecuDialog::texteRecu(v));
        QVERIFY(pos_models::loadVentesCaisse(u"c1"_s).first().recuWaSent);
        QCOMPARE(f.env.saveDialog->offered, QStringList{u"recu_1740837909123.pdf"_s});
    }

    // WhatsApp cannot open: the receipt's text is on the clipboard and the
    // snack says so, the sale stays unmarked, the PDF is still saved and the
    // dialog closes.
    void whatsAppUnavailable() {
        f.env.urls->unavailable = true;
        const Vente v = vente(u"7"_s);
        pos_models::ajouterVente(u"c1"_s, v);
        bool done = false;
        auto* dialog = openDialog(v, u"0700"_s, &done);
        QVERIFY(dialog);
        QCOMPARE(dialog->_telCtrl()->text(), u"0700"_s);
        click(child<QPushButton>(dialog, u"envoyer"_s));
        QTRY_VERIFY(done);
        QCOMPARE(testenv::shownSnack(),
                 u"WhatsApp non disponible sur cet appareil : le reçu est copié dans le presse-papiers"_s);
        QCOMPARE(f.env.clipboard->text(), _WhatsAppRecuDialog::texteRecu(v));
        QVERIFY(!pos_models::loadVentesCaisse(u"c1"_s).first().recuWaSent);
        QCOMPARE(f.env.saveDialog->offered.size(), 1);
    }

    // "Voir comme" starts while the dialog of a sale made before it is open:
    // the mark is a write to the administrator's sales, refused and said so
    // before the link opens; nothing is marked, nothing saved, the dialog
    // stays. Back in the administrator's session, the receipt goes and is marked.
    void markRefusedWhileViewing() {
        const Vente v = vente(u"9"_s);
        pos_models::ajouterVente(u"c1"_s, v);
        bool done = false;
        auto* dialog = openDialog(v, u"0700"_s, &done);
        QVERIFY(dialog);
        std::optional<session::BoundaryScope> view(std::in_place, session::Boundary::ViewStart);
        click(child<QPushButton>(dialog, u"envoyer"_s));
        QTRY_COMPARE(testenv::shownSnack(),
                     u"Erreur : lecture seule pendant « Voir comme » : rien n'est enregistré"_s);
        QVERIFY(!done);
        QVERIFY(f.env.urls->opened.isEmpty());
        QVERIFY(f.env.saveDialog->offered.isEmpty());
        QVERIFY(!pos_models::loadVentesCaisse(u"c1"_s).first().recuWaSent);
        QCOMPARE(testenv::overlayOf<_WhatsAppRecuDialog>(f.nav()), dialog);

        view.reset();
        const session::BoundaryScope stop(session::Boundary::ViewStop);
        click(child<QPushButton>(dialog, u"envoyer"_s));
        QTRY_VERIFY(done);
        QCOMPARE(f.env.urls->opened.size(), 1);
        QVERIFY(pos_models::loadVentesCaisse(u"c1"_s).first().recuWaSent);
    }

    // The sale's list cannot be stored: "Erreur : …", the dialog stays open
    // and ready for another try.
    void sendFailureKeepsTheDialog() {
        platform::preferences().setString(u"pos_ventes_c1"_s, u"pas une liste"_s);
        bool done = false;
        auto* dialog = openDialog(vente(u"8"_s), std::nullopt, &done);
        QVERIFY(dialog);
        click(child<QPushButton>(dialog, u"envoyer"_s));
        QTRY_VERIFY(testenv::shownSnack().startsWith(u"Erreur : "_s));
        QVERIFY(!done);
        QCOMPARE(testenv::overlayOf<_WhatsAppRecuDialog>(f.nav()), dialog);
        QVERIFY(child<QPushButton>(dialog, u"envoyer"_s)->isEnabled());
        click(child<QPushButton>(dialog, u"ignorer"_s));
        QTRY_VERIFY(done);
    }

    // After the sale: with ticket lines the tickets screen follows the dialog,
    // without them the receipt sheet; the phone comes from the reservation when
    // the sale has none; a dialog closed from outside leads nowhere.
    void afterTheSale_data() {
        QTest::addColumn<bool>("tickets");
        QTest::addColumn<bool>("dismiss");
        QTest::newRow("tickets") << true << false;
        QTest::newRow("reçu") << false << false;
        QTest::newRow("fermé sans choix") << false << true;
    }
    void afterTheSale() {
        QFETCH(bool, tickets);
        QFETCH(bool, dismiss);
        f.backend().setCollection(
            u"/event/reservations"_s,
            {QJsonObject{{u"id"_s, u"r1"_s}, {u"client"_s, QJsonObject{{u"telephone"_s, u"+2250102"_s}}}}});
        f.backend().setCollection(u"/event/pos/produits"_s, {});
        auto* s = f.open(new PosScreen({u"c1"_s, u"Bar"_s, u"2025-01-01T08:00:00.000"_s}));
        Vente v = vente(u"9"_s);
        v.reservationId = u"r1"_s;
        if (!tickets)
            v.lignes.removeFirst();
        const QCoro::Task<> flow = cashin::_afterEncaissement(s, v);
        auto* dialog = testenv::overlayOf<_WhatsAppRecuDialog>(f.nav());
        QVERIFY(dialog);
        QCOMPARE(dialog->_telCtrl()->text(), u"+2250102"_s);
        if (dismiss) {
            f.nav()->pop();
            QTRY_VERIFY(flow.isReady()); // the flow is over: what it shows is shown by now
            QVERIFY(!f.nav()->currentOverlay());
            QCOMPARE(f.nav()->currentPage(), s);
            return;
        }
        click(child<QPushButton>(dialog, u"ignorer"_s));
        if (tickets) {
            _TicketsScreen* page = nullptr;
            QTRY_VERIFY((page = qobject_cast<_TicketsScreen*>(f.nav()->currentPage())));
            QCOMPARE(child<QLabel>(page, u"nombreTickets"_s)->text(), u"2 ticket(s) générés"_s);
        } else {
            QVERIFY(testenv::overlayOf<_RecuSheet>(f.nav()));
        }
    }

    // One card per unit, numbered across the sale, with its code; a line
    // without code takes the sale's id; the QR codes decode to the codes.
    void ticketsScreen() {
        Vente v = vente(u"1740837909123"_s);
        v.lignes = {{u"Ticket VIP"_s, CategorieProduit::ticket, 5000, 2, u"TKT_1_0812"_s},
                    {kHostile, CategorieProduit::ticket, 2000, 1, std::nullopt}};
        const QList<_TicketItem> items = _TicketsScreen::items(v, v.lignes);
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].code, u"TKT_1_0812_0"_s);
        QCOMPARE(items[1].code, u"TKT_1_0812_1"_s);
        QCOMPARE(items[2].code, u"TKT_1740837909123_0"_s);
        QCOMPARE(items[2].numero, 3);

        f.nav()->resize(600, 760);
        auto* page = f.open(new _TicketsScreen(v, v.lignes));
        QVERIFY(f.show());
        auto* list = child<ListView>(page, u"tickets"_s);
        QCOMPARE(list->count(), 3);
        QTRY_VERIFY(list->rowRect(2).isValid());
        QCOMPARE(list->paintedRow(2).value(u"nom"_s).text, kHostile);
        for (int row = 0; row < 3; ++row) {
            const QImage card = list->viewport()->grab(list->rowRect(row)).toImage();
            const QList<PdfProbe::Qr> found = PdfProbe::decodeQr(card);
            QCOMPARE(found.size(), 1);
            QCOMPARE(found.first().text, items[row].code);
        }
        pos_waits::bothThemes(f.nav(), u"tickets"_s);

        click(child<QPushButton>(page, u"whatsappTickets"_s));
        QCOMPARE(f.env.urls->opened.size(), 1);
        const QString message =
            QUrlQuery(f.env.urls->opened.first()).queryItemValue(u"text"_s, QUrl::FullyDecoded);
        QCOMPARE(message, _TicketsScreen::message(items));
        QVERIFY(message.startsWith(u"*Vos tickets Tavik Event*\n\n🎫 *Ticket 1* — "_s +
                                   isolated(u"Ticket VIP"_s) + u"\nCode : TKT_1_0812_0\n\n"_s));
        QVERIFY(message.endsWith(u"_Présentez ce code à l'entrée_"_s));
        QCOMPARE(f.nav()->currentPage(), page);

        click(child<QPushButton>(page, u"voirRecu"_s));
        QVERIFY(testenv::overlayOf<_RecuSheet>(f.nav()));
        QVERIFY(!f.nav()->contains(page));
    }
};

QTEST_MAIN(TstRecu)
#include "tst_recu.moc"
