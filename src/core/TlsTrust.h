#pragma once

#include <QSslConfiguration>
#include <QString>

// The TLS settings for talking to the cloud: the system's roots plus the certificates of an extra PEM file
// (a private or test cloud), each once. Verification always stays on. Read once per file name.
QSslConfiguration sslConfigurationTrusting(const QString &caCertificatesFile);
