#include "features/reservations/screens/paiements_tab.h"

#include "core/api/api_client.h"
#include "core/format/money_formatter.h"
#include "features/reservations/reservation_detail.h"
#include "features/reservations/reservation_record.h"
#include "features/reservations/screens/icons.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/excess_confirmation.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/kit/submitter.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/empty_view.h"
#include "ui/widgets/snack_bar.h"

#include <QFontMetrics>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct RowMetrics {
    QFont title, small, amount;
    int titleHeight, smallHeight;
    static constexpr int kPadX = 14, kPadY = 12, kTile = 40;

    explicit RowMetrics(const QFont& base)
        : title(RowCanvas::font(base, 14, QFont::DemiBold)),
          small(RowCanvas::font(base, TextStyle::BodySmall)), amount(RowCanvas::font(base, 14, QFont::Bold)),
          titleHeight(QFontMetrics(title).height()), smallHeight(QFontMetrics(small).height()) {}
    int height() const { return 2 * kPadY + std::max(kTile, titleHeight + 2 + smallHeight); }
};

// A payment typed in the form.
struct Saisie {
    QString libelle;
    QString montant;
    QString mode;

    QString action() const { return reservation_detail::paiementAction(libelle, montant, mode); }
};

} // namespace

QSize TransactionRow::size(const QFont& font) const {
    return {280, RowMetrics(font).height()};
}

QString TransactionRow::details(const Paiement& p) {
    const QString mode = reservation_detail::modeLabel(p.modePaiement.value_or(QString()));
    const std::optional<QDateTime> when = p.moment();
    const QString date = when ? QLocale(QLocale::French, QLocale::France).toString(*when, u"dd MMM · HH:mm"_s)
                              : reservation_record::kNone;
    return mode + u" · "_s + date;
}

void TransactionRow::paint(RowCanvas& canvas, const Paiement& t) const {
    const RowMetrics m(canvas.view().font());
    const AppColorsData& c = canvas.colors();
    const QRect card = canvas.rect();
    canvas.panel(card, 12, c.card, c.border);
    const QRect inner =
        card.adjusted(RowMetrics::kPadX, RowMetrics::kPadY, -RowMetrics::kPadX, -RowMetrics::kPadY);
    const QRect tile(inner.left(), inner.top() + (inner.height() - RowMetrics::kTile) / 2, RowMetrics::kTile,
                     RowMetrics::kTile);
    QColor tint = c.success;
    tint.setAlphaF(0.10f);
    canvas.panel(tile, 10, tint);
    canvas.icon("fleche", tile, icons::arrowDownward, 20, c.success);

    const QString amount = fcfa(t.montant);
    // The amount keeps its room; the texts beside it are cut.
    const int amountWidth = std::min(RowCanvas::textWidth(m.amount, amount), inner.width() / 2);
    const QRect amountBox(inner.right() + 1 - amountWidth, inner.top(), amountWidth, inner.height());
    canvas.text("montant", amountBox, amount, m.amount, c.success, Qt::AlignRight | Qt::AlignVCenter);

    const int left = tile.right() + 13;
    const int textWidth = std::max(0, amountBox.left() - 12 - left);
    const int top = inner.top() + (inner.height() - (m.titleHeight + 2 + m.smallHeight)) / 2;
    canvas.text("libelle", QRect(left, top, textWidth, m.titleHeight), t.libelle, m.title, c.textPrimary);
    canvas.text("details", QRect(left, top + m.titleHeight + 2, textWidth, m.smallHeight), details(t),
                m.small, c.textMuted);
}

