/*
 * Shows the writes held back for a view of another account: a bar gives their count, and a tap
 * opens a sheet that lists them with a reason and a button to drop each. Bar and sheet each bind
 * to writesWaitingForAViewProvider and redraw from its value. Dropping a write therefore goes to
 * the offline queue and touches neither display directly.
 */
#include "ui/banners/waiting_view_writes.h"

#include "core/format/bidi_text.h"
#include "core/offline/offline_queue.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/plain_text.h"
#include "ui/list/list_view.h"
#include "ui/widgets/snack_bar.h"

#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr char32_t kWaiting = 0xe8b5;

// Why the write waits: for a view of its account, or for nothing any more once the backend refused it.
QString reasonOf(const PendingWrite& write) {
    // The refusal is looked up by the account viewed, so every write waiting for that account
    // gives the same reason. The server's words are isolated, as they may run in another direction
    // than the French around them.
    if (const std::optional<QString> refusal = pending_queue::refusalOfView(write.viewed))
        return QStringLiteral("« Voir comme » de ce compte refusé par le serveur (") + isolated(*refusal) +
               QStringLiteral(") : elle ne peut plus être envoyée.");
    return QStringLiteral("Faite pendant « Voir comme » : elle ne partira que pendant « Voir comme » du "
                          "même compte, jamais depuis votre session.");
}

} // namespace

WaitingViewWritesBar::WaitingViewWritesBar(QWidget* parent)
    : TapBar(kWaiting, &AppColorsData::warning, parent) {
    setObjectName(QStringLiteral("WaitingViewWritesBar"));
    m_writes.bind(this, writesWaitingForAViewProvider, [this] { refresh(); });
}

// With no write left the bar hides, so the text for 0 that is still set is not seen.
void WaitingViewWritesBar::refresh() {
    const qsizetype n = m_writes.value().size();
    setVisible(n > 0);
    setText(QString::number(n) +
            QStringLiteral(" action(s) faite(s) pendant « Voir comme » en attente — appuyez pour voir"));
}

void WaitingViewWritesBar::onTap() {
    // The parent is passed as a parameter, not captured: a coroutine copies its parameters into
    // its frame, while captures would die with this temporary lambda at the first suspension.
    [](QWidget* parent) -> QCoro::Task<> {
        auto* sheet = new WaitingViewWritesSheet(parent);
        co_await sheet->openAsSheet();
    }(window());
}

namespace {

// However many wait, only the rows in view are built; the sheet asks for
// more than a window's height of them, and the list scrolls the rest.
class WaitingRows : public RecordList<PendingWrite> {
public:
    static constexpr int kRowHeight = 130; // a row before it is shown; a shown one gives its own
    static constexpr int kGap = 12;

    // The rows are widgets that the sheet supplies through setRowWidgets(), hence NoRowPainter
    // here.
    WaitingRows() : RecordList(std::make_unique<NoRowPainter<PendingWrite>>()) {
        setObjectName(QStringLiteral("actionsEnAttente"));
        setRowGap(kGap);
        setPadding(QMargins());
        model().setText([](const PendingWrite& write) { return write.label; });
    }
    // The height asked for counts at most 20 rows of 130 + 12 pixels: 3 writes ask for 426, and 20
    // or 500 writes both ask for 2840.
    QSize sizeHint() const override {
        return {RecordList::sizeHint().width(), std::min(count(), 20) * (kRowHeight + kGap)};
    }
};

} // namespace

WaitingViewWritesSheet::WaitingViewWritesSheet(QWidget* parent)
    : SheetScaffold(QStringLiteral("Actions en attente d'une autre vue"), parent), m_list(new WaitingRows) {
    setObjectName(QStringLiteral("WaitingViewWritesSheet"));
    column()->addWidget(
        textLabel(QStringLiteral("Ces actions ont été faites pendant « Voir comme ». Elles ne "
                                 "sont jamais envoyées sous votre propre compte."),
                  TextStyle::BodyMedium, this));
    // The second function gives the height assumed for a row whose widget is not built yet.
    m_list->setRowWidgets([this](const PendingWrite& write, QWidget* parent) { return row(write, parent); },
                          [](const PendingWrite&, int) { return WaitingRows::kRowHeight; });
    column()->addWidget(m_list, 1);
    QPushButton* closing = addAction(QStringLiteral("Fermer"));
    closing->setObjectName(QStringLiteral("fermer"));
    connect(closing, &QPushButton::clicked, this, [this] { close(); });
    // Bound last, so that the list and its row builder are in place whenever show() first runs.
    m_writes.bind(this, writesWaitingForAViewProvider,
                  [this](const QList<PendingWrite>& writes) { show(writes); });
}

// Having this name, the method hides QWidget::show() inside the class. An empty list closes the
// sheet, which is also how it ends after its last write is dropped.
void WaitingViewWritesSheet::show(const QList<PendingWrite>& writes) {
    if (writes.isEmpty()) {
        close();
        return;
    }
    m_list->model().setRecords(writes);
    // The hint of WaitingRows depends on the number of records, so the sheet announces that its
    // size may have changed.
    updateGeometry();
}

QWidget* WaitingViewWritesSheet::row(const PendingWrite& write, QWidget* parent) {
    const QLocale french(QLocale::French, QLocale::France);
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("attente_") + write.id);
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->addWidget(textLabel(write.label, TextStyle::TitleSmall, row));
    lines->addWidget(textLabel(QStringLiteral("Créée le ") +
                                   french.toString(write.createdAt, QStringLiteral("dd/MM/yyyy à HH:mm")),
                               TextStyle::BodySmall, row));
    QLabel* reason = textLabel(reasonOf(write), TextStyle::BodySmall, row);
    reason->setObjectName(QStringLiteral("raison"));
    lines->addWidget(reason);
    auto* remove = new QPushButton(QStringLiteral("Supprimer"), row);
    remove->setObjectName(QStringLiteral("supprimer"));
    remove->setProperty("variant", QStringLiteral("text"));
    lines->addWidget(remove, 0, Qt::AlignLeft);
    // The write is captured by value, since the reference given to row() need not last until the
    // click. With the sheet as context, the connection ends when the sheet is destroyed.
    connect(remove, &QPushButton::clicked, this, [this, write] { drop(write); });
    return row;
}

// Taken by value, the write lives in the coroutine's frame and outlasts the wait for the dialog,
// even if its row is gone by then.
QCoro::Task<> WaitingViewWritesSheet::drop(PendingWrite write) {
    QPointer<WaitingViewWritesSheet> self(this);
    const QString title = QStringLiteral("Supprimer cette action ?");
    // One of its sendings went without an answer: the backend may hold it already.
    const QString text =
        QStringLiteral("« ") + isolated(write.label) +
        (pending_queue::maybeReceived().contains(write)
             ? QStringLiteral(" » a peut-être déjà été reçue par le serveur : vérifiez avant de la refaire. "
                              "La supprimer ici ne l'annule pas.")
             : QStringLiteral(" » ne sera jamais envoyée au serveur. Cette suppression est définitive."));
    const bool yes = co_await confirmDialog(title, text, QStringLiteral("Supprimer"));
    // The sheet may be destroyed while the question is open, for instance once its list has
    // emptied. After the wait, `self` is tested before anything of the sheet is used.
    if (!yes || !self)
        co_return;
    offline_queue::dropWaitingForView(providers(), {write});
    showSnackBar(QStringLiteral("Action supprimée"));
}
