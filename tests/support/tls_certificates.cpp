/*
 * Builds a small set of X.509 certificates and keys in memory with OpenSSL, hands them out as PEM
 * text, and turns such a pair into a TLS server context. MakeCertificate fills raw OpenSSL objects
 * held in a Made, the CA first because two of the others are signed with its key; Take then copies
 * them to PEM and Free releases them. Certificates runs this chain once and keeps the result,
 * while ServerContext parses its pair anew on each call and leaves the context for the caller to
 * free.
 */
#include "support/tls_certificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace vtest {

namespace {

struct Made {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
};

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    // The values used here need no OpenSSL configuration database, so the context is marked as
    // having none.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension) {
        // X509_add_ext stores a copy, so the extension is still ours to free.
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
}

// A P-256 key and a certificate for commonName, signed by issuer (itself
// when null). altNames: a subjectAltName value, or null for a CA.
Made MakeCertificate(const char* commonName, const char* altNames, const Made* issuer, long serial) {
    Made made;
    made.key = EVP_EC_gen("P-256");
    made.certificate = X509_new();
    X509* c = made.certificate;
    // The version field counts from zero: 2 means X.509 v3, the version that may carry extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    // Valid from an hour ago to seven days ahead, so a slightly slow clock does not find it not
    // yet valid.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 7L * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer->certificate) : name);
    X509_set_pubkey(c, made.key);
    X509* signer = issuer ? issuer->certificate : c;
    if (altNames) {
        AddExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(c, signer, NID_subject_alt_name, altNames);
        AddExtension(c, signer, NID_ext_key_usage, "serverAuth");
    } else {
        AddExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // "hash" is computed from the subject's public key, so X509_set_pubkey must come before this.
    AddExtension(c, signer, NID_subject_key_identifier, "hash");
    // Signing comes last, because the signature covers every field and extension set above.
    X509_sign(c, issuer ? issuer->key : made.key, EVP_sha256());
    return made;
}

std::string CertificatePem(X509* c) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, c);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own buffer, so the text is copied out before BIO_free.
    std::string text(data, static_cast<size_t>(n));
    BIO_free(bio);
    return text;
}

std::string KeyPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(n));
    BIO_free(bio);
    return text;
}

PemPair Take(Made& made) {
    PemPair pair{CertificatePem(made.certificate), KeyPem(made.key)};
    return pair;
}

void Free(Made& made) {
    X509_free(made.certificate);
    EVP_PKEY_free(made.key);
}

}  // namespace

const TestCertificates& Certificates() {
    // The initialiser runs once even with several threads, and the object is never deleted, so
    // returned references stay valid until the process ends.
    static TestCertificates* made = [] {
        auto* all = new TestCertificates;
        Made ca = MakeCertificate("vordo test CA", nullptr, nullptr, 1);
        Made leaf = MakeCertificate("localhost", "DNS:localhost,IP:127.0.0.1", &ca, 2);
        Made other = MakeCertificate("other.invalid", "DNS:other.invalid", &ca, 3);
        Made stranger = MakeCertificate("localhost", "DNS:localhost,IP:127.0.0.1", nullptr, 4);
        all->ca = Take(ca);
        all->leaf = Take(leaf);
        all->otherName = Take(other);
        all->stranger = Take(stranger);
        for (Made* m : {&ca, &leaf, &other, &stranger})
            Free(*m);
        return all;
    }();
    return *made;
}

SSL_CTX* ServerContext(const PemPair& pair) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context)
        return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    BIO* certificateBio = BIO_new_mem_buf(pair.certificate.data(), static_cast<int>(pair.certificate.size()));
    BIO* keyBio = BIO_new_mem_buf(pair.key.data(), static_cast<int>(pair.key.size()));
    X509* certificate = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    // The certificate goes in first, so OpenSSL refuses a key that does not belong to it. The
    // context holds its own references, which is why both objects are freed below on success too.
    bool ok = certificate && key && SSL_CTX_use_certificate(context, certificate) == 1 &&
              SSL_CTX_use_PrivateKey(context, key) == 1;
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certificateBio);
    BIO_free(keyBio);
    if (!ok) {
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

}  // namespace vtest