_PaiementsTab::_PaiementsTab(std::function<void()> refresh, QWidget* parent)
    : QWidget(parent), m_refresh(std::move(refresh)), m_submit(new Submitter(this)),
      m_libelle(iconLineEdit(u"libelle"_s, icons::label)), m_montant(iconLineEdit(u"montant"_s, icons::tag)),
      m_mode(new DropDown(u"modePaiement"_s, u"Mode de paiement"_s)),
      m_enregistrer(
          new BusyButton(u"Enregistrer"_s, u"enregistrer"_s, materialQIcon(icons::add, Qt::white, 20))),
      m_historique(textLabel(u"Historique"_s, TextStyle::BodySmall)), m_body(new QStackedWidget(this)),
      m_empty(new EmptyView(icons::receiptLong, u"Aucun paiement enregistré"_s)),
      m_list(new RecordList<Paiement>(std::make_unique<TransactionRow>())) {
    // On a low window the tab scrolls rather than squash the form's fields.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* layout = scrollingColumn(outer);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(12);

    // The form, in a card, as wide as the page's column.
    auto* card = new QFrame;
    card->setProperty("card", u"true"_s);
    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(12);
    QLabel* title = textLabel(u"Enregistrer un paiement"_s, TextStyle::SectionTitle);
    QFont spaced = title->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    title->setFont(spaced);
    form->addWidget(title);
    // A label needs a character: one of blanks alone is refused as an empty one.
    m_libelleField = new CaptionedField(u"Libellé"_s, m_libelle, checks::required(m_libelle, u"Requis"_s));
    form->addWidget(m_libelleField);
    acceptAmount(m_montant);
    m_montantField = new CaptionedField(u"Montant (FCFA)"_s, m_montant, checks::amountAboveZero(m_montant));
    form->addWidget(m_montantField);
    for (const auto& mode : reservation_detail::modesPaiement())
        m_mode->addItem(materialQIcon(icons::creditCard, AppColors::textMuted(), 18), mode.label, mode.code);
    m_mode->setCurrentIndex(0);
    form->addWidget(new CaptionedField(u"Mode de paiement"_s, m_mode));
    m_enregistrer->setLook(BusyButton::Look::Leading);
    form->addWidget(m_enregistrer);
    auto* formHost = new QWidget;
    auto* formRow = new QHBoxLayout(formHost);
    formRow->setContentsMargins(0, 0, 0, 0);
    formRow->addWidget(card);
    formHost->setMaximumWidth(640);
    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(20, 0, 20, 0);
    centred->addWidget(formHost);
    layout->addLayout(centred);

    setTextStyle(m_historique, TextStyle::BodyMuted);
    QFont bold = m_historique->font();
    bold.setBold(true);
    m_historique->setFont(bold);
    m_historique->setObjectName(u"historiqueTitre"_s);
    m_historique->setMaximumWidth(640);
    auto* historiqueRow = new QHBoxLayout;
    historiqueRow->setContentsMargins(20, 4, 20, 0);
    historiqueRow->addWidget(m_historique);
    layout->addLayout(historiqueRow);

    m_empty->setObjectName(u"aucunPaiement"_s);
    m_list->setObjectName(u"historique"_s);
    m_list->setRowGap(8);
    // As wide as the form above it: 600 and its side margins, centred.
    m_list->setPadding(QMargins(20, 0, 20, 16));
    m_list->setMaxRowWidth(680);
    m_list->setFrameShape(QFrame::NoFrame);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_list);
    // A few rows of the history stay in view below the form.
    m_body->setMinimumHeight(3 * 72);
    layout->addWidget(m_body, 1);

    m_submit->addButton(m_enregistrer);
    m_submit->setOnFailure([this](const QString&, std::exception_ptr failure) {
        // A payment that may have been recorded keeps the form as typed, and its
        // key: "Enregistrer" again sends the same payment, recorded once.
        if (uncertainWrite(failure)) {
            showSnackBar(kUncertainWrite, SnackKind::Warning);
            if (m_refresh)
                m_refresh();
            return;
        }
        showSnackBar(erreurMessage(failure), SnackKind::Error);
    });
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { _addPaiement(); });
    setRecord({});
}

void _PaiementsTab::setRecord(const QJsonObject& record) {
    m_record = record;
    QList<Paiement> rows = ReservationFiche::paiements(record);
    const bool none = rows.isEmpty();
    m_list->model().setRecords(std::move(rows));
    m_historique->setVisible(!none);
    m_body->setCurrentWidget(none ? static_cast<QWidget*>(m_empty) : m_list);
    _settleListed();
}

void _PaiementsTab::_settleListed() {
    // The payments whose outcome was unknown, listed now: recorded, as the
    // list shows, and the form typed for one of them is done with. Left to the
    // run under way, if any, which says its own outcome.
    const QString id = ReservationFiche::fromJson(m_record).id;
    if (id.isEmpty() || m_submit->isBusy())
        return;
    PaiementsIncertains incertains(id);
    const QString typed = Saisie{m_libelle->text(), QString::number(amountIn(m_montant).value.value_or(-1)),
                                 m_mode->currentData().toString()}
                              .action();
    bool recorded = false;
    for (const QJsonObject& sent : incertains.all()) {
        if (!ReservationDetailApi::listePaiement(m_record, sent))
            continue;
        incertains.settle(sent);
        recorded = true;
        if (reservation_detail::paiementAction(sent) == typed) {
            m_libelle->clear();
            m_montant->clear();
        }
    }
    if (recorded)
        showSnackBar(u"Paiement enregistré"_s, SnackKind::Success);
}

