#pragma once

#include <QComboBox>
#include <QSpinBox>
#include <QStringList>
#include <QValidator>

#include <functional>

#include <optional>

class QAbstractSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// A drop-down that keeps its value under the mouse wheel while it is closed:
// the wheel scrolls the page instead. It shows its arrow, and its placeholder
// in the muted colour while nothing is chosen (placeholderShown="true").
class DropDown : public QComboBox {
    Q_OBJECT
public:
    explicit DropDown(QWidget* parent = nullptr);
    DropDown(const QString& objectName, const QString& placeholder, QWidget* parent = nullptr);

    // A choice named in the data (a space, a client) never sets the width:
    // the drop-down shrinks with its page and cuts the chosen text with an ellipsis.
    QSize minimumSizeHint() const override;

    // The placeholder names a choice made before the entries could be read (a
    // space chosen earlier): it is drawn as a chosen entry, not muted.
    void setPlaceholderIsChoice(bool choice);

protected:
    void initStyleOption(QStyleOptionComboBox* option) const override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followChoice();

    bool m_placeholderIsChoice = false;
};

// A whole-number field that the wheel changes only once it has the focus;
// before that the wheel scrolls the page.
class NumberField : public QSpinBox {
    Q_OBJECT
public:
    explicit NumberField(QWidget* parent = nullptr);
};

// The same wheel rule for any spin box (dates, times, decimals).
void keepWheelForPage(QAbstractSpinBox* box);

// Amounts are whole FCFA and never negative. The plain, no-break, narrow
// no-break, thin and figure spaces (the money format's and copied documents')
// group digits; any other blank inside (a line break, a tab) is refused. So do
// dots before groups of exactly three digits ("25.000", as prices are
// often written here): both are dropped. A comma, or a dot before anything
// but three digits, starts a decimal part: all zeros ("25 000,00") reads as
// the whole amount, anything else is refused, never merged into the digits;
// a mark with no digit after it ("500,") is refused too.
// So does a mark after a leading group of zeros ("0.500", "0,500"): no amount
// starts with a zero group of thousands. A mark that reads both ways, a
// thousands one where the text was written the English way, is refused with
// the amount to write ("Montant ambigu : écrivez 25 000"): a comma before
// exactly three digits ("25,000", "1,000,000"), and a dot before three digits
// beside spaces or a comma ("25 000.000"). The money format's own symbol at
// the end ("25 000 FCFA", "25 000 F") is read without it. A mark that prints
// nothing (a direction mark), pasted with a figure, is refused by its name.
struct AmountRule {
    static constexpr qint64 kMaximum = 999'999'999'999;
    qint64 maximum = kMaximum;
    bool money = true; // false: the messages speak of a number, not of FCFA, and no symbol is read
    qint64 minimum = 0;
};

struct AmountReading {
    std::optional<qint64> value; // empty when the text is blank or refused
    QString refusal;             // why the text is no amount; empty when it is one, or blank
};

AmountReading readAmount(const QString& text, const AmountRule& rule = {});

// Whole numbers (guests, days, counts): read as amounts are, grouping
// included ("1 000", "1.000"), between the rule's bounds, with a number's
// words; letters, unit words ("250 personnes"), a sign (any dash), decimals
// and values out of bounds are refused. Blanks and line breaks around the
// text are dropped; a blank text reads as nothing, for the form to say what
// empty means.
struct WholeRule {
    qint64 minimum = 0;
    qint64 maximum = AmountRule::kMaximum;
};

AmountReading readWhole(const QString& text, const WholeRule& rule);

// Quantities (a quote line's): whole, or with one or two decimals after a
// comma or a point ("1,5", "2.25"), without grouping or sign. Three digits
// after the mark read both as thousands and as decimals ("1,000", "1.000"):
// refused with the readings of those digits that the rule takes offered
// ("1,333" offers 1333 alone); a mark without decimals ("1,") or more marks
// ("1.5.0", "2,,5") are no quantity. The value is the one shown again by
// quantityText().
struct QuantityReading {
    std::optional<double> value; // empty when the text is blank or refused
    QString refusal;
};

inline constexpr double kQuantityMaximum = 1'000'000;
QuantityReading readQuantity(const QString& text);
// A quantity as the application writes it: no decimals when whole, else its
// own after a comma ("3", "2,5", "1,25", and "1,333" stored before the rule).
QString quantityText(double value);

// Percentages: 0 to 100, whole or with one or two decimals after a comma or
// a point ("30", "12,5"), without sign or grouping.
QuantityReading readPercent(const QString& text);

