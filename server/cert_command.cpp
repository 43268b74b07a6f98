/*
 * Makes a P-256 key and a certificate signed with that same key, and writes both as PEM files.
 * RunCertCommand drives it: ParseCert turns the arguments into a checked CertRequest, MakeKey and
 * MakeCert build everything in memory, and only then are files touched. The key is written before
 * the certificate, because WriteKey is the step that refuses to replace an existing file, and a
 * refusal must leave nothing written. Helpers report failure through their return value, the
 * parsing and writing ones with a message too, and RunCertCommand turns that into stderr text and
 * an exit status.
 */
#include "cert_command.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tls_context.h"

namespace vordad {

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
// Wrong arguments get their own status, so a script can tell them from a failure to make or write
// the files.
constexpr int kExitUsage = 2;

const char kCertUsage[] =
    "Usage: vordad cert --cert FILE --key FILE [--host NAME]... [--days N] [--force]\n"
    "Writes a self-signed certificate (PEM) for vordad --tls-cert, and its private\n"
    "key (PEM, ECDSA P-256, mode 0600) for --tls-key.\n"
    "\n"
    "  --host NAME   a host name or IP address the certificate is for, once for\n"
    "                each (default: localhost and 127.0.0.1)\n"
    "  --days N      days the certificate is valid from now (default 365)\n"
    "  --force       replace an existing key file (otherwise it is kept and\n"
    "                nothing is written)\n"
    "\n"
    "Clients that verify the server (Encrypt=Verify) trust it with TLSCAFile=FILE,\n"
    "FILE being the certificate.\n";

// Once ParseCert has returned true, cert and key are non-empty and differ, hosts has at least one
// checked entry, and days is between 1 and 36500. MakeCert relies on this without checking again.
struct CertRequest {
    std::string cert;
    std::string key;
    std::vector<std::string> hosts;
    long days = 365;
    bool force = false;
};

// Makes an OpenSSL free function part of the deleter's type, so the unique_ptr stores no function
// pointer and every early return releases the object.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Freer<X509, X509_free>>;

// Only whether the text parses matters; the bytes are discarded. The buffer has 16 because an IPv6
// address needs that many.
bool IsAddress(const std::string& host) {
    unsigned char bytes[16];
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 || inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

// Letters, digits, '-', '.' and a leading "*." for a wildcard: nothing
// that could change the meaning of the name list it goes into.
bool IsHostName(const std::string& host) {
    size_t start = host.compare(0, 2, "*.") == 0 ? 2 : 0;
    // Refuses an empty name and also a bare "*.", whose size of 2 equals start.
    if (host.size() <= start || host.size() > 253)
        return false;
    for (size_t i = start; i < host.size(); ++i) {
        // isalnum is undefined for negative values, which a plain char can hold for bytes above
        // 127, hence the cast.
        char c = host[i];
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'))
            return false;
    }
    return true;
}

// Repeating --host adds a name, while repeating another option with a value keeps the last one. On
// false, message says why and request may be partly filled.
bool ParseCert(int argc, char** argv, CertRequest& request, std::string& message) {
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--force") {
            request.force = true;
            continue;
        }
        if (arg != "--cert" && arg != "--key" && arg != "--host" && arg != "--days") {
            message = "unknown option: " + arg;
            return false;
        }
        if (i + 1 >= argc) {
            message = "option " + arg + " needs a value";
            return false;
        }
        std::string value = argv[++i];
        if (arg == "--cert") {
            request.cert = value;
        } else if (arg == "--key") {
            request.key = value;
        } else if (arg == "--host") {
            if (!IsAddress(value) && !IsHostName(value)) {
                message = "not a host name or IP address: " + value;
                return false;
            }
            request.hosts.push_back(value);
        } else {
            char* end = nullptr;
            errno = 0;
            request.days = strtol(value.c_str(), &end, 10);
            // Each test catches a different case: errno a number too large for long, empty() a
            // text for which *end is also the terminator, and *end trailing characters as in
            // "30x". errno is cleared above because strtol leaves it alone on success.
            if (errno || value.empty() || *end || request.days < 1 || request.days > 36500) {
                message = "invalid days: " + value;
                return false;
            }
        }
    }
    if (request.cert.empty() || request.key.empty()) {
        message = "--cert and --key are both needed";
        return false;
    }
    // The certificate is written second and would overwrite the key.
    if (request.cert == request.key) {
        message = "--cert and --key must be different files";
        return false;
    }
    // Filled in only after parsing, so a single --host replaces both defaults instead of adding to
    // them.
    if (request.hosts.empty())
        request.hosts = {"localhost", "127.0.0.1"};
    return true;
}

Key MakeKey() { return Key(EVP_EC_gen("P-256")); }

// The value is in OpenSSL's configuration syntax, such as "critical,CA:FALSE". The certificate is
// passed as both issuer and subject because it signs itself.
bool AddExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext)
        return false;
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added.
    bool added = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return added;
}

std::string AltNames(const std::vector<std::string>& hosts) {
    std::string names;
    for (const std::string& h : hosts)
        names += (names.empty() ? "" : ",") + std::string(IsAddress(h) ? "IP:" : "DNS:") + h;
    return names;
}

