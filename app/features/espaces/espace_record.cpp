#include "features/espaces/espace_record.h"

#include "core/json/json_fields.h"

using json::field;
using namespace Qt::StringLiterals;

namespace {

const json::Table<EspaceRecord> kEspace{
    "EspaceRecord",
    {
        field(u"id"_s, &EspaceRecord::id, json::PlainText{}).orDefault(QString()),
        field(u"nom"_s, &EspaceRecord::nom).orDefault(u"?"_s),
        field(u"canal"_s, &EspaceRecord::canal).orDefault(QString()),
    },
    json::Mode::Lenient};

} // namespace

EspaceRecord EspaceRecord::fromJson(const QJsonObject& json) {
    return kEspace.read(json);
}

QJsonObject EspaceRecord::toJson() const {
    return kEspace.write(*this);
}
