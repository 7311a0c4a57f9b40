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

// What a notice is about: the game's dialog is titled by it.
enum class NoticeAbout { players, options, scores, files };

struct PlayerNotice {
    NoticeAbout about = NoticeAbout::players;
    std::string text;
};

// Shows `text` in the system's box under `caption`; keeps it for the game's
// own dialog when that box cannot be shown.
void TellPlayer(const std::string& text, const std::string& caption, NoticeAbout about = NoticeAbout::players);
// Several notices at once: the system's box is asked once, for all of them
// together; what it cannot show is kept for the game's dialog, each alone.
void TellPlayer(const std::vector<PlayerNotice>& notices, const std::string& caption);

// The notices the system could not show, oldest first; each is taken once.
// `about`, when given, gets what the notice taken is about.
bool HasNoticesForTheGame();
std::string TakeNoticeForTheGame(NoticeAbout* about = nullptr);

// At the end of a run no menu comes to rest any more: the notices still
// kept for it are written to `path` (whole or not at all; nothing kept
// writes nothing) and taken.  False when they could not be written (logged);
// they are kept for the game then.
bool KeepNoticesForTheNextStart(const std::string& path);

// The most notices of the last run told at a start, and the most bytes of
// each: more become one notice saying how many more there are and where
// they are kept.
constexpr std::size_t max_notices_of_the_last_run = 3;
constexpr std::size_t max_notice_bytes = 1000;
// The most bytes of the file read.
constexpr std::size_t max_notices_file_bytes = 1 << 20;

// What an earlier run kept at its end, oldest first, at most
// max_notices_of_the_last_run; the file is removed, so each is told once.
// When it held more than is told (more notices, longer ones, more bytes),
// it is moved to "<name>-more<.ext>" beside it (the first free name), and
// the last notice told says so; a notice longer than is told, or than the
// bytes read, is told cut short.  Only a regular file is read (anything
// else is set aside; nothing waits on a pipe), and no error leaves the
// reader.  Whatever keeps notices from being told (a file that is no file,
// does not read, is damaged or cannot be moved aside) is logged and told in
// a last notice about the files, which names the file; a file that stays
// where it is holds notices not told, and nothing kept at the end of this
// run replaces it.
std::vector<PlayerNotice> TakeNoticesOfTheLastRun(const std::string& path);
// The save folder's "notices.txt".
std::string GetNoticesPath();

// What the player is told when one of their files could not be written:
// `subject` ("The high scores") could not be saved, `path` names the file,
// and `kept` says what stands instead.
std::string UnsavedFileNotice(const std::string& subject, const std::string& path, const std::string& kept);

// Players' names as a notice lists them: each in quotes, the last after
// "and" ("\"Ann\"", "\"Ann\" and \"Bo\"", "\"Ann\", \"Bo\" and \"Cy\"").
std::string QuotedNames(const std::vector<std::string>& names);

// `text` as a label shows it in lines of at most `columns` characters: the
// text's line breaks and wrapping become the labels' "|", a "|" of the text
// is doubled.  With `max_lines` (not 0) the lines after it are cut, and the
// last one shown ends in "...".
std::string NoticeLabelText(const std::string& text, std::size_t columns, std::size_t max_lines = 0);
