#include "ui/kit/inputs.h"

#include "core/format/money_formatter.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/shown_part.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Lets the wheel through to the page while `box` has no focus.
class WheelGuard : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) {
            auto* widget = static_cast<QWidget*>(watched);
            if (!widget->hasFocus()) {
                event->ignore();
                return true;
            }
        }
        return false;
    }
};

// Draws a leading icon again when the field's palette changes.
class LeadingIcon : public QObject {
public:
    LeadingIcon(QLineEdit* edit, char32_t icon)
        : QObject(edit), m_edit(edit), m_icon(icon),
          m_action(edit->addAction(QIcon(), QLineEdit::LeadingPosition)) {
        edit->installEventFilter(this);
        paint();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            paint();
        return false;
    }

private:
    void paint() {
        m_action->setIcon(materialQIcon(m_icon, m_edit->palette().color(QPalette::PlaceholderText), 18));
    }

    QLineEdit* m_edit;
    char32_t m_icon;
    QAction* m_action;
};

constexpr char16_t kMinusSign = u'\u2212';

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Every dash reads as a minus sign before digits: the hyphen, the en and em
// dashes, the minus sign (what a phone's keyboard or a copied text gives).
bool isDash(QChar c) {
    return c == u'-' || c == kMinusSign || c.category() == QChar::Punctuation_Dash;
}

// The text as it is read: the blanks and line breaks around a pasted value dropped.
QString bodyOf(const QString& text) {
    return text.trimmed();
}

// The spaces that group digits: the plain one, and the no-break, narrow
// no-break, thin and figure ones the money format and copied documents print.
// Any other blank inside a figure (a line break, a tab) parts two figures.
bool isGroupSpace(QChar c) {
    return c == u' ' || c == u'\u00A0' || c == u'\u202F' || c == u'\u2009' || c == u'\u2007';
}

// A mark that prints nothing (a direction mark, a byte order mark), pasted
// along with a figure: refused by its name, as the user cannot see it.
bool hasInvisibleMark(QStringView body) {
    return std::any_of(body.begin(), body.end(), [](QChar c) { return c.category() == QChar::Other_Format; });
}

QString invisibleRefusal(const QString& what) {
    return what + u" illisible : un caractère invisible s'y trouve, retapez-le"_s;
}

bool hasBreakInside(QStringView body) {
    return std::any_of(body.begin(), body.end(), [](QChar c) { return c.isSpace() && !isGroupSpace(c); });
}

// A blank that starts a new line, rather than one that only looks like a space (a tab, a figure space).
bool hasLineBreakInside(QStringView body) {
    return std::any_of(body.begin(), body.end(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028' ||
               c == u'\u2029';
    });
}

bool endsWithMark(QStringView body) {
    return !body.isEmpty() && (body.back() == u',' || body.back() == u'.');
}

// A group of zeros before a space ("0 500", "00 500"): no number starts with
// a zero group of thousands.
bool zeroGroupFirst(QStringView body) {
    qsizetype zeros = 0;
    while (zeros < body.size() && body[zeros] == u'0')
        ++zeros;
    return zeros > 0 && zeros < body.size() && isGroupSpace(body[zeros]);
}

bool allDigits(QStringView text) {
    return std::all_of(text.begin(), text.end(), isDigit);
}

bool hasSpace(QStringView text) {
    return std::any_of(text.begin(), text.end(), isGroupSpace);
}

QString refusedAs(const AmountRule& rule, const QString& money, const QString& number) {
    return rule.money ? money : number;
}

// The whole part with its grouping (spaces, and `mark` before groups of three)
// dropped; empty when the grouping is not one.
std::optional<QString> ungrouped(QStringView whole, QChar mark = u'.') {
    QString digits;
    const QList<QStringView> groups = whole.split(mark);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // Spaces group by thousands too: one to three digits before the
        // first, exactly three after each ("1 500 2 000" is two amounts,
        // "1 0000" a mistyped one).
        QString group;
        qsizetype run = 0; // digits since the last space
        bool spaced = false;
        bool spacedWell = true;
        for (qsizetype k = 0; k < groups[i].size(); ++k) {
            const QChar c = groups[i][k];
            if (!isGroupSpace(c)) {
                group += c;
                ++run;
                continue;
            }
            if (k > 0 && isGroupSpace(groups[i][k - 1]))
                continue;
            spacedWell = spacedWell && (spaced ? run == 3 : run >= 1 && run <= 3);
            spaced = true;
            run = 0;
        }
        if (spaced && run != 3)
            spacedWell = false;
        // After a mark, exactly three digits; before the first, one to three
        // after its last space: "1 250.000" groups, "1250.000" does not.
        const auto lastSpace = std::find_if(groups[i].rbegin(), groups[i].rend(), isGroupSpace);
        const auto lead = std::distance(groups[i].rbegin(), lastSpace);
        const bool grouped = i > 0 ? groups[i].size() == 3 : groups.size() == 1 || (lead >= 1 && lead <= 3);
        if (!allDigits(group) || !grouped || !spacedWell)
            return std::nullopt;
        digits += group;
    }
    return digits;
}

