-- The celebrity's stardust: sparks burst out all round a star-struck table for three
-- quarters of a second when the game sets gEmitParticles and twinkle out; the effect then
-- switches gEmitParticles off itself.
SetTexture("spark.png")
SetBlendMode(kBlendAdditiveAlpha)

RequireVelocity()
pAge = Allocate(1)
SetNumParticles(80)

pPosition:Init(fVec(fRange(-12, 12), fRange(-12, 12)))
pVelocity:Init(fVec(fRange(-160, 160), fRange(-160, 120)))
pScale:Init(fRange(0.4, 1.0))
pColor:Init(fPick(Color(1.0, 0.92, 0.45, 1), Color(1.0, 1.0, 1.0, 1), Color(1.0, 0.75, 0.3, 1)))

pAge:Anim(pAge + fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pColor:Anim(fAlpha(pColor, fFade(pAge, 0, 0.05, 1, 0.6, 1, 1.1, 0)))
Anim(fExpire(fLess(1.1, pAge)))

gEmitParticles = gEmitParticles or false
local emit = NewParticleGenerator()
local burst = 0       -- seconds this burst has emitted

function Update(seconds)
    if gEmitParticles then
        CreateParticles(emit(70, seconds * 1000))
        burst = burst + seconds
        if burst >= 0.75 then
            gEmitParticles = false
            burst = 0
        end
    end
end
