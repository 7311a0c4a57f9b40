// A program the start tests run as a child process: it starts the kernel or
// the whole engine with the game's save-folder settings and leaves through
// exit() without shutting anything down, so the services that are still
// alive go with the process.  The save folder follows XDG_DATA_HOME.
//
//   start_and_exit kernel|engine
#include "engine/engine.h"
#include "engine/ini.h"
#include "kernel/kernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const char* what = argc > 1 ? argv[1] : "";
    // Static, as a game's description is: it outlives main.
    static velmo::engine::ini description;
    description.id = "Marvanta2";
    description.folder_in = 3;
    description.folder_in_exec = "Save";
    description.folder_in_work = "Tarv/Marvanta2";
    // Nobody is there to click an alert away.
    description.alerts_to_log = true;

    if (std::strcmp(what, "kernel") == 0) {
        velmo::kernel_impl::CreateKernel(description, nullptr);
    } else if (std::strcmp(what, "engine") == 0) {
        velmo::CreateEngine(description, nullptr);
    } else {
        std::fprintf(stderr, "usage: start_and_exit kernel|engine\n");
        return 2;
    }
    std::exit(0);
}
