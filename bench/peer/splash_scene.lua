-- Made by export_scene.py from a dump of the game's SplashScreen scene at 0.02 s.
-- Each quad: picture (with its animation) or text, the matrix a, b, c, d, tx, ty taking the
-- picture's pixels (y down) to design points (y up), opacity 0-255.
return {
  { image = "Splash.png", m = { 1.0000, 0.0000, 0.0000, -1.0000, 0.0000, 768.0000 }, alpha = 255 },
}
