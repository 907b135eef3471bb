#pragma once

#include "support/posted_events.h"

#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

#include <array>

// The rows every typed field of a form is tried with, one `_data` table per
// form: each row pastes its text into one field over an earlier value, then
// submits, and says what reached the backend or the store: the value read, or
// refused under the field with nothing saved. Past the kinds whose outcome a
// field's table gives, every field is tried with texts no figure holds, which
// are refused whatever empty means there.
//
//   void saves_data() { sweep::columns(); sweep::rows(u"capacite"_s, {refused, refused, ...}); }
//   void saves() { QFETCH(QString, field); QFETCH(QString, text); QFETCH(QJsonValue, expected); ... }
namespace sweep {

using namespace Qt::StringLiterals;

struct Kind {
    const char* name;
    QString text;
};

inline const std::array<Kind, 9>& kinds() {
    static const std::array<Kind, 9> all{{
        {"empty", QString()},
        {"blanks", u"   "_s},
        {"letters", u"abc"_s},
        {"unit word", u"12 places"_s},
        {"negative", u"-5"_s},
        {"zero", u"0"_s},
        {"huge", u"99999999999999999"_s},
        {"grouped", u"1 000"_s},
        {"pasted with blanks", u"  12 \n"_s},
    }};
    return all;
}

// Figures broken by what no figure holds: a blank other than a space inside,
// a mark of another script, a sign, a mark with no digit after it, a number
// written the way a program writes it, digits of another script, a figure no
// field holds, an invisible mark, and a paste whose every character the
// field's rule refuses.
inline const std::array<Kind, 15>& refusedKinds() {
    static const std::array<Kind, 15> all{{
        {"line break inside", u"150\n200"_s},
        {"tab inside", u"150\t200"_s},
        {"line separator inside", u"150\u2028200"_s},
        {"arabic decimal", u"15\u066B5"_s},
        {"leading plus", u"+12"_s},
        {"trailing comma", u"12,"_s},
        {"trailing dot", u"12."_s},
        {"exponent", u"1e3"_s},
        {"hexadecimal", u"0x10"_s},
        {"digits then letters", u"12abc"_s},
        {"arabic-indic digits", u"\u0661\u0662\u0663"_s},
        {"forty digits", QString(40, u'7')},
        {"zero-width space inside", u"1\u200B500"_s},
        {"right-to-left override", u"\u202E1500"_s},
        {"refused paste over an earlier value", u"douze"_s},
    }};
    return all;
}

// What a row gives. A refusal is an undefined value; a field left out of what
// is saved, a null one.
inline const QJsonValue refused{QJsonValue::Undefined};
inline const QJsonValue absent{QJsonValue::Null};

using Outcomes = std::array<QJsonValue, 9>;

inline void columns() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonValue>("expected");
}

// One row per kind for `field`, named "<field>/<kind>", and one per refused kind.
inline void rows(const QString& field, const Outcomes& outcomes) {
    for (std::size_t i = 0; i < kinds().size(); ++i)
        QTest::addRow("%s/%s", qPrintable(field), kinds()[i].name) << field << kinds()[i].text << outcomes[i];
    for (const Kind& kind : refusedKinds())
        QTest::addRow("%s/%s", qPrintable(field), kind.name) << field << kind.text << refused;
}

// The whole number rows of a count that must be at least 1, with `most` over its bound.
inline Outcomes countFromOne() {
    return {refused, refused, refused, refused, refused, refused, refused, QJsonValue(1000), QJsonValue(12)};
}

enum class Need { required, optional };

// The rows a phone field is tried with; one that needs a number refuses empty
// and blanks (under the field or by the button staying off), an optional one
// keeps none (`absent`). A number written with spaces, no-break spaces or a
// leading "+" reads as it is sent, its spaces dropped and its "+" kept; any
// other character (a letter, a sign, a decimal mark, an invisible mark), a
// "+" anywhere else, digits of another script and more than 15 digits are
// refused under the field.
inline void phoneRows(const QString& field, Need need = Need::required) {
    struct Row {
        const char* name;
        QString text;
        QJsonValue expected;
    };
    const QJsonValue blank = need == Need::required ? refused : absent;
    const std::array<Row, 31> all{{
        {"empty", QString(), blank},
        {"blanks", u"   "_s, blank},
        {"spaced", u"07 07 07 07 07"_s, u"0707070707"_s},
        {"international", u"+225 07 07 07 07 07"_s, u"+2250707070707"_s},
        {"no-break spaces", u"07\u00A007\u202F07\u200907 07"_s, u"0707070707"_s},
        {"pasted with blanks", u"  0707070707 \n"_s, u"0707070707"_s},
        {"fifteen digits", u"+123 456 789 012 345"_s, u"+123456789012345"_s},
        {"letters", u"07 07-a9"_s, refused},
        {"unit word", u"0707070707 (bureau)"_s, refused},
        {"dashes", u"07-07-07-07-07"_s, refused},
        {"dashes alone", u" - - "_s, refused},
        {"dots", u"07.07.07.07.07"_s, refused},
        {"brackets", u"(07) 07 07 07 07"_s, refused},
        {"plus inside", u"07 07+07 07 07"_s, refused},
        {"two plus", u"++225 0707070707"_s, refused},
        {"plus alone", u"+"_s, refused},
        {"line break inside", u"0707\n070707"_s, refused},
        {"tab inside", u"0707\t070707"_s, refused},
        {"arabic-indic digits", u"\u0660\u0667\u0660\u0667\u0660\u0667\u0660\u0667"_s, refused},
        {"fullwidth digits", u"\uFF10\uFF17\uFF10\uFF17\uFF10\uFF17\uFF10\uFF17"_s, refused},
        {"sixteen digits", u"1234 5678 9012 3456"_s, refused},
        {"forty digits", QString(40, u'7'), refused},
        {"digits then letters", u"12abc"_s, refused},
        {"exponent", u"1e3"_s, refused},
        {"hexadecimal", u"0x10"_s, refused},
        {"negative", u"-5"_s, refused},
        {"decimal comma", u"12,5"_s, refused},
        {"arabic-indic 123", u"\u0661\u0662\u0663"_s, refused},
        {"zero-width space inside", u"07 07\u200B07 07 07"_s, refused},
        {"right-to-left override", u"\u202E07 07 07 07 07"_s, refused},
        {"refused paste over an earlier value", u"sept"_s, refused},
    }};
    for (const Row& row : all)
        QTest::addRow("%s/%s", qPrintable(field), row.name) << field << row.text << row.expected;
}

// Replaces the field's text as a paste would, through its validator, over
// an earlier value the field reads: what the field refuses never leaves that
// value to be saved.
inline void enter(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    edit->insert(u"7"_s);
    edit->selectAll();
    edit->insert(text);
}

// The message under `field` (its CaptionedField's line), empty when none shows.
inline QString messageUnder(const QWidget* form, const QString& field) {
    const auto* line = form->findChild<QLabel*>(field + u"Erreur"_s);
    return line && !line->isHidden() ? line->text() : QString();
}

} // namespace sweep
