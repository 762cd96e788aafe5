#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace velmora::test {

// A fresh data folder and settings folder for one test: VELMORA_HOME and
// XDG_CONFIG_HOME point into a temporary folder for the test's life, so nothing
// touches a user's files and nothing depends on an earlier run.
class TempHome {
public:
    explicit TempHome(bool makeFolders = true);
    ~TempHome();
    // The data folder (VELMORA_HOME) and a path under it.
    QString path() const { return m_dir.path() + QStringLiteral("/home"); }
    QString file(const QString& relative) const { return path() + QLatin1Char('/') + relative; }
    // The settings folder (XDG_CONFIG_HOME).
    QString configPath() const { return m_dir.path() + QStringLiteral("/config"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig;
    bool m_hadHome, m_hadConfig;
};

// Where a test writes a picture for people to look at: the folder named by
// VELMORA_TEST_PICTURES, else the build tree's "test-pictures" folder; made if
// missing. Never the source tree or the working folder.
QString picturePath(const QString& fileName);

// How long a test waits for something that should happen soon: long enough for a
// sanitizer build on a machine loaded by other work; a condition that holds
// arrives long before, so a passing test never waits this long.
inline constexpr int kGenerousWaitMs = 30000;

// Runs the event loop until `done()` holds; false when the deadline passed first.
template <class Pred>
bool waitUntil(Pred done, int timeoutMs = kGenerousWaitMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

}  // namespace velmora::test
