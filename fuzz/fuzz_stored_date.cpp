// The stored-date reader against QDateTime: the instant of any text is the one
// QDateTime::fromString reads (none when it reads none), or, for a local time
// the clocks meet twice, the other instant of the same local time; a second
// read, from the day kept by the first, gives the same. The first byte picks
// the zone, among zones whose clocks change at odd hours or at midnight.
#include "core/json/local_stamps.h"
#include "fuzz_check.h"

#include <QDateTime>
#include <array>
#include <ctime>

namespace {

std::optional<qint64> asQDateTimeReadsIt(const QString& stamp) {
    const QDateTime t = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    return t.isValid() ? std::optional(t.toMSecsSinceEpoch()) : std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static constexpr std::array zones{"UTC",
                                      "Africa/Abidjan",
                                      "Europe/Paris",
                                      "America/Sao_Paulo",
                                      "America/Havana",
                                      "Australia/Lord_Howe",
                                      "Pacific/Apia"};
    qputenv("TZ", zones[data[0] % zones.size()]);
    tzset();
    const QString stamp = fuzzText(data + 1, size - 1);

    const std::optional<qint64> expected = asQDateTimeReadsIt(stamp);
    LocalStamps stamps;
    const std::optional<qint64> first = stamps.instant(stamp);
    fuzzCheck(first.has_value() == expected.has_value(), "readable for one and not for the other");
    if (first && *first != *expected) {
        const QDateTime local = QDateTime::fromString(stamp, Qt::ISODateWithMs);
        const QDateTime read = QDateTime::fromMSecsSinceEpoch(*first, local.timeSpec());
        fuzzCheck(read.date() == local.date() && read.time() == local.time(), "another instant");
    }
    fuzzCheck(stamps.instant(stamp) == first, "another instant from the day kept");
    fuzzCheck(LocalStamps::readable(stamp) == first.has_value(), "the process's reader differs");
    return 0;
}
