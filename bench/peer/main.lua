-- The peer of our engine for benchmarks: draws a list of quads exported
-- from a dump of the game's scene (export_scene.py), with the game's own
-- pictures, sampled linearly as our window samples them.
-- Usage: love FOLDER busy FRAMES [WxH] | love FOLDER splash
--   busy:   FRAMES frames back to back at 60 steps a second of scene
--           time, each quad nudged a little every frame and the game's
--           frame animations (fish, plants) running; prints the median
--           frame time.
--   splash: draws the splash once and quits right after the first present.
local DESIGN_W, DESIGN_H = 1024, 768

local mode, frames = "busy", 600
local quads = {}

local function load(sceneFile)
    -- As our window samples scaled pictures (and as LÖVE does by default).
    love.graphics.setDefaultFilter("linear", "linear")
    local list = love.filesystem.load(sceneFile)()
    local images, font = {}, nil
    for i, q in ipairs(list) do
        local drawable
        local frames
        if q.image then
            images[q.image] = images[q.image] or love.graphics.newImage(q.image)
            drawable = images[q.image]
            if q.frames then
                frames = {}
                for f, name in ipairs(q.frames) do
                    images[name] = images[name] or love.graphics.newImage(name)
                    frames[f] = images[name]
                end
            end
        else
            font = font or love.graphics.newFont("LuckiestGuy.ttf", 40)
            drawable = love.graphics.newText(font, q.text)
            -- Stretched to the label's box, as the game's label quad is.
            local tw, th = drawable:getDimensions()
            local sx, sy = q.w / math.max(tw, 1), q.h / math.max(th, 1)
            q.m = { q.m[1] * sx, q.m[2] * sx, q.m[3] * sy, q.m[4] * sy, q.m[5], q.m[6] }
        end
        local m = q.m
        local t = love.math.newTransform()
        t:setMatrix(m[1], m[3], 0, m[5], m[2], m[4], 0, m[6], 0, 0, 1, 0, 0, 0, 0, 1)
        quads[i] = { drawable = drawable, transform = t, alpha = q.alpha / 255, phase = i * 0.7,
                     frames = frames, frame = (q.frame or 1) - 1, delay = q.delay, image = q.image,
                     moved = love.math.newTransform() }
    end
    -- Quads in a row on one still picture go in one sprite batch: one draw
    -- call, the drawing order kept.
    for i, q in ipairs(quads) do
        local prev = quads[i - 1]
        if q.image and not q.frames and prev and prev.image == q.image and not prev.frames then
            local head = prev.batchedIn or prev
            head.batch = head.batch or love.graphics.newSpriteBatch(head.drawable, 8, "stream")
            q.batchedIn = head
        end
    end
end

local function drawScene(time)
    local w, h = love.graphics.getDimensions()
    love.graphics.clear(0, 0, 0, 1)
    love.graphics.origin()
    -- Design points (y up) onto the window, stretched as the game does.
    love.graphics.translate(0, h)
    love.graphics.scale(w / DESIGN_W, -h / DESIGN_H)
    for i, q in ipairs(quads) do
        local dx, dy = 3 * math.sin(time * 2 + q.phase), 2 * math.cos(time * 3 + q.phase)
        local head = q.batchedIn or (q.batch and q)
        if head then
            -- The batch's first quad clears it; each adds itself; the last draws it.
            if head == q then head.batch:clear() end
            head.batch:setColor(1, 1, 1, q.alpha)
            head.batch:add(q.moved:reset():translate(dx, dy):apply(q.transform))
            local nextQ = quads[i + 1]
            if not (nextQ and nextQ.batchedIn == head) then
                love.graphics.setColor(1, 1, 1, 1)
                love.graphics.draw(head.batch)
            end
        else
            love.graphics.push()
            love.graphics.translate(dx, dy)
            love.graphics.setColor(1, 1, 1, q.alpha)
            local d = q.drawable
            if q.frames then d = q.frames[(q.frame + math.floor(time / q.delay)) % #q.frames + 1] end
            love.graphics.draw(d, q.transform)
            love.graphics.pop()
        end
    end
end

function love.run()
    mode = arg[2] or mode
    frames = tonumber(arg[3]) or frames
    -- Another window size than conf.lua's, as our --window gives it.
    local w, h = (arg[4] or ""):match("^(%d+)x(%d+)$")
    if w then love.window.setMode(tonumber(w), tonumber(h), { vsync = 0, resizable = false }) end
    load(mode == "splash" and "splash_scene.lua" or "busy_scene.lua")
    if mode == "splash" then
        return function()
            love.event.pump()
            drawScene(0)
            love.graphics.present()
            io.write(string.format("peer: splash shown at %.1f ms\n", love.timer.getTime() * 1000))
            io.flush()
            return 0
        end
    end
    local times, n, last = {}, 0, love.timer.getTime()
    local step = 1 / 60
    return function()
        love.event.pump()
        for e in love.event.poll() do
            if e == "quit" then return 0 end
        end
        drawScene(n * step)
        love.graphics.present()
        local now = love.timer.getTime()
        n = n + 1
        times[n] = (now - last) * 1000
        last = now
        if n >= frames then
            table.sort(times)
            io.write(string.format("peer: %d frames; median %.3f ms; %d quads\n", n, times[math.floor(n / 2) + 1], #quads))
            return 0
        end
    end
end
