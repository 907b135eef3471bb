/*
 * Lets the cashier spread a total over the payment modes, with one amount field per mode. The
 * fields are the only place where amounts are kept: _saisi(), _valid() and lignes() read them
 * afresh, and each text change runs redraw(), which updates the figures and enables the button
 * only when the parts settle the total. On validation the parts leave through close() as JSON, and
 * saisir(), which opened the sheet and waits for it, turns them back into a list for the caller.
 */
#include "features/pos/cashin/paiement_mixte_sheet.h"
#include "features/pos/pos_icons.h"

#include "core/format/money_formatter.h"
#include "core/json/json_fields.h"
#include "features/pos/cashin/cashin_style.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A part refused by the amount rule counts as nothing, and is said under its field.
double amountOf(const QLineEdit* field) {
    return double(amountIn(field).value.value_or(0));
}

// Needed beside amountOf(), which turns a refused entry into 0: with a total of 5000, one field at
// 5000 and another refused, the sum alone would look right.
bool refused(const QLineEdit* field) {
    return !amountIn(field).refusal.isEmpty();
}

} // namespace

_PaiementMixteSheet::_PaiementMixteSheet(double total, QWidget* parent)
    : SheetScaffold(QString(), parent), m_total(total) {
    setObjectName(u"_PaiementMixteSheet"_s);
    cashin::followCashinStyle(this);
    const MoneyFormatter fcfa = moneyFormatter(u"FCFA"_s);

    auto* head = new QHBoxLayout;
    head->addWidget(new IconLabel(pos_icons::payments, 22, &AppColorsData::gold, this));
    QLabel* titre = plainLabel(u"Paiement mixte"_s, this);
    titre->setProperty("tone", u"heading"_s);
    head->addWidget(titre, 1);
    column()->addLayout(head);
    QLabel* aRegler = plainLabel(u"Total à régler : "_s + fcfa.format(total), this);
    aRegler->setObjectName(u"totalARegler"_s);
    aRegler->setProperty("tone", u"muted"_s);
    column()->addWidget(aRegler);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, 130);
    int row = 0;
    for (ModePaiement mode : pos_models::enumValues<ModePaiement>()) {
        QLabel* label = plainLabel(pos_models::enumLabel(mode), this);
        label->setProperty("tone", u"body"_s);
        grid->addWidget(label, row, 0);
        auto* field = new QLineEdit(this);
        field->setObjectName(u"montant_"_s + pos_models::enumName(mode));
        field->setProperty("cashin", u"amount"_s);
        field->setPlaceholderText(u"0"_s);
        acceptAmount(field);
        // redraw() writes to labels and a button created further down, so no text may be put into
        // a field before the constructor has built them.
        connect(field, &QLineEdit::textChanged, this, [this] { redraw(); });
        grid->addWidget(new CaptionedField(QString(), field, this), row, 1);
        QLabel* suffix = plainLabel(u"F"_s, this);
        suffix->setProperty("tone", u"muted"_s);
        grid->addWidget(suffix, row, 2);
        // The mode and the unit stay beside the field when a refusal shows under it.
        for (QLabel* side : {label, suffix}) {
            side->setMinimumHeight(field->sizeHint().height());
            grid->setAlignment(side, Qt::AlignTop);
        }
        // The position in m_champs is the only link between a field and its mode; lignes() relies
        // on it matching enumValues().
        m_champs.append(field);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    column()->addLayout(grid);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column()->addWidget(divider);

    auto figure = [this](const QString& caption, const QString& name) {
        auto* line = new QHBoxLayout;
        QLabel* left = plainLabel(caption, this);
        left->setProperty("tone", u"muted"_s);
        line->addWidget(left, 1);
        QLabel* right = plainLabel({}, this);
        right->setObjectName(name);
        line->addWidget(right);
        column()->addLayout(line);
        return right;
    };
    m_saisi = figure(u"Saisi"_s, u"saisi"_s);
    m_reste = figure(u"Reste à payer"_s, u"resteAPayer"_s);

    m_valider =
        new QPushButton(materialQIcon(pos_icons::check, Qt::white, 18), u"Valider le paiement mixte"_s, this);
    m_valider->setObjectName(u"validerMixte"_s);
    m_valider->setProperty("cashin", u"success"_s);
    m_valider->setFixedHeight(48);
    connect(m_valider, &QPushButton::clicked, this, &_PaiementMixteSheet::_valider);
    column()->addWidget(m_valider);
    redraw();
}

// Anything but a JSON array, as when the sheet is dismissed, gives no value. An empty list is a
// different answer: a total of 0.4 with nothing typed is valid, since 0.4 < 1, and yields no
// parts.
QCoro::Task<std::optional<QList<PaiementLigne>>> _PaiementMixteSheet::saisir(double total) {
    auto* sheet = new _PaiementMixteSheet(total);
    const QVariant answer = co_await sheet->openAsSheet();
    if (answer.typeId() != QMetaType::QJsonArray)
        co_return std::nullopt;
    QList<PaiementLigne> lignes;
    for (const QJsonValue& v : answer.toJsonArray())
        lignes.append(PaiementLigne::fromJson(v.toObject()));
    co_return lignes;
}

double _PaiementMixteSheet::_saisi() const {
    double sum = 0;
    for (const QLineEdit* field : m_champs)
        sum += amountOf(field);
    return sum;
}

// For a total of 5000, parts of 3000 and 2000 pass, while a sum of 4999 is off by exactly 1 and
// fails.
bool _PaiementMixteSheet::_valid() const {
    // Amounts are typed in whole francs: a total holding centimes (1500.5) is
    // settled by either whole franc around it, a whole total by itself alone.
    return std::none_of(m_champs.cbegin(), m_champs.cend(), refused) && std::abs(_saisi() - m_total) < 1;
}

// Modes left at zero are dropped and the others keep the order of the enum, not the order of
// typing. The first one matters: the sale takes its main mode from it.
QList<PaiementLigne> _PaiementMixteSheet::lignes() const {
    QList<PaiementLigne> out;
    const QList<ModePaiement> modes = pos_models::enumValues<ModePaiement>();
    for (int i = 0; i < m_champs.size(); ++i)
        if (const double montant = amountOf(m_champs[i]); montant > 0)
            out.append({modes[i], montant});
    return out;
}

// Checks again by itself, so that a call not made through the button, which is disabled while the
// parts are invalid, cannot close the sheet with a wrong split.
void _PaiementMixteSheet::_valider() {
    if (!_valid())
        return;
    close(json::writeList(lignes()));
}

void _PaiementMixteSheet::redraw() {
    const MoneyFormatter fcfa = moneyFormatter(u"FCFA"_s);
    const bool valid = _valid();
    m_saisi->setText(fcfa.format(_saisi()));
    setStyleProperty(m_saisi, "tone", valid ? u"success"_s : u"text"_s);
    // A valid split shows 0 left even when centimes remain, as with 1500 typed for 1500.5.
    const double reste = valid ? 0 : _reste();
    // A negative rest is shown as a positive surplus: 6000 typed for 5000 reads as 1000 too much.
    m_reste->setText(reste >= 0 ? fcfa.format(reste)
                                : u"⚠️ Surplus de "_s + fcfa.format(_saisi() - m_total));
    setStyleProperty(m_reste, "tone", reste > 0 ? u"errorBold"_s : reste == 0 ? u"success"_s : u"warning"_s);
    m_valider->setEnabled(valid);
}