// A comma before exactly three digits ("25,000") is a decimal comma here and
// a thousands one where the text was written the English way; so is a dot
// before three digits once spaces or a comma group the digits too
// ("25 000.000"). A dot with a comma after it groups in every way of writing.
bool ambiguous(QStringView body) {
    const bool spaced = hasSpace(body);
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != u',' && body[i] != u'.')
            continue;
        qsizetype run = 0;
        while (i + 1 + run < body.size() && isDigit(body[i + 1 + run]))
            ++run;
        if (run != 3)
            continue;
        if (body[i] == u',')
            return true;
        if (body.indexOf(u',', i) < 0 && (spaced || body.contains(u',')))
            return true;
    }
    return false;
}

// The value of plain digits; empty past what an integer holds.
std::optional<qint64> valueOf(QStringView digits) {
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    bool ok = false;
    const qint64 value = digits.size() <= 18 ? digits.toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Digits before a mark and up to two after it, in hundredths; nothing past what a qint64 holds.
std::optional<qint64> hundredthsOf(QStringView whole, QStringView decimals) {
    const std::optional<qint64> units = valueOf(whole);
    if (!units || *units > std::numeric_limits<qint64>::max() / 100 - 1)
        return std::nullopt;
    return *units * 100 + (decimals.isEmpty() ? 0 : decimals.toString().leftJustified(2, u'0').toLongLong());
}

AmountReading tooHigh(const AmountRule& rule) {
    const QString most = rule.money ? fcfa(double(rule.maximum)) : QLocale(u"fr_FR"_s).toString(rule.maximum);
    return {.value = std::nullopt,
            .refusal =
                refusedAs(rule, u"Montant trop élevé : au plus "_s, u"Nombre trop grand : au plus "_s) +
                most};
}

AmountReading tooLow(const AmountRule& rule) {
    const QString least =
        rule.money ? fcfa(double(rule.minimum)) : QLocale(u"fr_FR"_s).toString(rule.minimum);
    return {.value = std::nullopt,
            .refusal =
                refusedAs(rule, u"Montant trop bas : au moins "_s, u"Nombre trop petit : au moins "_s) +
                least};
}

// What an ambiguous text most likely means, offered in the refusal and never
// taken: one kind of mark alone groups ("1,000,000"); beside spaces or the
// other mark, the last mark is the decimal point ("25 000.000", "1.500,000").
AmountReading ambiguityRefusal(QStringView body, const AmountRule& rule, const QString& unreadable,
                               const QString& decimalsRefused) {
    std::optional<QString> digits;
    QStringView decimals;
    if (!hasSpace(body) && !(body.contains(u',') && body.contains(u'.'))) {
        digits = ungrouped(body, body.contains(u',') ? u',' : u'.');
    } else {
        const qsizetype last = std::max(body.lastIndexOf(u','), body.lastIndexOf(u'.'));
        digits = ungrouped(body.left(last), body[last] == u',' ? u'.' : u',');
        decimals = body.mid(last + 1);
    }
    if (!digits || digits->isEmpty() || !allDigits(decimals))
        return {.value = std::nullopt, .refusal = unreadable};
    if (decimals.count(u'0') != decimals.size())
        return {.value = std::nullopt, .refusal = decimalsRefused};
    const std::optional<qint64> value = valueOf(*digits);
    if (!value || *value > rule.maximum)
        return tooHigh(rule);
    if (*value < rule.minimum)
        return tooLow(rule);
    const QString example = moneyFormatter(QString()).format(double(*value)).trimmed();
    return {.value = std::nullopt,
            .refusal =
                refusedAs(rule, u"Montant ambigu : écrivez "_s, u"Nombre ambigu : écrivez "_s) + example};
}

// The text without the money format's symbol at its end ("25 000 FCFA",
// "25 000 F") and the spaces before it; a line break there stays, to be refused.
QString withoutSymbol(const QString& body) {
    for (const QString& symbol : {u"FCFA"_s, u"F"_s})
        if (body.endsWith(symbol, Qt::CaseInsensitive)) {
            QString rest = body.chopped(symbol.size());
            while (!rest.isEmpty() && isGroupSpace(rest.back()))
                rest.chop(1);
            return rest;
        }
    return body;
}

// Where the first comma or dot stands; -1 when none.
qsizetype firstMarkIn(QStringView body) {
    for (qsizetype i = 0; i < body.size(); ++i)
        if (body[i] == u',' || body[i] == u'.')
            return i;
    return -1;
}

} // namespace

