// kavro-store: the host app's end of the shared store, for people and tests who play the host
// app. It reads and writes the group domain unless told otherwise.
#include "hosts/cli.h"
#include "kavro_config.h"
#include "platform/foundation/key_value_domain.h"
#include "shared/host_contract.h"
#include "shared/snapshot.h"

#include <sys/stat.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace {

using namespace kavro;

const char* const commandsHelp =
    "Commands:\n"
    "  provision          make the application group's container (as the host app does)\n"
    "  publish FILE|-     check a snapshot document and store it under the snapshot key\n"
    "  get KEY            write the bytes stored under KEY to standard output\n"
    "  set KEY FILE|-     store the bytes of FILE (or standard input) under KEY\n"
    "  list               keys, sizes and domains\n"
    "  clear KEY          remove KEY, as the host app does after consuming a request\n";

const QStringList domainNames = {QStringLiteral("group"), QStringLiteral("widgets"),
                                 QStringLiteral("share")};

QString groupIdentifier() {
    return QString::fromUtf8(config::appGroupIdentifier);
}

QString extensionBundle(const QString& name) {
    return QString::fromUtf8(config::bundleIdentifierPrefix) + QLatin1Char('.') + name;
}

// The domain a command addresses; nothing (with a message) when the group is not provisioned.
std::optional<foundation::KeyValueDomain> domainNamed(const QString& name) {
    if (name == QLatin1String("group")) {
        auto group = foundation::groupDomain(groupIdentifier());
        if (!group) {
            cli::error(
                QStringLiteral("the group container does not exist; run "
                               "'kavro-store provision' first"));
        }
        return group;
    }
    return foundation::privateDomain(extensionBundle(name));
}

std::optional<QByteArray> readInput(const QString& path) {
    QFile file;
    const bool opened = path == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        cli::error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    return file.readAll();
}

int provision() {
    // Every directory made on the way (app-groups/ included) is private to the user.
    const std::filesystem::path container = foundation::groupContainerPath(groupIdentifier());
    QString why;
    if (!foundation::makePrivateDirectories(container, &why)) {
        return cli::error(QStringLiteral("cannot make the container: %1").arg(why));
    }
    ::chmod(container.c_str(), 0700);
    cli::out(QString::fromStdString(container.string()));
    return 0;
}

int publish(const QString& path) {
    auto group = domainNamed(QStringLiteral("group"));
    auto bytes = readInput(path);
    if (!group || !bytes) {
        return 1;
    }
    QString problem;
    if (!decode(*bytes, &problem)) {
        return cli::error(QStringLiteral("refused %1: %2").arg(path, problem));
    }
    if (const auto written = group->setData(*bytes, QString::fromLatin1(contract::snapshotKey));
        !written) {
        return cli::error(QStringLiteral("cannot write: %1").arg(written.message()));
    }
    cli::out(QStringLiteral("published %1 bytes under %2")
                 .arg(bytes->size())
                 .arg(QString::fromLatin1(contract::snapshotKey)));
    return 0;
}

int get(const foundation::KeyValueDomain& domain, const QString& key) {
    const foundation::ReadResult read = domain.read(key);
    if (read.unreadable()) {
        return cli::error(QStringLiteral("cannot read: %1").arg(read.message));
    }
    if (!read.found()) {
        return cli::error(QStringLiteral("no data under %1").arg(key));
    }
    std::fwrite(read.bytes.constData(), 1, static_cast<std::size_t>(read.bytes.size()), stdout);
    return 0;
}

int set(const foundation::KeyValueDomain& domain, const QString& key, const QString& path) {
    auto bytes = readInput(path);
    if (!bytes) {
        return 1;
    }
    if (const auto written = domain.setData(*bytes, key); !written) {
        return cli::error(QStringLiteral("cannot write: %1").arg(written.message()));
    }
    return 0;
}

