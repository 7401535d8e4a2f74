#include "platform/foundation/key_value_domain.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace kavro::foundation {
namespace {

constexpr int busyTimeoutMs = 5000;

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Opens an existing database for reading. A read-only open never creates the file: a read
// must leave the disk exactly as it found it.
Connection openForReading(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) {
        return nullptr;
    }
    sqlite3_busy_timeout(db.get(), busyTimeoutMs);
    return db;
}

// Makes the directory (0700) and an empty file (0600) before SQLite sees it, so neither the
// database nor its WAL and shared-memory files (which copy the database's mode) are ever
// readable by others.
bool prepareFile(const std::filesystem::path& file) {
    const std::filesystem::path directory = file.parent_path();
    std::error_code error;
    if (!std::filesystem::exists(directory, error)) {
        std::filesystem::path partial;
        for (const auto& part : directory) {
            partial /= part;
            if (!std::filesystem::exists(partial, error)) {
                if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
                    return false;
                }
            }
        }
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

Connection openForWriting(const std::filesystem::path& file) {
    if (!prepareFile(file)) {
        return nullptr;
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) {
        return nullptr;
    }
    sqlite3_busy_timeout(db.get(), busyTimeoutMs);
    // A file that is not a database fails here, before anything is written to it.
    if (sqlite3_exec(db.get(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db.get(),
                     "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value)",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        return nullptr;
    }
    return db;
}

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        return nullptr;
    }
    return Statement(raw);
}

bool bindKey(sqlite3_stmt* statement, int index, const QString& key) {
    const QByteArray utf8 = key.toUtf8();
    return sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

}  // namespace

KeyValueDomain::KeyValueDomain(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<QByteArray> KeyValueDomain::data(const QString& key) const {
    Connection db = openForReading(file_);
    if (!db) {
        return std::nullopt;
    }
    Statement statement = prepare(db.get(), "SELECT value FROM kv WHERE key = ?1");
    if (!statement || !bindKey(statement.get(), 1, key) ||
        sqlite3_step(statement.get()) != SQLITE_ROW ||
        sqlite3_column_type(statement.get(), 0) != SQLITE_BLOB) {
        return std::nullopt;
    }
    const void* bytes = sqlite3_column_blob(statement.get(), 0);
    const int size = sqlite3_column_bytes(statement.get(), 0);
    return QByteArray(static_cast<const char*>(bytes), size);
}

bool KeyValueDomain::setData(const QByteArray& bytes, const QString& key) const {
    Connection db = openForWriting(file_);
    if (!db) {
        return false;
    }
    Statement statement = prepare(
        db.get(), "INSERT INTO kv (key, value) VALUES (?1, ?2) "
                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    if (!statement || !bindKey(statement.get(), 1, key)) {
        return false;
    }
    // An empty value must still be stored as a BLOB, not as NULL.
    const int bound = bytes.isEmpty()
                          ? sqlite3_bind_zeroblob(statement.get(), 2, 0)
                          : sqlite3_bind_blob(statement.get(), 2, bytes.constData(),
                                              static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return bound == SQLITE_OK && sqlite3_step(statement.get()) == SQLITE_DONE;
}

bool KeyValueDomain::remove(const QString& key) const {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file_, error)) {
        return false;
    }
    Connection db = openForWriting(file_);
    if (!db) {
        return false;
    }
    Statement statement = prepare(db.get(), "DELETE FROM kv WHERE key = ?1");
    return statement && bindKey(statement.get(), 1, key) &&
           sqlite3_step(statement.get()) == SQLITE_DONE && sqlite3_changes(db.get()) > 0;
}

std::vector<KeyValueDomain::Entry> KeyValueDomain::entries() const {
    std::vector<Entry> result;
    Connection db = openForReading(file_);
    if (!db) {
        return result;
    }
    Statement statement =
        prepare(db.get(), "SELECT key, length(CAST(value AS BLOB)), typeof(value) = 'blob' "
                          "FROM kv ORDER BY key");
    if (!statement) {
        return result;
    }
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
        result.push_back(Entry{QString::fromUtf8(key ? key : ""),
                               sqlite3_column_int64(statement.get(), 1),
                               sqlite3_column_int(statement.get(), 2) != 0});
    }
    return result;
}

std::filesystem::path dataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg);
    }
    return std::filesystem::path(QDir::homePath().toStdString()) / ".local" / "share";
}

std::filesystem::path groupContainerPath(const QString& groupIdentifier) {
    return dataHome() / "app-groups" / groupIdentifier.toStdString();
}

std::optional<std::filesystem::path> groupContainer(const QString& groupIdentifier) {
    const std::filesystem::path path = groupContainerPath(groupIdentifier);
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        return std::nullopt;
    }
    return path;
}

std::optional<KeyValueDomain> groupDomain(const QString& groupIdentifier) {
    const auto container = groupContainer(groupIdentifier);
    if (!container) {
        return std::nullopt;
    }
    return KeyValueDomain(*container / "defaults.sqlite3");
}

KeyValueDomain privateDomain(const QString& bundleIdentifier) {
    return KeyValueDomain(dataHome() / bundleIdentifier.toStdString() / "defaults.sqlite3");
}

}  // namespace kavro::foundation
