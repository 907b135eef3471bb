#pragma once

#include <memory>

class PreferenceStore;
class CredentialStore;
class FallbackCredentialStore;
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

// The installed store (the system keychain by default) behind the fallback to
// memory that a refusing keychain leaves (FallbackCredentialStore).
CredentialStore& credentials();
FallbackCredentialStore& credentialFallback();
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
