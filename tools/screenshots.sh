#!/bin/sh
# Remakes docs/screenshots/: builds the game, runs the window tests that play
# the main menu, a level, the shop and the city in the real game's window
# under Xvfb, and writes their screenshots at half size (512 x 384) as
# docs/screenshots/menu.png, level.png, shop.png and city.png (256 colours).
#
#     tools/screenshots.sh            (build folder: build/, or $VELMO_BUILD_DIR)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --parallel 4
(cd "$build" && xvfb-run -a -s '-screen 0 1024x768x24' ctest --output-on-failure -j4 \
    -R '^(MenuScreen\.AFirstStart|GameSceneWindow\.PlaysALevel|ShopSceneWindow\.|CityWindow\.)')
python=$(sed -n 's/^VELMO_CONTENT_PYTHON:FILEPATH=//p' "$build/CMakeCache.txt")
mkdir -p "$root/docs/screenshots"
"${python:-python3}" - "$build/screenshots" "$root/docs/screenshots" <<'PY'
import sys
from PIL import Image
shots, out = sys.argv[1], sys.argv[2]
for source, name in (('menu_main.png', 'menu.png'), ('game_scene_level.png', 'level.png'),
                     ('shop_entered.png', 'shop.png'), ('city_middle_epoch.png', 'city.png')):
    picture = Image.open('%s/%s' % (shots, source)).convert('RGB').resize((512, 384), Image.LANCZOS).quantize(256)
    picture.save('%s/%s' % (out, name), optimize=True)
    print('docs/screenshots/%s from %s' % (name, source))
PY
