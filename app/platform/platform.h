#pragma once

#include <memory>

class PreferenceStore;
class CredentialStore;
class Connectivity;
class UrlLauncher;
class Clipboard;
class ShareService;
class PrintService;

// Process-wide access to the platform services. Each is created on first use
// with its real implementation; tests install their own before using the app.
namespace platform {

PreferenceStore& preferences();
void setPreferences(std::unique_ptr<PreferenceStore> store);

CredentialStore& credentials();
void setCredentials(std::unique_ptr<CredentialStore> store);

Connectivity& connectivity();
void setConnectivity(std::unique_ptr<Connectivity> connectivity);

UrlLauncher& urlLauncher();
void setUrlLauncher(std::unique_ptr<UrlLauncher> launcher);

Clipboard& clipboard();
void setClipboard(std::unique_ptr<Clipboard> clipboard);

ShareService& share();
void setShare(std::unique_ptr<ShareService> share);

PrintService& printer();
void setPrinter(std::unique_ptr<PrintService> printer);

} // namespace platform
