-- The peer program's window: the size our game opens with, no vsync, and
-- only the modules it uses (it plays no sound).
function love.conf(t)
    t.identity = "quillmoor-peer"
    t.window.title = "Quillmoor peer"
    t.window.width = 1280
    t.window.height = 768
    t.window.vsync = 0
    t.window.resizable = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.video = false
    t.modules.touch = false
end
