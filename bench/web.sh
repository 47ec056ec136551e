#!/usr/bin/env bash
# The page's budgets in headless Chromium, each a failure when missed: the
# bytes and the time to the splash on a slow phone link, frame pacing at 4x
# CPU throttling, the game's memory over a blank WebGL page, Lighthouse.
exec "$(dirname "$0")/../scripts/web.sh" bench "$@"
