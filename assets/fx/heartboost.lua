-- A burst of hearts over a party whose patience gets a boost: when the game sets
-- gEmitParticles they pop up and out for half a second, fall back a little and fade; the
-- effect then switches gEmitParticles off itself. The origin is above the party.
SetTexture("heartboost.png")
SetBlendMode(kBlendNormal)

SetUpGravity(220)
pAge = Allocate(1)
SetNumParticles(40)

pPosition:Init(fVec(fRange(-16, 16), fRange(-6, 6)))
pVelocity:Init(fVec(fRange(-70, 70), fRange(-170, -110)))
pScale:Init(fRange(0.5, 0.85))

pAge:Anim(pAge + fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pColor:Anim(fAlpha(pColor, fFade(pAge, 0, 0.1, 1, 0.75, 1, 0.45, 0)))
Anim(fExpire(fLess(1.2, pAge)))

gEmitParticles = gEmitParticles or false
local emit = NewParticleGenerator()
local burst = 0       -- seconds this burst has emitted

function Update(seconds)
    if gEmitParticles then
        CreateParticles(emit(36, seconds * 1000))
        burst = burst + seconds
        if burst >= 0.5 then
            gEmitParticles = false
            burst = 0
        end
    end
end
