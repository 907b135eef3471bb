#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/foreign_names.h"
#include "support/screen_probe.h"
#include "support/test_wait.h"
#include "ui/banners/waiting_view_writes.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {

const QString kReservations = u"/event/reservations"_s;

QStringList idsOf(const QList<PendingWrite>& writes) {
    QStringList ids;
    for (const PendingWrite& write : writes)
        ids << write.id;
    return ids;
}

// The label of the first of `labels` whose text holds `words`.
QLabel* labelWith(QWidget* root, const QString& words) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text().contains(words))
            return label;
    return nullptr;
}

} // namespace

// The writes made while viewing another account ("Voir comme") wait in a list
// that builds only the rows in view. What the user drops from it, scrolled
// anywhere, while rows change under it, is the write whose row was pressed;
// the names the writes carry never turn the program's words around them.
class TstWaitingWritesScrolled : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    QString queueForView(const QString& label) {
        const PendingWrite write =
            PendingWrite::create(WriteOwner{session::storeAccount(), u"user-b"_s}, u"POST"_s, kReservations,
                                 QJsonObject{{u"nomEvenement"_s, label}}, label, u"reservation"_s);
        pending_queue::append(write);
        providers().invalidate(pendingWritesProvider);
        return write.id;
    }

    WaitingViewWritesSheet* openSheet() {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* bar = new WaitingViewWritesBar(page);
        column->addWidget(bar);
        column->addStretch();
        f.open(page);
        if (!testenv::waitFor([bar] { return bar->isVisible(); }))
            return nullptr;
        QTest::mouseClick(bar, Qt::LeftButton);
        return testenv::overlayOf<WaitingViewWritesSheet>(f.nav());
    }

    // Each row built in view stands for the write at its place.
    static QString rowsFault(RecordList<PendingWrite>* list) {
        int shown = 0;
        for (int row = 0; row < list->count(); ++row) {
            QWidget* widget = list->rowWidget(row);
            if (!widget || !widget->isVisible())
                continue;
            ++shown;
            if (widget->objectName() != u"attente_"_s + list->record(row).id)
                return u"ligne %1 : %2 au lieu de %3"_s.arg(row).arg(widget->objectName(),
                                                                     list->record(row).id);
        }
        return shown == 0 && list->count() > 0 ? u"aucune ligne montrée"_s : QString();
    }

    // "Supprimer" on the row of `id` in view, answered `confirmed`; whether the question came.
    bool pressDrop(WaitingViewWritesSheet* sheet, const QString& id, bool confirmed,
                   const std::function<void()>& whileAsked = {}) {
        QWidget* row = sheet->findChild<QWidget*>(u"attente_"_s + id);
        if (!row || !row->isVisible())
            return false;
        QTest::mouseClick(row->findChild<QPushButton*>(u"supprimer"_s), Qt::LeftButton);
        SheetScaffold* question = testenv::overlayOf<SheetScaffold>(f.nav());
        if (!question || question == sheet)
            return false;
        if (whileAsked)
            whileAsked();
        QTest::mouseClick(question->findChild<QPushButton*>(confirmed ? u"confirmer"_s : u"annuler"_s),
                          Qt::LeftButton);
        return true;
    }

