/*
 * Program entry that hands the whole run to RunMarvanta and returns its result as the exit status.
 */
#include "game_entry.h"

int main()
{
    return RunMarvanta();
}