AmountReading readAmount(const QString& text, const AmountRule& rule) {
    QString body = bodyOf(text);
    if (body.isEmpty())
        return {};
    const QString unreadable = refusedAs(rule, u"Montant illisible : des chiffres, groupés par des espaces"_s,
                                         u"Nombre illisible : des chiffres seulement"_s);
    if (rule.money)
        body = withoutSymbol(body);
    if (body.isEmpty())
        return {.value = std::nullopt, .refusal = unreadable};
    const QString decimalsRefused = refusedAs(rule, u"Pas de décimales : les montants sont en FCFA entiers"_s,
                                              u"Pas de décimales : un nombre entier est attendu"_s);
    if (hasInvisibleMark(body))
        return {.value = std::nullopt,
                .refusal = invisibleRefusal(refusedAs(rule, u"Montant"_s, u"Nombre"_s))};
    if (isDash(body.front()))
        return {.value = std::nullopt,
                .refusal = refusedAs(rule, u"Un montant ne peut pas être négatif"_s,
                                     u"Une valeur négative n'est pas possible"_s)};
    if (hasLineBreakInside(body))
        return {.value = std::nullopt,
                .refusal = refusedAs(rule, u"Montant illisible : un seul montant, sans retour à la ligne"_s,
                                     u"Nombre illisible : un seul nombre, sans retour à la ligne"_s)};
    if (hasBreakInside(body))
        return {.value = std::nullopt,
                .refusal = refusedAs(rule, u"Montant illisible : entre les chiffres, seulement des espaces"_s,
                                     u"Nombre illisible : entre les chiffres, seulement des espaces"_s)};
    // A mark with no digit after it ("500,") reads neither way.
    if (endsWithMark(body))
        return {.value = std::nullopt, .refusal = unreadable};
    if (zeroGroupFirst(body))
        return {.value = std::nullopt,
                .refusal = refusedAs(rule, u"Montant illisible : pas de groupe de zéros en tête"_s,
                                     u"Nombre illisible : pas de groupe de zéros en tête"_s)};
    // A group of zeros never stands before thousands: its mark starts decimals.
    const qsizetype firstMark = firstMarkIn(body);
    const bool zeroLead = firstMark > 0 && QStringView(body).left(firstMark).count(u'0') == firstMark;
    if (!zeroLead && ambiguous(body))
        return ambiguityRefusal(body, rule, unreadable, decimalsRefused);
    // The decimal part: after the comma, else after a dot that groups nothing.
    QStringView whole = body;
    QStringView decimals;
    if (zeroLead) {
        whole = QStringView(body).left(firstMark);
        decimals = QStringView(body).mid(firstMark + 1);
    } else if (const qsizetype comma = body.indexOf(u','); comma >= 0) {
        whole = QStringView(body).left(comma);
        decimals = QStringView(body).mid(comma + 1);
    } else if (const qsizetype dot = body.lastIndexOf(u'.');
               dot >= 0 && body.count(u'.') == 1 && !ungrouped(whole)) {
        whole = QStringView(body).left(dot);
        decimals = QStringView(body).mid(dot + 1);
    }
    const std::optional<QString> digits = ungrouped(whole);
    if (!digits || !allDigits(decimals))
        return {.value = std::nullopt, .refusal = unreadable};
    if (decimals.count(u'0') != decimals.size())
        return {.value = std::nullopt, .refusal = decimalsRefused};
    if (digits->isEmpty())
        return {.value = std::nullopt, .refusal = unreadable};
    const std::optional<qint64> value = valueOf(*digits);
    if (!value || *value > rule.maximum)
        return tooHigh(rule);
    if (*value < rule.minimum)
        return tooLow(rule);
    return {.value = value, .refusal = {}};
}

