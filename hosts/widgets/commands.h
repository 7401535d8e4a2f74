#pragma once

#include <QStringList>

// Subcommands of kavro-widgets. Each takes the arguments after its name and returns the exit
// status: 0 done, 1 failed, 2 bad command line.
namespace kavro::host {

int runTimelineCommand(const QStringList& args);
int runReloadCommand(const QStringList& args);
int runTapCommand(const QStringList& args);
int runGalleryCommand(const QStringList& args);
int runControlCommand(const QStringList& args);

// The widget kinds, families and controls the commands take, for --help.
QString kindsAndFamiliesHelp();

}  // namespace kavro::host
