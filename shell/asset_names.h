// Asset files that more than one place loads, named once. A file named in
// one place only stays a literal there.
#pragma once

// The game's one font.
inline constexpr const char* kFontFile = "LuckiestGuy.ttf";
// The see-through black sheet under popups and over the menus' sea.
inline constexpr const char* kDimSheet = "LS_BlackTransparent.png";
// The wave strip in front of the boat.
inline constexpr const char* kFrontWaveStrip = "PA_WaterWaveupsidetheboat.png";
inline constexpr const char* kSkyPicture = "PA_Sky.png";
inline constexpr const char* kWaterPicture = "PA_Water.png";
inline constexpr const char* kTimerBadge = "PA_TimerBtn.png";
inline constexpr const char* kNormalMouth = "CH_Face_Normal-Mouth.png";
inline constexpr const char* kNextArrow = "LSNext.png";
inline constexpr const char* kSoundOnPicture = "MS_Sound on.png";
inline constexpr const char* kSoundOffPicture = "MS_Sound off.png";
inline constexpr const char* kExitTapSound = "TapButton.mp3";

// The water bubble of the main screen's Play button, which the target
// scene's board reuses: bubble, back, the water behind and in front
// (each with its animation), and the word.
inline constexpr const char* kBubble = "MS_Play-btn_0000_Btn-Bubble.png";
inline constexpr const char* kBubbleBack = "MS_Play-btn_0016_Btn-Back.png";
inline constexpr const char* kBubbleWord = "MS_Play-btn_0008_Play-.png";
inline constexpr const char* kWaterBehind = "MS_BackSideWaterAni_1.png";
inline constexpr const char* kWaterBehindFrames = "MS_BackSideWaterAni_%d.png";
inline constexpr const char* kWaterInFront = "MS_UperSideWaterAni_1.png";
inline constexpr const char* kWaterInFrontFrames = "MS_UperSideWaterAni_%d.png";
