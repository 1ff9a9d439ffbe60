-- The credits screen's backdrop: warm sparkles rising slowly across the screen, fading in
-- and out as they go. The origin is the bottom centre of an 800-pixel-wide screen.
SetTexture("spark.png")
SetBlendMode(kBlendAdditiveAlpha)

RequireVelocity()
pAge = Allocate(1)      -- seconds since the sparkle appeared
pSway = Allocate(1)     -- sideways drift, pixels per second
SetNumParticles(320)

pPosition:Init(fVec(fRange(-420, 420), fRange(-10, 30)))
pVelocity:Init(fVec(0, fRange(-70, -35)))
pSway:Init(fRange(-12, 12))
pScale:Init(fRange(0.35, 1.1))
pColor:Init(fPick(Color(0.96, 0.92, 0.85, 0),    -- cream
                  Color(0.91, 0.71, 0.23, 0),    -- mustard
                  Color(0.85, 0.41, 0.23, 0),    -- terracotta
                  Color(0.50, 0.75, 0.75, 0)))   -- pale teal

pAge:Anim(pAge + fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity + fVec(pSway, 0)))
-- Fade in over a second, glow, fade out over the last three.
pColor:Anim(fAlpha(pColor, fFade(pAge, 0, 1, 0.85, 5, 0.85, 3, 0)))
Anim(fExpire(fLess(9, pAge)))

local emit = NewParticleGenerator()
local warm = true

function Update(seconds)
    -- The screen starts already sprinkled rather than empty.
    if warm then
        warm = false
        CreateParticles(40)
    end
    CreateParticles(emit(30, seconds * 1000))
end
