#include "core/offline/pending_write.h"

#include "core/api/api_client.h"
#include "core/json/json_fields.h"
#include "core/session/session_policy.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QHash>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace {

qint64 nextId() {
    static qint64 last = 0;
    const qint64 now = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000;
    last = std::max(now, last + 1);
    return last;
}

const json::Table<PendingWrite> kWrite{
    "PendingWrite",
    {
        TAVIK_FIELDS(PendingWrite, id, method, path, body),
        json::field(u"label"_s, &PendingWrite::label).orDefault(QString()),
        json::field(u"kind"_s, &PendingWrite::kind).orDefault(u"autre"_s),
        json::field(u"createdAt"_s, &PendingWrite::createdAt, json::LocalDateTime{}),
        json::field(u"compte"_s, &PendingWrite::account),
        json::field(u"vue"_s, &PendingWrite::viewed).orDefault(QString()),
        json::field(u"cle"_s, &PendingWrite::key).orDefault(QString()),
    }};

} // namespace

PendingWrite PendingWrite::create(QString method, QString path, std::optional<QJsonObject> body,
                                  QString label, QString kind) {
    return PendingWrite{QString::number(nextId()),
                        std::move(method),
                        std::move(path),
                        std::move(body),
                        std::move(label),
                        std::move(kind),
                        QDateTime::currentDateTime(),
                        std::nullopt,
                        {},
                        ApiClient::newIdempotencyKey()};
}

PendingWrite PendingWrite::create(const WriteOwner& owner, QString method, QString path,
                                  std::optional<QJsonObject> body, QString label, QString kind) {
    PendingWrite write =
        create(std::move(method), std::move(path), std::move(body), std::move(label), std::move(kind));
    write.account = owner.account;
    write.viewed = owner.viewed;
    return write;
}

WriteScope PendingWrite::scopeIn(const QString& viewedNow) const {
    if (!session::isStoreAccount(account.value_or(QString())))
        return WriteScope::OtherAccount;
    if (viewed == viewedNow)
        return WriteScope::ThisSession;
    return viewed.isEmpty() ? WriteScope::OwnSession : WriteScope::ViewOfOther;
}

QJsonObject PendingWrite::toJson() const {
    return kWrite.write(*this);
}