AmountReading readWhole(const QString& text, const WholeRule& rule) {
    return readAmount(text, {.maximum = rule.maximum, .money = false, .minimum = rule.minimum});
}

QValidator::State ReadingValidator::validate(QString& input, int&) const {
    // Every character gets in: one turned away would let the digits around
    // it join, or leave the old value in place of a paste. The reading
    // refuses what is no figure, with a word under the field.
    return refusalOf(input).isEmpty() ? Acceptable : Intermediate;
}

QString ReadingValidator::refusalOf(const QString& text) const {
    if (const std::optional<double> stored = storedFor(text))
        return storedRefusal(*stored);
    return readingRefusal(text);
}

QString ReadingValidator::typingRefusalOf(const QString& text) const {
    const QString refusal = refusalOf(text);
    if (refusal.isEmpty())
        return {};
    const QStringList next = continuations(text);
    const bool reachable =
        std::any_of(next.begin(), next.end(), [this](const QString& t) { return refusalOf(t).isEmpty(); });
    return reachable ? QString() : refusal;
}

std::optional<double> ReadingValidator::storedFor(const QString& text) const {
    return m_stored && m_stored->text == text ? std::optional<double>(m_stored->value) : std::nullopt;
}

QStringList ReadingValidator::continuations(const QString& text) const {
    // A group of three begun after the last mark, completed with zeros
    // ("1.000.0" on its way to "1.000.000"); more digits after three start
    // nothing new.
    const QString body = text.trimmed();
    qsizetype run = 0;
    while (run < body.size() && isDigit(body[body.size() - 1 - run]))
        ++run;
    const qsizetype mark = body.size() - 1 - run;
    if (mark < 0 || run > 2 || (body[mark] != u'.' && body[mark] != u','))
        return {};
    return {body + QString(3 - run, u'0')};
}

AmountValidator::AmountValidator(const AmountRule& rule, QObject* parent)
    : ReadingValidator(parent), m_rule(rule) {}

QString AmountValidator::storedRefusal(double value) const {
    if (value < double(m_rule.minimum))
        return value < 0 ? readAmount(u"-1"_s, m_rule).refusal : tooLow(m_rule).refusal;
    return value > double(m_rule.maximum) ? tooHigh(m_rule).refusal : QString();
}

QStringList AmountValidator::continuations(const QString& text) const {
    QStringList next = ReadingValidator::continuations(text);
    // A group of three begun after a space, completed with zeros ("1 5" on
    // its way to "1 500").
    const QString body = text.trimmed();
    qsizetype run = 0;
    while (run < body.size() && isDigit(body[body.size() - 1 - run]))
        ++run;
    if (run >= 1 && run <= 2 && run < body.size() && isGroupSpace(body[body.size() - 1 - run]))
        next << body + QString(3 - run, u'0');
    // A decimal mark on its way to zero cents: "25 000," to "25 000,00".
    if (endsWithMark(body))
        next << body + u"00"_s;
    // The symbol on its way: "25 000 FC".
    if (m_rule.money)
        for (qsizetype n = 1; n < 4; ++n)
            if (text.endsWith(u"FCFA"_s.left(n), Qt::CaseInsensitive))
                next << text + u"FCFA"_s.mid(n);
    return next;
}

QString QuantityValidator::storedRefusal(double value) const {
    if (value < 0)
        return readQuantity(u"-1"_s).refusal;
    return value > kQuantityMaximum ? readQuantity(u"1000000,01"_s).refusal : QString();
}

QStringList QuantityValidator::continuations(const QString& text) const {
    // "1," on its way to "1,5".
    return {bodyOf(text) + u'5'};
}