QList<Paiement> _PaiementsTab::transactions() const {
    QList<Paiement> shown;
    for (int row = 0; row < m_list->count(); ++row)
        shown << m_list->record(row);
    return shown;
}

bool _PaiementsTab::isBusy() const {
    return m_submit->isBusy();
}

namespace {

QCoro::Task<> recordPaiement(Submitter::Guard guard, Saisie saisie, QString reservationId,
                             std::function<void()> refresh, QLineEdit* libelleField, QLineEdit* montantField,
                             double excess, double due) {
    // A payment above what is still due is recorded only once the user says so.
    if (excess > 0) {
        // Made outside the co_await: GCC 12 destroys a temporary argument of an awaited call twice.
        QCoro::Task<bool> asking =
            confirmExcess(u"Paiement supérieur au reste"_s,
                          excessText(u"Ce paiement"_s, excess, u"le reste à payer"_s, due) +
                              u" L'enregistrer quand même ?"_s,
                          u"Enregistrer quand même"_s);
        const bool go = co_await std::move(asking);
        guard.check();
        if (!go)
            co_return;
    }
    ReservationDetailApi api(apiClient());
    PaiementsIncertains incertains(reservationId);
    ActionKey key = incertains.key(saisie.action());
    // The payment whose outcome is unknown, typed again: sent again as it was,
    // under its key. Once a read has shown its outcome (the key is gone), what
    // the backend holds decides: there, it is recorded, and nothing is sent;
    // not there, the payment typed now is a new one. Not readable: nothing is
    // sent, lest it be recorded twice.
    std::optional<QJsonObject> again = incertains.sent(saisie.action());
    bool there = false;
    if (again && !key.pending()) {
        try {
            there = co_await api.paiementPresent(reservationId, *again);
        } catch (...) {
            throw UncertainWrite();
        }
        if (there)
            incertains.settle(*again);
        else
            again.reset();
    }
    if (!there) {
        QJsonObject transaction;
        if (again) {
            transaction = *again;
        } else {
            const QString userId = co_await api.utilisateurId();
            transaction = reservation_detail::paiement(saisie.libelle, saisie.montant, saisie.mode,
                                                       reservationId, userId);
        }
        incertains.keep(transaction);
        try {
            co_await api.ajouterPaiement(transaction, key);
        } catch (...) {
            if (!uncertainWrite(std::current_exception()))
                incertains.settle(transaction);
            throw;
        }
        incertains.settle(transaction);
    }
    // Recorded (or read back): said even when the tab has closed meanwhile.
    showSnackBar(u"Paiement enregistré"_s, SnackKind::Success);
    guard.check();
    libelleField->clear();
    montantField->clear();
    if (refresh)
        refresh();
}

} // namespace

QCoro::Task<bool> _PaiementsTab::_addPaiement() {
    // Both fields are required, each said under its field. An amount refused
    // (decimals, a sign) is said under its field and not sent; a payment of 0
    // is refused under its field as well.
    const std::optional<qint64> montant = amountIn(m_montant).value;
    const bool libelle = m_libelleField->validate();
    if (!m_montantField->validate() || !libelle || !montant)
        return Submitter::refused();
    const ReservationFiche fiche = ReservationFiche::fromJson(m_record);
    // Without a total there is nothing a payment could go past.
    const double due = std::max(0.0, fiche.montantTotal - fiche.acompteVerse);
    const double excess = fiche.montantTotal > 0 ? double(*montant) - due : 0;
    return m_submit->run(
        [guard = m_submit->guard(),
         saisie = Saisie{m_libelle->text(), QString::number(*montant), m_mode->currentData().toString()},
         id = fiche.id, refresh = m_refresh, l = m_libelle, mt = m_montant, excess,
         due] { return recordPaiement(guard, saisie, id, refresh, l, mt, excess, due); });
}