int clear(const foundation::KeyValueDomain& domain, const QString& key) {
    bool removed = false;
    const auto cleared = domain.remove(key, &removed);
    if (!cleared) {
        return cli::error(QStringLiteral("cannot clear: %1").arg(cleared.message()));
    }
    if (!removed) {
        return cli::error(QStringLiteral("no value under %1").arg(key));
    }
    return 0;
}

int list() {
    struct Named {
        QString name;
        std::optional<foundation::KeyValueDomain> domain;
    };
    const Named domains[] = {
        {QStringLiteral("group"), foundation::groupDomain(groupIdentifier())},
        {QStringLiteral("widgets"), foundation::privateDomain(extensionBundle("widgets"))},
        {QStringLiteral("share"), foundation::privateDomain(extensionBundle("share"))},
    };
    for (const Named& named : domains) {
        if (!named.domain) {
            cli::out(QStringLiteral("# group: not provisioned"));
            continue;
        }
        for (const auto& entry : named.domain->entries()) {
            cli::out(QStringLiteral("%1\t%2\t%3%4")
                         .arg(named.name, -7)
                         .arg(entry.size, 8)
                         .arg(entry.key, entry.isData ? QString() : QStringLiteral(" (not data)")));
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    cli::programName() = QStringLiteral("kavro-store");
    cli::QtArguments qt(argv[0]);
    QCoreApplication app(qt.argc, qt.argv);
    const QStringList arguments = cli::arguments(argc, argv);
    QCommandLineParser parser;
    // Everything after the command's name is the command's own.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = cli::helpOption();
    const QCommandLineOption version = cli::versionOption();
    const QCommandLineOption domainOption(
        QStringLiteral("domain"),
        QStringLiteral("The domain get, set and clear address: %1 (default group, the "
                       "application group's; the others are the extensions' own).")
            .arg(domainNames.join(QStringLiteral(", "))),
        QStringLiteral("D"), QStringLiteral("group"));
    parser.addOptions({help, version, domainOption});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("A command (below)."),
                                 QStringLiteral("COMMAND [ARGS]"));
    if (const auto status =
            cli::parseProgram(parser, arguments, help, version,
                              QStringLiteral("kavro-store [options] COMMAND [ARGS]"),
                              QString::fromUtf8(commandsHelp))) {
        return *status;
    }
    const QString domainName = parser.value(domainOption);
    if (!domainNames.contains(domainName)) {
        return cli::usageError(QStringLiteral("--domain takes %1, not '%2'")
                                   .arg(domainNames.join(QStringLiteral(", ")), domainName));
    }
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        return cli::usageError(QStringLiteral("no command given"));
    }
    const QString command = args.value(0);
    const QStringList rest = args.mid(1);
    struct Arity {
        const char* name;
        qsizetype count;
    };
    for (const Arity& a : {Arity{"provision", 0}, Arity{"publish", 1}, Arity{"get", 1},
                           Arity{"set", 2}, Arity{"list", 0}, Arity{"clear", 1}}) {
        if (command == QLatin1String(a.name) && rest.size() != a.count) {
            return cli::usageError(
                QStringLiteral("%1 takes %2 argument(s)").arg(command).arg(a.count));
        }
    }
    if (command == QLatin1String("provision")) {
        return provision();
    }
    if (command == QLatin1String("publish")) {
        return publish(rest[0]);
    }
    if (command == QLatin1String("list")) {
        return list();
    }
    if (command != QLatin1String("get") && command != QLatin1String("set") &&
        command != QLatin1String("clear")) {
        return cli::usageError(QStringLiteral("unknown command '%1'").arg(command));
    }
    if (rest[0].isEmpty()) {
        return cli::usageError(QStringLiteral("the key must not be empty"));
    }
    const auto domain = domainNamed(domainName);
    if (!domain) {
        return 1;
    }
    if (command == QLatin1String("get")) {
        return get(*domain, rest[0]);
    }
    if (command == QLatin1String("set")) {
        return set(*domain, rest[0], rest[1]);
    }
    return clear(*domain, rest[0]);
}
