#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace kavro::foundation {

namespace detail {
struct Database;
}

// Why a domain could not serve a read or a write.
enum class StoreError {
    // Another writer kept the database locked for longer than we wait. Trying later may work.
    busy,
    // The file cannot serve at all: not a database, damaged, a directory, no permission, a
    // read-only file or mount, a full disk, a value larger than the reader takes.
    unusable,
};

// The outcome of a write, an edit or a commit: done, or why not. A caller may not drop it.
class [[nodiscard]] StoreResult {
  public:
    static StoreResult success() { return StoreResult(); }
    static StoreResult failure(StoreError error, QString message) {
        return StoreResult(error, std::move(message));
    }

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    std::optional<StoreError> error() const { return error_; }
    // A short English reason, for error lines and the log; never holds a stored value.
    const QString& message() const { return message_; }

  private:
    StoreResult() = default;
    StoreResult(StoreError error, QString message) : error_(error), message_(std::move(message)) {}

    std::optional<StoreError> error_;
    QString message_;
};

// What a read of one key found. `absent` and `notData` are answers about the stored value;
// `unreadable` is not, and a caller must never take it for a missing value.
struct ReadResult {
    enum class Status {
        found,       // a value of SQLite type BLOB: data
        absent,      // no such key (or no database or table yet)
        notData,     // a value of another type, which reads as absent for every reader
        unreadable,  // the read failed; see error and message
    };

    Status status = Status::absent;
    // found: the value. notData: the value's bytes as SQLite casts them, so that a writer about
    // to replace it can keep them somewhere.
    QByteArray bytes;
    StoreError error = StoreError::unusable;  // unreadable only
    QString message;                          // unreadable only

    bool found() const { return status == Status::found; }
    bool unreadable() const { return status == Status::unreadable; }
    // The data when there is some; none when absent, not data or unreadable.
    std::optional<QByteArray> value() const {
        return found() ? std::optional<QByteArray>(bytes) : std::nullopt;
    }
    StoreResult failure() const { return StoreResult::failure(error, message); }

    static ReadResult unreadableBecause(StoreError error, QString message) {
        return ReadResult{Status::unreadable, {}, error, std::move(message)};
    }
};

inline constexpr qint64 anySize = std::numeric_limits<qint64>::max();

// One persistent key-value domain: a SQLite database file with one table of key → value.
// A value of SQLite type BLOB is data; a value of any other type reads as absent.
//
// Every access opens its own connection and closes it afterwards, so several processes can
// use the same file. The database runs in WAL mode: readers never wait for a writer, and a
// writer waits (within a bound) only for another writer. A read-modify-write runs inside one
// write transaction (update(), or a Transaction), so no other writer can change what it read
// before it commits. A file that is not a database, or cannot be read, is never touched.
class KeyValueDomain {
  public:
    struct Entry {
        QString key;
        qint64 size = 0;
        bool isData = false;  // false: a value of another SQLite type, which reads as absent
    };

    class Transaction;

    explicit KeyValueDomain(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }

    // Values longer than `maxBytes` read as unreadable (unusable) without being loaded.
    // A database in a read-only directory or mount is still read.
    ReadResult read(const QString& key, qint64 maxBytes = anySize) const;
    // The data when a read finds some: for tests and tools that only look.
    std::optional<QByteArray> data(const QString& key) const { return read(key).value(); }

    // Creates the directory (0700) and the file (0600) when needed.
    StoreResult setData(const QByteArray& bytes, const QString& key) const;

    // Removes `key`; `removed` tells whether a value was there. A missing file is left missing.
    StoreResult remove(const QString& key, bool* removed = nullptr) const;

    // Starts a write transaction (BEGIN IMMEDIATE), making the database and its table when
    // needed. Waits for other writers as writerWaitLimit() says; check began().
    Transaction begin() const;

    // Runs `edit` inside one write transaction and commits when it returns success; any failure
    // (its own or the commit's) rolls everything back.
    template <typename Edit>
    StoreResult update(Edit&& edit) const;

    // Every key with the size of its value, in key order; empty when the file is unreadable.
    std::vector<Entry> entries() const;

  private:
    std::filesystem::path file_;
};

// An open write transaction on one domain. Rolled back on destruction unless committed.
class KeyValueDomain::Transaction {
  public:
    Transaction(Transaction&&) noexcept;
    Transaction& operator=(Transaction&&) noexcept;
    ~Transaction();

    // Success when the transaction is open; otherwise why it could not start.
    const StoreResult& began() const { return began_; }

    ReadResult read(const QString& key, qint64 maxBytes = anySize);
    StoreResult write(const QByteArray& bytes, const QString& key);
    // True when a value was there.
    StoreResult remove(const QString& key, bool* removed = nullptr);
    StoreResult commit();

  private:
    friend class KeyValueDomain;
    Transaction(std::unique_ptr<detail::Database> database, StoreResult began);

    std::unique_ptr<detail::Database> database_;
    StoreResult began_;
};

template <typename Edit>
StoreResult KeyValueDomain::update(Edit&& edit) const {
    Transaction transaction = begin();
    if (!transaction.began()) {
        return transaction.began();
    }
    if (StoreResult result = edit(transaction); !result) {
        return result;
    }
    return transaction.commit();
}

// How long a writer waits without seeing any other writer commit before it gives up with
// StoreError::busy (while others keep committing it waits on, up to two minutes), and how long a
// reader waits in the rare moments when a reader must (a database being recovered).
std::chrono::milliseconds writerWaitLimit();

// Makes `directory` and its missing parents with mode 0700. False, with the reason, when it
// cannot.
bool makePrivateDirectories(const std::filesystem::path& directory, QString* why = nullptr);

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
