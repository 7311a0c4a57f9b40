// Stands in for SDL's message box in the programs the tests run: loaded
// first (LD_PRELOAD), it appends "<caption>: <text>" to the file that
// VELMO_ALERT_RECORD names and returns at once, so an alert is seen by the
// test and nobody has to click it away.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

extern "C" int SDL_ShowSimpleMessageBox(Uint32 /*flags*/, const char* title, const char* message,
                                        SDL_Window* /*window*/)
{
    const char* const record = std::getenv("VELMO_ALERT_RECORD");
    if (record == nullptr)
        return 0;
    if (std::FILE* file = std::fopen(record, "a")) {
        std::fprintf(file, "%s: %s\n", title != nullptr ? title : "", message != nullptr ? message : "");
        std::fclose(file);
    }
    return 0;
}
