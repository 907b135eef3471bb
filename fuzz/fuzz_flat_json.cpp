// The flat reader of stored lists against QJsonDocument: whatever text it
// reads whole, QJsonDocument reads as the same records (same members, same
// values, numbers kept as integers or as doubles alike); any other text it
// leaves to QJsonDocument.
#include "core/json/json_flat.h"
#include "fuzz_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QVariant>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Read in place, so that a read past the text's end is a report.
    json::FlatArrayReader reader(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    QList<json::FlatObject> objects;
    json::FlatObject object;
    while (reader.next(object))
        objects.append(object);
    if (!reader.readWhole())
        return 0;

    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    fuzzCheck(error.error == QJsonParseError::NoError, "QJsonDocument refuses a text read whole");
    fuzzCheck(document.isArray(), "QJsonDocument reads no array");
    const QJsonArray array = document.array();
    fuzzCheck(array.size() == objects.size(), "another number of records");
    for (qsizetype i = 0; i < objects.size(); ++i) {
        fuzzCheck(array.at(i).isObject(), "a record QJsonDocument reads as no object");
        const QJsonObject record = array.at(i).toObject();
        fuzzCheck(record.size() == objects.at(i).size(), "another number of members");
        for (const json::FlatMember& member : objects.at(i)) {
            const QString key = QString::fromUtf8(member.key.data(), member.key.size());
            fuzzCheck(record.contains(key), "a member QJsonDocument does not have");
            const QJsonValue value = record.value(key);
            fuzzCheck(value == member.value, "another value");
            fuzzCheck(value.toVariant().metaType() == member.value.toVariant().metaType(),
                      "a number kept as another kind");
        }
    }
    return 0;
}
