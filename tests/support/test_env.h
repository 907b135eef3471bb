#pragma once

class MemoryPreferenceStore;
class MemoryCredentialStore;

// Puts the process on in-memory platform services and a private data folder,
// so a test never touches the user's real preferences or keychain.
namespace testenv {

struct Platform {
    MemoryPreferenceStore* preferences;
    MemoryCredentialStore* credentials;
};

Platform installMemoryPlatform();

} // namespace testenv