QuantityReading readQuantity(const QString& text) {
    const QString body = bodyOf(text);
    if (body.isEmpty())
        return {};
    if (hasInvisibleMark(body))
        return {.value = std::nullopt, .refusal = invisibleRefusal(u"Quantité"_s)};
    if (isDash(body.front()))
        return {.value = std::nullopt, .refusal = u"Une quantité ne peut pas être négative"_s};
    const QString unreadable = u"Quantité illisible : un nombre comme 2 ou 1,5"_s;
    const qsizetype mark = firstMarkIn(body);
    const QStringView whole = mark < 0 ? QStringView(body) : QStringView(body).left(mark);
    const QStringView decimals = mark < 0 ? QStringView() : QStringView(body).mid(mark + 1);
    if (whole.isEmpty() || !allDigits(whole) || !allDigits(decimals) || (mark >= 0 && decimals.isEmpty()))
        return {.value = std::nullopt, .refusal = unreadable};
    const auto withinBounds = [](std::optional<qint64> hundredths) {
        return hundredths && double(*hundredths) / 100 <= kQuantityMaximum;
    };
    const bool zeroWhole = whole.count(u'0') == whole.size();
    if (decimals.size() == 3 && !zeroWhole) {
        // "1,000": a thousand, or one? Only what those digits read as under
        // the rule is offered: "1,333" is 1333, never 1,33.
        const std::optional<qint64> thousands = valueOf(QString(whole.toString() + decimals.toString()));
        const std::optional<qint64> asDecimal = hundredthsOf(whole, decimals.left(2));
        const bool thousandsRead = thousands && *thousands <= kQuantityMaximum;
        const bool decimalRead = decimals.endsWith(u'0') && withinBounds(asDecimal);
        if (thousandsRead)
            return {.value = std::nullopt,
                    .refusal = u"Quantité ambiguë : écrivez "_s + QString::number(*thousands) +
                               (decimalRead ? u" ou "_s + quantityText(double(*asDecimal) / 100)
                                            : u", ou deux décimales au plus"_s)};
        if (decimalRead)
            return {.value = std::nullopt,
                    .refusal = u"Quantité ambiguë : écrivez "_s + quantityText(double(*asDecimal) / 100)};
    }
    if (decimals.size() > 2)
        return {.value = std::nullopt, .refusal = u"Quantité : deux décimales au plus"_s};
    const std::optional<qint64> hundredths = hundredthsOf(whole, decimals);
    if (!withinBounds(hundredths))
        return {.value = std::nullopt,
                .refusal = u"Quantité trop grande : au plus "_s +
                           QLocale(u"fr_FR"_s).toString(qint64(kQuantityMaximum))};
    return {.value = double(*hundredths) / 100, .refusal = {}};
}

QString quantityText(double value) {
    if (!std::isfinite(value))
        return QString::number(value);
    const double hundredths = std::round(value * 100);
    QString shown;
    if (std::fabs(value) >= 1e15 || hundredths / 100 != value) {
        // Stored with more decimals than the rule reads: its own, as it is used.
        shown = QString::number(value, 'f', std::fabs(value) >= 1e15 ? 0 : 10);
        while (shown.contains(u'.') && (shown.endsWith(u'0') || shown.endsWith(u'.')))
            shown.chop(1);
    } else if (std::fmod(hundredths, 100) == 0) {
        return QString::number(qint64(hundredths / 100));
    } else {
        shown = QString::number(hundredths / 100, 'f', 2);
        if (shown.endsWith(u'0'))
            shown.chop(1);
    }
    return shown.replace(u'.', u',');
}

QuantityReading readPercent(const QString& text) {
    const QString body = bodyOf(text);
    if (body.isEmpty())
        return {};
    if (hasInvisibleMark(body))
        return {.value = std::nullopt, .refusal = invisibleRefusal(u"Pourcentage"_s)};
    if (isDash(body.front()))
        return {.value = std::nullopt, .refusal = u"Une valeur négative n'est pas possible"_s};
    const qsizetype mark = firstMarkIn(body);
    const QStringView whole = mark < 0 ? QStringView(body) : QStringView(body).left(mark);
    const QStringView decimals = mark < 0 ? QStringView() : QStringView(body).mid(mark + 1);
    if (whole.isEmpty() || !allDigits(whole) || !allDigits(decimals) || (mark >= 0 && decimals.isEmpty()))
        return {.value = std::nullopt, .refusal = u"Pourcentage illisible : un nombre comme 30 ou 12,5"_s};
    if (decimals.size() > 2)
        return {.value = std::nullopt, .refusal = u"Pourcentage : deux décimales au plus"_s};
    const std::optional<qint64> hundredths = hundredthsOf(whole, decimals);
    if (!hundredths || *hundredths > 100 * 100)
        return {.value = std::nullopt, .refusal = u"Pourcentage trop grand : au plus 100"_s};
    return {.value = double(*hundredths) / 100, .refusal = {}};
}

