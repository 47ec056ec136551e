#!/usr/bin/env bash
# The page's budgets in headless Chromium: start-up cold and warm, frame
# pacing, the page process's peak memory against the native window's, and
# the size of the page's files.
exec "$(dirname "$0")/../scripts/web.sh" bench "$@"
