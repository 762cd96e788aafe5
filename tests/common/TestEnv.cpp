/*
 * Gives each test its own folders and small file helpers: TempHome saves two environment
 * variables, points them into a QTemporaryDir, and restores them when destroyed.
 */
#include "common/TestEnv.h"

#include <QDir>
#include <QFile>

namespace velmora::test {

TempHome::TempHome(bool makeFolders)
    : m_oldHome(qgetenv("VELMORA_HOME")),
      m_oldConfig(qgetenv("XDG_CONFIG_HOME")),
      m_hadHome(qEnvironmentVariableIsSet("VELMORA_HOME")),
      m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    qputenv("VELMORA_HOME", (m_dir.path() + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
    if (makeFolders) {
        QDir home(m_dir.path() + QStringLiteral("/home"));
        for (const char* sub : {"Logs", "Catalogs", "Catalogs/PlayLists", "Catalogs/Jingles"}) home.mkpath(QString::fromLatin1(sub));
    }
}

TempHome::~TempHome() {
    // Restoring by the saved flag keeps a variable that was unset unset, instead of setting it to
    // an empty value.
    if (m_hadHome) qputenv("VELMORA_HOME", m_oldHome); else qunsetenv("VELMORA_HOME");
    if (m_hadConfig) qputenv("XDG_CONFIG_HOME", m_oldConfig); else qunsetenv("XDG_CONFIG_HOME");
}

QString picturePath(const QString& fileName) {
    QString folder = qEnvironmentVariable("VELMORA_TEST_PICTURES");
    // VELMORA_TEST_PICTURE_DIR is a compile-time macro, used when the environment variable is
    // empty or unset.
    if (folder.isEmpty()) folder = QStringLiteral(VELMORA_TEST_PICTURE_DIR);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened yields an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Truncate replaces any earlier contents; when opening fails nothing is written and nothing is
    // reported.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

}  // namespace velmora::test
