/*
 * Picks the scene after a stopped one by scanning a fixed route table, where the first fitting row
 * wins, and names scenes by their id.
 */
#include "scene_table.h"

namespace {

// Indexed by SceneId, so the order must follow the enum; index 0 stays empty for SCENE_NONE.
constexpr const char* scene_names[] = {"", "Splash", "Menu", "City", "Shop", "Game"};

constexpr SceneRoute routes[] = {
    {SCENE_SPLASH, 0, SCENE_NONE, SCENE_MENU, 1},
    {SCENE_MENU, 1, SCENE_NONE, SCENE_GAME, 0},
    {SCENE_MENU, 2, SCENE_NONE, SCENE_SHOP, 0},
    {SCENE_MENU, 3, SCENE_NONE, SCENE_CITY, 1},
    {SCENE_MENU, 4, SCENE_NONE, SCENE_CITY, 3},
    {SCENE_CITY, 1, SCENE_GAME, SCENE_GAME, 0},
    {SCENE_CITY, 1, SCENE_SHOP, SCENE_SHOP, 3},
    {SCENE_CITY, 1, SCENE_MENU, SCENE_MENU, 3},
    {SCENE_CITY, 2, SCENE_GAME, SCENE_GAME, 0},
    {SCENE_CITY, 2, SCENE_SHOP, SCENE_SHOP, 3},
    {SCENE_CITY, 2, SCENE_MENU, SCENE_MENU, 4},
    {SCENE_SHOP, 1, SCENE_NONE, SCENE_CITY, 1},
    {SCENE_SHOP, 2, SCENE_NONE, SCENE_MENU, 1},
    {SCENE_SHOP, 3, SCENE_NONE, SCENE_GAME, 0},
    {SCENE_GAME, 1, SCENE_NONE, SCENE_CITY, 2},
    {SCENE_GAME, 2, SCENE_NONE, SCENE_MENU, 1},
    {SCENE_GAME, 3, SCENE_NONE, SCENE_MENU, 2},
    {SCENE_GAME, 4, SCENE_NONE, SCENE_SHOP, 0},
};

} // namespace

SceneRoute FindSceneRoute(int scene, int result, int previous)
{
    for (const SceneRoute& route : routes) {
        // SCENE_NONE as previous fits any previous scene, so rows that name a specific previous
        // scene for the same scene and result must come before such a row.
        if (route.scene == scene && route.result == result &&
            (route.previous == SCENE_NONE || route.previous == previous))
            return route;
    }
    // No row fits: the inputs come back with next SCENE_NONE and entry code 0.
    return {scene, result, previous, SCENE_NONE, 0};
}

const char* SceneName(int scene)
{
    return scene > SCENE_NONE && scene <= SCENE_GAME ? scene_names[scene] : "";
}