private slots:
    void init() {
        f.start();
        const FakeBackend::Tokens awa = f.backend().issueTokens(u"awa"_s);
        await(session::openSession(u"awa@tavik.ci"_s, awa.access, awa.refresh));
        f.backend().setCollection(kReservations, {});
        f.nav()->push(new QWidget);
        QVERIFY(f.show());
    }
    void cleanup() { f.stop(); }

    // A write whose label carries a pasted name with a direction control: the
    // question before dropping it quotes the label, and the program's words
    // after it ("» ne sera jamais envoyée…") stand outside anything it opened.
    void dropQuestionKeepsLabelApart_data() { foreign_names::addDirectionControlRows(u"حفلة زفاف كبيرة"_s); }
    void dropQuestionKeepsLabelApart() {
        QFETCH(QString, marked);
        const QString id = queueForView(u"Réservation "_s + marked);
        WaitingViewWritesSheet* sheet = openSheet();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->findChild<QWidget*>(u"attente_"_s + id));
        QWidget* row = sheet->findChild<QWidget*>(u"attente_"_s + id);
        QTest::mouseClick(row->findChild<QPushButton*>(u"supprimer"_s), Qt::LeftButton);
        SheetScaffold* question = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(question && question != sheet);
        QLabel* body = labelWith(question, u"ne sera jamais envoyée"_s);
        QVERIFY(body);
        const QString text = body->text();
        const qsizetype words = text.indexOf(u" » ne sera jamais envoyée"_s);
        QVERIFY(words > 0);
        QCOMPARE(foreign_names::openAt(text, words), 0);
        QTest::mouseClick(question->findChild<QPushButton*>(u"annuler"_s), Qt::LeftButton);
        QCOMPARE(idsOf(pending_queue::load()), QStringList{id});
    }

    // The backend refused the view with a reason quoting a name: the row's
    // reason goes on after it with the program's words, outside what it opened.
    void refusalReasonKeptApart_data() { foreign_names::addDirectionControlRows(u"كوفي ياو سعيد"_s); }
    void refusalReasonKeptApart() {
        QFETCH(QString, marked);
        const QString id = queueForView(u"Réservation Baptême"_s);
        offline_queue::viewRefused(providers(), u"user-b"_s, u"Utilisateur "_s + marked + u" introuvable"_s);
        WaitingViewWritesSheet* sheet = openSheet();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->findChild<QWidget*>(u"attente_"_s + id));
        auto* reason = sheet->findChild<QWidget*>(u"attente_"_s + id)->findChild<QLabel*>(u"raison"_s);
        QVERIFY(reason);
        const QString text = reason->text();
        const qsizetype words = text.indexOf(u") : elle ne peut plus être envoyée."_s);
        QVERIFY2(words > 0, qPrintable(text));
        QCOMPARE(foreign_names::openAt(text, words), 0);
    }

    // 60 writes; scrolled to `at`, the row there dropped; while the question is
    // asked, the account's own write may go, or the list change (a write added,
    // another dropped elsewhere). Found: once the list changed under the
    // question, confirming frees the rows while they are walked (a crash under
    // the address checker); last, so that the other cases report first.
    void dropWhileScrolled_data() {
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("change");
        for (const QString& change : {u"rien"_s, u"envoi"_s, u"ajout"_s, u"retrait"_s})
            for (const int at : {0, 29, 59})
                QTest::addRow("ligne %d, %s", at, qPrintable(change)) << at << change;
    }
    void dropWhileScrolled() {
        QFETCH(int, at);
        QFETCH(QString, change);
        QStringList ids;
        for (int i = 0; i < 60; ++i)
            ids << queueForView(u"Réservation Baptême %1"_s.arg(i + 1));
        // One of the account's own writes, made offline, waits for the network.
        const PendingWrite own = PendingWrite::create(
            WriteOwner{session::storeAccount(), {}}, u"POST"_s, kReservations,
            QJsonObject{{u"nomEvenement"_s, u"Gala"_s}}, u"Réservation Gala"_s, u"reservation"_s);
        if (change == u"envoi"_s) {
            pending_queue::append(own);
            providers().invalidate(pendingWritesProvider);
        }
        WaitingViewWritesSheet* sheet = openSheet();
        QVERIFY(sheet);
        auto* list =
            static_cast<RecordList<PendingWrite>*>(sheet->findChild<ListView*>(u"actionsEnAttente"_s));
        QVERIFY(list);
        QTRY_COMPARE(list->count(), 60);
        QTRY_VERIFY([&] {
            list->scrollTo(list->model().index(at), QAbstractItemView::PositionAtCenter);
            QWidget* row = list->rowWidget(at);
            return row && row->isVisible() &&
                   testenv::withinWindow(row->findChild<QPushButton*>(u"supprimer"_s));
        }());
        QString other;
        QVERIFY(pressDrop(sheet, ids[at], true, [&] {
            if (change == u"ajout"_s)
                other = queueForView(u"Réservation Mariage"_s);
            else if (change == u"envoi"_s)
                // The network is back: the own write goes.
                QCOMPARE(await(providers().read(pendingWritesProvider.notifier())->synchroniser()), 1);
            else if (change == u"retrait"_s) {
                other = ids[at == 0 ? 1 : at - 1];
                const QList<PendingWrite> queued = pending_queue::load();
                const auto write = std::find_if(queued.cbegin(), queued.cend(),
                                                [&other](const PendingWrite& w) { return w.id == other; });
                QVERIFY(write != queued.cend());
                QCOMPARE(offline_queue::dropWaitingForView(providers(), {*write}), 1);
            }
        }));
        QStringList expected = ids;
        expected.removeAll(ids[at]);
        if (change == u"ajout"_s)
            expected << other;
        else if (change == u"retrait"_s)
            expected.removeAll(other);
        QTRY_COMPARE(idsOf(pending_queue::load()), expected);
        QTRY_COMPARE(list->count(), int(expected.size()));
        QTRY_VERIFY2(rowsFault(list).isEmpty(), qPrintable(rowsFault(list)));
        // The next row now in view is dropped in its turn, the list still scrolled.
        const QString next = expected[std::min<int>(at, int(expected.size()) - 1)];
        QTRY_VERIFY([&] {
            list->scrollTo(list->model().index(expected.indexOf(next)), QAbstractItemView::PositionAtCenter);
            QWidget* row = sheet->findChild<QWidget*>(u"attente_"_s + next);
            return row && row->isVisible();
        }());
        QVERIFY(pressDrop(sheet, next, true));
        expected.removeAll(next);
        QTRY_COMPARE(idsOf(pending_queue::load()), expected);
        QTRY_VERIFY2(rowsFault(list).isEmpty(), qPrintable(rowsFault(list)));
        QCOMPARE(f.backend().count(kReservations, "POST"), change == u"envoi"_s ? 1 : 0);
    }
};

QTEST_MAIN(TstWaitingWritesScrolled)
#include "tst_waiting_writes_scrolled.moc"
