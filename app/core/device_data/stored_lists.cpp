/*
 * Repairs stored lists whose JSON text is damaged or holds entries their kind refuses. recover()
 * walks the store's keys, matches each to a kind and hands it to recoverOne(), which recoverList()
 * calls directly for a single key. recoverOne() parses the whole text, falls back on salvage()
 * when that fails, and filters the entries through the kind's `readable`. No state is held here
 * between calls: everything goes through the preference store.
 */
#include "core/device_data/stored_lists.h"

#include "core/json/json_text.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QDateTime>
#include <QJsonDocument>
#include <optional>

namespace stored_lists {

namespace {

// The end of the value that starts at `from` (the index of the "," or "]" that
// follows it), or -1 when the text ends first.
qsizetype valueEnd(const QString& text, qsizetype from) {
    // Only a separator at depth 0 and outside a string ends the value. In `{"a":[1,2]},3]` from 0,
    // the comma at 7 is passed over at depth 2, the brace at 10 brings the depth back to 0, and 11
    // is returned.
    int depth = 0;
    bool inString = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            // The escaped character is skipped with its backslash, or the quote in `\"` would end
            // the string early and a comma after it would cut the entry in two.
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"')
            inString = true;
        else if (c == u'{' || c == u'[')
            ++depth;
        else if ((c == u'}' || c == u']') && depth > 0)
            --depth;
        else if (depth == 0 && (c == u',' || c == u']'))
            return i;
    }
    return -1;
}

// An exact key wins over a prefix wherever it stands in `kinds`; among prefixes the first listed
// wins, not the longest. The pointer leads into `kinds`, so it holds only while that list lives
// unchanged.
const Kind* kindOf(const QList<Kind>& kinds, const QString& key) {
    const Kind* found = nullptr;
    for (const Kind& kind : kinds) {
        if (!kind.prefix && kind.key == key)
            return &kind;
        if (kind.prefix && key.startsWith(kind.key) && !found)
            found = &kind;
    }
    return found;
}

QString asideKeyFor(const PreferenceStore& store, const QString& key) {
    const QString base = QString::fromLatin1(kAsidePrefix) + key + QLatin1Char('/') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = base;
    // The time in the key stops at the second, so a second copy within the same one gets "-2",
    // then "-3", rather than replacing the first.
    for (int n = 2; store.contains(aside); ++n)
        aside = base + QLatin1Char('-') + QString::number(n);
    return aside;
}

std::optional<Recovered> recoverOne(PreferenceStore& store, const QString& key, const Kind& kind) {
    const std::optional<QString> text = store.getString(key);
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    const bool wellFormed = error.error == QJsonParseError::NoError && document.isArray();
    // A text that parses but is no array, such as `{"a":1}`, goes to salvage() too, which finds no
    // "[" and yields nothing: the list then becomes `[]`.
    const QJsonArray entries = wellFormed ? document.array() : salvage(*text);
    QJsonArray readable;
    for (const QJsonValue& entry : entries)
        if (kind.readable(entry))
            readable.append(entry);
    // Both conditions are needed: a text that did not parse is rewritten even when each salvaged
    // entry is readable.
    if (wellFormed && readable.size() == entries.size())
        return std::nullopt;
    // The text as it was first: whatever happens next, it is not lost.
    const QString aside = asideKeyFor(store, key);
    store.setString(aside, *text);
    const QString repaired = QString::fromUtf8(QJsonDocument(readable).toJson(QJsonDocument::Compact));
    store.update(key, [&](const std::optional<QString>& current) {
        // Changed since it was read: that change stands.
        return current == text ? std::optional<QString>(repaired) : current;
    });
    return Recovered{key, aside, readable.size()};
}

} // namespace

QJsonArray salvage(const QString& text) {
    QJsonArray entries;
    qsizetype i = 0;
    auto skipSpaces = [&] {
        while (i < text.size() && text.at(i).isSpace())
            ++i;
    };
    skipSpaces();
    if (i >= text.size() || text.at(i) != u'[')
        return entries;
    ++i;
    for (;;) {
        skipSpaces();
        // Also reached after a trailing comma: `[1,]` gives one entry, with no empty one behind
        // it.
        if (i >= text.size() || text.at(i) == u']')
            return entries;
        const qsizetype end = valueEnd(text, i);
        // Without a separator after it, even a value that looks whole is dropped: in `[1,2` the 2
        // may be the start of 25, so only 1 is kept.
        if (end < 0)
            return entries; // cut short inside this entry
        try {
            const QJsonValue value = json_text::read(QStringView(text).sliced(i, end - i).toString());
            if (!value.isUndefined())
                entries.append(value);
        } catch (const std::exception&) {
            // Not JSON: left out; the entries after it still count.
        }
        if (text.at(end) == u']')
            return entries;
        i = end + 1;
    }
}

// Unlike recover(), this catches nothing: an exception from the store or from `readable` reaches
// the caller.
std::optional<Recovered> recoverList(const QString& key, const Kind& kind) {
    return recoverOne(platform::preferences(), key, kind);
}

QList<Recovered> recover(const QList<Kind>& kinds) {
    PreferenceStore& store = platform::preferences();
    const QString asidePrefix = QString::fromLatin1(kAsidePrefix);
    QList<Recovered> recovered;
    for (const QString& key : store.keys()) {
        // A kind with a broad enough prefix would match the copies set aside as well, and each
        // check would then make copies of copies.
        if (key.startsWith(asidePrefix))
            continue;
        const Kind* kind = kindOf(kinds, key);
        if (!kind)
            continue;
        try {
            if (auto one = recoverOne(store, key, *kind))
                recovered.append(std::move(*one));
        } catch (const std::exception&) {
            // This list stays as it is; the others are still checked.
        }
    }
    return recovered;
}

} // namespace stored_lists
