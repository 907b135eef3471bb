#include "features/pos/screens/serveur_pin_sheet.h"

#include "ui/kit/plain_text.h"
#include "ui/list/row_canvas.h"
#include "ui/theme/app_fonts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr char32_t kPerson = 0xe7fd;
const QString kErase = QStringLiteral("⌫");

// A name on one line, its "&" shown rather than taken as a shortcut mark.
QString chipText(const QString& nom) {
    return RowCanvas::oneLine(nom).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void restyle(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
}
} // namespace

int& _ServeurPinSheet::firstWaitMs() {
    static int ms = 5000;
    return ms;
}

int& _ServeurPinSheet::missesInARow() {
    static int misses = 0;
    return misses;
}

_ServeurPinSheet::_ServeurPinSheet(QList<Serveur> serveurs, QWidget* parent)
    : SheetScaffold(QStringLiteral("Sélectionnez votre profil"), parent), m_serveurs(std::move(serveurs)),
      m_pad(new QWidget(this)), m_error(plainLabel(QStringLiteral("Code PIN incorrect"), this)),
      m_waitLine(plainLabel({}, this)) {
    setObjectName(QStringLiteral("_ServeurPinSheet"));
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, [this] { refresh(); });

    auto* chipsHost = new QWidget;
    auto* chips = new QHBoxLayout(chipsHost);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    for (int i = 0; i < m_serveurs.size(); ++i) {
        auto* chip = new QPushButton(materialQIcon(kPerson, AppColors::textMuted(), 16),
                                     chipText(m_serveurs[i].nom), chipsHost);
        chip->setObjectName(QStringLiteral("serveurChip"));
        chip->setProperty("roleChip", true);
        connect(chip, &QPushButton::clicked, this, [this, i] { choisir(i); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("serveurChips"));
    scroll->setWidget(chipsHost);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(chipsHost->sizeHint().height() + 14);
    column()->addWidget(scroll);

    auto* pad = new QVBoxLayout(m_pad);
    pad->setContentsMargins(0, 8, 0, 0);
    pad->setSpacing(8);
    auto* dots = new QHBoxLayout;
    dots->addStretch();
    for (int i = 0; i < 4; ++i) {
        QLabel* dot = plainLabel(QStringLiteral("○"), m_pad);
        dot->setObjectName(QStringLiteral("pinDot"));
        dot->setProperty("textStyle", QStringLiteral("titleLarge"));
        dots->addWidget(dot);
        m_dots.append(dot);
    }
    dots->addStretch();
    pad->addLayout(dots);
    m_error->setObjectName(QStringLiteral("pinErreur"));
    m_error->setProperty("fieldError", true);
    m_error->setAlignment(Qt::AlignHCenter);
    pad->addWidget(m_error);
    m_waitLine->setObjectName(QStringLiteral("pinAttente"));
    m_waitLine->setProperty("fieldError", true);
    m_waitLine->setAlignment(Qt::AlignHCenter);
    pad->addWidget(m_waitLine);
    auto* keys = new QGridLayout;
    keys->setSpacing(8);
    const QStringList labels{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                             QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                             QString(),           QStringLiteral("0"), kErase};
    for (int i = 0; i < labels.size(); ++i) {
        if (labels[i].isEmpty())
            continue;
        auto* key = new QPushButton(labels[i], m_pad);
        key->setObjectName(QStringLiteral("_PinKey"));
        key->setProperty("pinKey", labels[i] == kErase ? QStringLiteral("action") : QStringLiteral("digit"));
        key->setMinimumHeight(52);
        if (labels[i] == kErase) {
            key->setAccessibleName(QStringLiteral("Effacer"));
            connect(key, &QPushButton::clicked, this, [this] { _backspace(); });
        } else {
            connect(key, &QPushButton::clicked, this, [this, digit = labels[i]] { _appendDigit(digit); });
        }
        keys->addWidget(key, i / 3, i % 3);
    }
    pad->addLayout(keys);
    column()->addWidget(m_pad);
    refresh();
}

QCoro::Task<std::optional<Serveur>> _ServeurPinSheet::signIn(QList<Serveur> serveurs) {
    auto* sheet = new _ServeurPinSheet(serveurs);
    const QVariant result = co_await sheet->openAsSheet();
    bool ok = false;
    const int index = result.toInt(&ok);
    if (!result.isValid() || !ok || index < 0 || index >= serveurs.size())
        co_return std::nullopt;
    co_return serveurs[index];
}

void _ServeurPinSheet::choisir(int index) {
    if (index < 0 || index >= m_serveurs.size())
        return;
    m_choisi = index;
    m_digits.clear();
    m_wrong = false;
    refresh();
}

void _ServeurPinSheet::_appendDigit(const QString& digit) {
    if (m_choisi < 0 || m_digits.size() >= 4 || throttled())
        return;
    m_digits += digit;
    m_wrong = false;
    refresh();
    if (m_digits.size() == 4)
        _validate();
}

void _ServeurPinSheet::_backspace() {
    if (!m_digits.isEmpty())
        m_digits.chop(1);
    refresh();
}

void _ServeurPinSheet::_validate() {
    if (m_choisi < 0 || throttled())
        return;
    const QString typed = m_digits;
    m_digits.clear();
    if (m_serveurs[m_choisi].verifierPin(typed)) {
        missesInARow() = 0;
        close(m_choisi);
        return;
    }
    m_wrong = true;
    const int misses = ++missesInARow();
    if (misses >= kFreeTries) {
        // 1×, 2×, 4×... the first wait, at most 64×.
        const int steps = std::min(misses - kFreeTries, 6);
        m_wait.start(firstWaitMs() * (1 << steps));
    }
    refresh();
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
    for (int i = 0; i < m_dots.size(); ++i)
        m_dots[i]->setText(i < m_digits.size() ? QStringLiteral("●") : QStringLiteral("○"));
    m_error->setVisible(m_wrong);
    const bool waiting = throttled();
    m_waitLine->setVisible(waiting);
    if (waiting)
        m_waitLine->setText(
            QStringLiteral("Trop d'essais : réessayez dans %1 s").arg((m_wait.remainingTime() + 999) / 1000));
    for (auto* key : m_pad->findChildren<QPushButton*>(QStringLiteral("_PinKey")))
        key->setEnabled(!waiting);
}
