// The application: its title and the run from the command line to the end
// of the event loop.
#pragma once

#include "drill/file_list.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace tudod {

// The executable's name without its folder and without everything from its
// first '.', every character after the first in lower case.
QString applicationTitle(const QString& executablePath);

// The benchmark's hooks: QuitAfterFirstActivation times the start alone,
// until drill start has run and the folder is listed; QuitOnceShown until
// drill start has run, however long the folder takes.
enum class RunMode { Normal, QuitAfterFirstActivation, QuitOnceShown };

// Asks which folder to drill, opened at startFolder; an empty answer is a
// Cancel.
using FolderChooser = std::function<QString(const QString& startFolder)>;

// The menu's folder chooser: Qt's own folder dialog, on every desktop, read
// only: no New Folder, no renaming or deleting, its state kept nowhere.
// The desktop's own (GTK's, KDE's) would save its state and recent folders
// through the desktop's services, which the confinement cannot refuse
// (HACKING.md, "The confinement").
QString chooseFolderWithDialog(const QString& startFolder);

// Leaves QSettings nowhere to write, once, where the application is set up.
// The program uses no settings, but Qt's folder dialog saves its history of
// folders in QtProject.conf when it goes, whatever its options (Qt 6.4 and
// 6.8), and so does the desktop's dialog through it; a user scope that cannot
// be made stops QSettings before it opens any file (HACKING.md, "Platform quirks").
void keepNoSettings();

// The example question files of the installation that programFolder, the
// program's own folder, belongs to: PREFIX/share/doc/tudod/examples beside
// PREFIX/bin. Empty where there are none, as in the build folder.
QString examplesFolder(const QString& programFolder);

// What the menu's start says of a chosen folder without question files,
// and where the examples are when there are any.
QString noQuestionsText(const QString& folder, const QString& examples);

// Opens and lists the learner's folder away from the window's thread, as
// drill::readFolderAhead does; the tests put a folder that answers late here.
using FolderReader =
    std::function<drill::FolderReading(const drill::Descriptor& from, const std::string& path,
                                       drill::FileNameOrder order, std::shared_ptr<drill::QuestionFolder> into)>;

// The command line, start-up, the event loop and the exit status. The
// terminal's words come from the message catalogues in the folder
// catalogues, by default those of the program's own installation. Without
// readFolder, the folder is read by drill::readFolderAhead.
int run(int argc, char** argv, RunMode mode = RunMode::Normal,
        const FolderChooser& chooseFolder = chooseFolderWithDialog, const QByteArray& catalogues = {},
        const FolderReader& readFolder = {});

} // namespace tudod
