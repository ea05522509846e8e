// Certificate trust without a browser: a server chain is trusted only when it
// leads to a certificate of the bundle and names the host that was asked for.

#include "trust.hpp"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QTest>
#include <memory>

#include "trackwire/testing/test_certificates.hpp"

using namespace tolvena::signin;
using trackwire::testing::make_test_certificates;
using trackwire::testing::TestCertificates;

namespace {

// Every certificate of a PEM text in DER, in order.
std::vector<std::string> der_chain(const std::string& pem) {
  std::vector<std::string> out;
  // The memory BIO reads the PEM text where it lies, and the unique_ptr frees the BIO however the
  // function returns.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  // PEM_read_bio_X509 gives null at the end of the text or at the first block it cannot read, so
  // an empty or non-PEM string yields an empty vector, which the "no chain" row relies on.
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    unsigned char* der = nullptr;
    // Given a null output pointer, i2d_X509 allocates the DER buffer itself and returns its
    // length; the bytes are copied into the string before OPENSSL_free releases that buffer.
    const int n = i2d_X509(cert, &der);
    out.emplace_back(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    X509_free(cert);
  }
  return out;
}

const TestCertificates& service() {
  static const auto certs = make_test_certificates({"signin.example"});
  return certs;
}
const TestCertificates& stranger() {
  // An unrelated authority and leaf, made with no extra name, for rows whose chain leads outside
  // the bundle.
  static const auto certs = make_test_certificates();
  return certs;
}

}  // namespace

class TrustTest : public QObject {
  Q_OBJECT

 private slots:
  void verify_data() {
    QTest::addColumn<QByteArray>("bundle");
    QTest::addColumn<QByteArray>("chain");  // PEM, leaf first
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("trusted");

    const QByteArray ca = QByteArray::fromStdString(service().ca_pem);
    const QByteArray leaf = QByteArray::fromStdString(service().cert_pem);
    const QByteArray other_ca = QByteArray::fromStdString(stranger().ca_pem);
    const QByteArray other_leaf = QByteArray::fromStdString(stranger().cert_pem);

    QTest::newRow("address the certificate names") << ca << leaf << "127.0.0.1" << true;
    QTest::newRow("name the certificate names") << ca << leaf << "localhost" << true;
    QTest::newRow("extra name") << ca << leaf << "signin.example" << true;
    QTest::newRow("IPv6 address it does not name") << ca << leaf << "[::1]" << false;
    QTest::newRow("chain with the authority") << ca << leaf + ca << "127.0.0.1" << true;
    // Two authorities in the bundle: the chain needs to reach only one of them.
    QTest::newRow("one of several in the bundle") << other_ca + ca << leaf << "127.0.0.1" << true;
    QTest::newRow("host the certificate does not name") << ca << leaf << "soundcloud.com" << false;
    QTest::newRow("other address") << ca << leaf << "127.0.0.2" << false;
    QTest::newRow("another authority's server") << ca << other_leaf << "127.0.0.1" << false;
    QTest::newRow("its authority sent along, not in the bundle")
        << ca << other_leaf + other_ca << "127.0.0.1" << false;
    // An authority's own certificate sent as the leaf must not pass as a server.
    QTest::newRow("the authority posing as the server") << ca << ca << "127.0.0.1" << false;
    QTest::newRow("empty bundle") << QByteArray() << leaf << "127.0.0.1" << false;
    QTest::newRow("bundle that is not PEM")
        << QByteArray("not a certificate") << leaf << "127.0.0.1" << false;
    QTest::newRow("no chain") << ca << QByteArray() << "127.0.0.1" << false;
    QTest::newRow("no host") << ca << leaf << "" << false;
  }
  void verify() {
    QFETCH(QByteArray, bundle);
    QFETCH(QByteArray, chain);
    QFETCH(QString, host);
    QFETCH(bool, trusted);
    const auto verdict = verify_server_chain(bundle.toStdString(), der_chain(chain.toStdString()),
                                             host.toStdString());
    // The verdict must match the row, and its reason must be empty exactly when trusted, so every
    // refusal carries an explanation, printed when a row fails.
    QVERIFY2(verdict.trusted == trusted, verdict.reason.c_str());
    QCOMPARE(verdict.reason.empty(), trusted);
  }

  void unreadableCertificateIsRefused() {
    auto chain = der_chain(service().cert_pem);
    // Halving the leaf's DER cuts it mid-structure; appending bytes below leaves a whole
    // certificate followed by extra bytes; both must be refused rather than read as far as they
    // go.
    chain.front().resize(chain.front().size() / 2);
    QVERIFY(!verify_server_chain(service().ca_pem, chain, "127.0.0.1").trusted);
    chain = der_chain(service().cert_pem);
    chain.front() += "trailing";
    QVERIFY(!verify_server_chain(service().ca_pem, chain, "127.0.0.1").trusted);
  }
};

// The tests run without a QApplication.
QTEST_APPLESS_MAIN(TrustTest)
#include "trust_test.moc"
