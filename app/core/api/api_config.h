#pragma once

#include <QString>
#include <QUrl>
#include <stdexcept>

// A setting of the installation cannot be used (for example a plain-http
// address on a public host).
class ConfigException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the application finds its servers. Each value comes, in this order,
// from the environment variable of the same name, from the file "tavik.ini"
// beside the program (same names as keys), or from the build default:
//   TAVIK_API_BASE_URL        the backend, e.g. https://api.example.com/api/v1
//   TAVIK_MARKETPLACE_HOST    the marketplace site (a host name or an origin URL)
//   TAVIK_IMAGE_HOST_API      the image host's API origin
//   TAVIK_IMAGE_HOST_ACCOUNT  the account name at the image host
//   TAVIK_IMAGE_HOST_PRESET   the unsigned upload preset of that account
// Server addresses must use https; plain http is accepted only for loopback
// hosts (127.0.0.0/8, localhost, ::1), which tests and the demo backend use.
class ApiConfig {
public:
    // Each read throws ConfigException when the setting is unusable.
    static QUrl baseUrl();
    static QUrl marketplaceHost();
    static QUrl imageHostApi();
    static QString imageHostAccount();
    static QString imageHostPreset();

    // Override the settings in this process (tests, demo runs). Each URL is
    // checked like a setting and throws ConfigException when unusable.
    static void setBaseUrl(const QUrl& url);
    static void setMarketplaceHost(const QUrl& url);
    static void setImageHostApi(const QUrl& url);
    static void setImageHost(const QString& account, const QString& preset);
    // Forgets the overrides and reads the environment and the file again.
    static void reload();

    // Why a server address cannot be used; empty when it can.
    static QString urlProblem(const QUrl& url);
    static bool isLoopbackHost(const QString& host);
    // "tavik.ini" beside the program, unless another file was set (tests).
    static QString settingsFilePath();
    static void setSettingsFilePath(const QString& path);
};