Cert MakeCert(EVP_PKEY* key, const CertRequest& request) {
    Cert cert(X509_new());
    if (!cert)
        return nullptr;
    X509* x = cert.get();
    // A random serial, so that certificates made again never repeat one.
    BIGNUM* serial = BN_new();
    // At most 127 random bits keep the serial positive and within 16 bytes.
    bool ok = serial && BN_rand(serial, 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
              BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(x)) != nullptr;
    BN_free(serial);
    // X.509 limits a common name to 64 characters and OpenSSL refuses more. The full name still
    // goes into the alternative names.
    std::string commonName = request.hosts.front().substr(0, 64);
    X509_NAME* name = X509_get_subject_name(x);
    // The chain stops at the first failure, and its order matters. Version value 2 means X.509 v3,
    // which extensions need; the public key must be set before the "hash" key identifier is
    // computed from it; the issuer is copied from the subject once both name entries are in; and
    // the signature comes last because it covers all the rest.
    ok = ok && X509_set_version(x, 2) == 1 && X509_gmtime_adj(X509_getm_notBefore(x), 0) &&
         X509_gmtime_adj(X509_getm_notAfter(x), request.days * 24L * 3600L) && X509_set_pubkey(x, key) == 1 &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                    reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1 &&
         X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("vordad"), -1, -1,
                                    0) == 1 &&
         X509_set_issuer_name(x, name) == 1 && AddExtension(x, NID_basic_constraints, "critical,CA:FALSE") &&
         AddExtension(x, NID_key_usage, "critical,digitalSignature") &&
         AddExtension(x, NID_ext_key_usage, "serverAuth") && AddExtension(x, NID_subject_key_identifier, "hash") &&
         AddExtension(x, NID_subject_alt_name, AltNames(request.hosts)) && X509_sign(x, key, EVP_sha256()) > 0;
    return ok ? std::move(cert) : nullptr;
}

// The key file is made 0600 before a byte of the key is in it, and only
// when it does not exist (or with --force).
bool WriteKey(const CertRequest& request, EVP_PKEY* key, std::string& message) {
    // Without --force, O_EXCL makes the existence check and the creation one step. With it, the
    // old content is truncated, but O_NOFOLLOW refuses a path that is itself a symbolic link.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (request.force ? O_TRUNC | O_NOFOLLOW : O_EXCL);
    int fd = open(request.key.c_str(), flags, 0600);
    if (fd < 0) {
        message = errno == EEXIST ? "the key file " + request.key + " exists already (--force replaces it)"
                                  : "cannot write the key file " + request.key + ": " + strerror(errno);
        return false;
    }
    // The mode given to open applies only to a file it creates; one replaced by --force would keep
    // its old permissions without this.
    if (fchmod(fd, 0600) != 0) {
        message = "cannot make the key file " + request.key + " private: " + strerror(errno);
        close(fd);
        return false;
    }
    FILE* f = fdopen(fd, "w");
    if (!f) {
        message = "cannot write the key file " + request.key + ": " + strerror(errno);
        // fdopen takes over the descriptor only on success, so here it must still be closed by
        // hand. After success, fclose does it.
        close(fd);
        return false;
    }
    bool written = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // fclose comes first in the condition so that it runs even after a failed write. It also
    // flushes, so a full disk may show only here.
    written = fclose(f) == 0 && written;
    if (!written)
        message = "cannot write the key file " + request.key;
    return written;
}

// Opens with the default permissions, as a certificate is public, and replaces an existing file
// with or without --force.
bool WriteCert(const std::string& path, X509* cert, std::string& message) {
    FILE* f = fopen(path.c_str(), "w");
    if (!f) {
        message = "cannot write the certificate " + path + ": " + strerror(errno);
        return false;
    }
    bool written = PEM_write_X509(f, cert) == 1;
    written = fclose(f) == 0 && written;
    if (!written)
        message = "cannot write the certificate " + path;
    return written;
}

}  // namespace

int RunCertCommand(int argc, char** argv) {
    // Looked for before parsing, so help is shown even when the other arguments are wrong or
    // incomplete.
    for (int i = 2; i < argc; ++i)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(kCertUsage, stdout);
            return kExitDone;
        }
    CertRequest request;
    std::string message;
    if (!ParseCert(argc, argv, request, message)) {
        fprintf(stderr, "vordad cert: %s\n%s", message.c_str(), kCertUsage);
        return kExitUsage;
    }
    Key key = MakeKey();
    // A failed key leaves cert null as well, so one check covers both steps.
    Cert cert = key ? MakeCert(key.get(), request) : nullptr;
    if (!cert) {
        fprintf(stderr, "vordad cert: cannot make the certificate: %s\n", TlsErrorText("OpenSSL failed").c_str());
        return kExitFailed;
    }
    if (!WriteKey(request, key.get(), message)) {
        fprintf(stderr, "vordad cert: %s\n", message.c_str());
        return kExitFailed;
    }
    if (!WriteCert(request.cert, cert.get(), message)) {
        // No key without its certificate.
        unlink(request.key.c_str());
        fprintf(stderr, "vordad cert: %s\n", message.c_str());
        return kExitFailed;
    }
    printf("vordad cert: wrote the certificate %s for %s, valid %ld days, and its key %s\n", request.cert.c_str(),
           AltNames(request.hosts).c_str(), request.days, request.key.c_str());
    return kExitDone;
}

}  // namespace vordad
