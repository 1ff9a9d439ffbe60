-- The tavern's bell by the door: the waitress rings it on her way past, and it sparkles and
-- rests for ten seconds before it can be rung again. It keeps its state in its own station
-- table only: the time of the last ring.
bell = bell or {}

local kRestMs = 10000

function bell.Ring(self)
    self.rang = _Internal_Now()
    self:PlayAnim("swing", "Ring")
    _Internal_PlaySound("downloads/_default/restaurants/medieval/audio/sfx/bell.ogg")
    local at = self.location or {0, 0}
    _Internal_DoHeartBoost(at[1], at[2])
end

-- The setup's own hooks call these: a new level forgets the last ring; the waitress's visit
-- rings the bell unless it rests.
function bell.Reset(self)
    self.rang = nil
    self.active = true
end

function bell.Enter(self)
    if type(self) == "table" and self.active ~= false then
        bell.Ring(self)
    end
end

-- Open unless it rang less than ten seconds ago; a restored snapshot from before the ring
-- has no `rang` and so opens it again.
function bell.OnUpdate(self, elapsedTime)
    local rang = self.rang
    self.active = type(rang) ~= "number" or _Internal_Now() - rang >= kRestMs
    -- Rested: back to the still bell, so that the next ring is a new animation to start.
    local playing = self.activeAnimations
    if self.active and type(playing) == "table" and playing.swing == "Ring" and self.PlayAnim then
        self:PlayAnim("swing", "DoAnim")
    end
end

return bell
