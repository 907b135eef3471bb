/*
 * Signs a server in by checking a PIN against one chosen profile. The chips set m_choisi, which
 * links the two halves of the sheet: the keypad's check reads it to know whose PIN to verify, and
 * unlocking closes the sheet with it. signIn awaits that index and turns it back into a server
 * from its own copy of the list. The typed digits, the misses and the waiting belong to PinPad, to
 * which the small accessors forward.
 */
#include "features/pos/screens/serveur_pin_sheet.h"
#include "features/pos/pos_icons.h"

#include "features/pos/pin_pad.h"
#include "ui/kit/chip_row.h"
#include "ui/kit/plain_text.h"
#include "ui/list/row_canvas.h"
#include "ui/theme/app_fonts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A name on one line, its "&" shown rather than taken as a shortcut mark.
QString chipText(const QString& nom) {
    return RowCanvas::oneLine(nom).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Qt matches style sheet rules on dynamic properties when a widget is polished, so a changed
// "selected" shows only after this round trip.
void restyle(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
}
} // namespace

int& _ServeurPinSheet::firstWaitMs() {
    return PinPad::firstWaitMs();
}

int& _ServeurPinSheet::missesInARow() {
    return PinPad::missesInARow();
}

_ServeurPinSheet::_ServeurPinSheet(QList<Serveur> serveurs, QWidget* parent)
    : SheetScaffold(QStringLiteral("Sélectionnez votre profil"), parent), m_serveurs(std::move(serveurs)) {
    setObjectName(QStringLiteral("_ServeurPinSheet"));

    for (int i = 0; i < m_serveurs.size(); ++i) {
        auto* chip = new QPushButton(materialQIcon(pos_icons::person, AppColors::textMuted(), 16),
                                     chipText(m_serveurs[i].nom), this);
        chip->setObjectName(QStringLiteral("serveurChip"));
        chip->setProperty("roleChip", true);
        connect(chip, &QPushButton::clicked, this, [this, i] { choisir(i); });
        m_chips.append(chip);
    }
    QScrollArea* scroll = sidewaysChipRow(m_chips, this);
    scroll->setObjectName(QStringLiteral("serveurChips"));
    column()->addWidget(scroll);

    // The test for -1 comes first, so the list is not indexed before a profile is chosen.
    m_pad = new PinPad(
        [this](const QString& pin) { return m_choisi >= 0 && m_serveurs[m_choisi].verifierPin(pin); },
        QStringLiteral("Code PIN incorrect"), this);
    m_pad->setContentsMargins(0, 8, 0, 0);
    connect(m_pad, &PinPad::unlocked, this, [this] { close(m_choisi); });
    m_pad->takeKeysOf(this);
    column()->addWidget(m_pad);
    // Comes last because refresh touches the keypad as well as the chips; with m_choisi still -1
    // it leaves the keypad hidden.
    refresh();
}

QCoro::Task<std::optional<Serveur>> _ServeurPinSheet::signIn(QList<Serveur> serveurs) {
    auto* sheet = new _ServeurPinSheet(serveurs);
    const QVariant result = co_await sheet->openAsSheet();
    bool ok = false;
    const int index = result.toInt(&ok);
    // QVariant::toInt gives 0 when it cannot convert, which is also the first server's index, so a
    // dismissed sheet must be told apart before the number is used.
    if (!result.isValid() || !ok || index < 0 || index >= serveurs.size())
        co_return std::nullopt;
    co_return serveurs[index];
}

void _ServeurPinSheet::choisir(int index) {
    if (index < 0 || index >= m_serveurs.size())
        return;
    m_choisi = index;
    // Digits typed under the previous profile must not count towards this one's PIN.
    m_pad->clear();
    refresh();
}

void _ServeurPinSheet::_appendDigit(const QString& digit) {
    if (m_choisi >= 0)
        m_pad->appendDigit(digit);
}

void _ServeurPinSheet::_backspace() {
    m_pad->backspace();
}

QString _ServeurPinSheet::digits() const {
    return m_pad->digits();
}

bool _ServeurPinSheet::wrongPin() const {
    return m_pad->wrongPin();
}

bool _ServeurPinSheet::throttled() const {
    return m_pad->throttled();
}

void _ServeurPinSheet::refresh() {
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setProperty("selected", i == m_choisi);
        QFont font = m_chips[i]->font();
        font.setBold(i == m_choisi);
        m_chips[i]->setFont(font);
        restyle(m_chips[i]);
    }
    m_pad->setVisible(m_choisi >= 0);
}
