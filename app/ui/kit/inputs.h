#pragma once

#include <QComboBox>
#include <QSpinBox>
#include <QValidator>

#include <optional>

class QAbstractSpinBox;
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

// A text field that accepts digits only, and "." too when `decimal`.
void acceptDigitsOnly(QLineEdit* edit, bool decimal = false);

// Amounts are whole FCFA and never negative. Spaces of every kind (the plain,
// no-break and narrow no-break ones the money format prints) group digits, and
// so do dots before groups of exactly three digits ("25.000", as prices are
// often written here): both are dropped. A comma, or a dot before anything
// but three digits, starts a decimal part: all zeros ("25 000,00") reads as
// the whole amount, anything else is refused, never merged into the digits.
// A mark that reads both ways, a thousands one where the text was written the
// English way, is refused with the amount to write ("Montant ambigu : écrivez
// 25 000"): a comma before exactly three digits ("25,000", "1,000,000"), and a
// dot before three digits beside spaces or a comma ("25 000.000").
struct AmountRule {
    static constexpr qint64 kMaximum = 999'999'999'999;
    qint64 maximum = kMaximum;
    bool money = true; // false: the messages speak of a number, not of FCFA
};

struct AmountReading {
    std::optional<qint64> value; // empty when the text is blank or refused
    QString refusal;             // why the text is no amount; empty when it is one, or blank
};

AmountReading readAmount(const QString& text, const AmountRule& rule = {});

// The validator of an amount field: it lets through digits, spaces, dots,
// commas and minus signs, so a decimal part or a sign stays in sight and is
// refused with a word, and turns any other character away.
class AmountValidator : public QValidator {
    Q_OBJECT
public:
    AmountValidator(const AmountRule& rule, QObject* parent);

    State validate(QString& input, int& pos) const override;
    void setRule(const AmountRule& rule) { m_rule = rule; }
    const AmountRule& rule() const { return m_rule; }
    // The characters of the last change were turned away.
    bool turnedAway() const { return m_turnedAway; }

private:
    AmountRule m_rule;
    mutable bool m_turnedAway = false;
};

// Makes `edit` an amount field. Its CaptionedField says a refusal under it as
// soon as it is typed or pasted, and fails its check while it stands.
AmountValidator* acceptAmount(QLineEdit* edit, const AmountRule& rule = {});
// The amount validator of `input`, null when it is no amount field.
const AmountValidator* amountValidatorOf(const QWidget* input);
// What an amount field holds (any other field reads as blank).
AmountReading amountIn(const QLineEdit* edit);
// The amount as plain digits for a reader of numbers ("25 000" gives "25000"),
// or the text as it stands when blank or refused.
QString amountDigits(const QLineEdit* edit);
// The refusal an input's text holds at the moment; empty for anything but an amount field.
QString inputRefusal(const QWidget* input);
// The word on characters an input just turned away (a letter in an amount), empty when none.
QString inputTurnedAway(const QWidget* input);

// A text field named `objectName`, with a Material icon at its leading end
// drawn in the placeholder colour (it follows the palette).
QLineEdit* iconLineEdit(const QString& objectName, char32_t icon);

// A multi-line field `minLines` high, growing to `maxLines`.
void setVisibleLines(QPlainTextEdit* edit, int minLines, int maxLines);

// A 40-pixel icon button showing a Material icon, its tooltip also its accessible name.
QToolButton* iconToolButton(char32_t icon, const QString& tip, const QString& objectName, QWidget* parent);