QString PercentValidator::storedRefusal(double value) const {
    if (value < 0)
        return readPercent(u"-1"_s).refusal;
    return value > 100 ? readPercent(u"101"_s).refusal : QString();
}

QStringList PercentValidator::continuations(const QString& text) const {
    // "12," on its way to "12,5".
    return {text.trimmed() + u'0'};
}

qsizetype phoneDigitCount(const QString& text) {
    return std::count_if(text.begin(), text.end(), isDigit);
}

PhoneReading readPhone(const QString& text, const PhoneRule& rule) {
    const QString body = bodyOf(text);
    if (body.isEmpty())
        return {};
    const QStringView number = body.startsWith(u'+') ? QStringView(body).mid(1) : QStringView(body);
    QString compact = body.startsWith(u'+') ? u"+"_s : QString();
    for (const QChar c : number) {
        if (isDigit(c))
            compact += c;
        else if (!isGroupSpace(c))
            return {.value = std::nullopt,
                    .refusal = u"Numéro illisible : des chiffres et des espaces, un + au début au besoin"_s};
    }
    const qsizetype digits = phoneDigitCount(compact);
    if (digits == 0)
        return {.value = std::nullopt, .refusal = u"Numéro illisible : aucun chiffre"_s};
    if (digits > rule.maxDigits)
        return {.value = std::nullopt,
                .refusal =
                    u"Numéro trop long : "_s + QString::number(rule.maxDigits) + u" chiffres au maximum"_s};
    return {.value = compact, .refusal = {}};
}

namespace {

// A character that reads as nothing, or as a break, in an address.
bool unseenInAddress(QStringView text, qsizetype& i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        const char32_t code = QChar::surrogateToUcs4(c, text[++i]);
        const QChar::Category category = QChar::category(code);
        return category == QChar::Other_Format || QChar::isSpace(code);
    }
    if (c.isSurrogate())
        return true;
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return c.isSpace();
    }
}

} // namespace

EmailReading readEmail(const QString& text) {
    const QString address = text.trimmed();
    if (address.isEmpty())
        return {};
    const EmailReading refused{.value = std::nullopt, .refusal = u"Email invalide"_s};
    for (qsizetype i = 0; i < address.size(); ++i)
        if (unseenInAddress(address, i))
            return refused;
    if (!address.contains(u'@') || !address.contains(u'.'))
        return refused;
    return {.value = address, .refusal = {}};
}

namespace {
// The text a line edit was given by showStoredText.
constexpr char kStoredText[] = "storedText";
} // namespace

void showStoredText(QLineEdit* edit, const QString& text) {
    edit->setProperty(kStoredText, text);
    edit->setText(text);
}

bool showsStoredText(const QLineEdit* edit) {
    const QVariant stored = edit->property(kStoredText);
    return stored.isValid() && stored.toString() == edit->text();
}

EmailReading emailIn(const QLineEdit* edit) {
    const QString kept = edit->text().trimmed();
    if (showsStoredText(edit) && !kept.isEmpty())
        return {.value = kept, .refusal = {}};
    return readEmail(edit->text());
}

PhoneValidator::PhoneValidator(const PhoneRule& rule, QObject* parent)
    : ReadingValidator(parent), m_rule(rule) {}

QString PhoneValidator::readingRefusal(const QString& text) const {
    if (!showsStored(text))
        return readPhone(text, m_rule).refusal;
    // Kept as the backend holds it; only a length beyond the rule is said.
    return phoneDigitCount(text) > m_rule.maxDigits
               ? readPhone(QString(m_rule.maxDigits + 1, u'0'), m_rule).refusal
               : QString();
}

QStringList PhoneValidator::continuations(const QString& text) const {
    // "+" on its way to "+225".
    return {bodyOf(text) + u'0'};
}

PhoneValidator* acceptPhone(QLineEdit* edit, const PhoneRule& rule) {
    edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto* validator = new PhoneValidator(rule, edit);
    edit->setValidator(validator);
    return validator;
}

