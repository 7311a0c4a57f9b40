// Reads a particle description (the text form of content/Recipes/Particles/*.txt)
// into a particle file, drawing its images from their recipes.
#pragma once

#include "systems/particles/particle_file.h"

#include <string>

namespace velmo::tools {

// False with `error` ("line N: ...") on the first line it cannot use.
bool BuildParticleFile(const std::string& text, particles::File& file, std::string& error);

} // namespace velmo::tools
