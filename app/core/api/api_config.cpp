/*
 * Resolves each installation setting at the moment it is read, keeping only the in-process
 * overrides in memory, so a changed environment or file shows at the next read. Readers go through
 * setting(), which stops at the first source holding a value; addresses then pass through
 * checked(), whatever source they came from. The address setters run the same check before they
 * store anything in the shared override map.
 */
#include "core/api/api_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <map>
#include <optional>

// Build defaults; a build may define its own with -D.
#ifndef TAVIK_DEFAULT_API_BASE_URL
#define TAVIK_DEFAULT_API_BASE_URL "https://api.tavik.ci/api/v1"
#endif
#ifndef TAVIK_DEFAULT_MARKETPLACE_HOST
#define TAVIK_DEFAULT_MARKETPLACE_HOST "https://tavikplace.com"
#endif
#ifndef TAVIK_DEFAULT_IMAGE_HOST_API
#define TAVIK_DEFAULT_IMAGE_HOST_API "https://api.cloudinary.com"
#endif
#ifndef TAVIK_DEFAULT_IMAGE_HOST_ACCOUNT
#define TAVIK_DEFAULT_IMAGE_HOST_ACCOUNT ""
#endif
#ifndef TAVIK_DEFAULT_IMAGE_HOST_PRESET
#define TAVIK_DEFAULT_IMAGE_HOST_PRESET ""
#endif

namespace {

const char* const kBaseUrl = "TAVIK_API_BASE_URL";
const char* const kMarketplace = "TAVIK_MARKETPLACE_HOST";
const char* const kImageApi = "TAVIK_IMAGE_HOST_API";
const char* const kImageAccount = "TAVIK_IMAGE_HOST_ACCOUNT";
const char* const kImagePreset = "TAVIK_IMAGE_HOST_PRESET";

std::map<QString, QString>& overrides() {
    static std::map<QString, QString> values;
    return values;
}

QString setting(const char* name, const char* fallback) {
    const QString key = QString::fromLatin1(name);
    // An override wins even when it is empty, whereas a blank environment variable or file entry
    // counts as unset and lets the next source answer.
    if (auto it = overrides().find(key); it != overrides().end())
        return it->second;
    const QString env = qEnvironmentVariable(name).trimmed();
    if (!env.isEmpty())
        return env;
    const QString file = ApiConfig::settingsFilePath();
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        const QString fromFile = QSettings(file, QSettings::IniFormat).value(key).toString().trimmed();
        if (!fromFile.isEmpty())
            return fromFile;
    }
    return QString::fromUtf8(fallback);
}

// A bare host name means its https origin.
QUrl toUrl(const QString& text) {
    return QUrl(text.contains(QLatin1String("://")) ? text : QStringLiteral("https://") + text);
}

QUrl checked(const char* name, const QUrl& url) {
    const QString problem = ApiConfig::urlProblem(url);
    if (!problem.isEmpty())
        throw ConfigException(QStringLiteral("%1 : %2").arg(QLatin1String(name), problem).toStdString());
    QUrl clean = url;
    QString path = clean.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    clean.setPath(path);
    return clean;
}

QUrl urlSetting(const char* name, const char* fallback) {
    return checked(name, toUrl(setting(name, fallback)));
}

void setUrl(const char* name, const QUrl& url) {
    // The right side is evaluated first, so a refused address throws before operator[] can insert
    // an empty override, and the earlier value stays.
    overrides()[QString::fromLatin1(name)] = checked(name, url).toString();
}

} // namespace

QUrl ApiConfig::baseUrl() {
    return urlSetting(kBaseUrl, TAVIK_DEFAULT_API_BASE_URL);
}

QUrl ApiConfig::marketplaceHost() {
    return urlSetting(kMarketplace, TAVIK_DEFAULT_MARKETPLACE_HOST);
}

QUrl ApiConfig::imageHostApi() {
    return urlSetting(kImageApi, TAVIK_DEFAULT_IMAGE_HOST_API);
}

QString ApiConfig::imageHostAccount() {
    return setting(kImageAccount, TAVIK_DEFAULT_IMAGE_HOST_ACCOUNT);
}

QString ApiConfig::imageHostPreset() {
    return setting(kImagePreset, TAVIK_DEFAULT_IMAGE_HOST_PRESET);
}

void ApiConfig::setBaseUrl(const QUrl& url) {
    setUrl(kBaseUrl, url);
}

void ApiConfig::setMarketplaceHost(const QUrl& url) {
    setUrl(kMarketplace, url);
}

void ApiConfig::setImageHostApi(const QUrl& url) {
    setUrl(kImageApi, url);
}

// Both values are stored as given, unchecked and untrimmed; an empty one hides the other sources
// until reload().
void ApiConfig::setImageHost(const QString& account, const QString& preset) {
    overrides()[QString::fromLatin1(kImageAccount)] = account;
    overrides()[QString::fromLatin1(kImagePreset)] = preset;
}

// The file chosen with setSettingsFilePath() stays in force, as it is kept apart from the map.
void ApiConfig::reload() {
    overrides().clear();
}

QString ApiConfig::urlProblem(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("adresse invalide « %1 »").arg(url.toString());
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {};
    if (scheme == QLatin1String("http") && isLoopbackHost(url.host()))
        return {};
    return QStringLiteral("« %1 » doit commencer par https:// (http n'est admis que pour 127.0.0.1, "
                          "localhost et ::1)")
        .arg(url.toString());
}

bool ApiConfig::isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // setAddress() only parses a literal address and looks up no name, so a host name other than
    // localhost is refused even if it resolves to 127.0.0.1.
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

static QString& settingsFileOverride() {
    static QString path;
    return path;
}

QString ApiConfig::settingsFilePath() {
    if (!settingsFileOverride().isEmpty())
        return settingsFileOverride();
    // applicationDirPath() needs the application object; before it exists the path is empty and
    // setting() skips the file.
    if (!QCoreApplication::instance())
        return {};
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tavik.ini"));
}

// An empty path brings back the default file.
void ApiConfig::setSettingsFilePath(const QString& path) {
    settingsFileOverride() = path;
}