void showStoredPhone(QLineEdit* edit, const QString& text) {
    if (auto* validator = edit->findChild<PhoneValidator*>(QString(), Qt::FindDirectChildrenOnly))
        validator->keepStoredText(text);
    edit->setText(text);
}

PhoneReading phoneIn(const QLineEdit* edit) {
    const auto* validator = qobject_cast<const PhoneValidator*>(readingValidatorOf(edit));
    if (!validator)
        return {};
    const QString text = edit->text();
    if (validator->showsStored(text)) {
        const QString refusal = validator->refusalOf(text);
        const QString kept = text.trimmed();
        if (!refusal.isEmpty() || kept.isEmpty())
            return {.value = std::nullopt, .refusal = refusal};
        return {.value = kept, .refusal = {}};
    }
    return readPhone(text, validator->rule());
}

QString phoneToSend(const QLineEdit* edit) {
    return phoneIn(edit).value.value_or(edit->text());
}

AmountValidator* acceptAmount(QLineEdit* edit, const AmountRule& rule) {
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* validator = new AmountValidator(rule, edit);
    edit->setValidator(validator);
    return validator;
}

AmountValidator* acceptWhole(QLineEdit* edit, const WholeRule& rule) {
    return acceptAmount(edit, {.maximum = rule.maximum, .money = false, .minimum = rule.minimum});
}

QuantityValidator* acceptQuantity(QLineEdit* edit) {
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* validator = new QuantityValidator(edit);
    edit->setValidator(validator);
    return validator;
}

PercentValidator* acceptPercent(QLineEdit* edit) {
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* validator = new PercentValidator(edit);
    edit->setValidator(validator);
    return validator;
}

const ReadingValidator* readingValidatorOf(const QWidget* input) {
    const auto* edit = qobject_cast<const QLineEdit*>(input);
    return edit ? qobject_cast<const ReadingValidator*>(edit->validator()) : nullptr;
}

const AmountValidator* amountValidatorOf(const QWidget* input) {
    return qobject_cast<const AmountValidator*>(readingValidatorOf(input));
}

AmountReading amountIn(const QLineEdit* edit) {
    const AmountValidator* validator = amountValidatorOf(edit);
    return validator ? readAmount(edit->text(), validator->rule()) : AmountReading{};
}

QuantityReading quantityIn(const QLineEdit* edit) {
    if (!qobject_cast<const QuantityValidator*>(readingValidatorOf(edit)))
        return {};
    if (const std::optional<double> stored = storedIn(edit))
        return {.value = stored, .refusal = {}};
    return readQuantity(edit->text());
}

QuantityReading percentIn(const QLineEdit* edit) {
    if (!qobject_cast<const PercentValidator*>(readingValidatorOf(edit)))
        return {};
    if (const std::optional<double> stored = storedIn(edit))
        return {.value = stored, .refusal = {}};
    return readPercent(edit->text());
}

void showStored(QLineEdit* edit, double value, const QString& text) {
    // Kept for as long as the field shows the stored text again: an undo, or
    // the same text typed back, saves the stored figure rather than a reading.
    if (auto* validator = edit->findChild<ReadingValidator*>(QString(), Qt::FindDirectChildrenOnly))
        validator->keepStored(text, value);
    edit->setText(text);
}

std::optional<double> storedIn(const QLineEdit* edit) {
    const ReadingValidator* validator = readingValidatorOf(edit);
    return validator ? validator->storedFor(edit->text()) : std::nullopt;
}

void showStoredAmount(QLineEdit* edit, double value) {
    showStored(edit, value, quantityText(value));
}

std::optional<double> amountFigureIn(const QLineEdit* edit) {
    if (const std::optional<double> stored = storedIn(edit))
        return stored;
    const std::optional<qint64> typed = amountIn(edit).value;
    return typed ? std::optional<double>(double(*typed)) : std::nullopt;
}

QString amountDigits(const QLineEdit* edit) {
    const std::optional<qint64> value = amountIn(edit).value;
    return value ? QString::number(*value) : edit->text();
}

QString inputRefusal(const QWidget* input) {
    const ReadingValidator* validator = readingValidatorOf(input);
    return validator ? validator->refusalOf(qobject_cast<const QLineEdit*>(input)->text()) : QString();
}

QString inputTypingRefusal(const QWidget* input) {
    const ReadingValidator* validator = readingValidatorOf(input);
    return validator ? validator->typingRefusalOf(qobject_cast<const QLineEdit*>(input)->text()) : QString();
}

