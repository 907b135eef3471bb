/*
 * Lays out one transaction as a sheet and carries its deletion from the button to the backend. The
 * constructor keeps the record and fills the column from it once: amount, label, a card of rows,
 * the button. A click enters _delete, which refuses a second run while m_submit is busy; otherwise
 * confirmAndDelete asks in a dialog and, on a yes, hands m_submit a piece of work holding its own
 * copies. The copies matter because the sheet can disappear during either wait.
 */
#include "features/finance/screens/transaction_detail_sheet.h"

#include "core/format/money_formatter.h"
#include "core/session/session_providers.h"
#include "features/finance/finance_api.h"
#include "features/finance/screens/finance_icons.h"
#include "features/finance/screens/finance_widgets.h"
#include "features/finance/screens/transaction_tile.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/grab_bar.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/styled_frame.h"
#include "ui/kit/submitter.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    return line;
}

// "Supprimer cette transaction ?": true only for "Supprimer".
QCoro::Task<bool> confirmDeletion() {
    auto* dialog = new SheetScaffold(u"Supprimer cette transaction ?"_s);
    dialog->setObjectName(u"confirmationSuppression"_s);
    dialog->column()->addWidget(textLabel(u"Cette action est irréversible."_s, TextStyle::BodyMuted, dialog));
    QPushButton* cancel = dialog->addAction(u"Annuler"_s);
    cancel->setObjectName(u"annuler"_s);
    cancel->setProperty("tone", u"muted"_s);
    QPushButton* confirm = dialog->addAction(u"Supprimer"_s);
    confirm->setObjectName(u"confirmer"_s);
    followPalette(confirm, [](const AppColorsData& c) {
        return u"QPushButton { color: %1; font-weight: 700; }"_s.arg(cssColor(c.error));
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(false); });
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
    const QVariant answer = co_await dialog->openAsDialog();
    // toBool would also turn a non-zero number or a text into true, so the type is tested first:
    // only a bool true confirms, and an empty variant counts as a no.
    co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

} // namespace

