#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QVarLengthArray>

// Reading a JSON array of flat objects straight from its UTF-8 text, without
// building a document: a stored list of thousands of records reads several
// times faster, and in a fraction of the memory.
namespace json {

// One member of a flat object: its key as the text spells it (only an ASCII
// key can equal a field's name) and its value, a text, number, boolean or null.
struct FlatMember {
    QLatin1StringView key;
    QJsonValue value;
};
using FlatObject = QVarLengthArray<FlatMember, 12>;

// Takes only what it reads exactly as QJsonDocument would: an array of
// objects whose members hold texts, numbers, booleans or null, each key once
// and without escapes. Anything else (nested values, a text QJsonDocument may
// read otherwise, invalid JSON) stops it, for the caller to read the text
// through QJsonDocument, which decides what it means.
class FlatArrayReader {
public:
    // `utf8` must outlive the reader and the keys it gives.
    explicit FlatArrayReader(QByteArrayView utf8);

    // The next object's members, in text order; false at the end of the
    // array or where the reader stops.
    bool next(FlatObject& object);
    // After next() gave false: whether the whole text was read.
    bool readWhole() const { return m_closed && !m_stopped; }

private:
    bool stop();
    // After the array: nothing but space may follow.
    void endOfText();
    void skipSpace();
    bool take(char c);
    bool readKey(QLatin1StringView& key);
    bool readValue(QJsonValue& value);
    bool readText(QJsonValue& value);
    bool readNumber(QJsonValue& value);
    bool readWord(const char* word, qsizetype size);

    const char* m_at;
    const char* m_end;
    bool m_closed = false;
    bool m_stopped = false;
};

} // namespace json
