#pragma once
#include <QLockFile>
#include <QString>
#include <memory>

namespace velmora {

// One console per data folder: a lock file in the runtime directory, named after
// the data folder, held while the console runs. A lock left by a process that
// died is taken over.
class SingleInstance {
public:
    explicit SingleInstance(const QString& dataFolderPath);
    ~SingleInstance();

    // True when this process now holds the lock; false when another console runs.
    bool acquire();
    void release();
    bool held() const { return m_held; }
    QString lockPath() const { return m_path; }

    static QString lockPathFor(const QString& dataFolderPath);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
};

}  // namespace velmora
