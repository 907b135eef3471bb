/*
 * Reads a JSON array of flat objects straight from UTF-8 bytes, one object per call. The
 * constructor checks the encoding and steps past the opening bracket; next() then reads an object
 * and the comma or bracket after it, all the reading methods advancing the one cursor m_at.
 * Malformed text, and whatever is left to QJsonDocument, sets m_stopped, which nothing here
 * resets: next() gives false from then on, and Table::readStoredList reads the whole text again
 * through parseList.
 */
#include "core/json/json_flat.h"

#include <QString>
#include <charconv>
#include <cmath>

namespace json {

namespace {

// A byte-order mark (U+FEFF) at `at`: QJsonDocument drops one that opens a key
// or a text without escapes and keeps the others, so it is QJsonDocument's to read.
bool byteOrderMark(const char* at, const char* end) {
    return end - at >= 3 && QByteArrayView(at, 3) == QByteArrayView("\xEF\xBB\xBF");
}

} // namespace

FlatArrayReader::FlatArrayReader(QByteArrayView utf8) : m_at(utf8.data()), m_end(utf8.data() + utf8.size()) {
    // QJsonDocument refuses invalid UTF-8; a byte-order mark is left to it too.
    if (!utf8.isValidUtf8() || utf8.startsWith("\xEF\xBB\xBF")) {
        stop();
        return;
    }
    skipSpace();
    if (!take('[')) {
        stop();
    } else if (skipSpace(); take(']')) {
        // An empty array is closed at once, so the first next() gives false without the read
        // counting as stopped.
        m_closed = true;
        endOfText();
    }
}

void FlatArrayReader::endOfText() {
    skipSpace();
    // Only white space may follow the closing bracket. The last object is still returned by
    // next(), so a caller must also check how the read ended before keeping its list.
    if (m_at != m_end)
        m_stopped = true;
}

// Gives false so that a caller can mark the read as stopped and leave in one statement.
bool FlatArrayReader::stop() {
    m_stopped = true;
    return false;
}

void FlatArrayReader::skipSpace() {
    while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
        ++m_at;
}

// Steps over `c` only when it is the next byte; otherwise the cursor stays put, so callers can try
// one character after another.
bool FlatArrayReader::take(char c) {
    if (m_at == m_end || *m_at != c)
        return false;
    ++m_at;
    return true;
}

bool FlatArrayReader::next(FlatObject& object) {
    object.clear();
    if (m_stopped || m_closed)
        return false;
    skipSpace();
    // Also refuses a comma before the closing bracket: in [{},] the first call takes the comma,
    // and the second finds a bracket instead of a brace.
    if (!take('{'))
        return stop();
    skipSpace();
    if (!take('}')) {
        do {
            skipSpace();
            QLatin1StringView key;
            if (!readKey(key))
                return stop();
            // Which of two equal keys counts is QJsonDocument's to say.
            for (const FlatMember& member : object)
                if (member.key == key)
                    return stop();
            skipSpace();
            if (!take(':'))
                return stop();
            skipSpace();
            QJsonValue value;
            if (!readValue(value))
                return stop();
            object.append({key, std::move(value)});
            skipSpace();
        } while (take(','));
        // A comma always leads back to readKey, so {"a":1,} is refused there and does not reach
        // this brace.
        if (!take('}'))
            return stop();
    }
    skipSpace();
    if (take(']')) {
        m_closed = true;
        endOfText();
    } else if (!take(',')) {
        return stop();
    }
    return true;
}

// The key is a view of the input's own bytes, not a copy: those bytes must outlive it. That is why
// a key with an escape is refused, since its bytes are not its text.
bool FlatArrayReader::readKey(QLatin1StringView& key) {
    if (!take('"'))
        return false;
    const char* start = m_at;
    while (m_at != m_end && *m_at != '"') {
        if (*m_at == '\\' || static_cast<unsigned char>(*m_at) < 0x20 || byteOrderMark(m_at, m_end))
            return false;
        ++m_at;
    }
    if (m_at == m_end)
        return false;
    key = QLatin1StringView(start, m_at - start);
    ++m_at;
    return true;
}

bool FlatArrayReader::readValue(QJsonValue& value) {
    if (m_at == m_end)
        return false;
    switch (*m_at) {
    case '"':
        return readText(value);
    case 't':
        // Set before the word is checked; when readWord fails, next() drops the value.
        value = QJsonValue(true);
        return readWord("true", 4);
    case 'f':
        value = QJsonValue(false);
        return readWord("false", 5);
    case 'n':
        value = QJsonValue(QJsonValue::Null);
        return readWord("null", 4);
    default:
        // An opening brace or bracket ends up here too and fails for want of a digit, which is how
        // nested values are turned away.
        return readNumber(value);
    }
}

bool FlatArrayReader::readWord(const char* word, qsizetype size) {
    if (m_end - m_at < size || QByteArrayView(m_at, size) != QByteArrayView(word, size))
        return false;
    m_at += size;
    return true;
}

bool FlatArrayReader::readText(QJsonValue& value) {
    ++m_at;
    QString text;
    // Start of the bytes not yet copied to `text`. They are converted a run at a time: in a\nb,
    // "a" is added at the backslash, then the line feed, and a new run starts at b. A backslash is
    // never part of a longer UTF-8 sequence, so no character is cut.
    const char* run = m_at;
    for (;;) {
        if (m_at == m_end)
            return false;
        const auto c = static_cast<unsigned char>(*m_at);
        if (c == '"')
            break;
        if (c < 0x20 || (c == 0xEF && byteOrderMark(m_at, m_end)))
            return false;
        if (c != '\\') {
            ++m_at;
            continue;
        }
        text += QString::fromUtf8(run, m_at - run);
        if (m_end - m_at < 2)
            return false;
        const char escaped = m_at[1];
        m_at += 2;
        switch (escaped) {
        case '"':
        case '\\':
        case '/':
            text += QLatin1Char(escaped);
            break;
        case 'b':
            text += QLatin1Char('\b');
            break;
        case 'f':
            text += QLatin1Char('\f');
            break;
        case 'n':
            text += QLatin1Char('\n');
            break;
        case 'r':
            text += QLatin1Char('\r');
            break;
        case 't':
            text += QLatin1Char('\t');
            break;
        case 'u': {
            unsigned unit = 0;
            // from_chars stops at the first character that is no hexadecimal digit, so its end
            // must be checked: 00e9 gives U+00E9, while 00g9 stops after two digits and is
            // refused.
            if (m_end - m_at < 4 || std::from_chars(m_at, m_at + 4, unit, 16).ptr != m_at + 4)
                return false;
            // Surrogates, paired or not, are QJsonDocument's to read.
            if (QChar::isSurrogate(unit))
                return false;
            text += QChar(char16_t(unit));
            m_at += 4;
            break;
        }
        default:
            return false;
        }
        run = m_at;
    }
    text += QString::fromUtf8(run, m_at - run);
    ++m_at;
    value = QJsonValue(std::move(text));
    return true;
}

bool FlatArrayReader::readNumber(QJsonValue& value) {
    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, as JSON writes numbers.
    const char* start = m_at;
    // Steps over a run of digits and gives its length, 0 when there is none.
    const auto digits = [this] {
        const char* from = m_at;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        return m_at - from;
    };
    take('-');
    const char* integral = m_at;
    const qsizetype integralDigits = digits();
    // Refuses a leading zero, as in 01, but accepts 0 alone and 0.5.
    if (integralDigits == 0 || (integralDigits > 1 && *integral == '0'))
        return false;
    bool whole = true;
    if (take('.')) {
        whole = false;
        if (digits() == 0)
            return false;
    }
    if (take('e') || take('E')) {
        whole = false;
        // At most one sign: a minus is tried only when there was no plus.
        if (!take('+'))
            take('-');
        if (digits() == 0)
            return false;
    }
    // A whole number is kept as an integer, as QJsonDocument keeps it; one
    // too long to be sure it fits is left to it.
    if (whole && integralDigits <= 18) {
        // Eighteen digits stay below 10^18 and a qint64 reaches about 9.2 × 10^18, so this
        // conversion cannot overflow and its result needs no check.
        qint64 n = 0;
        std::from_chars(start, m_at, n);
        value = QJsonValue(n);
        return true;
    }
    if (whole)
        return false;
    double d = 0;
    // Starts from the sign, not the first digit. A number out of a double's range, such as 1e400,
    // gives an error here and is refused.
    const auto [end, error] = std::from_chars(start, m_at, d);
    if (error != std::errc() || end != m_at || !std::isfinite(d))
        return false;
    // From 2^53 on a double holds no fraction, and QJsonDocument may keep it as
    // an integer: left to it.
    if (std::fabs(d) >= 9007199254740992.0)
        return false;
    value = QJsonValue(d);
    return true;
}

} // namespace json
