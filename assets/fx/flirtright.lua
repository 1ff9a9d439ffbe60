-- A flirt's kisses: hearts float from the flirting party towards the table on its right for two
-- thirds of a second when the game sets gEmitParticles, fading as they arrive; the effect
-- then switches gEmitParticles off itself.
SetTexture("heart.png")
SetBlendMode(kBlendNormal)

RequireVelocity()
pAge = Allocate(1)
SetNumParticles(40)

pPosition:Init(fVec(fRange(-10, 10), fRange(-8, 8)))
pVelocity:Init(fVec(fRange(120, 180), fRange(-30, 30)))
pScale:Init(fRange(0.45, 0.8))

pAge:Anim(pAge + fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pColor:Anim(fAlpha(pColor, fFade(pAge, 0, 0.15, 1, 0.7, 1, 1.0, 0)))
Anim(fExpire(fLess(1.0, pAge)))

gEmitParticles = gEmitParticles or false
local emit = NewParticleGenerator()
local burst = 0       -- seconds this burst has emitted

function Update(seconds)
    if gEmitParticles then
        CreateParticles(emit(30, seconds * 1000))
        burst = burst + seconds
        if burst >= 0.66 then
            gEmitParticles = false
            burst = 0
        end
    end
end
