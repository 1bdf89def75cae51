// The program's own words on the terminal, the help and every line on
// standard error, in the learner's language: gettext's catalogues, made
// from po/LANG.po, so that a translator adds a language without touching
// the code. They are printed before Qt starts, or where it never does. The
// window's captions, the confirm box and the drill's error boxes keep their
// texts; the menu's chooser's box of a folder it cannot open is worded here.
#pragma once

#include <QByteArray>

#include <libintl.h>

namespace tudod {

inline constexpr char kTextDomain[] = "tudod";

// Takes the learner's locale from the environment, as Qt would later, and
// reads the catalogues from folder.
void setUpMessages(const QByteArray& folder);

// The catalogues of the installation that programFolder, the program's own
// folder, belongs to: PREFIX/share/locale beside PREFIX/bin.
QByteArray catalogueFolder(const QByteArray& programFolder);

// The text in the learner's language, or msgid itself where no catalogue
// has it. A printf format stays checked against its arguments.
[[gnu::format_arg(1)]] inline const char* _(const char* msgid)
{
    return ::dgettext(kTextDomain, msgid);
}

// printf's text in a QByteArray.
[[gnu::format(printf, 1, 2)]] QByteArray formatted(const char* format, ...);

// Marks a text for the catalogues that _() translates where it is used.
constexpr const char* N_(const char* msgid)
{
    return msgid;
}

} // namespace tudod
