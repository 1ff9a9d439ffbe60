-- The animation-script library, run first in every animated sprite's state. Animation scripts
-- show frames with these functions; each wait hands control back to the sprite's task until
-- the frame delay has passed. The sprite binds SetCurrentFrame, WaitLuaNextFrame, Die, Pause,
-- IsPlaying, Load, GetScript, SetAlpha, SetLayer, RemoveSprite and Random before any of them
-- is called.

-- Milliseconds each frame of a list is shown for.
local framedelay = 16

-- The fade: frames shown by `frames` move alpha by alphadelta while alphacount runs down.
alpha = 1
alphadelta = 0
alphacount = 0

function delay(ms)
    framedelay = ms
end

function pause(ms)
    WaitLuaNextFrame(ms)
end

-- Holds the current frame for one frame delay.
function showFrame()
    WaitLuaNextFrame(framedelay)
end

-- The next n frames step alpha down to 0 (fadeout) or up to 1 (fadein) from where it is now.
function fadeout(n)
    alphadelta = -alpha / n
    alphacount = n
end

function fadein(n)
    alphadelta = (1 - alpha) / n
    alphacount = n
end

function setAlpha(a)
    alpha = a
    SetAlpha(a)
end

-- Shows each listed frame (1-based) for one frame delay; count and frame stay behind.
function frames(list)
    count = table.getn(list)
    for i = 1, count do
        frame = list[i]
        if alphacount ~= 0 then
            alpha = alpha + alphadelta
            SetAlpha(alpha)
            alphacount = alphacount - 1
            if alphacount == 0 then
                alphadelta = 0
            end
        end
        SetCurrentFrame(frame - 1)
        WaitLuaNextFrame(framedelay)
    end
end

function loop(times, list)
    for i = 1, times do
        frames(list)
    end
end

-- Loads another animation, { file, image = ..., mask = ..., anim = function name }, and runs
-- its function ("DoAnim" unless named) in this coroutine; the frame number carries on.
function run(t)
    local image = t.image or ""
    local mask = t.mask or ""
    local anim = t.anim or "DoAnim"
    if not Load(t[1], image, mask) then
        return
    end
    local body = loadstring(GetScript() .. "; " .. anim .. "()")
    if body then
        body()
    end
end

function die()
    Die()
end

function halt()
    Pause(true, -1)
end

function isPlaying(depth)
    return IsPlaying(depth or -1)
end

function endReferences()
end

function stop(depth)
    Pause(true, depth or -1)
end

function random(min, max)
    return Random(min, max)
end
