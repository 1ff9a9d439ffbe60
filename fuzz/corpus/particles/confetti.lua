-- A fountain of confetti for a celebration: paper chips thrown up in the customers'
-- colours, tumbling as they fall back under gravity and fading before they land. Emits
-- while gEmitParticles is not false; the origin is where the fountain springs.
SetTexture("confetti.png")
SetBlendMode(kBlendNormal)

SetUpGravity(420)
pAge = Allocate(1)
pAngle = Allocate(1)
pSpin = Allocate(1)     -- radians per second
SetNumParticles(400)

pVelocity:Init(fVec(fRange(-110, 110), fRange(-430, -330)))
pAngle:Init(fRange(0, 6.2832))
pSpin:Init(fRange(-9, 9))
pScale:Init(fRange(0.7, 1.2))
pColor:Init(fPick(Color(0.86, 0.20, 0.18, 1),   -- red
                  Color(0.20, 0.45, 0.85, 1),   -- blue
                  Color(0.22, 0.66, 0.30, 1),   -- green
                  Color(0.95, 0.78, 0.15, 1),   -- yellow
                  Color(0.56, 0.30, 0.72, 1)))  -- purple

pAge:Anim(pAge + fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pAngle:Anim(pAngle + fTimeScale(pSpin))
pUp:Anim(f2dRotation(pAngle))
pColor:Anim(fAlpha(pColor, fFade(pAge, 1, 1.6, 1, 0.4, 0)))
Anim(fExpire(fLess(2, pAge)))

local emit = NewParticleGenerator()

function Update(seconds)
    if gEmitParticles ~= false then
        CreateParticles(emit(120, seconds * 1000))
    end
end