// The validator of a field read by a rule (an amount, a quantity): it lets
// every character in, so that nothing typed or pasted is turned away unseen
// (the digits around it joined, the old value kept in place of a paste), and
// the rule's reading refuses what is no figure with a word under the field.
class ReadingValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;
    // Why the text is refused; empty when it reads, or is blank.
    QString refusalOf(const QString& text) const;
    // The refusal said while the text is typed: none while more characters
    // can still make it read ("1.000.0" on its way to "1.000.000").
    QString typingRefusalOf(const QString& text) const;
    // A figure stored before the rule (a quantity of 1.333) shown as `text`:
    // read as it is while the field shows that text, so that a form saved
    // unchanged keeps it; refused only when outside the rule's bounds.
    void keepStored(const QString& text, double value) { m_stored = {text, value}; }
    std::optional<double> storedFor(const QString& text) const;

protected:
    virtual QString readingRefusal(const QString& text) const = 0;
    // Why a stored figure is out of the rule's bounds (a sign, too high); empty within.
    virtual QString storedRefusal(double value) const = 0;
    // Texts that `text` may still become, tried while it is typed.
    virtual QStringList continuations(const QString& text) const;

private:
    struct Stored {
        QString text;
        double value;
    };
    std::optional<Stored> m_stored;
};

class AmountValidator : public ReadingValidator {
    Q_OBJECT
public:
    AmountValidator(const AmountRule& rule, QObject* parent);

    void setRule(const AmountRule& rule) { m_rule = rule; }
    const AmountRule& rule() const { return m_rule; }

protected:
    QString readingRefusal(const QString& text) const override { return readAmount(text, m_rule).refusal; }
    QString storedRefusal(double value) const override;
    QStringList continuations(const QString& text) const override;

private:
    AmountRule m_rule;
};

class QuantityValidator : public ReadingValidator {
    Q_OBJECT
public:
    using ReadingValidator::ReadingValidator;

protected:
    QString readingRefusal(const QString& text) const override { return readQuantity(text).refusal; }
    QString storedRefusal(double value) const override;
    QStringList continuations(const QString& text) const override;
};

class PercentValidator : public ReadingValidator {
    Q_OBJECT
public:
    using ReadingValidator::ReadingValidator;

protected:
    QString readingRefusal(const QString& text) const override { return readPercent(text).refusal; }
    QString storedRefusal(double value) const override;
    QStringList continuations(const QString& text) const override;
};

// Telephone numbers: digits (0 to 9), grouped by spaces as they are written
// ("07 07 07 07 07"), with a "+" before the country code at the start
// ("+225 07 07 07 07 07"). Any other character (a letter, a dash, a dot, a
// line break inside) is refused, and so are more than `maxDigits` digits
// (the international numbering's limit). Blanks and line breaks around the
// text are dropped; a blank text reads as nothing, for the form to say
// whether a number is required. The number reads as it is sent: its spaces
// dropped, its "+" kept ("+2250707070707").
struct PhoneRule {
    static constexpr qsizetype kMaxDigits = 15;
    qsizetype maxDigits = kMaxDigits;
};

struct PhoneReading {
    std::optional<QString> value; // empty when the text is blank or refused
    QString refusal;
};

PhoneReading readPhone(const QString& text, const PhoneRule& rule = {});
// The digits a text holds, whatever else is around them.
qsizetype phoneDigitCount(const QString& text);

class PhoneValidator : public ReadingValidator {
    Q_OBJECT
public:
    PhoneValidator(const PhoneRule& rule, QObject* parent);

    const PhoneRule& rule() const { return m_rule; }
    // A number the backend holds, shown as `text`: sent back as it is while
    // the field shows it (its own spaces or dashes kept), refused only when
    // longer than the rule allows.
    void keepStoredText(const QString& text) { m_storedText = text; }
    bool showsStored(const QString& text) const { return m_storedText && *m_storedText == text; }

protected:
    QString readingRefusal(const QString& text) const override;
    // A phone keeps no figure: its stored text is checked by readingRefusal.
    QString storedRefusal(double) const override { return {}; }
    QStringList continuations(const QString& text) const override;

private:
    PhoneRule m_rule;
    std::optional<QString> m_storedText;
};

// E-mail addresses: blanks and line breaks around the text are dropped; a
// blank text reads as nothing, for the form to say whether an address is
// required. What is left must hold an at sign and a full stop, and nothing
// that would stay unseen in the stored address: no blank or line break inside,
// no control or format character (a zero-width space, a direction mark), no
// half of a character. Refused: "Email invalide".
struct EmailReading {
    std::optional<QString> value; // the address trimmed; empty when blank or refused
    QString refusal;
};

