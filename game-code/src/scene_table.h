// Which scene follows a scene that has stopped, as a table of
// (scene, result, previous scene) -> (next scene, entry code).
#pragma once

enum SceneId : int { SCENE_NONE = 0, SCENE_SPLASH = 1, SCENE_MENU = 2, SCENE_CITY = 3, SCENE_SHOP = 4, SCENE_GAME = 5 };

struct SceneRoute {
    int scene;
    int result;
    int previous; // SCENE_NONE: any
    int next;
    int entry_code;
};

// The name a scene goes by (its id as a scene, the scene the user-event
// rules address a hint to); empty for SCENE_NONE and unknown ids.
const char* SceneName(int scene);

// The route for a stopped scene; SCENE_NONE as next when no route fits,
// which ends the run.
SceneRoute FindSceneRoute(int scene, int result, int previous);
