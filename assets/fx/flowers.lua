-- Flowers tossed over a table when a bouquet arrives: while gEmitParticles is set they
-- spring up, spin and drift down for a second, then the effect switches gEmitParticles off
-- itself. The origin is the middle of the table.
SetTexture("flower.png")
SetBlendMode(kBlendNormal)

SetUpGravity(260)
pAge = Allocate(1)
pAngle = Allocate(1)
pSpin = Allocate(1)     -- radians per second
SetNumParticles(60)

pPosition:Init(fVec(fRange(-20, 20), fRange(-4, 4)))
pVelocity:Init(fVec(fRange(-80, 80), fRange(-220, -150)))
pAngle:Init(fRange(0, 6.2832))
pSpin:Init(fRange(-5, 5))
pScale:Init(fRange(0.45, 0.8))
pColor:Init(fPick(Color(1, 1, 1, 1), Color(1, 0.82, 0.86, 1), Color(1, 0.93, 0.62, 1)))

pAge:Anim(pAge + fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pAngle:Anim(pAngle + fTimeScale(pSpin))
pUp:Anim(f2dRotation(pAngle))
pColor:Anim(fAlpha(pColor, fFade(pAge, 0, 0.1, 1, 1.1, 1, 0.5, 0)))
Anim(fExpire(fLess(1.6, pAge)))

gEmitParticles = gEmitParticles or false
local emit = NewParticleGenerator()
local shower = 0      -- seconds this shower has emitted

function Update(seconds)
    if gEmitParticles then
        CreateParticles(emit(30, seconds * 1000))
        shower = shower + seconds
        if shower >= 1.0 then
            gEmitParticles = false
            shower = 0
        end
    end
end
