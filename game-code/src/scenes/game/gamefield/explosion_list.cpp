/*
 * Keeps the board's one-shot explosions in two lists, sprites and emitters: Add fills them, Update
 * advances and prunes them each frame, Render draws them, and Clear or the destructor empties
 * both.
 */
#include "scenes/game/gamefield/explosion_list.h"

#include "core/handles.h"

#include "objects/animation.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "resources/sprite_cache.h"
#include "systems/particles.h"

#include <algorithm>

CExplosionList::~CExplosionList()
{
    _emitters.clear();
    _sprites.clear();
}

void CExplosionList::Add(const std::string& alias, float x, float y, float scale)
{
    if (alias.empty())
        return;
    // is_available guards each engine handle, so with no sprite cache the alias is tried as an
    // emitter, and with no particle system either Add returns without adding.
    if (velmo::rm_sprite_cache.is_available() && velmo::rm_sprite_cache->Has(alias)) {
        auto sprite = std::make_shared<velmo::CSprite>(velmo::rm_sprite_cache->GetDesc(alias.c_str()), x, y);
        if (velmo::AAnimation<velmo::CSprite>* animation = sprite->GetAnimation())
            animation->Play();
        _sprites.push_back(std::move(sprite));
        return;
    }
    if (!velmo::engine_particles.is_available())
        return;
    std::shared_ptr<velmo::AEmitter> emitter = velmo::engine_particles->CreateEmitter(alias, x, y, true);
    if (!emitter)
        return;
    // A scale of 0 leaves the emitter at its own scale instead of shrinking it to nothing.
    if (scale != 0.0f)
        emitter->SetScale(scale, scale);
    _emitters.push_back(std::move(emitter));
}

void CExplosionList::Update(float dt)
{
    // Each entry is updated inside the remove_if predicate, so it advances by dt in the same pass
    // that may drop it; a sprite with no animation is dropped after its first update.
    _sprites.erase(std::remove_if(_sprites.begin(), _sprites.end(),
                                  [dt](const std::shared_ptr<velmo::CSprite>& sprite) {
                                      sprite->Update(dt);
                                      const velmo::AAnimation<velmo::CSprite>* animation = sprite->GetAnimation();
                                      return animation == nullptr || !animation->IsPlaying();
                                  }),
                   _sprites.end());
    _emitters.erase(std::remove_if(_emitters.begin(), _emitters.end(),
                                   [dt](const std::shared_ptr<velmo::AEmitter>& emitter) {
                                       emitter->Update(dt);
                                       return !emitter->IsAlive();
                                   }),
                    _emitters.end());
}

void CExplosionList::Render()
{
    for (const auto& sprite : _sprites)
        sprite->Render();
    // Emitters are drawn after the sprites.
    for (const auto& emitter : _emitters)
        emitter->Render();
}

void CExplosionList::Clear()
{
    _emitters.clear();
    _sprites.clear();
}
