// The board's running explosions: each is an animated sprite or a particle
// emitter that plays once at a point and is dropped when it is over.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace velmo {
class AEmitter;
class CSprite;
} // namespace velmo

class CExplosionList {
public:
    CExplosionList() = default;
    CExplosionList(const CExplosionList&) = delete;
    CExplosionList& operator=(const CExplosionList&) = delete;
    ~CExplosionList();

    // A sprite when the sprite cache knows the alias (at its natural size:
    // the scale is for emitters only), else an emitter, started; an alias
    // neither knows, and an empty one, add nothing.
    void Add(const std::string& alias, float x, float y, float scale);
    // A sprite stays while its frame animation plays, an emitter while it
    // is alive.
    void Update(float dt);
    void Render();
    void Clear();

    bool IsEmpty() const { return _sprites.empty() && _emitters.empty(); }
    const std::vector<std::shared_ptr<velmo::CSprite>>& GetSprites() const { return _sprites; }
    const std::vector<std::shared_ptr<velmo::AEmitter>>& GetEmitters() const { return _emitters; }

private:
    std::vector<std::shared_ptr<velmo::CSprite>> _sprites;
    std::vector<std::shared_ptr<velmo::AEmitter>> _emitters;
};