std::optional<PendingWrite> PendingWrite::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    // Only an earlier version's write has no key (absent, or stored empty),
    // sent under its id; a key stored null is damage, which must not turn this
    // write into another one sent under another key.
    if (value.toObject().value(QLatin1String("cle")).isNull())
        return std::nullopt;
    try {
        return kWrite.read(value.toObject());
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

namespace pending_queue {

QJsonArray parse(const std::optional<QString>& stored) {
    if (!stored)
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && doc.isArray())
        return doc.array();
    return QJsonArray{*stored};
}

QList<PendingWrite> readable(const QJsonArray& stored) {
    QList<PendingWrite> writes;
    writes.reserve(stored.size());
    for (const QJsonValue& v : stored)
        if (auto w = PendingWrite::fromJson(v))
            writes.append(std::move(*w));
    return writes;
}

std::optional<QString> serialise(const QJsonArray& array) {
    if (array.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

namespace {

const QString& queueKey() {
    static const QString key = QString::fromLatin1(kKey);
    return key;
}

const QString& settledKey() {
    static const QString key = QString::fromLatin1(kSettledKey);
    return key;
}

// The text of each array this process stored last. When the store still holds
// exactly that text, it is a well-formed array and an element can be added to
// its end without decoding the whole array again.
QString& lastStored(const QString& key) {
    static std::map<QString, QString> texts;
    return texts[key];
}

// Applies `change` to the stored array in one transaction; `change` tells
// whether it changed anything.
template <typename Change> void edit(const QString& key, Change change) {
    platform::preferences().update(key, [&](const std::optional<QString>& stored) {
        QJsonArray array = parse(stored);
        if (!change(array))
            return stored;
        const std::optional<QString> text = serialise(array);
        lastStored(key) = text.value_or(QString());
        return text;
    });
}

// Removes from the stored array, in one transaction, the elements `drop`
// accepts; `drop` sees each in its stored order. How many went.
template <typename Drop> qsizetype removeWhere(const QString& key, Drop drop) {
    qsizetype removed = 0;
    edit(key, [&](QJsonArray& array) {
        QJsonArray kept;
        for (const QJsonValue& element : std::as_const(array))
            if (!drop(element))
                kept.append(element);
        removed = array.size() - kept.size();
        if (removed > 0)
            array = kept;
        return removed > 0;
    });
    return removed;
}

void appendElement(const QString& key, const QJsonValue& element) {
    platform::preferences().update(key, [&](const std::optional<QString>& stored) {
        QString& last = lastStored(key);
        if (stored && !last.isEmpty() && *stored == last) {
            const QJsonArray one{element};
            const QString text = QString::fromUtf8(QJsonDocument(one).toJson(QJsonDocument::Compact));
            last = stored->chopped(1) + QLatin1Char(',') + text.sliced(1);
        } else {
            QJsonArray array = parse(stored);
            array.append(element);
            last = *serialise(array);
        }
        return std::optional<QString>(last);
    });
}

const QString& inFlightKey() {
    static const QString key = QString::fromLatin1(kInFlightKey);
    return key;
}

// The ids of the writes this process is sending at once: theirs to settle.
QSet<QString>& sendingHere() {
    static QSet<QString> ids;
    return ids;
}

QString idOf(const QJsonValue& element) {
    return element.toObject().value(QLatin1String("id")).toString();
}

// Which write a stored element (a queued write, a kept refusal) is: its id and
// the key every sending of it carries. Ids are times, which another device or
// a clock set back may give again; with the key, one write alone.
QString writeOf(const QString& id, const QString& key) {
    return id + QLatin1Char('\n') + (key.isEmpty() ? id : key);
}
// The key a stored element holds; empty when it holds none.
QString keyOf(const QJsonValue& element) {
    return element.toObject().value(QLatin1String("cle")).toString();
}
QString writeOf(const QJsonValue& element) {
    return writeOf(idOf(element), keyOf(element));
}
QString writeOf(const PendingWrite& write) {
    return writeOf(write.id, write.sendingKey());
}

const QString& maybeReceivedKey() {
    static const QString key = QString::fromLatin1(kMaybeReceivedKey);
    return key;
}

// The ids of a stored list of ids.
QSet<QString> idsIn(const std::optional<QString>& stored) {
    QSet<QString> ids;
    for (const QJsonValue& id : parse(stored))
        ids.insert(id.toString());
    return ids;
}

// Adds `ids` to the list stored under `key`, each once.
void addIds(const QString& key, const QSet<QString>& ids) {
    edit(key, [&ids](QJsonArray& array) {
        QSet<QString> missing = ids;
        for (const QJsonValue& id : std::as_const(array))
            missing.remove(id.toString());
        for (const QString& id : std::as_const(missing))
            array.append(id);
        return !missing.isEmpty();
    });
}

// Writes that left the queue (each its writeOf) take their mark with them.
void forgetMarks(const QSet<QString>& writes, const QString& key = maybeReceivedKey()) {
    if (writes.isEmpty() || !platform::preferences().contains(key))
        return;
    removeWhere(key, [&writes](const QJsonValue& mark) { return writes.contains(mark.toString()); });
}

// The marks held for the writes stored, queued or in flight. An earlier
// version's mark by id alone becomes the mark of each write of that id stored
// now: counted maybe received rather than lost when another of the id leaves.
// A mark whose write is stored nowhere (a program stopped between the write's
// leaving and its mark's) goes. Left as they are when a list cannot be read.
void tidyMarks() {
    PreferenceStore& store = platform::preferences();
    if (!store.contains(maybeReceivedKey()))
        return;
    QSet<QString> stored;
    QHash<QString, QStringList> byId;
    for (const QString* key : {&queueKey(), &inFlightKey()}) {
        for (const QJsonValue& element : parse(store.getString(*key))) {
            if (!element.isObject())
                return;
            stored.insert(writeOf(element));
            byId[idOf(element)].append(writeOf(element));
        }
    }
    edit(maybeReceivedKey(), [&](QJsonArray& array) {
        QJsonArray tidy;
        QSet<QString> marked;
        for (const QJsonValue& mark : std::as_const(array)) {
            const QString text = mark.toString();
            const QStringList writes =
                text.contains(QLatin1Char('\n')) ? QStringList{text} : byId.value(text);
            for (const QString& write : writes) {
                if (stored.contains(write) && !marked.contains(write)) {
                    marked.insert(write);
                    tidy.append(write);
                }
            }
        }
        if (tidy == array)
            return false;
        array = tidy;
        return true;
    });
}

// Where `array` holds `element` stored again but for its key, one of the two
// without one; -1 when it does not. Two writes so alike are one: an earlier
// version's write never has a keyed twin.
qsizetype keylessTwin(const QJsonArray& array, const QJsonValue& element) {
    QJsonObject bare = element.toObject();
    bare.remove(QLatin1String("cle"));
    const bool keyless = keyOf(element).isEmpty();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (idOf(array.at(i)) != idOf(element) || (!keyless && !keyOf(array.at(i)).isEmpty()))
            continue;
        QJsonObject other = array.at(i).toObject();
        other.remove(QLatin1String("cle"));
        if (other == bare)
            return i;
    }
    return -1;
}

// The writes left in flight by a program that stopped before their answer
// join the queue, once each. Each may have reached the backend.
void adoptLeftInFlight() {
    PreferenceStore& store = platform::preferences();
    if (!store.contains(inFlightKey()))
        return;
    QJsonArray left;
    QSet<QString> writes;
    for (const QJsonValue& element : parse(store.getString(inFlightKey()))) {
        if (!sendingHere().contains(writeOf(element))) {
            left.append(element);
            writes.insert(writeOf(element));
        }
    }
    if (left.isEmpty())
        return;
    // Marked and queued before the in-flight record goes, so that a program
    // stopped between the steps still holds it; a second adoption finds it
    // queued and only clears the record.
    addIds(maybeReceivedKey(), writes);
    edit(queueKey(), [&left](QJsonArray& array) {
        // Known by id and key: another write of the same id queued does not hide it.
        QSet<QString> queued;
        for (const QJsonValue& element : std::as_const(array))
            queued.insert(writeOf(element));
        bool changed = false;
        for (const QJsonValue& element : std::as_const(left)) {
            if (queued.contains(writeOf(element)))
                continue;
            // The same write with its key lost in one copy (damage): the key
            // it may have been sent under is the one kept, and it goes once.
            const qsizetype twin = keylessTwin(array, element);
            if (twin >= 0) {
                if (!keyOf(element).isEmpty()) {
                    array.replace(twin, element);
                    changed = true;
                }
                continue;
            }
            array.append(element);
            changed = true;
        }
        return changed;
    });
    removeWhere(inFlightKey(), [&writes](const QJsonValue& element) {
        return writes.contains(writeOf(element)) && !sendingHere().contains(writeOf(element));
    });
}

} // namespace

QList<PendingWrite> load() {
    tidyMarks();
    settle();
    adoptLeftInFlight();
    return readable(parse(platform::preferences().getString(queueKey())));
}

int heldCount() {
    return static_cast<int>(load().size());
}

void holdInFlight(const PendingWrite& write) {
    sendingHere().insert(writeOf(write));
    platform::preferences().updateDurably(inFlightKey(), [&write](const std::optional<QString>& stored) {
        QJsonArray array = parse(stored);
        array.append(write.toJson());
        return serialise(array);
    });
}

void releaseInFlight(const PendingWrite& write) {
    const QString which = writeOf(write);
    sendingHere().remove(which);
    // Set aside with its account's values if a sign-out came meanwhile.
    edit(session::keyOfAccount(write.account.value_or(QString()), inFlightKey()),
         [&which](QJsonArray& array) {
             for (qsizetype i = array.size() - 1; i >= 0; --i) {
                 if (writeOf(array.at(i)) == which) {
                     array.removeAt(i);
                     return true;
                 }
             }
             return false;
         });
}

void append(const PendingWrite& write) {
    appendElement(session::keyOfAccount(write.account.value_or(QString()), queueKey()), write.toJson());
}

QList<PendingWrite> ownedBy(const QList<PendingWrite>& writes, const QString& viewed) {
    return inScope(writes, viewed, WriteScope::ThisSession);
}

QList<PendingWrite> inScope(const QList<PendingWrite>& writes, const QString& viewed, WriteScope scope) {
    QList<PendingWrite> found;
    for (const PendingWrite& write : writes)
        if (write.scopeIn(viewed) == scope)
            found.append(write);
    return found;
}

namespace {

const QString& untoldRefusalsKey() {
    static const QString key = QString::fromLatin1(kUntoldRefusalsKey);
    return key;
}

bool isRefusal(const QJsonValue& value) {
    const QJsonObject refusal = value.toObject();
    const auto textOrNone = [&refusal](const char* field) {
        const QJsonValue v = refusal.value(QLatin1String(field));
        return v.isString() || v.isUndefined();
    };
    return refusal.value(QLatin1String("id")).isString() && refusal.value(QLatin1String("vue")).isString() &&
           refusal.value(QLatin1String("message")).isString() && textOrNone("cle") && textOrNone("libelle");
}

// A write's id and the view it was made in.
QString idInView(const QJsonValue& element) {
    return idOf(element) + QLatin1Char('\n') + element.toObject().value(QLatin1String("vue")).toString();
}

// The writes whose refusal waits to be told: by id and key. A refusal kept
// without its key (damaged, or edited by hand) is known by id, view and label,
// so that another write a clock set back gave the same id stays; by id and
// view alone when it has no label either.
struct RefusedWrites {
    QSet<QString> writes;
    QSet<QString> idsInViews;
    bool isEmpty() const { return writes.isEmpty() && idsInViews.isEmpty(); }
    bool contains(const QJsonValue& element) const {
        if (writes.contains(writeOf(element)))
            return true;
        if (idsInViews.isEmpty())
            return false;
        const QString where = idInView(element);
        return idsInViews.contains(where) ||
               idsInViews.contains(where + QLatin1Char('\n') +
                                   element.toObject().value(QLatin1String("label")).toString());
    }
};
// Which write a kept refusal is of: its id and key; kept without its key, its
// id, view and label (its id and view alone when it has no label either).
QString refusedWriteOf(const QJsonValue& refusal) {
    if (!keyOf(refusal).isEmpty())
        return writeOf(refusal);
    if (const QJsonValue label = refusal.toObject().value(QLatin1String("libelle")); label.isString())
        return idInView(refusal) + QLatin1Char('\n') + label.toString();
    return idInView(refusal);
}

RefusedWrites refusedWrites() {
    RefusedWrites refused;
    if (!platform::preferences().contains(untoldRefusalsKey()))
        return refused;
    for (const QJsonValue& refusal : parse(platform::preferences().getString(untoldRefusalsKey()))) {
        if (!isRefusal(refusal))
            continue;
        (keyOf(refusal).isEmpty() ? refused.idsInViews : refused.writes).insert(refusedWriteOf(refusal));
    }
    return refused;
}

const QString& refusedViewsKey() {
    static const QString key = QString::fromLatin1(kRefusedViewsKey);
    return key;
}

QJsonObject refusedViews() {
    const std::optional<QString> stored = platform::preferences().getString(refusedViewsKey());
    return stored ? QJsonDocument::fromJson(stored->toUtf8()).object() : QJsonObject();
}

// Applies `change` to the refusals, keeping only the views some write still waits for.
template <typename Change> void editRefusals(Change change) {
    QSet<QString> waiting;
    for (const PendingWrite& write : load())
        waiting.insert(write.viewed);
    platform::preferences().update(refusedViewsKey(), [&](const std::optional<QString>& stored) {
        QJsonObject views = stored ? QJsonDocument::fromJson(stored->toUtf8()).object() : QJsonObject();
        change(views);
        for (const QString& viewed : views.keys())
            if (!waiting.contains(viewed))
                views.remove(viewed);
        if (views.isEmpty())
            return std::optional<QString>();
        return std::optional<QString>(QString::fromUtf8(QJsonDocument(views).toJson(QJsonDocument::Compact)));
    });
}

} // namespace

void viewRefused(const QString& viewed, const QString& reason) {
    editRefusals([&](QJsonObject& views) { views.insert(viewed, reason); });
}

void viewStarted(const QString& viewed) {
    if (platform::preferences().contains(refusedViewsKey()))
        editRefusals([&](QJsonObject& views) { views.remove(viewed); });
}

std::optional<QString> refusalOfView(const QString& viewed) {
    const QJsonValue reason = refusedViews().value(viewed);
    return reason.isString() ? std::optional(reason.toString()) : std::nullopt;
}

int dropWaitingForView(const QList<PendingWrite>& writes, const QString& viewed) {
    // The store is the administrator's: a view changes nothing of it.
    if (!viewed.isEmpty())
        return 0;
    QSet<QString> asked;
    for (const PendingWrite& write : writes)
        asked.insert(writeOf(write));
    QSet<QString> droppable;
    for (const PendingWrite& write : inScope(load(), viewed, WriteScope::ViewOfOther))
        if (asked.contains(writeOf(write)))
            droppable.insert(writeOf(write));
    QSet<QString> droppedWrites;
    const auto dropped = int(removeWhere(queueKey(), [&](const QJsonValue& element) {
        if (!droppable.contains(writeOf(element)))
            return false;
        droppedWrites.insert(writeOf(element));
        return true;
    }));
    forgetMarks(droppedWrites);
    // A refusal no write waits for any more goes with them.
    if (dropped > 0 && platform::preferences().contains(refusedViewsKey()))
        editRefusals([](QJsonObject&) {});
    return dropped;
}

void markSettled(const PendingWrite& write) {
    // Set aside with its queue when a sign-out came during the replay: the
    // account's next load settles it, never sent again. Known by id and key:
    // another write of the same id stays.
    appendElement(session::keyOfAccount(write.account.value_or(QString()), settledKey()), writeOf(write));
}

void settle() {
    const auto settled = platform::preferences().getString(settledKey());
    // A refusal recorded is its write dealt with, even when the program stopped
    // before marking it so: never sent again, its refusal told once.
    const RefusedWrites refused = refusedWrites();
    if (!settled && refused.isEmpty())
        return;
    // Earlier versions recorded a write dealt with by its id alone.
    const QSet<QString> dealtWith = idsIn(settled);
    QSet<QString> removed;
    removeWhere(queueKey(), [&](const QJsonValue& element) {
        if (!dealtWith.contains(writeOf(element)) && !dealtWith.contains(idOf(element)) &&
            !refused.contains(element))
            return false;
        removed.insert(writeOf(element));
        return true;
    });
    forgetMarks(removed);
    // Gone from the queue: the record of them can go too.
    if (settled)
        platform::preferences().remove(settledKey());
}

void markMaybeReceived(const PendingWrite& write) {
    addIds(session::keyOfAccount(write.account.value_or(QString()), maybeReceivedKey()), {writeOf(write)});
}

void unmarkMaybeReceived(const PendingWrite& write) {
    forgetMarks({writeOf(write)},
                session::keyOfAccount(write.account.value_or(QString()), maybeReceivedKey()));
}

bool MaybeReceived::contains(const PendingWrite& write) const {
    return marks.contains(writeOf(write)) || marks.contains(write.id);
}

bool MaybeReceived::contains(const QString& id) const {
    const QString prefix = id + QLatin1Char('\n');
    return marks.contains(id) || std::any_of(marks.cbegin(), marks.cend(),
                                             [&prefix](const QString& m) { return m.startsWith(prefix); });
}

MaybeReceived maybeReceived() {
    return {idsIn(platform::preferences().getString(maybeReceivedKey()))};
}

void recordRefusal(const PendingWrite& write, const QString& words) {
    // Appended as it comes, cheap whatever the list holds; a write refused
    // twice is told once (tellRefusals).
    appendElement(session::keyOfAccount(write.account.value_or(QString()), untoldRefusalsKey()),
                  QJsonObject{{QStringLiteral("id"), write.id},
                              {QStringLiteral("cle"), write.sendingKey()},
                              {QStringLiteral("vue"), write.viewed},
                              {QStringLiteral("libelle"), write.label},
                              {QStringLiteral("message"), words}});
}

void tellRefusals(const QString& viewed, const std::function<bool(const Refusals&)>& tell) {
    tellSomeRefusals(viewed,
                     [&tell](const Refusals& refused) { return tell(refused) ? refused.count() : 0; });
}

void tellSomeRefusals(const QString& viewed, const std::function<qsizetype(const Refusals&)>& tell) {
    if (!platform::preferences().contains(untoldRefusalsKey()))
        return;
    // Their writes leave the queue first: once told, nothing may send them again.
    settle();
    const auto toldHere = [&viewed](const QJsonValue& refusal) {
        return isRefusal(refusal) &&
               (viewed.isEmpty() || refusal.toObject().value(QLatin1String("vue")).toString() == viewed);
    };
    // One per write, its latest refusal, in the order they came.
    QList<QString> order;
    QHash<QString, Refusal> latest;
    for (const QJsonValue& refusal : parse(platform::preferences().getString(untoldRefusalsKey()))) {
        if (!toldHere(refusal))
            continue;
        const QString write = refusedWriteOf(refusal);
        const QJsonObject object = refusal.toObject();
        if (!latest.contains(write))
            order.append(write);
        latest.insert(write, {object.value(QLatin1String("libelle")).toString(),
                              object.value(QLatin1String("message")).toString()});
    }
    Refusals told;
    for (const QString& write : std::as_const(order))
        told.refusals.append(latest.value(write));
    if (told.refusals.isEmpty())
        return;
    const qsizetype shown = std::clamp<qsizetype>(tell(told), 0, order.size());
    if (shown == 0)
        return;
    const QSet<QString> gone(order.cbegin(), order.cbegin() + shown);
    // Unreadable entries stay for the check at start to set aside.
    removeWhere(untoldRefusalsKey(), [&](const QJsonValue& refusal) {
        return toldHere(refusal) && gone.contains(refusedWriteOf(refusal));
    });
}

QList<stored_lists::Kind> storedLists() {
    return {
        {queueKey(), false, [](const QJsonValue& v) { return PendingWrite::fromJson(v).has_value(); }},
        {settledKey(), false, [](const QJsonValue& v) { return v.isString(); }},
        {maybeReceivedKey(), false, [](const QJsonValue& v) { return v.isString(); }},
        {untoldRefusalsKey(), false, isRefusal},
        {inFlightKey(), false, [](const QJsonValue& v) { return PendingWrite::fromJson(v).has_value(); }}};
}

} // namespace pending_queue
