// Adds the tests' private CA to the current user's trusted root certificates, as one trusts a company CA
// on a Windows test machine. Run under Wine before the cross-built tests, in the build's own Wine prefix:
// Wine's Schannel checks a server's chain against the system's roots only, because its PFXImportCertStore
// cannot load a certificate without a private key, which is how Qt hands Schannel the extra CAs of
// QSslConfiguration::setCaCertificates().
//     trust_test_ca <ca.pem>
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: trust_test_ca <ca.pem>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DWORD size = 0;
    if (pem.empty() || !CryptStringToBinaryA(pem.data(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                             &size, nullptr, nullptr)) {
        std::fprintf(stderr, "trust_test_ca: cannot read a certificate from %s\n", argv[1]);
        return 1;
    }
    std::vector<BYTE> der(size);
    CryptStringToBinaryA(pem.data(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr);

    HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    const bool added = root && CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(), size,
                                                                CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    if (root)
        CertCloseStore(root, 0);
    if (!added) {
        std::fprintf(stderr, "trust_test_ca: could not add the CA to the user's roots (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("trust_test_ca: %s is a trusted root of this Wine prefix\n", argv[1]);
    return 0;
}
