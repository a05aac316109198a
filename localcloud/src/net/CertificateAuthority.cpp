#include "net/CertificateAuthority.h"

#include "world/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace Tessel::Vela::LocalCloud {

namespace {

struct BioDeleter {
    void operator()(BIO* value) const { BIO_free(value); }
};
using BioPointer = std::unique_ptr<BIO, BioDeleter>;

[[noreturn]] void Fail(const std::string& what) {
    unsigned long code = ERR_get_error();
    char text[256] = "no OpenSSL detail";
    if (code != 0) ERR_error_string_n(code, text, sizeof text);
    throw std::runtime_error("certificate authority: " + what + " (" + text + ")");
}

// Holds an exclusive lock on a file for the lifetime of the object.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& file) {
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) throw std::runtime_error("cannot open lock file " + file.string());
        if (::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            throw std::runtime_error("cannot lock " + file.string());
        }
    }
    ~FolderLock() {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd;
};

KeyPointer GenerateKey() {
    KeyPointer key(EVP_EC_gen("P-256"));
    if (!key) Fail("cannot generate a key");
    return key;
}

std::string CertificatePem(X509* certificate) {
    BioPointer bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1) Fail("cannot encode a certificate");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

std::string KeyPem(EVP_PKEY* key) {
    BioPointer bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        Fail("cannot encode a key");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr) Fail("cannot make extension " + value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

X509Pointer NewCertificate(EVP_PKEY* publicKey, const std::string& commonName, long validDays) {
    X509Pointer certificate(X509_new());
    if (!certificate) Fail("cannot allocate a certificate");
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1) Fail("no random serial");
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validDays * 24L * 3600);
    X509_set_pubkey(certificate.get(), publicKey);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Vela localcloud"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    return certificate;
}

}  // namespace

CertificateAuthority::CertificateAuthority(std::filesystem::path stateDir)
    : stateDir(std::move(stateDir)), caFile(this->stateDir / "ca.pem") {
    std::filesystem::create_directories(this->stateDir);
    LoadOrCreate();
}

void CertificateAuthority::LoadOrCreate() {
    FolderLock lock(stateDir / ".ca.lock");
    auto keyFile = stateDir / "ca-key.pem";
    if (std::filesystem::exists(caFile) && std::filesystem::exists(keyFile)) {
        auto certificateText = ReadWholeFile(caFile);
        auto keyText = ReadWholeFile(keyFile);
        BioPointer certificateBio(BIO_new_mem_buf(certificateText.data(), static_cast<int>(certificateText.size())));
        BioPointer keyBio(BIO_new_mem_buf(keyText.data(), static_cast<int>(keyText.size())));
        caCertificate.reset(PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr));
        caKey.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
        bool usable = caCertificate && caKey && X509_check_private_key(caCertificate.get(), caKey.get()) == 1 &&
                      X509_cmp_current_time(X509_get0_notAfter(caCertificate.get())) > 0;
        ERR_clear_error();
        if (usable) return;
    }
    caKey = GenerateKey();
    caCertificate = NewCertificate(caKey.get(), "Vela localcloud CA", 3650);
    X509_set_issuer_name(caCertificate.get(), X509_get_subject_name(caCertificate.get()));
    AddExtension(caCertificate.get(), caCertificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(caCertificate.get(), caCertificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(caCertificate.get(), caCertificate.get(), NID_subject_key_identifier, "hash");
    if (X509_sign(caCertificate.get(), caKey.get(), EVP_sha256()) == 0) Fail("cannot sign the CA certificate");
    // Key first: a CA file without its key is never left behind.
    WriteFileAtomically(keyFile, KeyPem(caKey.get()), 0600);
    WriteFileAtomically(caFile, CertificatePem(caCertificate.get()), 0644);
}

ServerIdentity CertificateAuthority::IssueServerCertificate(const std::vector<std::string>& dnsNames) {
    ServerIdentity identity;
    identity.Key = GenerateKey();
    identity.Certificate = NewCertificate(identity.Key.get(), "vela-localcloud", 825);
    X509_set_issuer_name(identity.Certificate.get(), X509_get_subject_name(caCertificate.get()));
    std::string names = "IP:127.0.0.1,DNS:localhost";
    for (const auto& name : dnsNames) names += ",DNS:" + name;
    X509* certificate = identity.Certificate.get();
    AddExtension(certificate, caCertificate.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate, caCertificate.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(certificate, caCertificate.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(certificate, caCertificate.get(), NID_subject_alt_name, names);
    AddExtension(certificate, caCertificate.get(), NID_authority_key_identifier, "keyid:always");
    if (X509_sign(certificate, caKey.get(), EVP_sha256()) == 0) Fail("cannot sign the server certificate");
    {
        FolderLock lock(stateDir / ".ca.lock");
        WriteFileAtomically(stateDir / "server-key.pem", KeyPem(identity.Key.get()), 0600);
        WriteFileAtomically(stateDir / "server.pem", CertificatePem(certificate), 0644);
    }
    identity.CaFile = caFile;
    return identity;
}

}  // namespace Tessel::Vela::LocalCloud
