#pragma once
#include <QString>

namespace velmora {

// One console per data folder: the lock file "Velmora.lock" in the data folder
// itself, held with an advisory lock (flock) while the console runs. Every
// console on that folder meets the same file, whatever its runtime folder or
// login; the kernel releases the lock when the process ends, however it ends.
class SingleInstance {
public:
    explicit SingleInstance(const QString& dataFolderPath);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock; false when another console runs.
    // A data folder that cannot be made yet is no other console: the start-up's
    // folder check reports it.
    bool acquire();
    void release();
    bool held() const { return m_held; }
    QString lockPath() const { return m_path; }

    static QString lockPathFor(const QString& dataFolderPath);

private:
    QString m_folder;
    QString m_path;
    int m_fd = -1;
    bool m_held = false;
};

}  // namespace velmora
