// The share entry in a desktop of the test's own (XDG directories in a temporary folder), as
// gio and xdg-mime see it: offered for pictures, never the default for links or text files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Everything gio and xdg-mime look up is redirected below `root`, so entries and defaults on the
// machine running the test neither change the result nor get changed by it.
struct PrivateDesktop {
    QTemporaryDir root;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    PrivateDesktop() {
        // The folders are made before the variables point to them. "system/applications" is where
        // entries belong under a data directory, which is why XDG_DATA_DIRS names only "system".
        for (const char* dir : {"home", "config", "system/applications", "bin"}) {
            QDir(root.path()).mkpath(dir);
        }
        environment.insert("XDG_DATA_HOME", root.filePath("home"));
        environment.insert("XDG_CONFIG_HOME", root.filePath("config"));
        environment.insert("XDG_CONFIG_DIRS", root.filePath("config"));
        environment.insert("XDG_DATA_DIRS", root.filePath("system"));
        // With a desktop named, the tools would also consult that desktop's own defaults, and the
        // result would depend on who runs the test.
        environment.remove("XDG_CURRENT_DESKTOP");
        environment.remove("DESKTOP_SESSION");
        // Entries count only when their program is installed.
        environment.insert("PATH", root.filePath("bin") + ":" + environment.value("PATH"));
    }

    // ASSERT leaves only this helper, not the calling test. The file is flushed and closed on
    // return, so tools started afterwards read it whole.
    void install(const QString& name, const QByteArray& entry) {
        QFile file(root.filePath("system/applications/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(entry);
    }

    void installProgram(const QString& name) {
        QFile file(root.filePath("bin/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    }

    // Only standard output is returned. A program that cannot start or fails gives an empty
    // string, which the callers then compare like any other answer.
    QString run(const QString& program, const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
};

// "Registered applications" and the default, from `gio mime TYPE`.
struct Handlers {
    QString defaultApp;
    QStringList registered;
};

// The output is read as sections: a heading starts at the left edge and its entries are indented
// by a tab. Only entries under the registered heading are kept.
Handlers gioHandlers(const PrivateDesktop& desktop, const QString& type) {
    Handlers handlers;
    bool inRegistered = false;
    for (const QString& line : desktop.run("gio", {"mime", type}).split('\n')) {
        if (line.startsWith("Default application")) {
            // The text after the first ": " is the entry's file name. If there is no such line,
            // defaultApp stays empty.
            handlers.defaultApp = line.section(": ", 1).trimmed();
        } else if (line.startsWith("Registered applications")) {
            inRegistered = true;
        } else if (!line.startsWith('\t')) {
            // Another heading, such as the one for recommended applications, ends the list, so its
            // entries are not mixed in.
            inRegistered = false;
        } else if (inRegistered) {
            handlers.registered << line.trimmed();
        }
    }
    return handlers;
}

}  // namespace

TEST(ShareDesktopEntry, OfferedForPicturesAndNeverTheDefaultForLinksOrText) {
    for (const char* tool : {"gio", "xdg-mime", "update-desktop-database"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    PrivateDesktop desktop;
    QFile entry(QString::fromLocal8Bit(qgetenv("KAVRO_SOURCE_DIR")) +
                "/hosts/share/kavro-share.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    desktop.install("kavro-share.desktop", entry.readAll());
    desktop.installProgram("kavro-share");
    // A picture viewer the desktop made the default for PNG, as desktops ship their defaults.
    desktop.installProgram("viewer");
    desktop.install("org.example.Viewer.desktop",
                    "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %U\n"
                    "MimeType=image/png;\n");
    desktop.install("mimeapps.list",
                    "[Default Applications]\nimage/png=org.example.Viewer.desktop\n");
    // This builds the cache of types from the MimeType lines, so it must run after the entries are
    // installed. An entry added later would not be in it.
    desktop.run("update-desktop-database", {desktop.root.filePath("system/applications")});

    const QString share = "kavro-share.desktop";
    // Both tools are asked for the default, as each has its own way of finding one and could fall
    // back to an entry that merely handles the type.
    for (const QString type : {"x-scheme-handler/http", "x-scheme-handler/https", "text/plain",
                               "text/x-csrc", "text/uri-list"}) {
        const Handlers handlers = gioHandlers(desktop, type);
        EXPECT_FALSE(handlers.registered.contains(share)) << type.toStdString();
        EXPECT_NE(handlers.defaultApp, share) << type.toStdString();
        EXPECT_NE(desktop.run("xdg-mime", {"query", "default", type}).trimmed(), share)
            << type.toStdString();
    }
    for (const QString type : {"image/png", "image/jpeg"}) {
        EXPECT_TRUE(gioHandlers(desktop, type).registered.contains(share)) << type.toStdString();
    }
    // The share entry is registered for PNG too, so this shows that being offered does not
    // displace the default set in mimeapps.list.
    EXPECT_EQ(gioHandlers(desktop, "image/png").defaultApp, "org.example.Viewer.desktop");
    EXPECT_EQ(desktop.run("xdg-mime", {"query", "default", "image/png"}).trimmed(),
              "org.example.Viewer.desktop");
}
