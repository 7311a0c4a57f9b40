// The application description, declared with the kernel that reads it first
// (kernel/ini.h); the game's entry includes it under this name.
#pragma once

#include "kernel/ini.h"
