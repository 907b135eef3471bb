/*
 * Derives a key from a password by PBKDF2 and compares byte strings without stopping at the first
 * difference. One HmacSha256 object, keyed with the password, serves every round of a derivation.
 */
#include "features/pos/pbkdf2.h"

#include <QCryptographicHash>

namespace {

constexpr int kBlockSize = 64;

// HMAC-SHA256 with the padded key prepared once, so each of the many
// iterations costs two hashes and no allocation of the key.
class HmacSha256 {
public:
    explicit HmacSha256(QByteArrayView key) {
        // A key over 64 bytes is replaced by its 32-byte hash, as HMAC requires, which also keeps
        // the padding count below from going negative.
        QByteArray k = key.size() > kBlockSize ? QCryptographicHash::hash(key, QCryptographicHash::Sha256)
                                               : key.toByteArray();
        k.append(QByteArray(kBlockSize - k.size(), '\0'));
        m_ipad = k;
        m_opad = k;
        for (int i = 0; i < kBlockSize; ++i) {
            m_ipad[i] = char(k[i] ^ 0x36);
            m_opad[i] = char(k[i] ^ 0x5c);
        }
    }

    QByteArray mac(QByteArrayView a, QByteArrayView b = {}) {
        // Both hash objects are reused, so each must be reset or the previous call's data would
        // enter this result.
        m_inner.reset();
        m_inner.addData(m_ipad);
        m_inner.addData(a);
        m_inner.addData(b);
        m_outer.reset();
        m_outer.addData(m_opad);
        m_outer.addData(m_inner.resultView());
        return m_outer.result();
    }

private:
    QByteArray m_ipad;
    QByteArray m_opad;
    QCryptographicHash m_inner{QCryptographicHash::Sha256};
    QCryptographicHash m_outer{QCryptographicHash::Sha256};
};

} // namespace

QByteArray pbkdf2HmacSha256(QByteArrayView password, QByteArrayView salt, int iterations, int length) {
    HmacSha256 hmac(password);
    QByteArray out;
    // Blocks count from 1 and give 32 bytes each: for a length of 48, two blocks make 64 bytes,
    // cut to 48 at the end.
    for (quint32 block = 1; out.size() < length; ++block) {
        // The block number follows the salt as four bytes, highest first, as the standard lays
        // down.
        const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        QByteArray u = hmac.mac(salt, QByteArrayView(index, 4));
        QByteArray t = u;
        // Starts at 1 because the salted call above is already the first iteration.
        for (int i = 1; i < iterations; ++i) {
            u = hmac.mac(u);
            for (int j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        out += t;
    }
    out.truncate(length);
    return out;
}

bool constantTimeEquals(QByteArrayView a, QByteArrayView b) {
    const qsizetype n = std::max(a.size(), b.size());
    // Unequal lengths count as a difference from the start; otherwise a missing byte, read as 0
    // below, would match a real zero byte.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
        const unsigned y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
        diff |= x ^ y;
    }
    return diff == 0;
}
