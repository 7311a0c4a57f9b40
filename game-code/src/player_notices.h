// What the game tells the player about their files (the profiles, the
// options or the high scores set aside, a name mended, a profile's progress
// that did not read): shown in the system's message box, and where the
// system cannot show one (no display server's box, a desktop without the
// helper), kept here until the menu shows it in a dialog of the game's own
// the next time it comes to rest; one still kept when the game ends (told
// as it quits: a save at the exit that failed) waits in a file of its own
// for the next start.
// The log has the causes either way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Shows `text` in the system's box under `caption`; keeps it for the game's
// own dialog when that box cannot be shown.
void TellPlayer(const std::string& text, const std::string& caption);

// The notices the system could not show, oldest first; each is taken once.
bool HasNoticesForTheGame();
std::string TakeNoticeForTheGame();

// At the end of a run no menu comes to rest any more: the notices still
// kept for it are written to `path` (whole or not at all; nothing kept
// writes nothing) and taken.  False when they could not be written (logged).
bool KeepNoticesForTheNextStart(const std::string& path);
// What an earlier run kept at its end, oldest first; the file is removed,
// so each is told once.  Damage ends the reading: what read whole is told,
// the rest is logged.
std::vector<std::string> TakeNoticesOfTheLastRun(const std::string& path);
// The save folder's "notices.txt".
std::string GetNoticesPath();

// What the player is told when one of their files could not be written:
// `subject` ("The high scores") could not be saved, `path` names the file,
// and `kept` says what stands instead.
std::string UnsavedFileNotice(const std::string& subject, const std::string& path, const std::string& kept);

// `text` as a label shows it in lines of at most `columns` characters: the
// text's line breaks and wrapping become the labels' "|", a "|" of the text
// is doubled.
std::string NoticeLabelText(const std::string& text, std::size_t columns);
