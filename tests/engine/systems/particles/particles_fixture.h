// Particle files made in the test, written as loose files, and the particle
// system over them with the XML cache and a capturing log.
#pragma once

#include "../../resources/caches/caches_fixture.h"

#include "systems/particles.h"
#include "systems/particles/impl/magic_system_impl.h"
#include "systems/particles/particle_file.h"

#include <memory>
#include <string>
#include <vector>

namespace velmo::test {

// One emitter of one layer over one 4 x 4 white picture.
inline particles::File OneEmitter(const std::string& name, std::uint32_t burst = 1, bool loop = false)
{
    // The three size keys and the three alpha keys are each set alike. Colour, layer flags and the
    // picture a layer uses keep the Layer defaults.
    particles::File file;
    particles::Emitter e;
    e.name = name;
    e.flags = loop ? particles::EMITTER_LOOP : 0;
    e.duration = 100.0f;
    particles::Layer layer;
    layer.burst = burst;
    layer.life_min = layer.life_max = 200.0f;
    layer.size[0] = layer.size[1] = layer.size[2] = 40.0f;
    layer.alpha[0] = layer.alpha[1] = layer.alpha[2] = 1.0f;
    e.layers.push_back(layer);
    file.emitters.push_back(e);
    particles::Image image;
    image.name = "white";
    image.width = image.height = 4;
    image.data.assign(4 * 4 * 4, 255);
    file.images.push_back(image);
    return file;
}

inline std::string Bytes(const particles::File& file)
{
    // Turns the writer's bytes into a string, the form that Write and the byte-for-byte
    // comparisons take.
    const std::vector<std::uint8_t> bytes = particles::WriteFile(file);
    return std::string(bytes.begin(), bytes.end());
}

class ParticlesFixture : public CachesFixture {
protected:
    void SetUp() override
    {
        CachesFixture::SetUp();
        // Installed after the base SetUp. TearDown empties it again.
        rm_xml_cache = Xml();
    }
    void TearDown() override
    {
        // The system goes first, while the XML cache it was loaded through is still set.
        system_.reset();
        rm_xml_cache = {};
        CachesFixture::TearDown();
    }

    // "particles.xml" listing `files` in order.
    void WriteScript(const std::vector<std::string>& files, const std::string& attributes = "")
    {
        // attributes is pasted inside the Magic tag as it stands, so it needs its own leading
        // space, as in " atlas_size='64,64'".
        std::string data;
        for (const std::string& f : files)
            data += "<Data file='" + f + "'/>";
        Write("particles.xml", Script("<Particles><Magic" + attributes + ">" + data + "</Magic></Particles>"));
    }

    engine_impl::CMagicSystem& MakeSystem(engine_impl::IMagicProvider::Ini ini = {})
    {
        // Replaces any earlier system, so each Load starts on a new one.
        system_ = std::make_unique<engine_impl::CMagicSystem>(ini);
        return *system_;
    }

    std::unique_ptr<engine_impl::CMagicSystem> system_;
};

inline const engine_impl::CMagicEmitterImpl& Impl(const std::unique_ptr<IMagicEmitter>& e)
{
    // Precondition: e came from a CMagicSystem. The static_cast checks nothing.
    return static_cast<const engine_impl::CMagicEmitterImpl&>(*e);
}

} // namespace velmo::test
