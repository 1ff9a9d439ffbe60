-- Hearts rising over a smitten customer while the game sets gEmitParticles; they swell a
-- little, drift apart and fade. The origin is the top of the customer's head.
SetTexture("heart.png")
SetBlendMode(kBlendNormal)

RequireVelocity()
pAge = Allocate(1)
SetNumParticles(24)

pPosition:Init(fVec(fRange(-10, 10), fRange(-4, 4)))
pVelocity:Init(fVec(fRange(-18, 18), fRange(-75, -55)))
pUp:Init(fVec(fRange(-0.25, 0.25), -1))
pScale:Init(fRange(0.45, 0.7))

pAge:Anim(pAge + fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pScale:Anim(pScale + fTimeScale(0.25))
pColor:Anim(fAlpha(pColor, fFade(pAge, 0, 0.15, 1, 0.85, 1, 0.6, 0)))
Anim(fExpire(fLess(1.6, pAge)))

gEmitParticles = gEmitParticles or false
local emit = NewParticleGenerator()

function Update(seconds)
    if gEmitParticles then
        CreateParticles(emit(7, seconds * 1000))
    end
end