EmailReading readEmail(const QString& text);
// Shows a text the backend holds in a line edit as it is; showsStoredText
// says whether the edit still shows it. An e-mail field keeps its stored
// address while shown, even one an earlier version took that the rule now
// refuses (a mark inside, no full stop), so that it blocks no other change; a
// changed address follows the rule.
void showStoredText(QLineEdit* edit, const QString& text);
bool showsStoredText(const QLineEdit* edit);
// What an e-mail field holds: the stored address trimmed while shown, else
// what readEmail reads of its text.
EmailReading emailIn(const QLineEdit* edit);

// Makes `edit` a phone field, in the same way as the amount fields: what is
// typed or pasted stays in sight, and a refusal shows under it.
PhoneValidator* acceptPhone(QLineEdit* edit, const PhoneRule& rule = {});
// Shows a number the backend holds in a phone field as it is (showsStored).
void showStoredPhone(QLineEdit* edit, const QString& text);
// What a phone field holds: the stored number trimmed while shown, else the
// number typed; none while blank or refused (any other field reads as blank).
PhoneReading phoneIn(const QLineEdit* edit);
// The number to send: what phoneIn reads, or the text as it stands when
// blank or refused (the form stops on it before sending).
QString phoneToSend(const QLineEdit* edit);

// Makes `edit` an amount field. Its CaptionedField says a refusal under it as
// soon as it is typed or pasted, and fails its check while it stands.
AmountValidator* acceptAmount(QLineEdit* edit, const AmountRule& rule = {});
// Makes `edit` a whole-number field, in the same way (amountIn reads it).
AmountValidator* acceptWhole(QLineEdit* edit, const WholeRule& rule);
// Makes `edit` a quantity field, in the same way.
QuantityValidator* acceptQuantity(QLineEdit* edit);
// Makes `edit` a percentage field, in the same way.
PercentValidator* acceptPercent(QLineEdit* edit);
// Shows a stored figure in a field of a rule (an amount, a quantity, a
// percentage) as `text`, read as it is while the text stays (keepStored).
void showStored(QLineEdit* edit, double value, const QString& text);
// The stored figure a field holds while it shows the stored text.
std::optional<double> storedIn(const QLineEdit* edit);
// Shows a stored amount in an amount field as it is (centimes, a sign), so
// that a form saved unchanged keeps it and one outside the rule is said.
void showStoredAmount(QLineEdit* edit, double value);
// The figure an amount field holds: its stored figure while shown (refused
// or not: inputRefusal says), else the amount typed; none while blank or refused.
std::optional<double> amountFigureIn(const QLineEdit* edit);
// The amount validator of `input`, null when it is no amount field.
const AmountValidator* amountValidatorOf(const QWidget* input);
// The rule's validator of `input` (an amount or a quantity field), null for any other.
const ReadingValidator* readingValidatorOf(const QWidget* input);
// What an amount field holds (any other field reads as blank).
AmountReading amountIn(const QLineEdit* edit);
// What a quantity field holds (any other field reads as blank); its stored
// figure while untouched.
QuantityReading quantityIn(const QLineEdit* edit);
// What a percentage field holds (any other field reads as blank); its stored
// figure while untouched.
QuantityReading percentIn(const QLineEdit* edit);
// The amount as plain digits for a reader of numbers ("25 000" gives "25000"),
// or the text as it stands when blank or refused.
QString amountDigits(const QLineEdit* edit);
// The refusal an input's text holds at the moment; empty for a field of no rule.
QString inputRefusal(const QWidget* input);
// The same while it is typed: empty while more characters can still make it read.
QString inputTypingRefusal(const QWidget* input);

// A text field named `objectName`, with a Material icon at its leading end
// drawn in the placeholder colour (it follows the palette).
QLineEdit* iconLineEdit(const QString& objectName, char32_t icon);

// A multi-line field `minLines` high, growing to `maxLines`.
void setVisibleLines(QPlainTextEdit* edit, int minLines, int maxLines);
// `edit` holds at most `longest` UTF-16 units: a text typed or pasted past
// them is cut between whole characters (wholeCharactersWithin), so the field
// shows what will be sent, and `counter` reads "<units kept>/<longest>".
void limitLength(QPlainTextEdit* edit, qsizetype longest, QLabel* counter);

// A 40-pixel icon button showing a Material icon, its tooltip also its accessible name.
QToolButton* iconToolButton(char32_t icon, const QString& tip, const QString& objectName, QWidget* parent);

// The app bar's "Actualiser" button ("actualiser") and F5 for the same: the
// desktop's pull-to-refresh. Its icon is a glyph in the text's colour, so it
// follows a change of theme.
QToolButton* refreshButton(QWidget* page, std::function<void()> refresh);
