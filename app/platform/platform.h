#pragma once

#include <memory>

class PreferenceStore;
class CredentialStore;

// Process-wide access to the platform services. Each is created on first use
// with its real implementation; tests install their own before using the app.
namespace platform {

PreferenceStore& preferences();
void setPreferences(std::unique_ptr<PreferenceStore> store);

CredentialStore& credentials();
void setCredentials(std::unique_ptr<CredentialStore> store);

} // namespace platform