QLineEdit* iconLineEdit(const QString& objectName, char32_t icon) {
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    new LeadingIcon(edit, icon);
    return edit;
}

DropDown::DropDown(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QComboBox::currentIndexChanged, this, &DropDown::followChoice);
    followChoice();
}

DropDown::DropDown(const QString& objectName, const QString& placeholder, QWidget* parent)
    : DropDown(parent) {
    setObjectName(objectName);
    setPlaceholderText(placeholder);
    setCurrentIndex(-1);
}

QSize DropDown::minimumSizeHint() const {
    QSize size = QComboBox::minimumSizeHint();
    size.setWidth(std::min(size.width(), fontMetrics().averageCharWidth() * 8 + 48));
    return size;
}

void DropDown::initStyleOption(QStyleOptionComboBox* option) const {
    QComboBox::initStyleOption(option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, option, QStyle::SC_ComboBoxEditField, this);
    const QString shown = shownPart(option->currentText);
    if (fontMetrics().horizontalAdvance(shown) > field.width())
        option->currentText = fontMetrics().elidedText(shown, Qt::ElideRight, field.width());
}

void DropDown::setPlaceholderIsChoice(bool choice) {
    m_placeholderIsChoice = choice;
    followChoice();
    update();
}

void DropDown::followChoice() {
    const bool none = currentIndex() < 0 && !m_placeholderIsChoice;
    if (property("placeholderShown").toBool() != none)
        setStyleProperty(this, "placeholderShown", none);
}

void DropDown::wheelEvent(QWheelEvent* event) {
    // Closed: the page scrolls. Open, the wheel goes to the list, not here.
    event->ignore();
}

void DropDown::paintEvent(QPaintEvent*) {
    // As QComboBox paints, with the placeholder cut like an entry's text.
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        if (currentIndex() < 0 && !placeholderText().isEmpty()) {
            if (!m_placeholderIsChoice)
                option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
            const QRect field =
                style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
            option.currentText =
                fontMetrics().elidedText(shownPart(placeholderText()), Qt::ElideRight, field.width());
        }
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
    // The arrow: a chevron in the muted colour, where the drop-down part is.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::PlaceholderText),
             1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    const QPointF centre(width() - 18.0, height() / 2.0);
    QPainterPath chevron;
    chevron.moveTo(centre + QPointF(-4.5, -2.25));
    chevron.lineTo(centre + QPointF(0, 2.25));
    chevron.lineTo(centre + QPointF(4.5, -2.25));
    p.drawPath(chevron);
}

NumberField::NumberField(QWidget* parent) : QSpinBox(parent) {
    keepWheelForPage(this);
}

void keepWheelForPage(QAbstractSpinBox* box) {
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(new WheelGuard(box));
}

void setVisibleLines(QPlainTextEdit* edit, int minLines, int maxLines) {
    const int line = edit->fontMetrics().lineSpacing();
    edit->setMinimumHeight(minLines * line + 24);
    edit->setMaximumHeight(maxLines * line + 24);
}

void limitLength(QPlainTextEdit* edit, qsizetype longest, QLabel* counter) {
    const auto kept = [edit, longest, counter] {
        QString text = edit->toPlainText();
        if (text.size() > longest) {
            text = wholeCharactersWithin(text, longest);
            const QSignalBlocker block(edit);
            edit->setPlainText(text);
            edit->moveCursor(QTextCursor::End);
        }
        counter->setText(QString::number(text.size()) + u'/' + QString::number(longest));
    };
    QObject::connect(edit, &QPlainTextEdit::textChanged, counter, kept);
    kept();
}

QToolButton* iconToolButton(char32_t icon, const QString& tip, const QString& objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFont(materialIconFont(22));
    button->setText(materialIcon(icon));
    button->setFixedSize(40, 40);
    return button;
}

QToolButton* refreshButton(QWidget* page, std::function<void()> refresh) {
    constexpr char32_t kRefresh = 0xe5d5; // Material "refresh"
    QToolButton* button =
        iconToolButton(kRefresh, QStringLiteral("Actualiser"), QStringLiteral("actualiser"), page);
    QObject::connect(button, &QToolButton::clicked, page, refresh);
    QObject::connect(new QShortcut(QKeySequence::Refresh, page), &QShortcut::activated, page, refresh);
    return button;
}