_DetailRow::_DetailRow(const QString& label, const QString& value, QColor AppColorsData::*color,
                       QWidget* parent)
    : QWidget(parent), m_label(textLabel(label, TextStyle::BodyMuted, this)),
      m_value(textLabel(value, TextStyle::TitleMedium, this)) {
    // The name carries the label as written, so changing a label renames the row: "Type" gives
    // "ligne_Type".
    setObjectName(u"ligne_"_s + label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    // The same width in each row lines the values up: they start 16 + 90 + 8 = 114 px from the
    // row's left edge.
    m_label->setFixedWidth(90);
    m_label->setWordWrap(false);
    row->addWidget(m_label, 0, Qt::AlignTop);
    if (color)
        colourLabel(m_value, color, 14, 600);
    row->addWidget(m_value, 1, Qt::AlignTop);
}

QString _DetailRow::label() const {
    return m_label->text();
}

QString _DetailRow::value() const {
    return m_value->text();
}

_TransactionDetailSheet::_TransactionDetailSheet(FinanceTransaction transaction,
                                                 std::function<void()> afterDelete, QWidget* parent)
    : SheetScaffold(QString(), parent), m_transaction(std::move(transaction)),
      m_afterDelete(std::move(afterDelete)),
      m_supprimer(new BusyButton(u"Supprimer cette transaction"_s, u"supprimer"_s,
                                 materialQIcon(finance_icons::deleteOutline, Qt::white, 20))),
      m_submit(new Submitter(this)) {
    setObjectName(u"_TransactionDetailSheet"_s);
    // The cast is unchecked: it holds only while the scaffold's own layout is a QVBoxLayout. Index
    // 0 puts the bar above what that layout already contains.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, sheetGrabBar(40, this), 0, Qt::AlignHCenter);
    // The parameter has been moved from by now, so the rest must read the member.
    const FinanceTransaction& t = m_transaction;
    const PaletteRole tone = t.isIncome() ? &AppColorsData::success : &AppColorsData::error;
    QVBoxLayout* column = this->column();

    QLabel* amount = plainLabel(_TransactionTile::signedAmount(t), this);
    amount->setObjectName(u"montant"_s);
    amount->setAlignment(Qt::AlignCenter);
    amount->setWordWrap(true);
    colourLabel(amount, tone, 30, 800);
    column->addWidget(amount);
    QLabel* libelle = textLabel(t.libelle.value_or(finance::kNone), TextStyle::BodyLarge, this);
    libelle->setObjectName(u"libelle"_s);
    libelle->setAlignment(Qt::AlignCenter);
    column->addWidget(libelle);

    // Named, not bound: the lambdas below capture them.
    QFrame* card = nullptr;
    QVBoxLayout* rows = nullptr;
    std::tie(card, rows) = styledFrame<QVBoxLayout>(u"details"_s, "card", {0, 4, 0, 4}, 0, this);
    const auto addRow = [&](const QString& label, const QString& value, PaletteRole color = nullptr) {
        // A divider goes before each row but the first: four rows make three dividers and a count
        // of 7, five rows with notes a count of 9. The layout around the line insets it by 16 px
        // on each side.
        if (rows->count() > 0) {
            auto* line = new QHBoxLayout;
            line->setContentsMargins(16, 0, 16, 0);
            line->addWidget(divider(card));
            rows->addLayout(line);
        }
        rows->addWidget(new _DetailRow(label, value, color, card));
    };
    addRow(u"Type"_s, t.isIncome() ? u"Entrée"_s : u"Sortie"_s, tone);
    addRow(u"Catégorie"_s, finance::categorieLabel(t.categorie));
    addRow(u"Mode"_s, finance::modeLabel(t.modePaiement));
    addRow(u"Date"_s, dateText(t));
    if (t.notes && !t.notes->isEmpty())
        addRow(u"Notes"_s, *t.notes);
    column->addWidget(card);

    m_supprimer->setProperty("variant", u"danger"_s);
    m_supprimer->setMinimumHeight(48);
    column->addWidget(m_supprimer);
    m_submit->addButton(m_supprimer);
    failuresInSnackBar(m_submit);
    connect(m_supprimer, &QPushButton::clicked, this, [this] { _delete(); });
}

QString _TransactionDetailSheet::dateText(const FinanceTransaction& t) {
    // Month names are French whatever the system's language: "05 mars 2025 · 14:30". Without a
    // parsed date, the payment date as sent goes before the creation date, and kNone stands in
    // when both are absent.
    if (t.quand)
        return QLocale(QLocale::French, QLocale::France).toString(*t.quand, u"dd MMMM yyyy · HH:mm"_s);
    // A date that does not read is shown as sent rather than hidden.
    const std::optional<QString>& sent = t.datePaiement ? t.datePaiement : t.createdAt;
    return sent ? *sent : finance::kNone;
}

QStringList _TransactionDetailSheet::rows() const {
    QStringList out;
    // findChildren lists the rows in the order they became children of the card, which is the
    // display order because addRow only appends.
    for (const _DetailRow* row : findChildren<_DetailRow*>())
        out << row->label() + u": "_s + row->value();
    return out;
}

bool _TransactionDetailSheet::isDeleting() const {
    return m_submit->isBusy();
}

QCoro::Task<bool> _TransactionDetailSheet::_delete() {
    if (m_submit->isBusy())
        return Submitter::refused();
    return confirmAndDelete();
}

QCoro::Task<bool> _TransactionDetailSheet::confirmAndDelete() {
    QPointer<_TransactionDetailSheet> self(this);
    const bool yes = co_await confirmDeletion();
    // The sheet may be destroyed while the dialog is open, so self is tested before a member is
    // read, and first in the condition because the last test uses it.
    if (!self || !yes || !Submitter::isOpen(QPointer<QWidget>(self.data())))
        co_return false;
    // Made apart from the await: GCC 12 destroys a temporary argument of an awaited call twice.
    Submitter::Work work = [guard = self->m_submit->guard(), id = self->m_transaction.id.value_or(QString()),
                            afterDelete = self->m_afterDelete]() -> QCoro::Task<> {
        // Works from the closure's copies, not from the sheet, which may be gone. The closure must
        // outlive this coroutine, because captures stay in it and are not copied into the
        // coroutine's frame.
        FinanceApi api(*providers().read(apiClientProvider));
        // An exception here leaves the steps below undone: the page is not closed and afterDelete
        // is not called.
        co_await api.supprimer(id);
        guard.closePage(true);
        if (afterDelete)
            afterDelete();
    };
    QCoro::Task<bool> run = self->m_submit->run(std::move(work));
    // No member is read after this wait, since the sheet may be gone by then.
    const bool done = co_await std::move(run);
    co_return done;
}
