#include "OnlineConfig.h"

#include "platform/Folders.h"
#include "platform/Strings.h"

namespace {

// A page that has stood for many years, served over https, whose title names it.
const QString kDefaultProbeUrl = QStringLiteral("https://www.wikipedia.org/");
const QString kDefaultProbeWord = QStringLiteral("Wikipedia");
// No maker's host is known to this build: a reserved name that never resolves, so the
// check fails quietly (error log only) until a real host is configured.
const QString kDefaultUpdateHost = QStringLiteral("https://updates.solmira.example");

QString setting(const char* name, const QString& fallback) {
    const QString value = platform::Trim(qEnvironmentVariable(name));
    return value.isEmpty() ? fallback : value;
}

QUrl onHost(QString host, const QString& path) {
    while (host.endsWith(u'/'))
        host.chop(1);
    return QUrl(host + path, QUrl::StrictMode);
}

} // namespace

OnlineConfig OnlineConfig::fromEnvironment() {
    OnlineConfig config;
    config.probeUrl = QUrl(setting("SOLMIRA_PROBE_URL", kDefaultProbeUrl), QUrl::StrictMode);
    config.probeWord = setting("SOLMIRA_PROBE_WORD", kDefaultProbeWord);
    config.updateHost = setting("SOLMIRA_UPDATE_HOST", kDefaultUpdateHost);
    config.openDocument = [](const QString& url) {
        return platform::openDocument(url);
    };
    return config;
}

QUrl OnlineConfig::versionListUrl() const {
    return onHost(updateHost, QStringLiteral("/solmiro/versions.txt"));
}

QUrl OnlineConfig::productPageUrl() const {
    return onHost(updateHost, QStringLiteral("/solmiro/solmiro.html"));
}
