-- Smoke curling up from the kitchen's hearth: soft puffs that rise, drift, swell and fade.
SetTexture("smoke.png")
SetBlendMode(kBlendNormal)

RequireVelocity()
pAge = Allocate(1)
SetNumParticles(30)

pPosition:Init(fVec(fRange(-8, 8), fRange(-2, 2)))
pVelocity:Init(fVec(fRange(-6, 10), fRange(-34, -24)))
pScale:Init(fRange(0.5, 0.8))

pAge:Anim(pAge + fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pScale:Anim(pScale + fTimeScale(0.45))
pColor:Anim(fAlpha(pColor, fFade(pAge, 0, 0.3, 0.55, 1.4, 0.4, 0.9, 0)))
Anim(fExpire(fLess(2.6, pAge)))

local emit = NewParticleGenerator()

function Update(seconds)
    CreateParticles(emit(6, seconds * 1000))
end
