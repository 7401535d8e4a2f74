#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

namespace kavro::foundation {

// One persistent key-value domain: a SQLite database file with one table of key → value.
// A value of SQLite type BLOB is data; a value of any other type reads as absent.
//
// Every access opens its own connection and closes it afterwards, so several processes can
// use the same file; WAL and a busy timeout keep readers from seeing a half-written value.
// A file that is not a database, or cannot be read, reads as absent and is never touched by
// a read; a write to it fails and leaves it as it was.
class KeyValueDomain {
public:
    struct Entry {
        QString key;
        qint64 size = 0;
        bool isData = false;  // false: a value of another SQLite type, which reads as absent
    };

    explicit KeyValueDomain(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }

    std::optional<QByteArray> data(const QString& key) const;
    // Creates the directory (0700) and the file (0600) when needed. False when nothing was stored.
    bool setData(const QByteArray& bytes, const QString& key) const;
    bool remove(const QString& key) const;
    // Every key with the size of its value, in key order; empty when the file is unreadable.
    std::vector<Entry> entries() const;

private:
    std::filesystem::path file_;
};

// Where domains live: $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
std::filesystem::path dataHome();

// The container directory of an application group, when it exists:
// <dataHome>/app-groups/<groupIdentifier>/. Looked up afresh on every call.
std::optional<std::filesystem::path> groupContainer(const QString& groupIdentifier);
std::filesystem::path groupContainerPath(const QString& groupIdentifier);

// The named domain of an application group; none while the group has no container.
std::optional<KeyValueDomain> groupDomain(const QString& groupIdentifier);

// A process's own domain: <dataHome>/<bundleIdentifier>/defaults.sqlite3. Always available.
KeyValueDomain privateDomain(const QString& bundleIdentifier);

}  // namespace kavro::foundation
