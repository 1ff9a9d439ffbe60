// Stand-in for the game-state blackboard: none ever exists.
#pragma once

class TGameState {
public:
    virtual ~TGameState() {}
    static TGameState* GetInstance() { return nullptr; }
};
