#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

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

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

}  // namespace velmora::test
