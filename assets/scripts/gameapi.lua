-- The game's own Lua state: the Lua side of the stations. `stations` holds one table per
-- scripted station by its station id, `yozs` one per waitress; the game calls CreateStation
-- when a station is made and DestroyStation when it goes. Both are harmless for any id, so
-- a station without a script, or one destroyed twice, does nothing here.

stations = stations or {}
yozs = yozs or {}
-- The first waitress: the game copies her position and stations into this entry every step.
yozs[1] = yozs[1] or {position = {0, 0}, currentStation = -1, destinationStation = -1}

function CreateStation(id)
    if id == nil then
        return
    end
    stations[id] = stations[id] or {}
end

function DestroyStation(id)
    if id == nil then
        return
    end
    stations[id] = nil
end

-- The hooks a scripted station falls back on when its setup gives none: each takes the
-- station's table first and does nothing.
function DefaultOnLevelInit(self)
end

function DefaultOnEnter(self, yoz)
end

function DefaultOnUpdate(self, elapsedTime)
end

function DefaultOnHit(self, player, inside)
end

function DefaultOnExit(self)
end
