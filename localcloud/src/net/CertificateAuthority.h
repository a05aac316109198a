// The local certificate authority of vela-localcloud. On first start it creates a CA (EC P-256, ten
// years) in the state folder; every start then issues a fresh server certificate for the given host
// names, signed by that CA. Clients trust the CA file through their CA setting, so TLS verification
// stays on. The CA key file is 0600 and never leaves the state folder.
//
// Not thread-safe; call from the start-up thread. Concurrent processes sharing one state folder are
// serialised by a lock file.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Tessel::Vela::LocalCloud {

struct X509Deleter {
    void operator()(X509* value) const { X509_free(value); }
};
struct KeyDeleter {
    void operator()(EVP_PKEY* value) const { EVP_PKEY_free(value); }
};
using X509Pointer = std::unique_ptr<X509, X509Deleter>;
using KeyPointer = std::unique_ptr<EVP_PKEY, KeyDeleter>;

struct ServerIdentity {
    X509Pointer Certificate;
    KeyPointer Key;
    std::filesystem::path CaFile;  // PEM of the CA certificate
};

class CertificateAuthority {
public:
    // Loads the CA from `stateDir` ("ca.pem", "ca-key.pem"), creating it when missing or unusable.
    explicit CertificateAuthority(std::filesystem::path stateDir);

    // Issues a server certificate whose subject alternative names are `dnsNames` (wildcards allowed)
    // plus 127.0.0.1 and localhost. Also stored as "server.pem"/"server-key.pem" in the state folder.
    ServerIdentity IssueServerCertificate(const std::vector<std::string>& dnsNames);

    const std::filesystem::path& CaFile() const { return caFile; }

private:
    void LoadOrCreate();

    std::filesystem::path stateDir;
    std::filesystem::path caFile;
    X509Pointer caCertificate;
    KeyPointer caKey;
};

}  // namespace Tessel::Vela::LocalCloud
