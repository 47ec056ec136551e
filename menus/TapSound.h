// The click of every menu button.
#pragma once

void TapSounddd();
